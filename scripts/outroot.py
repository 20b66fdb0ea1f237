"""Where the generators write: the repository itself by default, or the folder given with
--out DIR, laid out like the repository (DIR/scenes/..., DIR/assets/...). A generator that reads
what another one wrote (the house reads the figures' parts) reads it from the output folder when
it is there, else from the repository, so a chain of runs into one folder is self-contained."""
import argparse
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def output_root(doc):
    """The output folder from the command line (--out DIR), made absolute; the repository without it."""
    parser = argparse.ArgumentParser(description=doc.strip().splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", metavar="DIR", default=REPO,
                        help="write into DIR (scenes/ and assets/ below it) instead of the repository")
    return os.path.abspath(parser.parse_args().out)


def generated_input(out, rel):
    """The path of a file another generator writes (rel from the repository's root): the one in
    the output folder when there is one, else the repository's."""
    path = os.path.join(out, rel)
    return path if os.path.exists(path) else os.path.join(REPO, rel)
