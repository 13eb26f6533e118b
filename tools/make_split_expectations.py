#!/usr/bin/python3
"""Writes libs/vc/testdata/split_expectations.txt: fixture polygons and self-crossing rings, with what
GEOS, through Shapely, says of them. The polygon cutting tests of libs/vc read the file; run this again
only to renew it. Needs Debian's python3-shapely (the tests do not).

Coordinates are integers in 1e-7 degree, given as lat lon; Shapely gets x = longitude, y = latitude on
the same integers (longitudes unwrapped, as the cutting code sees them).

Lines:
  polygon NAME LONSPACING LATSPACING
  ring N lat lon ...            perimeter first, then holes
  area2 A                       doubled area of the polygon (holes taken off), from Shapely
  crossing NAME
  ring N lat lon ...
  pieces K                      how many rings polygonize(unary_union(ring)) gives
  piece A                       the doubled area of each, largest first
"""

import math
import pathlib

from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/split_expectations.txt"
D = 1000000  # 0.1 degree


def box(s, w, n, e):
    return [(s, w), (n, w), (n, e), (s, e)]


def comb(u):
    ring = [(0, 0), (0, 40 * u)]
    for k in range(4, 0, -1):
        ring += [(30 * u, 10 * u * k), (30 * u, 10 * u * k - 4 * u), (10 * u, 10 * u * k - 4 * u),
                 (10 * u, 10 * u * k - 10 * u)]
    ring.pop()
    ring.append((30 * u, 0))
    return ring


def circle(lat, lon, r, n, wave, reverse):
    pts = []
    for i in range(n):
        a = (2 if reverse else -2) * math.pi * i / n
        rr = r * (1 + wave * math.sin(a * 7))
        pts.append((int(lat + rr * math.sin(a)), int(lon + rr * math.cos(a))))
    return pts


def many_holes():
    rings = [circle(0, 0, 50 * D, 400, 0.05, False)]
    for i in range(6):
        for j in range(6):
            rings.append(circle((j - 2.5) * 12 * D, (i - 2.5) * 12 * D, 2 * D, 12, 0, True))
    return rings


POLYGONS = [
    ("square_with_hole", 4 * D, 4 * D,
     [[(0, 0), (0, 20 * D), (20 * D, 20 * D), (20 * D, 10 * D), (20 * D, 0), (15 * D, 0), (10 * D, 0), (5 * D, 0),
       (4 * D, 0), (3 * D, 0), (2 * D, 0), (D, 0)], box(5 * D, 5 * D, 15 * D, 15 * D)]),
    ("comb", 10 * D, 10 * D, [comb(D)]),
    ("comb_with_holes", 10 * D, 10 * D, [comb(D), box(12 * D, 1 * D, 14 * D, 3 * D), box(2 * D, 2 * D, 8 * D, 35 * D)]),
    ("many_holes", 5 * D, 5 * D, many_holes()),
    # Across 180 degrees: unwrapped longitudes run past 180 on the east side.
    ("across_180", 10 * D, 10 * D,
     [[(-100 * D, 1750 * D), (100 * D, 1750 * D), (100 * D, 1790 * D), (50 * D, 1800 * D), (100 * D, 1810 * D),
       (100 * D, 1850 * D), (-100 * D, 1850 * D), (-100 * D, 1830 * D), (0, 1830 * D), (0, 1820 * D),
       (-100 * D, 1820 * D), (-100 * D, 1780 * D)], box(-60 * D, 1760 * D, -20 * D, 1810 * D)]),
]

CROSSINGS = [
    ("figure_of_eight", [(0, 0), (1000, 1000), (0, 1000), (1000, 0)]),
    ("three_loops", [(0, 0), (1000, 1000), (0, 2000), (1000, 3000), (1000, 2000), (0, 1000), (1000, 0)]),
    ("pinch", [(0, 0), (0, 1000), (1000, 1000), (0, 500), (1000, 0)]),
    ("two_turns", [(0, 0), (0, 40 * D), (40 * D, 40 * D), (40 * D, 10 * D), (10 * D, 10 * D), (10 * D, 30 * D),
                   (30 * D, 30 * D), (30 * D, -10 * D)]),
]


def xy(ring):
    return [(lon, lat) for lat, lon in ring]


def ring_line(ring):
    return "ring %d %s" % (len(ring), " ".join("%d %d" % p for p in ring))


def main():
    lines = []
    for name, lon_spacing, lat_spacing, rings in POLYGONS:
        poly = Polygon(xy(rings[0]), [xy(r) for r in rings[1:]])
        assert poly.is_valid, name
        lines.append("polygon %s %d %d" % (name, lon_spacing, lat_spacing))
        lines += [ring_line(r) for r in rings]
        lines.append("area2 %r" % (2 * poly.area))
    for name, ring in CROSSINGS:
        pieces = sorted((p.area for p in polygonize(unary_union(LineString(xy(ring + ring[:1]))))), reverse=True)
        lines.append("crossing %s" % name)
        lines.append(ring_line(ring))
        lines.append("pieces %d" % len(pieces))
        lines += ["piece %r" % (2 * a) for a in pieces]
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
