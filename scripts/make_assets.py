#!/usr/bin/env python3
"""Writes the small generated assets the test scenes use: sound clips (WAV), textures (PNG)
and a mesh (OBJ). Only the standard library; the output is the same on every run, so the files
in assets/ can be regenerated and compared at any time:  python3 scripts/make_assets.py
(--out DIR writes DIR/assets/ instead)."""
import math
import os
import random
import struct
import wave

from outroot import output_root  # noqa: E402
from pngfile import clamp, encode_rows, save_png  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
RATE = 22050


# ---- sounds -------------------------------------------------------------------------------

def write_wav(name, samples):
    path = os.path.join(ROOT, "Sounds", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.8 * 32767 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * scale))) for s in samples))


def envelope(i, n, attack=0.005, release=0.05):
    t, total = i / RATE, n / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (total - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def tone(seconds, freq, decay=0.0, harmonics=(1.0,), attack=0.005, release=0.05):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq(t) if callable(freq) else freq
        v = sum(a * math.sin(2 * math.pi * f * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(v * math.exp(-decay * t) * envelope(i, n, attack, release))
    return out


def noise(seconds, decay, seed, lowpass=0.0):
    rnd = random.Random(seed)
    n = int(seconds * RATE)
    out, y = [], 0.0
    for i in range(n):
        x = rnd.uniform(-1, 1)
        y = y * lowpass + x * (1 - lowpass)
        out.append(y * math.exp(-decay * i / RATE) * envelope(i, n, 0.001, 0.01))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def sounds():
    write_wav("Click.wav", noise(0.04, 120, seed=1, lowpass=0.3))
    write_wav("Beep.wav", tone(0.25, 880, harmonics=(1.0, 0.2)))
    write_wav("Pickup.wav", tone(0.22, lambda t: 500 + 2400 * t, decay=6, harmonics=(1.0, 0.3)))
    write_wav("Footstep.wav", mix(tone(0.16, 70, decay=30), noise(0.16, 40, seed=2, lowpass=0.85)))
    write_wav("DoorCreak.wav", tone(0.9, lambda t: 180 + 90 * math.sin(7 * t) + 40 * t, harmonics=(1.0, 0.6, 0.4, 0.3, 0.2),
                                     attack=0.05, release=0.2))
    beat = tone(0.18, 55, decay=18, harmonics=(1.0, 0.5))
    write_wav("Heartbeat.wav", [(beat[i] if i < len(beat) else 0) + (0.7 * beat[i - 5500] if 5500 <= i < 5500 + len(beat) else 0)
                                for i in range(int(0.9 * RATE))])
    write_wav("Hit.wav", mix(noise(0.45, 9, seed=3, lowpass=0.6), tone(0.45, 90, decay=7)))
    write_wav("Win.wav", [s for f in (523.25, 659.25, 783.99, 1046.5) for s in tone(0.22, f, decay=4, harmonics=(1.0, 0.3))])
    # A drone that loops seamlessly: whole numbers of cycles in 2 s.
    n = 2 * RATE
    write_wav("Ambient.wav", [0.6 * math.sin(2 * math.pi * 55 * i / RATE) + 0.3 * math.sin(2 * math.pi * 82.5 * i / RATE)
                              + 0.15 * math.sin(2 * math.pi * 0.5 * i / RATE) * math.sin(2 * math.pi * 110 * i / RATE)
                              for i in range(n)])


# ---- textures -----------------------------------------------------------------------------

def write_png(name, w, h, pixel, folder="Textures"):
    save_png(os.path.join(ROOT, folder, name), w, h, pixel)


def textures():
    rnd = random.Random(7)
    grain = [[rnd.uniform(-1, 1) for _ in range(64)] for _ in range(64)]

    def boards(x, y):  # floor boards: four planks with grain and dark seams
        plank = y // 16
        shade = (0.85, 1.0, 0.9, 0.78)[plank]
        seam = y % 16 in (0, 15) or (x + plank * 23) % 64 == 0
        g = grain[y % 64][(x * 3 + plank * 11) % 64] * 12 + 8 * math.sin(x * 0.35 + plank)
        if seam:
            return (40, 26, 16, 255)
        return (clamp((120 + g) * shade), clamp((78 + g * 0.7) * shade), clamp((45 + g * 0.4) * shade), 255)

    write_png("Boards.png", 64, 64, boards)

    def wallpaper(x, y):  # faded stripes with a small diamond motif
        stripe = (x // 8) % 2
        base = (150, 140, 118) if stripe else (132, 122, 104)
        cx, cy = x % 16 - 8, y % 16 - 8
        if abs(cx) + abs(cy) < 3:
            base = (96, 60, 52)
        n = grain[y % 64][x % 64] * 6
        return (clamp(base[0] + n), clamp(base[1] + n), clamp(base[2] + n), 255)

    write_png("Wallpaper.png", 32, 32, wallpaper)

    def stone(x, y):  # rough stone tiles
        edge = x % 16 == 0 or y % 16 == 0
        n = grain[y % 64][x % 64] * 18
        v = 70 if edge else 118 + n
        return (clamp(v), clamp(v * 0.97), clamp(v * 0.92), 255)

    write_png("Stone.png", 32, 32, stone)

    def icon(x, y):  # a round button face: light disc, soft edge, transparent outside
        d = math.hypot(x - 31.5, y - 31.5) / 31.5
        a = clamp(255 * max(0.0, min(1.0, (1 - d) * 12)))
        v = clamp(235 - 60 * d)
        return (v, v, v, a)

    write_png("ButtonRound.png", 64, 64, icon)

    def pressed(x, y):
        d = math.hypot(x - 31.5, y - 31.5) / 31.5
        a = clamp(255 * max(0.0, min(1.0, (1 - d) * 12)))
        return (clamp(150 - 40 * d), clamp(40), clamp(40), a)

    write_png("ButtonRoundPressed.png", 64, 64, pressed)


# ---- mesh ---------------------------------------------------------------------------------

def meshes():
    """A small table: a top and four legs, boxes with normals and texture coordinates (OBJ's
    usual right-handed frame, +Y up, counter-clockwise fronts)."""
    path = os.path.join(ROOT, "Meshes", "Table.obj")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["# A table: 1.2 m x 0.8 m top at 0.75 m, four legs", "o Table"]
    vi = 1
    faces = []
    normals = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    for n in normals:
        lines.append("vn %g %g %g" % n)
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]

    def box(cx, cy, cz, sx, sy, sz):
        nonlocal vi
        hx, hy, hz = sx / 2, sy / 2, sz / 2
        corners = [(cx + dx * hx, cy + dy * hy, cz + dz * hz) for dx in (-1, 1) for dy in (-1, 1) for dz in (-1, 1)]
        for c in corners:
            lines.append("v %.4f %.4f %.4f" % c)
        idx = lambda dx, dy, dz: vi + ((dx > 0) * 4 + (dy > 0) * 2 + (dz > 0))
        # Each face counter-clockwise seen from outside (right-handed).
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

    box(0, 0.72, 0, 1.2, 0.06, 0.8)
    for x in (-0.53, 0.53):
        for z in (-0.33, 0.33):
            box(x, 0.345, z, 0.06, 0.69, 0.06)
    with open(path, "w") as f:
        f.write("\n".join(lines + faces) + "\n")


# ---- coins, skins and mods ------------------------------------------------------------------

def coin_pictures():
    def coin(x, y):  # a gold coin with a rim and a stamped mark
        d = math.hypot(x - 31.5, y - 31.5) / 31.5
        a = clamp(255 * max(0.0, min(1.0, (1 - d) * 14)))
        rim = 0.78 < d < 0.9
        mark = abs(x - 31.5) < 4 and 16 < y < 48 or abs(y - 31.5) < 4 and 22 < x < 42
        v = 0.72 if rim else (0.82 if mark else 1.0 - 0.25 * d)
        return (clamp(250 * v), clamp(196 * v), clamp(60 * v), a)

    write_png("Coin.png", 64, 64, coin, "UI")

    def bag(x, y):  # a tied sack seen from the front, a coin sign on it
        cx, cy = x - 31.5, y - 38
        body = (cx / 26) ** 2 + (cy / 22) ** 2 < 1
        neck = abs(cx) < 7 - (16 - y) * 0.1 and 8 < y < 18
        tuft = (abs(cx) < 12 and 2 < y < 9 and abs(cx) > (y - 2) * 0.8)
        if not (body or neck or tuft):
            return (0, 0, 0, 0)
        if neck and 13 < y < 17:
            return (120, 40, 30, 255)  # the cord
        sign = abs(cx) < 8 and abs(cy - 2) < 9 and (abs(cx) < 2 or abs(abs(cy - 2) - 6) < 2)
        if sign:
            return (245, 200, 70, 255)
        n = ((x * 7 + y * 13) % 5) * 4
        return (clamp(150 + n - cy), clamp(112 + n - cy), clamp(70 + n * 0.5 - cy * 0.6), 255)

    write_png("CoinBag.png", 64, 64, bag, "UI")

    def burlap(x, y):  # woven sacking: crossing threads
        warp = (x % 4) < 2
        weft = (y % 4) < 2
        v = 150 + (20 if warp != weft else -12) + ((x * 31 + y * 17) % 7) * 3
        return (clamp(v), clamp(v * 0.78), clamp(v * 0.5), 255)

    write_png("Burlap.png", 32, 32, burlap)


def skin(name, folder, base, accent, pattern, size=128):
    def pixel(x, y):
        t = pattern(x, y)
        return tuple(clamp(base[i] * (1 - t) + accent[i] * t) for i in range(3)) + (255,)

    write_png(name, size, size, pixel, os.path.join("Resources", folder))


def skins():
    rnd = random.Random(11)
    spots = [(rnd.uniform(0, 128), rnd.uniform(0, 128), rnd.uniform(5, 14)) for _ in range(28)]

    def scales(x, y):  # overlapping scales
        r, c = y // 12, (x + (y // 12) * 6) // 12
        cx, cy = c * 12 - (y // 12) * 6 + 6, r * 12 + 12
        d = math.hypot(x - cx, y - cy) / 12
        return 0.85 if 0.8 < d < 1.0 else 0.25 * d

    def stripes(x, y):  # tiger stripes
        return 1.0 if math.sin(x * 0.18 + 4 * math.sin(y * 0.05)) > 0.55 else 0.1

    def blotches(x, y):  # leopard spots with rings
        best = min(math.hypot(x - sx, y - sy) / r for sx, sy, r in spots)
        return 1.0 if best < 0.6 else (0.6 if best < 1.0 else 0.05)

    def veins(x, y):  # cracked, veined skin
        v = abs(math.sin(x * 0.11 + math.sin(y * 0.07) * 3) * math.cos(y * 0.09 + math.sin(x * 0.05) * 2))
        return 1.0 if v < 0.08 else 0.15

    def checks(x, y):  # stitched patchwork
        seam = x % 32 in (0, 1) or y % 32 in (0, 1)
        patch = ((x // 32) + (y // 32)) % 2
        return 1.0 if seam else 0.35 * patch

    def waves(x, y):  # rippling bands
        return 0.5 + 0.5 * math.sin(y * 0.2 + 3 * math.sin(x * 0.08))

    # Zorva: the listing order is the shop order; the first number in a name is its price. The
    # first, free skin of each enemy (ZorvaSkin/Ashen_0.png, KettorSkin/Burlap_0.png) is the
    # figure's own hide, painted for its meshes by scripts/make_figures.py.
    skin("Bloodmoon_1500.png", "ZorvaSkin", (120, 20, 18), (30, 6, 6), stripes)
    skin("Classic.png", "ZorvaSkin", (84, 96, 60), (30, 40, 20), blotches)
    skin("Decay_2500.png", "ZorvaSkin", (90, 110, 88), (200, 220, 120), veins)
    # Kettor
    skin("Cinder_750.png", "KettorSkin", (60, 40, 30), (240, 120, 30), checks)
    skin("Frost.png", "KettorSkin", (170, 200, 220), (60, 90, 140), waves)
    skin("Venom_3000.png", "KettorSkin", (40, 120, 50), (10, 30, 10), blotches)


def mods():
    """Mods re-texture the house's wall, floor and stone materials (in that order)."""
    def tex(name, pixel):
        write_png(name, 64, 64, pixel, os.path.join("Textures", "Mods"))
        return "Textures/Mods/" + name

    haunted_wall = tex("HauntedWall.png", lambda x, y: (
        (clamp(60 + 30 * math.sin(y * 0.3)), 50, clamp(70 + 30 * math.sin(y * 0.3)), 255) if (x // 8) % 2 else
        (30, 26, 40, 255)))
    haunted_floor = tex("HauntedFloor.png", lambda x, y: (
        (20, 18, 24, 255) if y % 16 in (0, 15) else (clamp(58 + (x * 5 % 9)), clamp(50 + (x * 3 % 7)), 66, 255)))
    blood_wall = tex("BloodWall.png", lambda x, y: (
        (clamp(140 - (y % 23) * 3), 20, 18, 255) if (x * 7 + y // 3) % 11 < 3 else (170, 150, 140, 255)))
    blood_floor = tex("BloodFloor.png", lambda x, y: (
        (110, 16, 14, 255) if math.hypot(x % 32 - 16, y % 32 - 16) < 7 else (96, 70, 52, 255)))
    frozen_wall = tex("FrozenWall.png", lambda x, y: (
        (clamp(200 + 40 * math.sin((x + y) * 0.4)), 225, 245, 255) if (x + y) % 9 else (120, 160, 200, 255)))
    frozen_stone = tex("FrozenStone.png", lambda x, y: (
        (150, 180, 210, 255) if x % 16 == 0 or y % 16 == 0 else (clamp(200 + (x * y) % 30), 220, 240, 255)))

    def write_mod(name, title, price, entries):
        path = os.path.join(ROOT, "Resources", "Mods", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        doc = {"Name": title, "Price": price, "TexturesMods": [{"texture": t, "color": list(c), "textureScale": list(s)} for t, c, s in entries]}
        import json
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")

    # The first mod is the house as built (the material files' own looks).
    write_mod("A_Original.json", "The old house", 0,
              [("Textures/Wallpaper.png", (0.9, 0.88, 0.85, 1), (8, 1)),
               ("Textures/Boards.png", (1, 1, 1, 1), (24, 24)),
               ("Textures/Stone.png", (0.85, 0.85, 0.9, 1), (2, 2))])
    write_mod("B_Haunted.json", "Haunted", 300,
              [(haunted_wall, (0.85, 0.8, 1, 1), (6, 1)),
               (haunted_floor, (0.9, 0.9, 1, 1), (18, 18)),
               ("Textures/Stone.png", (0.55, 0.5, 0.7, 1), (2, 2))])
    write_mod("C_Bloodbath.json", "Bloodbath", 800,
              [(blood_wall, (1, 0.9, 0.9, 1), (8, 1)),
               (blood_floor, (1, 1, 1, 1), (12, 12)),
               ("Textures/Stone.png", (0.9, 0.6, 0.6, 1), (2, 2))])
    write_mod("D_Frozen.json", "Frozen", 0,
              [(frozen_wall, (1, 1, 1, 1), (8, 1)),
               ("Textures/Boards.png", (0.7, 0.85, 1, 1), (24, 24)),
               (frozen_stone, (1, 1, 1, 1), (2, 2))])

def coin_bag_mesh():
    """A sack of coins: a round body narrowing to a tied neck and a loose top, made by turning a
    profile around Y (OBJ's right-handed frame, +Y up), 0.39 m tall."""
    profile = [(0.0, 0.0), (0.10, 0.006), (0.15, 0.04), (0.17, 0.09), (0.17, 0.16), (0.145, 0.22), (0.095, 0.27),
               (0.045, 0.30), (0.04, 0.315), (0.065, 0.335), (0.09, 0.37), (0.06, 0.39), (0.0, 0.385)]
    seg = 16
    lines = ["# A coin bag: a turned profile, 0.39 m tall", "o CoinBag"]
    for r, y in profile:
        for k in range(seg + 1):
            a = 2 * math.pi * k / seg
            lines.append("v %.4f %.4f %.4f" % (r * math.cos(a), y, r * math.sin(a)))
    for j, (r, y) in enumerate(profile):
        for k in range(seg + 1):
            lines.append("vt %.4f %.4f" % (k / seg, j / (len(profile) - 1)))
    # Normals from the profile's slope.
    for j in range(len(profile)):
        r0, y0 = profile[max(0, j - 1)]
        r1, y1 = profile[min(len(profile) - 1, j + 1)]
        dr, dy = r1 - r0, y1 - y0
        nr, ny = dy, -dr
        ln = math.hypot(nr, ny) or 1
        nr, ny = nr / ln, ny / ln
        for k in range(seg + 1):
            a = 2 * math.pi * k / seg
            lines.append("vn %.4f %.4f %.4f" % (nr * math.cos(a), ny, nr * math.sin(a)))
    faces = []
    for j in range(len(profile) - 1):
        for k in range(seg):
            a = j * (seg + 1) + k + 1
            b = a + 1
            c = a + seg + 1
            d = c + 1
            # counter-clockwise seen from outside
            faces.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, c, c, c, d, d, d))
            faces.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, d, d, d, b, b, b))
    path = os.path.join(ROOT, "Meshes", "CoinBag.obj")
    with open(path, "w") as f:
        f.write("\n".join(lines + faces) + "\n")
# ---- pictures: the program's icon and the on-screen controls --------------------------------
# Drawn as shapes in a unit square (x right, y down, 0..1), each pixel supersampled 4x4 so the
# edges are smooth; the layers are painted in order over a transparent background.

def raster(path, size, layers, samples=4):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    offsets = [(i + 0.5) / samples for i in range(samples)]
    n = samples * samples
    rows = []
    for py in range(size):
        row = bytearray(b"\x00")
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    x, y = (px + ox) / size, (py + oy) / size
                    r = g = b = a = 0.0
                    for inside, colour in layers:
                        if inside(x, y):
                            c = colour(x, y) if callable(colour) else colour
                            ca = c[3] / 255.0
                            r, g, b = r * (1 - ca) + c[0] * ca, g * (1 - ca) + c[1] * ca, b * (1 - ca) + c[2] * ca
                            a = a + ca * (1 - a)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / n
            if a > 0:
                row += bytes((clamp(acc[0] / acc[3]), clamp(acc[1] / acc[3]), clamp(acc[2] / acc[3]), clamp(a * 255 + 0.5)))
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(bytes(row))
    with open(full, "wb") as f:
        f.write(encode_rows(size, size, b"".join(rows)))


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(*pts):
    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            (xi, yi), (xj, yj) = pts[i], pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def segment(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (w / 2) ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def app_icon():
    """The program's icon: a dark house under a pale moon, one window lit."""
    sky = lambda x, y: (clamp(40 - 30 * y), clamp(30 - 20 * y), clamp(70 - 40 * y), 255)
    house = union(polygon((0.2, 0.5), (0.5, 0.26), (0.8, 0.5)), box(0.26, 0.48, 0.74, 0.86), box(0.64, 0.3, 0.7, 0.45))
    raster("Icons/dreadhouse.png", 256, [
        (rounded(0.04, 0.04, 0.96, 0.96, 0.16), sky),
        (disc(0.72, 0.24, 0.13), (226, 222, 196, 255)),
        (disc(0.77, 0.21, 0.11), lambda x, y: sky(x, y)),
        (minus(box(0.04, 0.84, 0.96, 0.96), lambda x, y: y > 0.8 and not rounded(0.04, 0.04, 0.96, 0.96, 0.16)(x, y)),
         (12, 10, 16, 255)),
        (house, (10, 8, 12, 255)),
        (box(0.34, 0.56, 0.45, 0.68), (255, 178, 60, 255)),
        (box(0.39, 0.56, 0.40, 0.68), (10, 8, 12, 255)),
        (box(0.34, 0.615, 0.45, 0.625), (10, 8, 12, 255)),
        (box(0.55, 0.64, 0.66, 0.86), (40, 30, 28, 255)),
    ])


WHITE = (242, 242, 246, 255)
FACE = (18, 18, 24, 190)


def button(path, glyph, size=128, face=FACE, ink=WHITE):
    """An on-screen control: a white glyph on a dark translucent disc with a light rim."""
    raster(path, size, [(disc(0.5, 0.5, 0.48), face), (ring(0.5, 0.5, 0.445, 0.48), (230, 230, 236, 220)), (glyph, ink)])


def controls():
    button("Icons/Pause.png", union(rounded(0.35, 0.3, 0.45, 0.7, 0.025), rounded(0.55, 0.3, 0.65, 0.7, 0.025)))
    hand = union(rounded(0.37, 0.47, 0.67, 0.76, 0.09),
                 segment(0.41, 0.3, 0.41, 0.55, 0.075), segment(0.485, 0.25, 0.485, 0.55, 0.075),
                 segment(0.56, 0.27, 0.56, 0.55, 0.075), segment(0.63, 0.33, 0.63, 0.55, 0.07),
                 segment(0.38, 0.64, 0.27, 0.5, 0.08))
    button("Icons/Interact.png", hand)
    raster("Icons/InteractHand.png", 96, [(disc(0.5, 0.5, 0.46), (10, 10, 14, 150)), (hand, WHITE)])
    button("Icons/Drop.png", union(segment(0.5, 0.24, 0.5, 0.52, 0.1), polygon((0.33, 0.5), (0.67, 0.5), (0.5, 0.68)),
                                   rounded(0.28, 0.73, 0.72, 0.79, 0.02)))
    button("Icons/Shoot.png", union(ring(0.5, 0.5, 0.17, 0.22), segment(0.5, 0.2, 0.5, 0.36, 0.055), segment(0.5, 0.64, 0.5, 0.8, 0.055),
                                    segment(0.2, 0.5, 0.36, 0.5, 0.055), segment(0.64, 0.5, 0.8, 0.5, 0.055), disc(0.5, 0.5, 0.04)))
    door = minus(box(0.5, 0.24, 0.74, 0.76), box(0.55, 0.29, 0.69, 0.76))
    button("Icons/GetIn.png", union(door, segment(0.22, 0.52, 0.46, 0.52, 0.08), polygon((0.44, 0.4), (0.44, 0.64), (0.6, 0.52))))
    button("Icons/GetOut.png", union(door, segment(0.3, 0.52, 0.6, 0.52, 0.08), polygon((0.34, 0.4), (0.34, 0.64), (0.18, 0.52))))
    button("Icons/StartEngine.png", union(ring(0.34, 0.5, 0.07, 0.15), box(0.47, 0.46, 0.8, 0.54), box(0.66, 0.54, 0.71, 0.63),
                                          box(0.74, 0.54, 0.79, 0.66)))
    rails = union(segment(0.37, 0.22, 0.37, 0.78, 0.06), segment(0.63, 0.22, 0.63, 0.78, 0.06))
    button("Icons/Ladder.png", union(rails, *[segment(0.37, y, 0.63, y, 0.05) for y in (0.32, 0.45, 0.58, 0.71)]))
    # The crouch button's two pictures: standing and crouching.
    standing = union(disc(0.5, 0.24, 0.075), segment(0.5, 0.34, 0.5, 0.56, 0.1), segment(0.47, 0.56, 0.42, 0.79, 0.075),
                     segment(0.53, 0.56, 0.58, 0.79, 0.075), segment(0.47, 0.37, 0.38, 0.55, 0.06), segment(0.53, 0.37, 0.62, 0.55, 0.06))
    crouching = union(disc(0.55, 0.4, 0.075), segment(0.5, 0.49, 0.42, 0.64, 0.1), segment(0.42, 0.64, 0.6, 0.66, 0.08),
                      segment(0.6, 0.66, 0.58, 0.79, 0.075), segment(0.5, 0.52, 0.62, 0.6, 0.06))
    button("UI/Standing.png", standing)
    button("UI/Crouching.png", crouching)
    raster("Icons/Notification.png", 96, [(disc(0.5, 0.5, 0.46), (200, 40, 40, 240)),
                                          (union(rounded(0.44, 0.2, 0.56, 0.6, 0.05), disc(0.5, 0.74, 0.065)), WHITE)])
    heli = union(lambda x, y: ((x - 0.42) / 0.2) ** 2 + ((y - 0.52) / 0.13) ** 2 <= 1, box(0.55, 0.48, 0.84, 0.53),
                 box(0.8, 0.4, 0.84, 0.53), box(0.15, 0.3, 0.7, 0.33), box(0.41, 0.3, 0.44, 0.4),
                 box(0.28, 0.7, 0.58, 0.73), box(0.34, 0.62, 0.36, 0.71), box(0.48, 0.62, 0.5, 0.71))
    button("Icons/Helicopter.png", heli)
    # The on-screen joystick's base: a faint disc in a light ring (its knob is drawn over it).
    raster("Icons/JoystickBase.png", 128, [(disc(0.5, 0.5, 0.48), (20, 20, 26, 110)), (ring(0.5, 0.5, 0.44, 0.48), (230, 230, 236, 170))])
    # The crosshair: a small light dot with a dark rim, readable on light and dark walls.
    raster("Icons/Dot.png", 16, [(disc(0.5, 0.5, 0.45), (0, 0, 0, 150)), (disc(0.5, 0.5, 0.28), (250, 250, 250, 235))])


if __name__ == "__main__":
    ROOT = os.path.join(output_root(__doc__), "assets")
    sounds()
    textures()
    meshes()
    coin_pictures()
    skins()
    mods()
    coin_bag_mesh()
    app_icon()
    controls()
