#!/usr/bin/python3
"""Writes libs/vc/draw/testdata/pixel_shape_expectations.txt (and a centroid table, below): random pixel shapes (star-shaped outline
rings, some with a cut-out), measured by Shapely (Debian's python3-shapely): the area of each shape's
union, the area of the intersection of two shapes, and whether rectangles lie inside the first shape.
Rectangles are kept only when the answer is clear by more than two pixels, since the region code fills
whole pixels. Run once with /usr/bin/python3; the tests read the committed file.

Format, one case after another:
  SHAPE            starts a shape; each PART line that follows is "x y x y ... [; x y x y ...]": an outline
  PART ...         ring and, after ';', an optional cut-out ring
  RECT l t r b c   a rectangle and whether the first shape covers it (1) or not (0)
  EXPECT a i pa pi areas of the first shape and of the intersection, and their perimeters
"""
import math
import random

from shapely.geometry import Polygon, box
from shapely.ops import unary_union

random.seed(63)


def star(cx, cy, r0, r1, n):
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n
        r = random.uniform(r0, r1)
        pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    return pts


def shape():
    parts = []
    for _ in range(random.randint(1, 4)):
        cx, cy = random.randint(40, 360), random.randint(40, 360)
        outer = star(cx, cy, 50, 90, random.randint(5, 12))
        cut = star(cx, cy, 10, 30, random.randint(4, 8)) if random.random() < 0.5 else None
        parts.append((outer, cut))
    return parts


def geometry(parts):
    polys = []
    for outer, cut in parts:
        p = Polygon(outer).buffer(0)
        if cut:
            p = p.difference(Polygon(cut).buffer(0))
        polys.append(p)
    return unary_union(polys)


def ring(pts):
    return " ".join(f"{x} {y}" for x, y in pts)


lines = []
for _ in range(24):
    a_parts, b_parts = shape(), shape()
    a, b = geometry(a_parts), geometry(b_parts)
    inter = a.intersection(b)
    for parts in (a_parts, b_parts):
        lines.append("SHAPE")
        for outer, cut in parts:
            lines.append("PART " + ring(outer) + (" ; " + ring(cut) if cut else ""))
    kept = 0
    for _ in range(200):
        if kept == 6:
            break
        l, t = random.randint(0, 380), random.randint(0, 380)
        w, h = random.randint(4, 60), random.randint(4, 60)
        rect = box(l, t, l + w, t + h)
        if rect.buffer(2.5, join_style=2).within(a):
            covered = 1
        elif rect.difference(a.buffer(2.5, join_style=2)).area > 4:
            covered = 0
        else:
            continue
        lines.append(f"RECT {l} {t} {l + w} {t + h} {covered}")
        kept += 1
    lines.append(f"EXPECT {a.area:.3f} {inter.area:.3f} {a.length:.3f} {inter.length:.3f}")

with open("libs/vc/draw/testdata/pixel_shape_expectations.txt", "w") as out:
    out.write("\n".join(lines) + "\n")

# Also libs/s57/draw/testdata/centroid_expectations.txt: "x y x y ... | cx cy area" per line, star rings
# (both turning directions) inside the clamp rectangle (0, 0, 1000, 1000), centroid and signed area by
# Shapely (the shoelace sign: positive for a ring that turns anticlockwise with y up).
rings = random.Random(8126)
centroids = []
for n in range(30):
    pts = []
    cx, cy = rings.randint(150, 850), rings.randint(150, 850)
    count = rings.randint(3, 14)
    for k in range(count):
        a = 2 * math.pi * k / count
        r = rings.uniform(20, 140)
        pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    if n % 2:
        pts.reverse()
    p = Polygon(pts)
    if not p.is_valid or p.area == 0:
        continue
    signed = sum(pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1] for i in range(len(pts))) / 2
    c = p.centroid
    centroids.append(f"{ring(pts)} | {c.x:.4f} {c.y:.4f} {signed:.1f}")

import os
os.makedirs("libs/s57/draw/testdata", exist_ok=True)
with open("libs/s57/draw/testdata/centroid_expectations.txt", "w") as out:
    out.write("\n".join(centroids) + "\n")
