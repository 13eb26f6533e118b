#!/usr/bin/env python3
"""Draws the moon windows' pictures into libs/astroctrls/images, all made up here from simple shapes:
the full moon (moon.bmp: 100 x 100, 8 bits per pixel, grey, north up, black around the disc), the dark
shape behind it (background.bmp: 160 x 128, 4 bits per pixel on white, which the window makes
transparent; black in the middle, where the moon's square goes) and the five phase icons (new, first, full, last, blue .ico, each 16, 32 and 48 pixels).
Run it again after changing a picture; the files are committed."""

import io
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "libs", "astroctrls", "images")

# Dark plains (centre x, centre y as fractions of the radius, north up; radii) and bright craters.
MARIA = [(-0.30, 0.35, 0.28, 0.20), (0.10, 0.30, 0.22, 0.18), (0.35, 0.10, 0.18, 0.22),
         (-0.45, -0.05, 0.30, 0.35), (0.05, -0.20, 0.20, 0.15), (0.55, 0.40, 0.12, 0.10)]
CRATERS = [(-0.15, -0.65, 0.07), (0.40, -0.45, 0.05), (-0.60, 0.55, 0.05), (0.20, 0.70, 0.04)]


def bmp(width, height, bits, palette, rows):
    """A bottom-up Windows bitmap file; rows are lists of palette indexes, top row first."""
    stride = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            if bits == 8:
                line[x] = v
            else:
                line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        data += line
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + colours + bytes(data)


def png(width, height, pixels):
    """RGBA PNG; pixels(x, y) gives (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def ico(images):
    """An icon group of PNG-compressed images [(size, bytes)]."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def moon():
    size, r = 100, 50.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            X, Y = (x - 50 + 0.5) / r, (50 - y - 0.5) / r
            d = X * X + Y * Y
            if d > 1.0:
                row.append(0)
                continue
            level = 200 - 40 * d  # a little darker towards the limb
            for cx, cy, rx, ry in MARIA:
                if ((X - cx) / rx) ** 2 + ((Y - cy) / ry) ** 2 <= 1.0:
                    level -= 55
            for cx, cy, cr in CRATERS:
                e = math.hypot(X - cx, Y - cy)
                if e <= cr:
                    level += 35
                elif e <= cr * 1.4:
                    level -= 25
            row.append(max(20, min(250, int(level))))
        rows.append(row)
    return bmp(size, size, 8, [(i, i, i) for i in range(256)], rows)


def background():
    # The moon window draws its 100 x 100 picture opaque, black outside the disc, over the middle of this
    # shape: the middle is the same black, so the picture's square never shows; a dark blue rim with a
    # wavy edge gives the brush stroke.
    w, h = 160, 128
    palette = [(0, 0, 0)] * 16
    palette[2] = (28, 30, 52)
    palette[15] = (255, 255, 255)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            X, Y = (x - w / 2 + 0.5) / (w / 2), (y - h / 2 + 0.5) / (h / 2)
            angle = math.atan2(Y, X)
            edge = 0.96 + 0.03 * math.sin(5 * angle) + 0.01 * math.sin(13 * angle)
            d = (abs(X) ** 4 + abs(Y) ** 4) ** 0.25
            row.append(15 if d > edge else (1 if d < edge - 0.06 else 2))
        rows.append(row)
    square = [rows[y][x] for y in range(h // 2 - 50, h // 2 + 50) for x in range(w // 2 - 50, w // 2 + 50)]
    assert all(v == 1 for v in square), "the moon picture's square must lie in the black middle"
    return bmp(w, h, 4, palette, rows)


LIT = (236, 232, 200, 255)
DARK = (48, 48, 56, 255)
BLUE = (96, 144, 232, 255)
RIM = (24, 24, 24, 255)
CLEAR = (0, 0, 0, 0)


def phase_icon(size, kind):
    r = size / 2.0 - 0.5
    c = size / 2.0
    rim = max(1.0, size / 16.0)

    def pixel(x, y):
        X, Y = x + 0.5 - c, y + 0.5 - c
        d = math.hypot(X, Y)
        if d > r:
            return CLEAR
        if d > r - rim:
            return RIM
        if kind == "new":
            return CLEAR
        if kind == "full":
            return LIT
        if kind == "blue":
            return BLUE
        lit_right = X >= 0
        return LIT if lit_right == (kind == "first") else DARK

    return png(size, size, pixel)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "moon.bmp"), "wb") as f:
        f.write(moon())
    with open(os.path.join(OUT, "background.bmp"), "wb") as f:
        f.write(background())
    for kind in ("new", "first", "full", "last", "blue"):
        with open(os.path.join(OUT, "phase_%s.ico" % kind), "wb") as f:
            f.write(ico([(s, phase_icon(s, kind)) for s in (16, 32, 48)]))


if __name__ == "__main__":
    main()
