#!/usr/bin/env python3
"""Writes the hiding places' meshes and the bed's quilt (Python's standard library only):

assets/Meshes/HidingWardrobe.obj   the carcass (back, sides, plinth, bottom, top with a cornice), front at +z
assets/Meshes/BedFrame.obj   four legs, side rails under the mattress, a headboard (at -x) and a footboard
assets/Meshes/BedCover.obj   the mattress under its cover, a pillow at the head
assets/Textures/Quilt.png    a quilted cover: diamond stitching on faded blue
assets/Materials/Quilt.json

The colliders stay boxes in the scene (scripts/make_worldtest.py); these are what is drawn. Each
mesh is boxes with normals and texture coordinates (OBJ's right-handed frame, +Y up,
counter-clockwise fronts), in the object's own frame: origin on the floor at the middle.
--out DIR writes DIR/assets/ instead of the repository's.
"""
import json
import math
import os

from outroot import output_root  # noqa: E402
from pngfile import clamp, save_png  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets")


def write_obj(name, comment, boxes):
    lines = ["# " + comment, "o " + name]
    for n in [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]:
        lines.append("vn %g %g %g" % n)
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    faces = []
    vi = 1
    for cx, cy, cz, sx, sy, sz in boxes:
        hx, hy, hz = sx / 2, sy / 2, sz / 2
        for dx in (-1, 1):
            for dy in (-1, 1):
                for dz in (-1, 1):
                    lines.append("v %.4f %.4f %.4f" % (cx + dx * hx, cy + dy * hy, cz + dz * hz))
        idx = lambda dx, dy, dz, base=vi: base + ((dx > 0) * 4 + (dy > 0) * 2 + (dz > 0))
        quads = [
            (1, [idx(1, -1, -1), idx(1, 1, -1), idx(1, 1, 1), idx(1, -1, 1)]),
            (2, [idx(-1, -1, 1), idx(-1, 1, 1), idx(-1, 1, -1), idx(-1, -1, -1)]),
            (3, [idx(-1, 1, -1), idx(-1, 1, 1), idx(1, 1, 1), idx(1, 1, -1)]),
            (4, [idx(-1, -1, 1), idx(-1, -1, -1), idx(1, -1, -1), idx(1, -1, 1)]),
            (5, [idx(1, -1, 1), idx(1, 1, 1), idx(-1, 1, 1), idx(-1, -1, 1)]),
            (6, [idx(-1, -1, -1), idx(-1, 1, -1), idx(1, 1, -1), idx(1, -1, -1)]),
        ]
        for n, q in quads:
            faces.append("f " + " ".join("%d/%d/%d" % (v, t + 1, n) for t, v in enumerate(q)))
        vi += 8
    path = os.path.join(ROOT, "Meshes", name + ".obj")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines + faces) + "\n")


def write_png(rel, w, h, pixel):
    save_png(os.path.join(ROOT, rel), w, h, pixel)


def wardrobe():
    # 1.2 m wide, 1.0 m deep, 2.2 m tall; the door (drawn by its own leaf) closes the front.
    write_obj("HidingWardrobe", "A wardrobe: 1.2 x 1.0 x 2.2 m carcass, open front at +z", [
        (0, 1.1, -0.475, 1.2, 2.2, 0.05),      # back
        (-0.575, 1.1, 0, 0.05, 2.2, 1.0),      # sides
        (0.575, 1.1, 0, 0.05, 2.2, 1.0),
        (0, 0.05, 0, 1.2, 0.1, 1.0),           # bottom on its plinth
        (0, 2.175, 0, 1.2, 0.05, 1.0),         # top
        (0, 2.235, 0.02, 1.3, 0.07, 1.08),     # cornice
        (0, 0.04, 0.52, 1.22, 0.08, 0.04),     # plinth rail under the door
    ])


def bed():
    # 2.0 m long (x), 1.0 m wide (z) on four legs: the rails under the mattress stop 0.36 m above
    # the floor, so a player lying under it looks out across the room between the legs. (The
    # scene's colliders still close its sides to the floor: a gaze from outside stops at the frame.)
    legs = [(x, 0.18, z, 0.06, 0.36, 0.06) for x in (-0.96, 0.96) for z in (-0.46, 0.46)]
    write_obj("BedFrame", "A bed frame: legs and rails round a 2.0 x 1.0 m bed, open beneath, head at -x", legs + [
        (0, 0.405, 0.48, 2.0, 0.09, 0.04),     # side rails
        (0, 0.405, -0.48, 2.0, 0.09, 0.04),
        (0.98, 0.405, 0, 0.04, 0.09, 1.0),     # end rails
        (-0.98, 0.405, 0, 0.04, 0.09, 1.0),
        (-1.05, 0.55, 0, 0.1, 1.1, 1.04),      # headboard
        (-1.05, 1.12, 0, 0.14, 0.05, 1.08),    # its cap
        (1.03, 0.5, 0, 0.06, 0.4, 1.04),       # footboard, over the end rail
    ])
    write_obj("BedCover", "A bed's mattress under its cover and a pillow at the head (-x)", [
        (0, 0.55, 0, 2.0, 0.2, 1.0),
        (0.15, 0.66, 0, 1.6, 0.03, 1.02),      # the cover's fold over the mattress
        (-0.75, 0.71, 0, 0.35, 0.12, 0.7),     # pillow
    ])


def quilt():
    def pixel(x, y):
        # Diamond stitching every 16 pixels, a soft puff between the seams.
        u, v = (x + y) % 16, (x - y) % 16
        seam = u == 0 or v == 0
        puff = math.sin(math.pi * u / 16) * math.sin(math.pi * v / 16)
        base = (88, 100, 128)
        if seam:
            return (58, 64, 82, 255)
        k = 0.8 + 0.35 * puff
        return (clamp(base[0] * k), clamp(base[1] * k), clamp(base[2] * k), 255)

    write_png("Textures/Quilt.png", 64, 64, pixel)
    os.makedirs(os.path.join(ROOT, "Materials"), exist_ok=True)
    with open(os.path.join(ROOT, "Materials", "Quilt.json"), "w") as f:
        json.dump({"color": [0.9, 0.9, 0.95, 1], "mainTexture": "Textures/Quilt.png", "mainTextureScale": [2, 1]}, f)


if __name__ == "__main__":
    ROOT = os.path.join(output_root(__doc__), "assets")
    wardrobe()
    bed()
    quilt()
