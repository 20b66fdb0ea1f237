"""PNG files for the asset scripts: RGBA, 8 bits a channel, written with the standard library."""
import os
import struct
import zlib


def clamp(v):
    """A channel value: v rounded down into 0..255."""
    return max(0, min(255, int(v)))


def encode_png(w, h, pixel):
    """The bytes of a w x h RGBA picture whose pixel(x, y) gives an (r, g, b, a) tuple, top row first."""
    return encode_rows(w, h, b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h)))


def encode_rows(w, h, rows):
    """The bytes of a w x h RGBA picture from its filtered rows (each a filter byte, then 4 w bytes)."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def save_png(path, w, h, pixel):
    """encode_png written to `path`, its folder made when missing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(encode_png(w, h, pixel))
