#!/usr/bin/env python3
"""A sample remote configuration and more-games catalogue for Dread House, on 127.0.0.1.

    python3 scripts/catalogue-server.py [--port 8642] &
    build/dreadhouse --remote-config http://127.0.0.1:8642/config.json

Serves (Python's standard library only):
  /config.json     the configuration keys (GET, or POST with the game's JSON request body)
  /icons/N.png     a generated 128x128 PNG icon for game N (--icon-side S: S x S, the same
                   picture blown up, e.g. 4096 to try the menu with huge icons)
"""
import argparse
import json
import math
import struct
import sys
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

GAMES = [
    ("Cellar of Whispers", (150, 30, 30)),
    ("Night Shift at the Mill", (40, 90, 160)),
    ("The Lighthouse Keeper", (200, 150, 40)),
    ("Fog over Marrow Lake", (60, 130, 110)),
    ("Attic Door", (120, 60, 140)),
    ("Last Train Home", (90, 90, 100)),
    ("Orchard of Crows", (30, 110, 40)),
    ("The Ninth Room", (170, 80, 30)),
]
ICON_SIDE = 128


def png(width, height, rows):
    """PNG bytes of 8-bit RGB `rows` (a list of bytes objects, one per row)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(index):
    """A dark gradient in the game's colour with a lit window in a house's gable."""
    r0, g0, b0 = GAMES[index % len(GAMES)][1]
    rows = []
    n = ICON_SIDE
    for y in range(n):
        row = bytearray()
        for x in range(n):
            shade = 0.35 + 0.65 * (1 - y / n)
            r, g, b = r0 * shade, g0 * shade, b0 * shade
            # the house: a gable roof over a block, in black
            roof = y >= 30 + abs(x - n / 2) * 0.8 and y < 70
            block = 34 <= x < 94 and 62 <= y < 112
            if roof or block:
                r, g, b = 12, 10, 10
            # its window, lit; a moon in the corner
            if 54 <= x < 74 and 76 <= y < 96:
                r, g, b = 250, 210, 90
            if math.hypot(x - 100, y - 24) < 10 + (index % 3):
                r, g, b = 235, 235, 220
            row += bytes((int(r), int(g), int(b)))
        rows.append(bytes(row))
    return rows


ICONS = {}


def icon_png(index, side):
    """The icon as a PNG of `side` pixels a side (whole multiples of 128 repeat each pixel)."""
    if index not in ICONS:
        k = max(1, side // ICON_SIDE)
        rows = []
        for row in icon(index):
            wide = b"".join(row[i:i + 3] * k for i in range(0, len(row), 3))
            rows.extend([wide] * k)
        ICONS[index] = png(ICON_SIDE * k, ICON_SIDE * k, rows)
    return ICONS[index]


def configuration(base):
    items = [{"GameName": name, "GameUrl": "https://example.org/games/%d" % i,
              "GameIconUrl": "%s/icons/%d.png" % (base, i)} for i, (name, _) in enumerate(GAMES)]
    return {
        "isPassedReview": True,
        "IsShowMoreGames": True,
        "JsonText": json.dumps({"Items": items}),
        "timeToShowAds": 60,
        "timeToCheckInternet": 30,
        "timeTowaitInRetry": 0.1,
    }


class Handler(BaseHTTPRequestHandler):
    server_version = "CatalogueServer/1"

    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def send(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer(self):
        path = self.path.split("?", 1)[0]
        if path == "/config.json":
            return self.send(200, json.dumps(configuration(self.base()), indent=2).encode(), "application/json")
        if path.startswith("/icons/") and path.endswith(".png"):
            try:
                index = int(path[len("/icons/"):-len(".png")])
            except ValueError:
                index = -1
            if 0 <= index < len(GAMES):
                return self.send(200, icon_png(index, self.server.icon_side), "image/png")
        self.send(404, b"not found\n", "text/plain")

    do_GET = answer
    do_HEAD = answer

    def do_POST(self):
        length = min(int(self.headers.get("Content-Length") or 0), 1 << 16)
        request = self.rfile.read(length)
        try:
            sent = json.loads(request or b"{}")
            sys.stderr.write("fetch from installation %s, userAttributes %s\n"
                             % (sent.get("installationId", "?"), json.dumps(sent.get("userAttributes", {}))))
        except ValueError:
            sys.stderr.write("a fetch with a body that is not JSON\n")
        self.answer()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8642, help="port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--icon-side", type=int, default=ICON_SIDE,
                        help="pixels a side of each icon (a multiple of 128; default 128)")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.icon_side = args.icon_side
    print("catalogue server on http://127.0.0.1:%d/config.json" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
