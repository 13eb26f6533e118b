#!/usr/bin/env python3
"""Draws the clearance page's two pictures into app/doc/widgets/images: a vessel under a bridge with the
obstruction's height measured from HAT (339.png) or from high water springs (179.png), the shallowest
depth measured from chart datum. 456 x 198 pixels, 24-bit on white, which the page makes transparent.
Run it again after changing a picture; the files are committed."""

import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "doc", "widgets", "images")
W, H = 456, 198

WHITE = (255, 255, 255)
SEA = (198, 226, 246)
BED = (170, 140, 96)
HULL = (40, 48, 72)
MAST = (80, 80, 80)
BRIDGE = (120, 120, 128)
LEVEL = (200, 32, 32)
DATUM = (32, 96, 32)
ARROW = (0, 0, 0)


class Canvas:
    def __init__(self):
        self.px = [[WHITE] * W for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, c)

    def hline(self, x0, x1, y, c, dash=0):
        for x in range(x0, x1):
            if not dash or (x // dash) % 2 == 0:
                self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.dot(x, y, c)

    def arrow(self, x, y0, y1):
        """A double-headed vertical arrow between y0 (top) and y1 (bottom)."""
        self.vline(x, y0, y1, ARROW)
        for k in range(1, 5):
            self.hline(x - k, x + k + 1, y0 + k, ARROW)
            self.hline(x - k, x + k + 1, y1 - k, ARROW)

    def png(self):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def picture(reference_y):
    c = Canvas()
    water = 112
    datum = 150
    # Sea down to a seabed that shoals towards the bridge.
    for x in range(W):
        bed = 176 - (x * 10) // W
        c.rect(x, water, x + 1, bed, SEA)
        c.rect(x, bed, x + 1, H, BED)
    # The bridge: a deck on a pier at the right.
    c.rect(250, 18, W, 30, BRIDGE)
    c.rect(410, 30, 428, 170, BRIDGE)
    # The vessel: a hull sitting in the water, a mast up to below the deck.
    for y in range(water - 10, water + 16):
        inset = max(0, y - water) * 2
        c.rect(90 + inset, y, 230 - inset // 2, y + 1, HULL)
    c.rect(158, 44, 162, water - 10, MAST)
    c.hline(140, 180, 44, MAST)
    # The reference level of the obstruction and the chart datum, dashed across.
    c.hline(0, W, reference_y, LEVEL, dash=6)
    c.hline(0, W, datum, DATUM, dash=6)
    # Heights: obstruction above the reference, depth below the datum.
    c.arrow(330, 31, reference_y - 1)
    c.arrow(40, datum + 1, 174)
    return c.png()


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, reference in (("339.png", 78), ("179.png", 92)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(picture(reference))


if __name__ == "__main__":
    main()
