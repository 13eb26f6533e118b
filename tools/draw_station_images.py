#!/usr/bin/env python3
"""Draws the chart's station images into app/doc/images: the tide-state marks (221-224), the notice
mark (340) as 24-bit bitmaps on white, which the loader makes transparent, and the two port images
(355, 356) as icon groups of 16 and 32 pixels with an alpha channel. Run it again after changing a
picture; the files are committed."""

import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "doc", "images")

# Pixel art: one character a pixel; '.' is the transparent white.
INK = {
    ".": (255, 255, 255),
    "b": (0, 0, 160),      # dark blue
    "n": (0, 0, 0),        # black
    "y": (255, 208, 32),   # notice yellow
    "o": (96, 64, 0),      # notice border
}

RISING = [  # 8 x 9: an arrow up
    "...bb...",
    "..bbbb..",
    ".bbbbbb.",
    "bbbbbbbb",
    "...bb...",
    "...bb...",
    "...bb...",
    "...bb...",
    "...bb...",
]
FALLING = list(reversed(RISING))
HIGH = [  # 8 x 8: a bar with the water standing under it
    "bbbbbbbb",
    "bbbbbbbb",
    "........",
    "...bb...",
    "..bbbb..",
    ".bbbbbb.",
    "bbbbbbbb",
    "........",
]
LOW = [  # 8 x 8: the water fallen onto the bar
    "........",
    "bbbbbbbb",
    ".bbbbbb.",
    "..bbbb..",
    "...bb...",
    "........",
    "bbbbbbbb",
    "bbbbbbbb",
]
NOTICE = [  # 10 x 9: a warning triangle
    "....oo....",
    "....oo....",
    "...oyyo...",
    "...oyno...",
    "..oyynyo..",
    "..oyynyo..",
    ".oyyyyyyo.",
    ".oyyynyyo.",
    "oooooooooo",
]


def bmp(rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = b"".join(bytes(reversed(INK[c])) for c in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def png(width, height, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def port(size, fill, ink):
    """A round gauge in the port's colour with a white wave across it, drawn on a 16-pixel grid and
    sampled 4 x 4 times a pixel so the edges are smooth."""
    import math

    scale = size / 16.0
    rgba = []
    for y in range(size):
        for x in range(size):
            cover_disc = cover_ring = cover_wave = 0
            for sy in range(4):
                for sx in range(4):
                    u = (x + (sx + 0.5) / 4) / scale
                    v = (y + (sy + 0.5) / 4) / scale
                    r = math.hypot(u - 8, v - 8)
                    if r <= 7.5:
                        cover_disc += 1
                        if r >= 6.3:
                            cover_ring += 1
                        elif 2.5 <= u <= 13.5 and abs(v - (8.5 - 2.2 * math.sin((u - 2.5) / 11 * 2 * math.pi))) <= 0.9:
                            cover_wave += 1
            a = cover_disc / 16
            if a == 0:
                rgba += [0, 0, 0, 0]
                continue
            ring, wave = cover_ring / max(cover_disc, 1), cover_wave / max(cover_disc, 1)
            base = [fill[i] * (1 - ring) + ink[i] * ring for i in range(3)]
            colour = [base[i] * (1 - wave) + 255 * wave for i in range(3)]
            rgba += [round(c) for c in colour] + [round(255 * a)]
    return png(size, size, rgba)


def ico(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, rows in (("221", RISING), ("222", FALLING), ("223", HIGH), ("224", LOW), ("340", NOTICE)):
        with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
            f.write(bmp(rows))
    # 355 the ports of the Zv method in the standard port's red, 356 the others in blue.
    for name, fill, ink in (("355", (230, 40, 30), (110, 0, 0)), ("356", (40, 90, 220), (0, 20, 100))):
        with open(os.path.join(OUT, name + ".ico"), "wb") as f:
            f.write(ico([(16, port(16, fill, ink)), (32, port(32, fill, ink))]))


if __name__ == "__main__":
    main()
