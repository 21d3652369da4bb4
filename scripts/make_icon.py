#!/usr/bin/env python3
"""Draws the start page icon, web/ui/icon.png.

128 x 128 pixels, 8-bit RGB without transparency: a white rounded square on a
near-black ground (#221e18) with an orange dot (#e07a3c) at its centre. Edges
are smoothed by sampling each pixel on a 4 x 4 grid. Uses only the standard
library, so the icon can be made again anywhere:

    python3 scripts/make_icon.py [output path]
"""
import os
import struct
import sys
import zlib

SIZE = 128
GROUND = (0x22, 0x1E, 0x18)
TILE = (0xFF, 0xFF, 0xFF)
DOT = (0xE0, 0x7A, 0x3C)

TILE_MARGIN = 22      # ground visible around the white square
TILE_RADIUS = 22      # corner radius of the white square
DOT_RADIUS = 20       # the orange dot
SAMPLES = 4           # samples per axis for smooth edges


def in_rounded_square(x, y):
    lo, hi = TILE_MARGIN, SIZE - TILE_MARGIN
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    r = TILE_RADIUS
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_dot(x, y):
    c = SIZE / 2
    return (x - c) ** 2 + (y - c) ** 2 <= DOT_RADIUS * DOT_RADIUS


def pixel(px, py):
    acc = [0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            colour = DOT if in_dot(x, y) else TILE if in_rounded_square(x, y) else GROUND
            for i in range(3):
                acc[i] += colour[i]
    n = SAMPLES * SAMPLES
    return bytes(round(v / n) for v in acc)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type: none
        for x in range(SIZE):
            rows += pixel(x, y)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "web", "ui", "icon.png")
    with open(out, "wb") as f:
        f.write(png())


if __name__ == "__main__":
    main()
