#!/usr/bin/env python3
"""Models the house's furniture and props (OBJ under assets/Meshes/), paints their textures
(PNG under assets/Textures/) and writes their materials (assets/Materials/). Standard library
only; the same files on every run:  python3 scripts/make_props.py  (--out DIR writes DIR/assets/)

Every model is built from boxes, prisms and lofts in metres, +Y up, its origin on the floor at
its centre (doors and hinged parts at their hinge), front toward +Z."""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_assets  # noqa: E402
from make_assets import write_png, clamp  # noqa: E402
from outroot import output_root  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


class Mesh:
    def __init__(self, name):
        self.name, self.v, self.vt, self.vn, self.f = name, [], [], [], []

    def quad(self, a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A face a-b-c-d, counter-clockwise seen from its front."""
        ux, uy, uz = (b[i] - a[i] for i in range(3))
        wx, wy, wz = (d[i] - a[i] for i in range(3))
        n = (uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx)
        ln = math.sqrt(sum(x * x for x in n)) or 1
        self.vn.append(tuple(x / ln for x in n))
        ni = len(self.vn)
        idx = []
        for p, t in zip((a, b, c, d), uv):
            self.v.append(p)
            self.vt.append(t)
            idx.append((len(self.v), len(self.vt), ni))
        self.f.append(idx)

    def box(self, cx, cy, cz, sx, sy, sz, tile=1.0):
        hx, hy, hz = sx / 2, sy / 2, sz / 2
        P = lambda dx, dy, dz: (cx + dx * hx, cy + dy * hy, cz + dz * hz)
        u = lambda a, b: ((0, 0), (a / tile, 0), (a / tile, b / tile), (0, b / tile))
        self.quad(P(1, -1, 1), P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), u(sz, sy))
        self.quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), u(sz, sy))
        self.quad(P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1), u(sx, sz))
        self.quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), u(sx, sz))
        self.quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), u(sx, sy))
        self.quad(P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), u(sx, sy))

    def prism(self, cx, cy, cz, r, h, n=12, axis="y", r2=None):
        """A closed n-sided prism (or a frustum with top radius r2) along an axis."""
        r2 = r if r2 is None else r2

        def pt(rad, ang, y):
            a, b = rad * math.cos(ang), rad * math.sin(ang)
            if axis == "y":
                return (cx + a, cy + y, cz + b)
            if axis == "x":
                return (cx + y, cy + a, cz + b)
            return (cx + a, cy + b, cz + y)
        flip = axis == "x"
        for i in range(n):
            a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
            q = (pt(r, a1, -h / 2), pt(r, a0, -h / 2), pt(r2, a0, h / 2), pt(r2, a1, h / 2))
            if flip or axis == "z":
                q = q[::-1] if not flip else q
            self.quad(*q, uv=((i / n, 0), ((i + 1) / n, 0), ((i + 1) / n, 1), (i / n, 1)))
            c0, c1 = pt(0, 0, h / 2), pt(0, 0, -h / 2)
            top = (c0, pt(r2, a1, h / 2), pt(r2, a0, h / 2), c0)
            bot = (c1, pt(r, a0, -h / 2), pt(r, a1, -h / 2), c1)
            if flip or axis == "z":
                top, bot = (top[::-1], bot[::-1]) if not flip else (top, bot)
            self.quad(*top)
            self.quad(*bot)

    def write(self):
        path = os.path.join(ASSETS, "Meshes", self.name + ".obj")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        out = ["# %s (made by scripts/make_props.py)" % self.name, "o " + self.name]
        out += ["v %.4f %.4f %.4f" % p for p in self.v]
        out += ["vt %.4f %.4f" % t for t in self.vt]
        out += ["vn %.4f %.4f %.4f" % n for n in self.vn]
        out += ["f " + " ".join("%d/%d/%d" % i for i in face) for face in self.f]
        with open(path, "w") as f:
            f.write("\n".join(out) + "\n")


def meshes():
    m = Mesh("Wardrobe")  # 1.2 x 2.1 x 0.65, open front (the door is its own mesh)
    m.box(0, 1.05, -0.3, 1.2, 2.1, 0.05)
    m.box(-0.58, 1.05, 0, 0.04, 2.1, 0.65)
    m.box(0.58, 1.05, 0, 0.04, 2.1, 0.65)
    m.box(0, 2.08, 0, 1.2, 0.04, 0.65)
    m.box(0, 0.1, 0, 1.2, 0.2, 0.65)
    m.box(0, 2.16, 0.02, 1.28, 0.08, 0.7)
    m.box(0, 1.8, 0, 1.1, 0.02, 0.02)  # the rail
    m.write()
    # Hinged at x 0, louvres at eye height to look out through. The leaf lies over -x in the file,
    # which the engine (mirroring OBJ's right-handed x) shows over +x, where its collider is.
    m = Mesh("WardrobeDoor")
    m.box(-0.05, 1.12, 0, 0.1, 1.86, 0.03)     # the stiles
    m.box(-1.13, 1.12, 0, 0.1, 1.86, 0.03)
    m.box(-0.59, 0.745, 0, 0.98, 1.11, 0.03)   # the lower panel, raised outside
    m.box(-0.59, 0.75, 0.02, 0.8, 0.9, 0.01)
    m.box(-0.59, 1.885, 0, 0.98, 0.33, 0.03)   # the top rail
    y = 1.315
    while y < 1.71:                            # slats with gaps between, from 1.30 to 1.72 m
        m.box(-0.59, y, 0, 0.98, 0.03, 0.03)
        y += 0.06
    m.box(-1.08, 1.05, 0.04, 0.03, 0.18, 0.03)  # the handle
    m.write()
    m = Mesh("Bed")  # 1.5 x 2.1, a high frame to hide under
    m.box(0, 0.42, 0, 1.5, 0.16, 2.05)  # mattress
    m.box(0, 0.31, 0, 1.52, 0.06, 2.08)
    for x in (-0.72, 0.72):
        for z in (-1.0, 1.0):
            m.box(x, 0.16, z, 0.07, 0.32, 0.07)
    m.box(0, 0.75, -1.04, 1.56, 0.9, 0.06)  # headboard
    m.box(0, 0.54, -0.82, 0.6, 0.1, 0.35)    # pillow
    m.box(0, 0.52, 0.25, 1.46, 0.06, 1.5)    # blanket
    m.write()
    m = Mesh("Chair")
    m.box(0, 0.45, 0, 0.45, 0.05, 0.45)
    for x in (-0.2, 0.2):
        for z in (-0.2, 0.2):
            m.box(x, 0.22, z, 0.04, 0.45, 0.04)
    m.box(0, 0.72, -0.21, 0.45, 0.5, 0.04)
    m.write()
    m = Mesh("Shelves")  # 1.0 x 1.9 x 0.35
    m.box(0, 0.95, -0.16, 1.0, 1.9, 0.03)
    for x in (-0.49, 0.49):
        m.box(x, 0.95, 0, 0.03, 1.9, 0.35)
    for i, y in enumerate((0.05, 0.5, 0.95, 1.4, 1.88)):
        m.box(0, y, 0, 0.96, 0.03, 0.34)
    rnd = random.Random(3)
    for y in (0.5, 0.95, 1.4):
        x = -0.44
        while x < 0.4:
            w = rnd.uniform(0.03, 0.07)
            h = rnd.uniform(0.2, 0.34)
            m.box(x + w / 2, y + 0.015 + h / 2, 0.02, w, h, rnd.uniform(0.18, 0.25))
            x += w + rnd.uniform(0.0, 0.05)
    m.write()
    m = Mesh("Sofa")
    m.box(0, 0.25, 0, 2.0, 0.3, 0.9)
    m.box(0, 0.45, 0.05, 1.8, 0.15, 0.8)
    m.box(0, 0.65, -0.37, 2.0, 0.6, 0.18)
    for x in (-0.93, 0.93):
        m.box(x, 0.5, 0, 0.16, 0.5, 0.9)
    m.write()
    m = Mesh("Counter")
    m.box(0, 0.43, 0, 2.4, 0.86, 0.58)
    m.box(0, 0.88, 0.01, 2.44, 0.04, 0.62)
    for x in (-0.8, 0, 0.8):
        m.box(x, 0.5, 0.295, 0.7, 0.6, 0.01)
        m.box(x + 0.25, 0.72, 0.31, 0.12, 0.02, 0.02)
    m.write()
    m = Mesh("Bathtub")
    m.box(0, 0.05, 0, 0.8, 0.1, 1.7)
    m.box(-0.37, 0.32, 0, 0.06, 0.55, 1.7)
    m.box(0.37, 0.32, 0, 0.06, 0.55, 1.7)
    m.box(0, 0.32, -0.82, 0.8, 0.55, 0.06)
    m.box(0, 0.32, 0.82, 0.8, 0.55, 0.06)
    m.write()
    m = Mesh("Crate")
    m.box(0, 0.4, 0, 0.8, 0.8, 0.8, tile=0.8)
    for y in (0.1, 0.7):
        m.box(0, y, 0.41, 0.82, 0.08, 0.02)
    m.write()
    m = Mesh("Lampshade")
    m.prism(0, -0.12, 0, 0.22, 0.18, 10, r2=0.1)
    m.prism(0, 0.1, 0, 0.01, 0.3, 6)
    m.write()
    m = Mesh("WindowFrame")  # around a 1.2 x 1.2 opening, centred
    m.box(0, 0.62, 0, 1.3, 0.08, 0.12)
    m.box(0, -0.62, 0.04, 1.4, 0.08, 0.2)
    m.box(-0.62, 0, 0, 0.08, 1.3, 0.12)
    m.box(0.62, 0, 0, 0.08, 1.3, 0.12)
    m.box(0, 0, 0, 0.04, 1.2, 0.05)
    m.box(0, 0, 0, 1.2, 0.04, 0.05)
    m.write()
    m = Mesh("Stairs")  # 15 steps over 4.5 m, rising 3 m toward +z
    for i in range(15):
        m.box(0, (i + 1) * 0.1, 0.15 + i * 0.3, 1.2, (i + 1) * 0.2, 0.3)
    m.box(-0.62, 1.5 + 0.5, 2.25, 0.05, 0.05, 5.4)
    m.write()
    m = Mesh("Painting")  # a torn painting, 1.0 x 0.8, in a heavy frame
    m.quad((-0.45, -0.35, 0.02), (0.45, -0.35, 0.02), (0.45, 0.35, 0.02), (-0.45, 0.35, 0.02))
    for (cx, cy, sx, sy) in ((0, 0.39, 1.0, 0.08), (0, -0.39, 1.0, 0.08), (-0.48, 0, 0.08, 0.86), (0.48, 0, 0.08, 0.86)):
        m.box(cx, cy, 0.03, sx, sy, 0.06)
    m.write()
    m = Mesh("Safe")
    m.box(0, 0.4, -0.03, 0.7, 0.8, 0.54)
    m.box(0, 0.02, 0, 0.74, 0.04, 0.62)
    m.box(0.25, 0.45, 0.27, 0.04, 0.22, 0.06)
    m.write()
    m = Mesh("Cabinet")  # a glass-fronted gun cabinet, 1.2 x 1.9 x 0.5
    m.box(0, 0.95, -0.23, 1.2, 1.9, 0.04)
    for x in (-0.58, 0.58):
        m.box(x, 0.95, 0, 0.04, 1.9, 0.5)
    m.box(0, 1.88, 0, 1.2, 0.04, 0.5)
    m.box(0, 0.1, 0, 1.2, 0.2, 0.5)
    m.box(0, 0.35, 0, 1.12, 0.03, 0.46)
    for x in (-0.3, 0.3):
        m.box(x, 1.2, -0.18, 0.08, 0.9, 0.06)
    m.write()
    m = Mesh("FuseBox")
    m.box(0, 0, -0.05, 0.5, 0.6, 0.1)
    m.box(0, 0, 0.01, 0.44, 0.54, 0.02)
    for i in range(4):
        m.box(-0.15 + i * 0.1, 0.1, 0.03, 0.05, 0.12, 0.03)
    m.box(0, -0.36, -0.05, 0.06, 0.12, 0.06)
    m.write()
    m = Mesh("Car")  # a boxy old car, 1.8 x 4.2
    m.box(0, 0.55, 0, 1.8, 0.6, 4.2)
    m.box(0, 1.05, -0.3, 1.6, 0.5, 2.2)
    for x in (-0.85, 0.85):
        for z in (-1.35, 1.35):
            m.prism(x, 0.33, z, 0.33, 0.22, 12, axis="x")
    m.box(0, 0.6, 2.11, 1.5, 0.2, 0.02)
    m.write()
    m = Mesh("Helicopter")  # cabin, tail boom, tail fin, skids; front toward +z
    m.prism(0, 1.25, 0.6, 0.95, 2.6, 14, axis="z", r2=0.7)
    m.box(0, 1.45, -1.9, 0.35, 0.4, 3.0)
    m.box(0, 1.95, -3.3, 0.08, 0.9, 0.6)
    m.box(0.25, 1.6, -3.35, 0.5, 0.05, 0.3)
    for x in (-0.75, 0.75):
        m.box(x, 0.08, 0.6, 0.08, 0.08, 3.0)
        for z in (-0.2, 1.4):
            m.box(x * 0.85, 0.3, z, 0.05, 0.45, 0.05)
    m.box(0, 2.35, 0.4, 0.35, 0.35, 0.6)
    m.write()
    m = Mesh("Rotor")
    m.prism(0, 0, 0, 0.12, 0.15, 8)
    m.box(0, 0.05, 0, 8.0, 0.03, 0.22)
    m.box(0, 0.05, 0, 0.22, 0.03, 8.0)
    m.write()
    m = Mesh("Boat")  # a small motor boat, 1.6 x 3.6
    m.prism(0, 0.25, 0, 0.8, 3.4, 10, axis="z", r2=0.55)
    m.box(0, 0.62, -0.4, 1.3, 0.06, 2.0)
    m.box(0, 0.8, 0.3, 0.5, 0.35, 0.08)
    m.box(0, 0.6, -1.7, 0.35, 0.5, 0.3)  # the outboard motor
    m.write()
    m = Mesh("Tree")  # a bare trunk with three crowns
    m.prism(0, 1.5, 0, 0.18, 3.0, 8, r2=0.1)
    for (y, rr) in ((3.0, 1.4), (3.9, 1.1), (4.7, 0.7)):
        m.prism(0, y, 0, rr, 1.1, 9, r2=0.15)
    m.write()
    m = Mesh("Gable")  # the triangle of an end wall under the roof: 14 m wide, 2.25 m high, 0.2 thick
    hw, h, t = 7.0, 2.25, 0.1
    m.quad((-hw, 0, t), (hw, 0, t), (0, h, t), (0, h, t), uv=((0, 0), (7, 0), (3.5, 1.1), (3.5, 1.1)))
    m.quad((hw, 0, -t), (-hw, 0, -t), (0, h, -t), (0, h, -t), uv=((0, 0), (7, 0), (3.5, 1.1), (3.5, 1.1)))
    m.write()
    m = Mesh("Well")
    m.prism(0, 0.45, 0, 0.8, 0.9, 12)
    for x in (-0.7, 0.7):
        m.box(x, 1.3, 0, 0.1, 1.7, 0.1)
    m.box(0, 2.2, 0, 1.8, 0.1, 1.0)
    m.write()


# ---- textures --------------------------------------------------------------------------------

def textures():
    rnd = random.Random(11)
    noise = [[rnd.uniform(-1, 1) for _ in range(128)] for _ in range(128)]

    def n(x, y):
        return noise[y % 128][x % 128]

    def brick(x, y):  # dark red brick with mortar, 64 px = two courses
        row = y // 16
        bx = (x + (row % 2) * 16) % 32
        if y % 16 < 2 or bx < 2:
            v = 95 + n(x, y) * 10
            return (clamp(v), clamp(v * 0.95), clamp(v * 0.9), 255)
        k = 0.8 + 0.2 * noise[row % 128][(x + (row % 2) * 16) // 32 % 128]
        return (clamp((125 + n(x, y) * 18) * k), clamp((58 + n(x, y) * 10) * k), clamp((45 + n(x, y) * 8) * k), 255)
    write_png("Brick.png", 64, 64, brick)

    def plaster(x, y):
        v = 190 + n(x, y) * 8 + n(x // 4, y // 4) * 10
        return (clamp(v), clamp(v * 0.97), clamp(v * 0.9), 255)
    write_png("Plaster.png", 64, 64, plaster)

    def tiles(x, y):
        edge = x % 16 in (0, 15) or y % 16 in (0, 15)
        chk = ((x // 16) + (y // 16)) % 2
        v = 70 if edge else (205 if chk else 165) + n(x, y) * 6
        return (clamp(v), clamp(v), clamp(v * 1.02), 255)
    write_png("Tiles.png", 64, 64, tiles)

    def concrete(x, y):
        v = 128 + n(x, y) * 14 + n(x // 8, y // 8) * 12
        stain = max(0, 1 - math.hypot(x - 40, y - 20) / 18) * 30
        return (clamp(v - stain), clamp(v - stain), clamp(v * 1.02 - stain), 255)
    write_png("Concrete.png", 64, 64, concrete)

    def grass(x, y):
        g = n(x, y) * 30 + n(x // 3, y // 3) * 20
        return (clamp(48 + g * 0.5), clamp(78 + g), clamp(38 + g * 0.3), 255)
    write_png("Grass.png", 64, 64, grass)

    def roof(x, y):  # overlapping slate tiles
        row = y // 8
        tx = (x + (row % 2) * 8) % 16
        shade = 1.0 - (y % 8) / 16
        v = (70 + n(x, y) * 10) * shade
        if tx == 0:
            v = 30
        return (clamp(v * 0.9), clamp(v * 0.85), clamp(v), 255)
    write_png("RoofTiles.png", 64, 64, roof)

    def fabric(x, y):
        w = 12 * ((x + y) % 4 < 2) + n(x, y) * 6
        return (clamp(80 + w), clamp(40 + w * 0.5), clamp(45 + w * 0.5), 255)
    write_png("Fabric.png", 32, 32, fabric)

    def bedding(x, y):
        check = ((x // 8) + (y // 8)) % 2
        v = (150 if check else 120) + n(x, y) * 6
        return (clamp(v * 0.8), clamp(v * 0.85), clamp(v), 255)
    write_png("Bedding.png", 32, 32, bedding)

    def painting(x, y):  # a dark portrait: a pale face on brown, torn lines
        cx, cy = x - 64, y - 50
        face = (cx / 22) ** 2 + (cy / 30) ** 2 < 1
        body = y > 78 and abs(cx) < 40 + (y - 78)
        if face:
            base = (190, 160, 130)
            if (abs(cx + 9) < 4 or abs(cx - 9) < 4) and abs(cy + 5) < 3:
                base = (20, 10, 8)
        elif body:
            base = (40, 30, 35)
        else:
            base = (85 + y // 4, 55 + y // 6, 30)
        tear = abs(y - (40 + x * 0.6)) < 1.5 or abs(x - (90 - y * 0.3)) < 1.2
        if tear:
            base = (230, 220, 200)
        v = n(x, y) * 8
        return (clamp(base[0] + v), clamp(base[1] + v), clamp(base[2] + v), 255)
    write_png("Painting.png", 128, 128, painting)

    def helipad(x, y):
        d = math.hypot(x - 31.5, y - 31.5)
        ring = 24 < d < 28
        h = (abs(x - 22) < 3 or abs(x - 41) < 3) and abs(y - 32) < 14 or (abs(y - 32) < 2.5 and 22 < x < 41)
        v = 220 if ring or h else 60 + n(x, y) * 8
        return (clamp(v), clamp(v), clamp(v * 0.9 if ring or h else v), 255)
    write_png("Helipad.png", 64, 64, helipad)

    def bark(x, y):
        v = 60 + n(x * 4 % 128, y // 2) * 18
        return (clamp(v * 0.8), clamp(v * 0.75), clamp(v * 0.55), 255)
    write_png("Tree.png", 32, 32, bark)


MATERIALS = {
    "DarkWood": {"color": [0.45, 0.32, 0.24, 1], "mainTexture": "Textures/Boards.png", "mainTextureScale": [1, 1]},
    "Bedding": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Bedding.png", "mainTextureScale": [2, 2]},
    "Fabric": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Fabric.png", "mainTextureScale": [2, 2]},
    "Counter": {"color": [0.75, 0.72, 0.66, 1], "mainTexture": "Textures/Plaster.png"},
    "Porcelain": {"color": [0.9, 0.92, 0.95, 1], "mainTexture": "Textures/Tiles.png"},
    "Lampshade": {"color": [0.95, 0.85, 0.6, 1], "emission": [0.45, 0.35, 0.18]},
    "NightGlass": {"color": [0.3, 0.4, 0.6, 0.4], "emission": [0.05, 0.07, 0.12], "transparent": True},
    "CabinetGlass": {"color": [0.6, 0.75, 0.8, 0.3], "transparent": True},
    "Painting": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Painting.png"},
    "SafeSteel": {"color": [0.25, 0.28, 0.26, 1]},
    "FuseBox": {"color": [0.55, 0.58, 0.55, 1]},
    "CarPaint": {"color": [0.35, 0.08, 0.07, 1]},
    "Helicopter": {"color": [0.18, 0.26, 0.2, 1]},
    "Helipad": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Helipad.png"},
    "Tree": {"color": [0.7, 0.75, 0.7, 1], "mainTexture": "Textures/Tree.png", "mainTextureScale": [2, 4]},
    "LakeWater": {"color": [0.1, 0.2, 0.32, 0.85], "emission": [0.01, 0.03, 0.07], "transparent": True},
    "BoatPaint": {"color": [0.75, 0.72, 0.62, 1], "mainTexture": "Textures/Boards.png", "mainTextureScale": [1, 2]},
}


def materials():
    for name, m in MATERIALS.items():
        path = os.path.join(ASSETS, "Materials", name + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(json.dumps(m) + "\n")


if __name__ == "__main__":
    ASSETS = make_assets.ROOT = os.path.join(output_root(__doc__), "assets")
    meshes()
    textures()
    materials()
