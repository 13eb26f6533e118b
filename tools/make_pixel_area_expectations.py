#!/usr/bin/python3
"""Writes libs/vc/testdata/pixel_area_expectations.txt: random simple rings in float pixels (y down,
clockwise on the screen, the orientation the projections give the area builder) around the clip
rectangle (0, 0, 400, 300), with the area and perimeter of each ring clipped to the rectangle by GEOS
through Shapely's clip_by_rect (Debian python3-shapely). Run once; the area builder tests read the file.

Rings are star-shaped (random radii at sorted random angles), so they are simple; some lie wholly
inside, some cross the border many times, some enclose the rectangle, some miss it.

Lines:
  ring N x y ...        the ring (N float points, not closed)
  clip AREA PERIMETER   Shapely's clipped area and perimeter (0 0 when nothing is left)
"""

import math
import pathlib
import random

from shapely.geometry import Polygon
from shapely.ops import clip_by_rect

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/pixel_area_expectations.txt"
RECT = (0, 0, 400, 300)


def star(rng, cx, cy, rmin, rmax, n):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    # Angles grow clockwise on a y-down screen.
    return [(cx + r * math.cos(a), cy + r * math.sin(a)) for a, r in
            ((a, rng.uniform(rmin, rmax)) for a in angles)]


def main():
    rng = random.Random(20261214)
    lines = []
    shapes = []
    for _ in range(30):
        shapes.append(star(rng, rng.uniform(-100, 500), rng.uniform(-100, 400), 20, rng.uniform(60, 400),
                           rng.randint(5, 120)))
    for _ in range(5):
        shapes.append(star(rng, rng.uniform(150, 250), rng.uniform(100, 200), 5, 120, rng.randint(5, 40)))
    for _ in range(5):
        shapes.append(star(rng, rng.uniform(150, 250), rng.uniform(100, 200), 400, 600, rng.randint(5, 40)))
    for _ in range(5):
        shapes.append(star(rng, rng.uniform(150, 250), rng.uniform(100, 200), 150, 600, rng.randint(200, 400)))
    for ring in shapes:
        ring = [(round(x, 4), round(y, 4)) for x, y in ring]
        poly = Polygon(ring)
        assert poly.is_valid
        clipped = clip_by_rect(poly, *RECT)
        pts = " ".join(f"{x:.4f} {y:.4f}" for x, y in ring)
        lines.append(f"ring {len(ring)} {pts}")
        lines.append(f"clip {clipped.area:.6f} {clipped.length:.6f}")
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
