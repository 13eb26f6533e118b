#!/usr/bin/python3
"""Writes libs/vc/testdata/projection_expectations.txt: float pixels of a table of positions under a
table of view states of the plain cylindrical and the Mercator projections, computed by PROJ (Debian's
python3-pyproj) as the independent oracle. Run once; the projection tests read the committed file.

The view: window 1000 x 1000 (centre pixel 500, 500), pixel 0.0002 m, scale mode 2, whole-world limits.
A degree of great-circle arc is 60 nautical miles of 1852 m, so the sphere of the plain projection has
radius 1852 * 60 * 180 / pi; degrees per pixel d = 0.0002 / 1852 * N / 60. The scale factor f follows the
program's mode 2 rule (cosine of the view's mid latitude, blended to 1 between 1:1000000 and
1:25000000). PROJ then gives metres:
  plain:    +proj=eqc with +lat_ts = acos(f) (the longitude factor), on that sphere;
  Mercator: +proj=merc +ellps=WGS84 with +k_0 = f * R / a, so that one degree of longitude is f / d
            pixels as in the program.
Metres east and north of the centre divided by N * 0.0002 are pixels east and north; rotation r turns
them: x = 500 + E cos r - N sin r, y = 500 - E sin r - N cos r.

Longitudes are unwrapped as the program does (one turn plus one unit, 3600000001 units, when a position
lies more than half a turn from the centre) and given to PROJ with +over, so PROJ does not wrap them.

Lines: proj centreLat centreLon rotation scale lat lon x y   (lat, lon in 1e-7 degree)
"""

import math
import pathlib

from pyproj import Transformer

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/projection_expectations.txt"
R = 1852 * 60 * 180 / math.pi
A = 6378137.0
PIXEL = 0.0002


def scale_factor(lat, half, n):
    if n > 25000000:
        return 1.0
    hi = min(lat + half, 89.9)
    lo = max(lat - half, -89.9)
    c = math.cos(math.radians((hi + lo) / 2))
    if n < 1000000:
        return c
    return ((1 - c) * n - 1000000 + c * 25000000) / 24000000


def unwrap(lon, centre):
    if centre > 0 and lon < centre - 1800000000:
        return lon + 3600000001
    if centre < 0 and lon > centre + 1800000000:
        return lon - 3600000001
    return lon


POSITIONS = [(0, 0), (0, 50000000), (600000000, 100000000), (-850000000, -200000000), (100000000, 1799000000),
             (100000000, -1799000000), (-300000000, -1750000000), (450000000, -90000000), (450000000, -110000000),
             (200000000, 1705000000), (10000000, 1710000000), (600000000, 0), (-850000000, 1700000000)]


def main():
    lines = []
    for proj in ("cyl", "merc"):
        for clat in (0, 40):
            for clon in (0, 170):
                for scale in (50000, 400000, 5000000, 13000000, 50000000):
                    d = PIXEL / 1852 * scale / 60
                    f0 = scale_factor(clat, 0, scale)
                    lat_half = (d / f0 if proj == "merc" else d) * 500
                    f = scale_factor(clat, lat_half, scale)
                    if proj == "cyl":
                        crs = f"+proj=eqc +R={R!r} +lat_ts={math.degrees(math.acos(min(f, 1.0)))!r} +lon_0={clon} +over"
                    else:
                        crs = f"+proj=merc +ellps=WGS84 +k_0={f * R / A!r} +lon_0={clon} +over"
                    t = Transformer.from_crs("+proj=longlat +ellps=WGS84 +over" if proj == "merc" else
                                             f"+proj=longlat +R={R!r} +over", crs, always_xy=True)
                    _, yc = t.transform(clon, clat)
                    for rot in (0, 30, 90, 180):
                        c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
                        for lat, lon in POSITIONS:
                            u = unwrap(lon, clon * 10000000)
                            x, y = t.transform(u / 1e7, lat / 1e7)
                            e = x / (scale * PIXEL)
                            n = (y - yc) / (scale * PIXEL)
                            px = 500 + e * c - n * s
                            py = 500 - e * s - n * c
                            lines.append(f"{proj} {clat} {clon} {rot} {scale} {lat} {lon} {px!r} {py!r}")
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
