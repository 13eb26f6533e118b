#!/usr/bin/env python3
"""Draws the pictures of the program's frame into app/shell/widgets/images: the toolbar and menu glyphs
(16 x 16, one file per command id), the image strips of the list's Value column (336 tide states, 216
stream arrows), the properties strip (250), the list's row image (23358), the tree's state icons
(290-292), the status bar's pane icons (234, 235, 349, 350), the options pages' tab and page icons
(155, 168, 180, 185, 189, 191, 243, 244, 275), their buttons' icons (171, 172, 178, 241, 314, 410), the
sun-and-moon page's tab icon (354), the station sheets' tab icons (138, 148, 209, 236, 237, 278, 345,
346, 351, 352, 353, 411, 412), the program icon (100) and the start-up picture (177). Each file is
named by its resource id; the frame registers whatever lies in the folder. Shapes are given on a 16-unit
grid (the splash on its own pixel grid) and sampled several times a pixel, so edges are smooth without
any imaging library. Run it again after changing a picture; the files are committed."""

import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "shell", "widgets", "images")

# Colours.
INK = (40, 40, 48, 255)
PAPER = (255, 255, 255, 255)
GREY = (150, 150, 156, 255)
LIGHT = (214, 214, 220, 255)
BLUE = (36, 96, 200, 255)
DEEP = (16, 48, 128, 255)
SEA = (120, 170, 230, 255)
GREEN = (40, 150, 60, 255)
LAND = (120, 180, 90, 255)
RED = (200, 40, 30, 255)
GOLD = (240, 180, 30, 255)


# Shapes: each is a test (u, v) -> bool on the drawing's grid.
def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda u, v: r0 * r0 <= (u - cx) ** 2 + (v - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    half2 = (width / 2) ** 2

    def inside(u, v):
        t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
        return (u - x0 - t * dx) ** 2 + (v - y0 - t * dy) ** 2 <= half2

    return inside


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    box = (min(xs) - width, min(ys) - width, max(xs) + width, max(ys) + width)
    return lambda u, v: box[0] <= u <= box[2] and box[1] <= v <= box[3] and any(p(u, v) for p in parts)


def polygon(points):
    def inside(u, v):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    return inside


def framed(x0, y0, x1, y1, fill=PAPER, edge=INK):
    """A box with a one-unit edge."""
    return [(rect(x0, y0, x1, y1), edge), (rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), fill)]


def rotated(points, degrees, cx=8, cy=8):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def render(width, height, shapes, scale=1.0, samples=4):
    """Paints the shapes in order (a later one covers an earlier) and gives straight RGBA bytes."""
    out = bytearray()
    step = 1.0 / samples
    for y in range(height):
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) * step) / scale
                    v = (y + (sy + 0.5) * step) / scale
                    colour = None
                    for test, paint in reversed(shapes):
                        if test(u, v):
                            colour = paint(u, v) if callable(paint) else paint
                            break
                    if colour:
                        a = colour[3] / 255
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha <= 0:
                out += b"\0\0\0\0"
            else:
                out += bytes(min(255, round(acc[i] / acc[3])) for i in range(3)) + bytes([round(255 * alpha)])
    return bytes(out)


def png(width, height, rgba):
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def glyph(shapes, size=16):
    return png(size, size, render(size, size, shapes, size / 16))


def strip(glyphs):
    """Images of 16 x 16 side by side."""
    rows = [render(16, 16, shapes) for shapes in glyphs]
    width = 16 * len(rows)
    joined = bytearray()
    for y in range(16):
        for r in rows:
            joined += r[y * 64:(y + 1) * 64]
    return png(width, 16, bytes(joined))


# The glyphs ---------------------------------------------------------------------------------------------

def magnifier(cx=6.5, cy=6.5, r=4.6, reach=14.5):
    return [(disc(cx, cy, r), (235, 245, 255, 255)), (ring(cx, cy, r - 1.4, r), INK),
            (segment(cx + r * 0.72, cy + r * 0.72, reach, reach, 2.6), INK)]


def page_lines(x0, x1, ys, colour=GREY):
    return [(rect(x0, y, x1, y + 0.9), colour) for y in ys]


COPY = (framed(1, 1, 10, 12) + page_lines(3, 8, [4, 6.5, 9])
        + framed(5.5, 4, 14.5, 15) + page_lines(7.5, 12.5, [7, 9.5, 12]))
PRINT = (framed(4, 1, 12, 7) + [(rect(1, 6, 15, 12.5), INK), (rect(2, 7, 14, 11.5), LIGHT),
                                (disc(12.3, 8.5, 0.8), GREEN)]
         + framed(4, 10, 12, 15.5) + page_lines(5.5, 10.5, [12, 13.8]))
ABOUT = [(disc(8, 8, 7.5), BLUE), (disc(8, 4.4, 1.4), PAPER), (rect(6.9, 6.8, 9.1, 12.8), PAPER),
         (rect(5.9, 6.8, 9.1, 7.8), PAPER), (rect(5.9, 11.8, 10.1, 12.8), PAPER)]
FIND_NEXT = magnifier(5.5, 5.5, 4.4, 10.5) + [(rect(13, 1, 15, 10), BLUE), (polygon([(11, 9.5), (17, 9.5), (14, 15.5)]), BLUE)]
FIND_PREVIOUS = magnifier(5.5, 5.5, 4.4, 10.5) + [(rect(13, 6, 15, 15), BLUE), (polygon([(11, 6.5), (17, 6.5), (14, 0.5)]), BLUE)]
STEP_BACK = [(polygon([(12, 3), (12, 13), (5, 8)]), BLUE), (rect(3, 3, 5, 13), BLUE)]
STEPS_BACK = [(polygon([(8.5, 3), (8.5, 13), (1.5, 8)]), BLUE), (polygon([(15, 3), (15, 13), (8, 8)]), BLUE)]
STEP_ON = [(polygon([(4, 3), (4, 13), (11, 8)]), BLUE), (rect(11, 3, 13, 13), BLUE)]
STEPS_ON = [(polygon([(1, 3), (1, 13), (8, 8)]), BLUE), (polygon([(7.5, 3), (7.5, 13), (14.5, 8)]), BLUE)]
NOW = [(disc(8, 8, 7.5), INK), (disc(8, 8, 6.2), PAPER)] + [
    (disc(8 + 5 * math.sin(math.radians(a)), 8 - 5 * math.cos(math.radians(a)), 0.6), INK) for a in range(0, 360, 90)
] + [(segment(8, 8, 8, 3.6, 1.4), INK), (segment(8, 8, 11.2, 9.8, 1.4), INK), (disc(8, 8, 1.1), RED)]
GLOBE = [(disc(7, 7, 6.5), SEA), (ring(7, 7, 5.6, 6.5), DEEP),
         (polygon([(3, 4), (6, 2.5), (8, 4), (6.5, 6.5), (4, 7)]), LAND),
         (polygon([(7.5, 8), (11.5, 7), (12, 10), (9, 12)]), LAND)]
GEOFIND = GLOBE + [(disc(11, 11, 3.4), (235, 245, 255, 255)), (ring(11, 11, 2.4, 3.6), INK),
                   (segment(13.4, 13.4, 15.3, 15.3, 2.2), INK)]
BACK = [(polygon([(1, 8), (7.5, 2), (7.5, 5.5), (14.5, 5.5), (14.5, 10.5), (7.5, 10.5), (7.5, 14)]), GREEN),
        (polyline([(1.7, 8), (7.5, 2.7)], 0.8), (20, 100, 35, 255))]
FORWARD = [(polygon([(15, 8), (8.5, 2), (8.5, 5.5), (1.5, 5.5), (1.5, 10.5), (8.5, 10.5), (8.5, 14)]), GREEN),
           (polyline([(14.3, 8), (8.5, 2.7)], 0.8), (20, 100, 35, 255))]
SCALE_UP = magnifier() + [(rect(4.2, 5.9, 8.8, 7.1), INK), (rect(5.9, 4.2, 7.1, 8.8), INK)]
SCALE_DOWN = magnifier() + [(rect(4.2, 5.9, 8.8, 7.1), INK)]
REGIONS = [(rect(0.5, 2.5, 15.5, 13.5), DEEP), (rect(1.5, 3.5, 14.5, 12.5), SEA),
           (polygon([(2.5, 5), (5.5, 4), (7, 6), (5, 9), (3, 8)]), LAND),
           (polygon([(8.5, 4.5), (13.5, 4.5), (13, 8), (10.5, 11.5), (9, 8)]), LAND),
           (rect(7.6, 3.5, 8.4, 12.5), (255, 255, 255, 150)), (rect(1.5, 7.6, 14.5, 8.4), (255, 255, 255, 150))]
FIND_COUNT = framed(0.5, 1, 11, 14) + page_lines(2.5, 9, [3.5, 6, 8.5, 11]) + magnifier(10, 9.5, 3.8, 15)
POSITION = [(ring(8, 8, 4.2, 5.6), RED), (rect(7.4, 0.5, 8.6, 5), INK), (rect(7.4, 11, 8.6, 15.5), INK),
            (rect(0.5, 7.4, 5, 8.6), INK), (rect(11, 7.4, 15.5, 8.6), INK), (disc(8, 8, 1.2), RED)]
SCALE = ([(rect(0.5, 6, 15.5, 10), INK), (rect(1.5, 7, 8, 9), PAPER), (rect(8, 7, 14.5, 9), INK)]
         + [(rect(x, 3.5, x + 1, 6), INK) for x in (0.5, 7.5, 14.5)])
LIST_ROW = framed(1, 2, 15, 14) + [(rect(2, 3, 14, 5), BLUE)] + page_lines(3, 13, [7, 9.5, 12])


def wave(x0, x1, yc, amplitude, width, colour, phase=0.0):
    points = [(x0 + (x1 - x0) * i / 16, yc - amplitude * math.sin(phase + 2 * math.pi * i / 16)) for i in range(17)]
    return [(polyline(points, width), colour)]


def sheet(fill=PAPER, edge=INK):
    return framed(2, 1, 12, 15, fill, edge)


def minus(inside, outside):
    """The part of one shape that is not in another: a crescent, a notch."""
    return lambda u, v: inside(u, v) and not outside(u, v)


def clock(cx, cy, r):
    return [(disc(cx, cy, r), INK), (disc(cx, cy, r - 0.9), PAPER),
            (segment(cx, cy, cx, cy - r * 0.62, 1.1), INK), (segment(cx, cy, cx + r * 0.5, cy + r * 0.2, 1.1), INK),
            (disc(cx, cy, 0.7), RED)]


def globe(cx, cy, r):
    """Sea, two continents and the meridians."""
    shapes = [(disc(cx, cy, r), SEA),
              (polygon([(cx - r * 0.6, cy - r * 0.5), (cx - r * 0.1, cy - r * 0.75), (cx + r * 0.15, cy - r * 0.45),
                        (cx - r * 0.05, cy), (cx - r * 0.5, cy + r * 0.1)]), LAND),
              (polygon([(cx + r * 0.1, cy + r * 0.2), (cx + r * 0.7, cy + r * 0.05), (cx + r * 0.75, cy + r * 0.5),
                        (cx + r * 0.3, cy + r * 0.8)]), LAND)]

    def meridian(k):
        # Half an ellipse through the poles, k of the radius out at the equator.
        return lambda u, v: (disc(cx, cy, r)(u, v)
                             and abs((u - cx) - k * math.sqrt(max(0.0, r * r - (v - cy) ** 2))) < 0.35)

    shapes += [(meridian(k), (255, 255, 255, 140)) for k in (-0.5, 0.0, 0.5)]
    return shapes + [(ring(cx, cy, r - 0.9, r), DEEP)]


SUN_GOLD = (250, 190, 40, 255)
SUN_RAY = (236, 130, 20, 255)
MOON = (236, 236, 244, 255)
NIGHT = (30, 40, 96, 255)
DAY_SKY = (150, 205, 250, 255)


def sun(cx, cy, r, rays=8):
    shapes = [(segment(cx + r * 1.15 * math.cos(a), cy + r * 1.15 * math.sin(a),
                       cx + r * 1.75 * math.cos(a), cy + r * 1.75 * math.sin(a), 1.1), SUN_RAY)
              for a in (2 * math.pi * i / rays for i in range(rays))]
    return shapes + [(disc(cx, cy, r), SUN_RAY), (disc(cx, cy, r - 0.7), SUN_GOLD)]


def crescent(cx, cy, r, fill=MOON):
    return [(minus(disc(cx, cy, r), disc(cx + r * 0.55, cy - r * 0.4, r * 0.85)), fill)]


# Time zone: the globe with a clock before it.
TIME_ZONE = globe(6.5, 6.5, 6.2) + clock(11, 11, 4.8)

# Units: a ruler across the page, marked in long and short steps.
def ruler():
    body = [(0.5, 5), (15.5, 5), (15.5, 11), (0.5, 11)]
    shapes = [(polygon(rotated(body, -35)), (150, 100, 20, 255)),
              (polygon(rotated([(1.3, 5.8), (14.7, 5.8), (14.7, 10.2), (1.3, 10.2)], -35)), GOLD)]
    for i, x in enumerate(range(2, 15, 2)):
        depth = 3 if i % 2 == 0 else 1.8
        shapes.append((polygon(rotated([(x, 5.8), (x + 0.8, 5.8), (x + 0.8, 5.8 + depth), (x, 5.8 + depth)], -35)),
                       INK))
    return shapes


UNITS = ruler()

# The vessel: a hull on the water, her keel above the sea bed.
VESSEL = [(rect(0, 13.2, 16, 16), (194, 160, 100, 255)),
          (polygon([(0.5, 7.5), (15.5, 7.5), (13, 11.5), (3, 11.5)]), DEEP),
          (polygon([(0.5, 7.5), (15.5, 7.5), (15, 8.5), (1.1, 8.5)]), RED),
          (rect(4, 3.5, 11, 7.5), INK), (rect(4.8, 4.3, 10.2, 7.5), PAPER),
          (rect(5.8, 5, 7, 6.2), BLUE), (rect(8, 5, 9.2, 6.2), BLUE),
          (rect(7, 0.8, 8.6, 3.5), RED)] + wave(0, 16, 10.5, 0.6, 1.2, SEA)

# Files: a folder with a page in it.
FOLDER_BACK = (196, 132, 16, 255)
FILES = ([(polygon([(0.5, 2.5), (6, 2.5), (7.5, 4), (15.5, 4), (15.5, 14.5), (0.5, 14.5)]), FOLDER_BACK)]
         + framed(3, 2, 13.5, 11) + page_lines(5, 11.5, [4.5, 6.5])
         + [(polygon([(0.5, 7.5), (15.5, 7.5), (15.5, 14.5), (0.5, 14.5)]), GOLD),
            (rect(0.5, 7.5, 15.5, 8.2), (252, 214, 110, 255))])

# The display palette: day on the left, night on the right.
PALETTE = ([(disc(8, 8, 7.6), INK), (lambda u, v: disc(8, 8, 6.8)(u, v) and u < 8, DAY_SKY),
            (lambda u, v: disc(8, 8, 6.8)(u, v) and u >= 8, NIGHT)]
           + [(lambda u, v: disc(5, 8, 2.4)(u, v) and u < 8, SUN_GOLD)]
           + crescent(10.8, 7.4, 2.6) + [(disc(12.6, 11.4, 0.5), MOON), (disc(13.2, 5.2, 0.45), MOON)])

# The sun and the moon.
ASTRO = sun(5.5, 5.5, 3.1) + crescent(11, 11, 4.4, MOON) + [(minus(ring(11, 11, 3.6, 4.4), disc(13.42, 9.24, 3.74)),
                                                                (120, 120, 150, 255))]

# The buttons of the options pages: the date and time applet, the regional applet, the display applet,
# and adding, renaming and deleting a region.
DATE_TIME = (framed(0.5, 1.5, 12.5, 13.5) + [(rect(0.5, 1.5, 12.5, 4.5), RED)]
             + [(rect(x, y, x + 1.4, y + 1.4), GREY) for x in (2.5, 5.5, 8.5) for y in (6.5, 9.5)]
             + clock(11.3, 11.3, 4.4))
REGIONAL = globe(7, 7, 6.5) + framed(8.5, 9.5, 15.5, 15.5) + page_lines(10, 14, [11.5, 13.5], INK)
DISPLAY = ([(rect(0.5, 1.5, 15.5, 12), INK), (rect(1.5, 2.5, 14.5, 11), BLUE),
            (polygon([(1.5, 11), (6, 6.5), (9, 9), (11.5, 7), (14.5, 10), (14.5, 11)]), LAND),
            (disc(11.5, 5, 1.4), SUN_GOLD), (rect(6.5, 12, 9.5, 14), GREY), (rect(4, 14, 12, 15.5), INK)])
ADD_REGION = REGIONS + [(rect(9, 11, 16, 14), PAPER), (rect(11, 9, 14, 16), PAPER),
                        (rect(9.8, 11.8, 15.2, 13.2), GREEN), (rect(11.8, 9.8, 13.2, 15.2), GREEN)]
EDIT = [(polygon(rotated([(6.5, 0.5), (9.5, 0.5), (9.5, 12), (8, 15), (6.5, 12)], 45)), GOLD),
        (polygon(rotated([(6.5, 0.5), (9.5, 0.5), (9.5, 3), (6.5, 3)], 45)), (226, 120, 140, 255)),
        (polygon(rotated([(6.5, 12), (9.5, 12), (8, 15)], 45)), (232, 200, 160, 255)),
        (polygon(rotated([(7.3, 13.6), (8.7, 13.6), (8, 15)], 45)), INK),
        (polyline(rotated([(6.5, 3), (6.5, 12), (8, 15), (9.5, 12), (9.5, 3)], 45), 0.7), (150, 100, 20, 255))]
DELETE = [(segment(3, 3, 13, 13, 3.2), RED), (segment(13, 3, 3, 13, 3.2), RED)]


# The station sheets' tabs.
# The graph: the tide's curve on a framed plot with its axes.
GRAPH = (framed(0.5, 1, 15.5, 15) + [(rect(2.5, 2.5, 3.3, 13.2), INK), (rect(2.5, 12.4, 14, 13.2), INK)]
         + wave(3.5, 14, 7.5, 3.4, 1.6, BLUE, math.pi / 2))

# High and low waters: a table whose rows are marked rising to a high and falling to a low.
def marked_row(y, high):
    tip, base = (y - 1.1, y + 1.1) if high else (y + 1.1, y - 1.1)
    return [(polygon([(2.6, base), (5.4, base), (4, tip)]), BLUE if high else DEEP),
            (rect(7.5, y - 0.45, 13, y + 0.45), GREY)]


HIGH_LOW_WATERS = (framed(1, 1.5, 15, 14.5) + [(rect(2, 2.5, 14, 4.5), BLUE)]
                   + marked_row(6.6, True) + marked_row(9.2, False) + marked_row(11.8, True))

# Heights: a table of hourly heights beside a bar for each.
HEIGHTS = (framed(1, 1.5, 15, 14.5) + [(rect(2, 2.5, 14, 4.5), BLUE)]
           + [(rect(2.5, y, 6, y + 0.9), GREY) for y in (6, 8.2, 10.4, 12.6)]
           + [(rect(7.5, y, 7.5 + w, y + 0.9), SEA) for y, w in ((6, 3), (8.2, 5.5), (10.4, 4.5), (12.6, 1.8))])

# Levels: a tide staff with its marks, the highest, the mean and the lowest level across it.
LEVELS = ([(rect(6, 0.5, 10, 15.5), INK), (rect(7, 1.5, 9, 14.5), PAPER)]
          + [(rect(7, y, 8.3 if i % 2 else 9, y + 0.7), INK) for i, y in enumerate(range(2, 15, 2))]
          + [(rect(1, 3, 15, 4), RED), (rect(1, 7.6, 15, 8.6), BLUE), (rect(1, 12.2, 15, 13.2), GREEN)])

# Clearance: a bridge's span over the water, a mast beneath it.
CLEARANCE = ([(rect(0, 11, 16, 16), SEA)] + wave(0, 16, 11.3, 0.5, 1.0, BLUE)
             + [(minus(rect(0.5, 1.5, 15.5, 11), lambda u, v: (u - 8) ** 2 / 36 + (v - 11) ** 2 / 49 <= 1), GREY),
                (rect(0.5, 1.5, 15.5, 2.7), INK),
                (rect(7.4, 7.2, 8.6, 13), (150, 100, 20, 255)), (polygon([(8.6, 7.8), (11.5, 11.6), (8.6, 11.6)]), PAPER),
                (polyline([(8.6, 7.8), (11.5, 11.6), (8.6, 11.6)], 0.6), INK),
                (polygon([(4.5, 13), (11.5, 13), (10.5, 14.8), (5.5, 14.8)]), DEEP)])

# Safe periods: a clock whose quarter of passage is marked green, with a tick.
SAFE = ([(disc(7.5, 8, 7.2), INK), (disc(7.5, 8, 6.3), PAPER),
         (lambda u, v: disc(7.5, 8, 5.6)(u, v) and u >= 7.5 and v <= 8, (150, 220, 150, 255)),
         (segment(7.5, 8, 7.5, 3.2, 1.1), INK), (segment(7.5, 8, 11.2, 8, 1.1), INK), (disc(7.5, 8, 0.8), RED)]
        + [(disc(12, 12, 3.8), PAPER), (polyline([(9.9, 12.1), (11.5, 13.8), (14.4, 10)], 1.8), GREEN)])

# Tide-over periods: the water's curve with the time it stays above a height shaded.
def tide_over():
    level = lambda u: 8 - 4.5 * math.sin(2 * math.pi * (u - 1) / 14)
    return [(rect(0.5, 1, 15.5, 15), INK), (rect(1.5, 2, 14.5, 14), PAPER),
            (lambda u, v: 1.5 <= u <= 14.5 and level(u) <= v <= 14, SEA),
            (lambda u, v: 1.5 <= u <= 14.5 and level(u) <= v <= 6.2, (150, 220, 150, 255)),
            (polyline([(1 + i * 14 / 28, level(1 + i * 14 / 28)) for i in range(29)], 1.2), BLUE),
            (rect(1.5, 6, 14.5, 6.8), RED)]


TIDE_OVER = tide_over()

# Extreme statistics: bars of how often each height is reached, the tallest marked.
EXTREME_STATS = ([(rect(1, 14, 15, 15), INK), (rect(1, 1, 2, 15), INK)]
                 + [(rect(x, 14 - h, x + 1.9, 14), BLUE) for x, h in ((3, 3), (5.2, 7), (9.6, 8.5), (11.8, 4))]
                 + [(rect(7.4, 2, 9.3, 14), RED)])

# Notes: a yellow note with its corner turned.
NOTE_YELLOW = (252, 230, 120, 255)
NOTES = ([(polygon([(1.5, 1.5), (14.5, 1.5), (14.5, 10.5), (10.5, 14.5), (1.5, 14.5)]), (170, 140, 30, 255)),
          (polygon([(2.4, 2.4), (13.6, 2.4), (13.6, 10.1), (10.1, 13.6), (2.4, 13.6)]), NOTE_YELLOW),
          (polygon([(10.5, 14.5), (10.5, 10.5), (14.5, 10.5)]), (226, 196, 80, 255))]
         + page_lines(4, 12, [4.5, 7, 9.5], (150, 120, 40, 255)) + page_lines(4, 8.5, [12], (150, 120, 40, 255)))

# The notice: a page with a warning sign on it.
NOTICE = (sheet() + page_lines(4, 10, [3.5, 5.5])
          + [(polygon([(10, 6.5), (15.6, 15.5), (4.4, 15.5)]), (150, 100, 20, 255)),
             (polygon([(10, 8.2), (14.2, 14.7), (5.8, 14.7)]), GOLD),
             (rect(9.4, 10, 10.6, 12.8), INK), (rect(9.4, 13.3, 10.6, 14.3), INK)])

# The stream's vectors: the hourly arrows from one point, their tips on the stream's ellipse.
def stream_vectors():
    shapes = [(lambda u, v: abs(((u - 8) / 6.8) ** 2 + ((v - 8) / 4.2) ** 2 - 1) < 0.09,
               (170, 170, 180, 255))]
    for i in range(0, 12, 2):
        a = 2 * math.pi * i / 12
        x, y = 8 + 6.2 * math.cos(a), 8 + 3.6 * math.sin(a)
        shapes.append((segment(8, 8, x, y, 1.1), RED if i in (0, 6) else (210, 120, 40, 255)))
        shapes.append((disc(x, y, 0.9), RED if i in (0, 6) else (210, 120, 40, 255)))
    return shapes + [(disc(8, 8, 1.3), INK)]


STREAM_VECTORS = stream_vectors()

# The tidal diamond: the chart's diamond, a letter's place in it.
DIAMOND = [(polygon([(8, 0.5), (15, 8), (8, 15.5), (1, 8)]), (160, 30, 140, 255)),
           (polygon([(8, 2.6), (13, 8), (8, 13.4), (3, 8)]), PAPER),
           (polygon([(8, 4.6), (11.1, 8), (8, 11.4), (4.9, 8)]), (160, 30, 140, 255))]

# The rate table: a table whose rows carry a stream's arrow.
def rate_row(y, degrees):
    a = math.radians(degrees)
    dx, dy = 1.5 * math.sin(a), -1.5 * math.cos(a)
    head = [(4 + dx * 1.2, y + dy * 1.2), (4 + dx * 0.1 - dy * 0.9, y + dy * 0.1 + dx * 0.9),
            (4 + dx * 0.1 + dy * 0.9, y + dy * 0.1 - dx * 0.9)]
    return [(segment(4 - dx, y - dy, 4 + dx * 0.3, y + dy * 0.3, 0.9), RED), (polygon(head), RED),
            (rect(7.5, y - 0.45, 13, y + 0.45), GREY)]


RATE_TABLE = (framed(1, 1.5, 15, 14.5) + [(rect(2, 2.5, 14, 4.5), BLUE)]
              + rate_row(6.8, 45) + rate_row(9.6, 90) + rate_row(12.3, 225))


def properties(index):
    """The twelve images of the properties command: a sheet, marked by what the selection is."""
    if index == 1:  # nothing selected
        return sheet(LIGHT, GREY) + page_lines(4, 10, [4, 6.5, 9, 11.5], LIGHT)
    if index == 3:  # a port
        return sheet() + page_lines(4, 10, [4]) + wave(4, 14.5, 10, 2.2, 1.6, BLUE)
    if index == 2:  # a tidal diamond
        return sheet() + page_lines(4, 10, [4]) + [(polygon([(11, 6), (15, 10.5), (11, 15), (7, 10.5)]), DEEP),
                                                   (polygon([(11, 8), (13.2, 10.5), (11, 13), (8.8, 10.5)]), GOLD)]
    if index == 7:  # a stream
        return sheet() + page_lines(4, 10, [4]) + [(polygon(rotated([(11, 6), (15, 11), (12.3, 11), (12.3, 15.5),
                                                                      (9.7, 15.5), (9.7, 11), (7, 11)], 45, 11, 10.5)),
                                                    RED)]
    return sheet() + page_lines(4, 10, [4, 6.5, 9, 11.5])


def tide_state(kind):
    """Rising, falling, low and high water, in the strip's order."""
    if kind == "rising":
        return [(polygon([(8, 1), (14, 8), (10, 8), (10, 15), (6, 15), (6, 8), (2, 8)]), BLUE)]
    if kind == "falling":
        return [(polygon([(8, 15), (14, 8), (10, 8), (10, 1), (6, 1), (6, 8), (2, 8)]), BLUE)]
    # The water at the bottom or the top of its curve.
    sign = -1 if kind == "low" else 1
    points = [(1 + 14 * i / 16, 8 - sign * 5.5 * math.cos(math.pi * (i - 8) / 16)) for i in range(17)]
    mark_y = 8 - sign * 5.5
    return [(polyline(points, 1.8), BLUE), (disc(8, mark_y, 2.2), DEEP)]


def stream_arrow(octant, strong):
    """An arrow towards the octant's direction (0 north, clockwise): a full one for a strong stream, a
    slender one for a weak stream."""
    if strong:
        outline = [(8, 0.5), (14, 7), (10.2, 7), (10.2, 15.5), (5.8, 15.5), (5.8, 7), (2, 7)]
        colour = RED
    else:
        outline = [(8, 1.5), (12, 6.5), (9, 6.5), (9, 14.5), (7, 14.5), (7, 6.5), (4, 6.5)]
        colour = (210, 120, 40, 255)
    return [(polygon(rotated(outline, 45 * octant)), colour)]


def state_box(state):
    box = framed(2, 2, 14, 14, PAPER, (80, 80, 90, 255))
    if state == "included":
        return box + [(polyline([(4.5, 8), (7, 11), (11.8, 4.6)], 2.0), GREEN)]
    if state == "mixed":
        return box + [(rect(5, 5, 11, 11), GREY)]
    return box


def application_icon(size):
    """A rounded tile of sea with the tide's curve across it."""
    r = 3.0
    tile = lambda u, v: (r <= u <= 16 - r or r <= v <= 16 - r or
                         min((u - cx) ** 2 + (v - cy) ** 2 for cx in (r, 16 - r) for cy in (r, 16 - r)) <= r * r) \
        and 0 <= u <= 16 and 0 <= v <= 16
    water = lambda u, v: v >= 9 + 1.6 * math.sin(u / 16 * 2 * math.pi * 1.2)
    shapes = [(tile, BLUE), (lambda u, v: tile(u, v) and water(u, v), DEEP)]
    shapes += wave(1.5, 14.5, 6.5, 3, 1.8 if size <= 16 else 1.4, PAPER)
    return png(size, size, render(size, size, shapes, size / 16))


# The start-up picture -----------------------------------------------------------------------------------

SPLASH_W, SPLASH_H = 480, 300

# Stroked letters on a grid with the baseline at 0 and the cap height at 1 (y up); x-height 0.62.
def arc(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


LETTERS = {
    "Z": (0.62, [[(0.02, 1), (0.6, 1), (0.02, 0), (0.62, 0)]]),
    "e": (0.6, [[(0.02, 0.3), (0.58, 0.3)] + arc(0.3, 0.3, 0.29, 0, 300)]),
    "l": (0.1, [[(0.05, 1.02), (0.05, 0)]]),
    "v": (0.56, [[(0.0, 0.6), (0.28, 0), (0.56, 0.6)]]),
    "a": (0.62, [arc(0.3, 0.3, 0.29, 0, 360, 36), [(0.59, 0.6), (0.59, 0)]]),
    "n": (0.56, [[(0.03, 0.6), (0.03, 0)], [(0.03, 0.33)] + arc(0.28, 0.33, 0.25, 180, 0, 16) + [(0.53, 0)]]),
}


def word(text, x, baseline, height, width):
    shapes = []
    for ch in text:
        advance, strokes = LETTERS[ch]
        for stroke in strokes:
            shapes.append(polyline([(x + px * height, baseline - py * height) for px, py in stroke], width))
        x += (advance + 0.2) * height
    return shapes


def splash():
    def sky(u, v):
        t = v / SPLASH_H
        return (round(232 - 40 * t), round(242 - 24 * t), 255, 255)

    # Two tides a day over a day and a half, the second high lower: a semidiurnal curve.
    def height(u):
        t = (u - 40) / 400 * 3 * math.pi
        return 196 - 34 * math.cos(t) - 8 * math.cos(t / 2)

    def water(u, v):
        return (round(70 + 50 * (v - 150) / 150), round(130 + 40 * (v - 150) / 150), 210, 255)

    curve = [(x, height(x)) for x in range(20, 461, 4)]
    shapes = [
        (rect(0, 0, SPLASH_W, SPLASH_H), sky),
        (lambda u, v: v >= height(u) + 10 and v < SPLASH_H - 26, water),
        (polyline(curve, 4.0), DEEP),
        (rect(0, SPLASH_H - 26, SPLASH_W, SPLASH_H), (250, 250, 252, 255)),
        (rect(0, SPLASH_H - 27, SPLASH_W, SPLASH_H - 26), (60, 80, 120, 255)),
        (rect(0, 0, SPLASH_W - 1, 1), DEEP), (rect(0, 0, 1, SPLASH_H), DEEP),
        (rect(SPLASH_W - 1, 0, SPLASH_W, SPLASH_H), DEEP), (rect(0, SPLASH_H - 1, SPLASH_W, SPLASH_H), DEEP),
    ]
    # The high and low water marks on the curve.
    for x in range(21, 460):
        if (height(x) - height(x - 1)) * (height(x + 1) - height(x)) <= 0:
            shapes.append((disc(x, height(x), 6), GOLD))
    shapes += [(s, DEEP) for s in word("Zelvane", 44, 104, 64, 9)]
    shapes += [(s, BLUE) for s in wave_line(44, 400, 124, 5, 3)]
    return png(SPLASH_W, SPLASH_H, render(SPLASH_W, SPLASH_H, shapes, 1.0, 2))


def wave_line(x0, x1, y, amplitude, width):
    points = [(x0 + (x1 - x0) * i / 60, y - amplitude * math.sin(2 * math.pi * i / 20)) for i in range(61)]
    return [polyline(points, width)]


def main():
    os.makedirs(OUT, exist_ok=True)

    def write(name, data):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    toolbar = {
        57634: COPY, 57607: PRINT, 57664: ABOUT, 32864: FIND_NEXT, 32865: FIND_PREVIOUS,
        32852: STEPS_BACK, 32853: STEP_BACK, 32791: NOW, 32854: STEP_ON, 32855: STEPS_ON,
        32868: GEOFIND, 32971: BACK, 32972: FORWARD, 32911: SCALE_UP, 32913: SCALE_DOWN, 32965: REGIONS,
        23358: LIST_ROW,
    }
    for command, shapes in toolbar.items():
        write(f"{command}.png", glyph(shapes))
    write("250.png", strip([properties(i) for i in range(12)]))
    write("336.png", strip([tide_state(k) for k in ("rising", "falling", "low", "high")]))
    write("216.png", strip([stream_arrow(i % 8, i < 8) for i in range(16)]))
    for icon, state in ((290, "mixed"), (291, "excluded"), (292, "included")):
        write(f"{icon}.ico", ico([(16, glyph(state_box(state))), (32, glyph(state_box(state), 32))]))
    # The status bar's panes: search results, position, scale and time.
    panes = {234: FIND_COUNT, 350: POSITION, 349: SCALE, 235: NOW}
    # The options pages' tab and page icons and their buttons' icons, the sun-and-moon page's tab icon.
    panes.update({275: TIME_ZONE, 185: TIME_ZONE, 168: UNITS, 189: UNITS, 180: VESSEL, 244: FILES,
                  155: PALETTE, 191: PALETTE, 243: REGIONS, 354: ASTRO, 178: DATE_TIME, 314: REGIONAL,
                  410: DISPLAY, 241: ADD_REGION, 171: EDIT, 172: DELETE})
    # The station sheets' tabs.
    panes.update({353: GRAPH, 351: HIGH_LOW_WATERS, 352: HEIGHTS, 236: LEVELS, 237: CLEARANCE, 278: SAFE,
                  412: TIDE_OVER, 411: EXTREME_STATS, 209: NOTES, 148: NOTICE, 138: STREAM_VECTORS, 345: DIAMOND,
                  346: RATE_TABLE})
    for icon, shapes in panes.items():
        write(f"{icon}.ico", ico([(16, glyph(shapes)), (32, glyph(shapes, 32))]))
    write("100.ico", ico([(size, application_icon(size)) for size in (16, 32, 48)]))
    write("177.png", splash())


if __name__ == "__main__":
    main()
