#!/usr/bin/env python3
"""The committed generated files are exactly what their generators write.

The game scene, the world test scene, the figures' scenes, parts and clips, and the meshes,
skins, sounds and materials written beside them come from scripts/make_*.py. A hand edit to one
of them would be lost the next time its generator runs, so this runs every generator below into a
fresh folder and compares what each wrote with the committed file of the same path. It fails with
the list of files that differ (with the first differing lines of each text file), that a
generator writes but nobody committed, or that lie in a wholly generated folder with no generator
writing them.

    python3 tests/generated_files_test.py        (exit 0: all match; 1: drift; 2: a generator failed)

Left out: scripts/make_assets.py (the small sounds, textures, icons and mods), which writes no
scene and takes about half a minute; compare it by hand with
python3 scripts/make_assets.py --out DIR.
"""
import difflib
import os
import subprocess
import sys
import tempfile

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# In the order they run: the house and the world test read the parts the figures' script writes.
GENERATORS = ["make_props.py", "make_hiding_places.py", "make_figures.py", "make_house.py", "make_worldtest.py"]

# Folders whose every file is written by a generator: a committed file there that none writes is
# left over from an older generation (or added by hand).
GENERATED_FOLDERS = ["scenes/clips", "scenes/parts/house", "assets/Meshes/Zorva", "assets/Meshes/Kettor"]


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_differences(committed, generated, rel, limit=12):
    """The first lines of a unified diff of two text files, or a note for binary ones."""
    try:
        a = committed.decode("utf-8").splitlines()
        b = generated.decode("utf-8").splitlines()
    except UnicodeDecodeError:
        return ["    (binary: %d bytes committed, %d generated)" % (len(committed), len(generated))]
    diff = list(difflib.unified_diff(a, b, "committed/" + rel, "generated/" + rel, n=0, lineterm=""))
    shown = ["    " + line[:160] for line in diff[:limit]]
    if len(diff) > limit:
        shown.append("    ... (%d more diff lines)" % (len(diff) - limit))
    return shown


def main():
    with tempfile.TemporaryDirectory(prefix="dreadhouse-generated-") as out:
        writer = {}  # file -> the generator that wrote it
        for script in GENERATORS:
            before = files_under(out)
            run = subprocess.run([sys.executable, os.path.join(REPO, "scripts", script), "--out", out],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print("generated files: scripts/%s --out %s failed (exit %d):\n%s%s"
                      % (script, out, run.returncode, run.stdout, run.stderr))
                return 2
            for rel in files_under(out) - before:
                writer[rel] = script

        differ, uncommitted = [], []
        for rel in sorted(writer):
            committed = os.path.join(REPO, rel)
            if not os.path.exists(committed):
                uncommitted.append(rel)
                continue
            old, new = read(committed), read(os.path.join(out, rel))
            if old != new:
                differ.append((rel, first_differences(old, new, rel)))
        stray = sorted(rel for folder in GENERATED_FOLDERS
                       for rel in (folder + "/" + f for f in files_under(os.path.join(REPO, folder)))
                       if rel not in writer)

        print("generated files: %d written by %s" % (len(writer), ", ".join(GENERATORS)))
        if not (differ or uncommitted or stray):
            print("generated files: every one matches its committed copy")
            return 0
        for rel, lines in differ:
            print("differs from its generator's output: %s (scripts/%s)" % (rel, writer[rel]))
            print("\n".join(lines))
        for rel in uncommitted:
            print("written by scripts/%s but not committed: %s" % (writer[rel], rel))
        for rel in stray:
            print("committed in a generated folder but written by no generator: %s" % rel)
        print("generated files: %d differ, %d not committed, %d written by no generator. Make the change in the "
              "generator and run it (python3 scripts/<name>.py), then commit what it writes."
              % (len(differ), len(uncommitted), len(stray)))
        return 1


if __name__ == "__main__":
    sys.exit(main())
