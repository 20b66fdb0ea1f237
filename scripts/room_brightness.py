#!/usr/bin/env python3
"""Shoots every room of the house from its view point (ViewPoints/Room<Name> in GameScene) under
Xvfb at 1280x720 and prints a table of the mean brightness of each picture (0..255, the grey of
Rec. 601: 0.299 R + 0.587 G + 0.114 B), at the default brightness unless --brightness is given.

  python3 scripts/room_brightness.py                  # every room, a table in Markdown
  python3 scripts/room_brightness.py --dark           # dark mode's fog on (level 2, which forces it)
  python3 scripts/room_brightness.py --keep docs/screenshots   # keeps House-Room-<Name>.png there
  python3 scripts/room_brightness.py Hall Stairs      # only these rooms

Needs build/dreadhouse and xvfb-run; the standard library decodes the PNGs.
"""
import argparse
import concurrent.futures
import os
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rooms():
    with open(os.path.join(ROOT, "scripts", "make_house.py")) as f:
        text = f.read()
    block = text[text.index("ROOM_VIEWS = ["):]
    block = block[:block.index("\n]\n")]
    return re.findall(r'\("(\w+)", \(', block)


def png_mean(path):
    """The mean grey of an 8-bit RGB or RGBA PNG (no interlace), decoded with zlib."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB or RGBA without interlace")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    total = 0.0
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        r, g, b = line[0::bpp], line[1::bpp], line[2::bpp]
        total += 0.299 * sum(r) + 0.587 * sum(g) + 0.114 * sum(b)
        prev = line
    return total / (width * height)


def shoot(room, out_dir, data_dir, dark, frames):
    path = os.path.join(out_dir, "House-Room-%s.png" % room)
    args = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", os.path.join(ROOT, "build", "dreadhouse"), "--scene", "GameScene",
            "--difficulty", "2" if dark else "0", "--camera", "ViewPoints/Room" + room, "--frames", str(frames), "--screenshot", path,
            "--data-dir", data_dir]
    run = subprocess.run(args, cwd=ROOT, capture_output=True, text=True, timeout=300)
    if run.returncode != 0 or not os.path.exists(path):
        raise RuntimeError("%s: %s" % (room, (run.stderr or run.stdout).strip().splitlines()[-1:]))
    return room, png_mean(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("rooms", nargs="*", help="rooms to shoot (default: all)")
    ap.add_argument("--keep", help="keep the pictures in this folder")
    ap.add_argument("--brightness", type=float, help="the stored brightness setting (default: none stored, 1)")
    ap.add_argument("--dark", action="store_true", help="dark mode (the fog) on: level 2, which forces it on")
    ap.add_argument("--frames", type=int, default=420, help="frames before the shot (past the title card and the fade-in)")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    names = a.rooms or rooms()
    with tempfile.TemporaryDirectory() as tmp:
        data_dir = os.path.join(tmp, "data")
        os.makedirs(data_dir)
        if a.brightness is not None:  # the stored setting, as the settings panel writes it
            subprocess.run([os.path.join(ROOT, "build", "dreadhouse"), "--headless", "--scene", "CoreTest", "--seconds", "0",
                            "--data-dir", data_dir], cwd=ROOT, capture_output=True, timeout=120)
            db = sqlite3.connect(os.path.join(data_dir, "store.db"))
            with db:
                db.execute("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('Brightness', 'float', ?)", (a.brightness,))
            db.close()
        out_dir = a.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            results = dict(pool.map(lambda n: shoot(n, out_dir, data_dir, a.dark, a.frames), names))
    print("| room | mean (0-255) |")
    print("|---|---|")
    for n in names:
        print("| %s | %.1f |" % (n, results[n]))
    print("| lowest | %.1f |" % min(results.values()))


if __name__ == "__main__":
    main()
