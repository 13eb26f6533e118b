#!/usr/bin/python3
"""Writes libs/geo/testdata/cylpolygon_clip_expectations.txt: random coverage polygons (some across 180
degrees) and clip rectangles (some across 180 degrees), with the area that GEOS, through Shapely's
clip_by_rect, gives for their overlap in unwrapped longitude and latitude degrees. The coverage polygon
tests read the file; run this again only to renew it. Needs Debian's python3-shapely (the tests do not).

Lines:
  case NAME
  polygon N lat lon ...     vertices in degrees, longitudes wrapped into -180 .. 180
  rect N S E W              1e-7 degree integers; E below W crosses 180 degrees
  area A                    square degrees of the overlap
"""

import math
import pathlib
import random

from shapely.geometry import Polygon
from shapely.ops import clip_by_rect

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/geo/testdata/cylpolygon_clip_expectations.txt"


def wrap(lon):
    while lon > 180:
        lon -= 360
    while lon < -180:
        lon += 360
    return lon


def main():
    rng = random.Random(17)
    lines = []
    for case in range(60):
        across = case % 3 == 0
        clat = rng.uniform(-60, 60)
        clon = rng.uniform(175, 185) if across else rng.uniform(-170, 170)
        rlat = rng.uniform(0.5, 20)
        rlon = rng.uniform(0.5, 40)
        n = rng.randint(3, 12)
        angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
        pts = []
        for a in angles:
            r = rng.uniform(0.4, 1.0)
            pts.append((round(clat + rlat * r * math.sin(a), 6), round(clon + rlon * r * math.cos(a), 6)))
        if rng.random() < 0.5:
            pts.reverse()
        poly = Polygon([(lon, lat) for lat, lon in pts])
        if not poly.is_valid:
            continue
        # A rectangle near the polygon, sometimes holding it whole, sometimes crossing 180 degrees.
        kind = rng.random()
        if kind < 0.15:
            n_, s_, w_, e_ = clat + 2 * rlat, clat - 2 * rlat, clon - 2 * rlon, clon + 2 * rlon
        else:
            n_ = clat + rng.uniform(-rlat, 1.5 * rlat)
            s_ = n_ - rng.uniform(0.1, 2 * rlat)
            w_ = clon + rng.uniform(-1.5 * rlon, rlon)
            e_ = w_ + rng.uniform(0.1, 2.5 * rlon)
        n_, s_ = min(n_, 89.9), max(s_, -89.9)
        units = [round(v * 1e7) for v in (n_, s_, wrap(e_), wrap(w_))]
        north, south, east, west = (u / 1e7 for u in units)
        if east < west:
            east += 360
        area = 0.0
        for shift in (-360, 0, 360):
            w, e = west + shift, east + shift
            area += clip_by_rect(poly, w, south, e, north).area
        lines.append(f"case {case}{' across180' if across else ''}")
        lines.append(f"polygon {len(pts)} " + " ".join(f"{lat:.6f} {wrap(lon):.6f}" for lat, lon in pts))
        lines.append("rect " + " ".join(str(u) for u in units))
        lines.append(f"area {area!r}")
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
