#!/usr/bin/env python3
"""Makes the Windows program's icon file out of the start page icon.

    python3 scripts/png_to_ico.py web/ui/icon.png OUT.ico

Reads an 8-bit, non-interlaced RGB or RGBA PNG and writes an .ico with the
sizes Windows shows a program at (16 to 64 pixels, scaled down with area
averaging, as 32-bit bitmaps) and the picture itself, unscaled, as PNG. Only
the standard library, so every build machine can run it.
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64)


def fail(text):
    sys.exit("png_to_ico: " + text)


def read_png(path):
    """Gives (width, height, rows of RGBA tuples), or ends with the reason."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    at, header, idat = 8, None, bytearray()
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        fail(path + " has no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        fail(path + ": only 8-bit, non-interlaced RGB or RGBA PNGs are read")
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                fail(path + ": unknown PNG filter %d" % kind)
        previous = line
        pixels = [tuple(line[x * channels:(x + 1) * channels]) for x in range(width)]
        if channels == 3:
            pixels = [p + (255,) for p in pixels]
        rows.append(pixels)
    return width, height, rows


def scaled(rows, width, height, size):
    """Area-averaged size x size copy of the picture."""
    fx, fy = width / size, height / size
    out = []
    for ty in range(size):
        y0, y1 = ty * fy, (ty + 1) * fy
        line = []
        for tx in range(size):
            x0, x1 = tx * fx, (tx + 1) * fx
            acc, total = [0.0] * 4, 0.0
            for sy in range(int(y0), min(height, int(y1 + 0.999999))):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(width, int(x1 + 0.999999))):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    for i in range(4):
                        acc[i] += rows[sy][sx][i] * w
                    total += w
            line.append(tuple(round(v / total) for v in acc))
        out.append(line)
    return out


def bitmap(rows, size):
    """An icon image as Windows stores it: a 32-bit DIB, bottom row first,
    of twice the height (the colours, then the all-clear AND mask)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    for line in reversed(rows):
        for r, g, b, a in line:
            colours += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    return header + bytes(colours) + bytes(mask_stride * size)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: png_to_ico.py <icon.png> <out.ico>")
    source, target = sys.argv[1:]
    width, height, rows = read_png(source)
    if width != height or width > 256:
        fail(source + " must be square and at most 256 pixels")
    with open(source, "rb") as f:
        png = f.read()
    images = [(size, bitmap(scaled(rows, width, height, size), size))
              for size in SIZES if size < width]
    images.append((width, png))
    # ICONDIR, one ICONDIRENTRY each (0 means 256), then the images.
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for _, image in images:
        out += image
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
