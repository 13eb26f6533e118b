#!/usr/bin/python3
"""Writes libs/vc/testdata/tangent_expectations.txt: float pixels of positions under the tangent-plane
view for several centres, computed by PROJ (Debian's python3-pyproj) as the independent oracle. Run once
with /usr/bin/python3; the tests read the committed file.

The view: window 1000 x 1000 (centre pixel 500, 500), pixel 0.0002 m. A degree of arc is 60 nautical
miles of 1852 m, so the sphere's radius is R = 1852 * 60 * 180 / pi metres; PROJ's
+proj=stere +lat_0 +lon_0 +R (k_0 = 1) gives metres east and north, and one pixel is N * 0.0002 m:
x = 500 + E / (N * 0.0002), y = 500 - N_m / (N * 0.0002). Only positions within 120 degrees of the
centre are listed (beyond that the program folds, which PROJ does not).

Lines: centreLat centreLon scale lat lon x y   (positions in 1e-7 degree)
"""

import math
import pathlib
import random

from pyproj import Transformer

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/tangent_expectations.txt"
R = 1852 * 60 * 180 / math.pi
CENTRES = [(0, 0), (45, 0), (90, 0), (-90, 0), (0, 170), (45, 170), (-30, -120)]
SCALES = [10000, 1000000, 50000000]


def angle(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    d = math.radians(lon2 - lon1)
    c = math.sin(p1) * math.sin(p2) + math.cos(p1) * math.cos(p2) * math.cos(d)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def main():
    rng = random.Random(115)
    lines = []
    for clat, clon in CENTRES:
        t = Transformer.from_crs("EPSG:4326", f"+proj=stere +lat_0={clat} +lon_0={clon} +R={R!r} +no_defs",
                                 always_xy=True)
        for scale in SCALES:
            mpp = scale * 0.0002
            # Reach in degrees of the window at this scale, so near samples land on screen.
            reach = min(119.0, 500 * mpp / 1852 / 60 * 1.5)
            positions = []
            while len(positions) < 20:
                lat = max(-90.0, min(90.0, clat + rng.uniform(-reach, reach)))
                lon = clon + rng.uniform(-reach, reach) / max(0.05, math.cos(math.radians(lat)))
                lon = (lon + 180) % 360 - 180
                if angle(clat, clon, lat, lon) < 119.5:
                    positions.append((lat, lon))
            for _ in range(6):
                lat = rng.uniform(-89, 89)
                lon = rng.uniform(-180, 180)
                if angle(clat, clon, lat, lon) < 119.5:
                    positions.append((lat, lon))
            for lat, lon in positions:
                ilat, ilon = round(lat * 1e7), round(lon * 1e7)
                e, n = t.transform(ilon / 1e7, ilat / 1e7)
                x = 500 + e / mpp
                y = 500 - n / mpp
                lines.append(f"{round(clat * 1e7)} {round(clon * 1e7)} {scale} {ilat} {ilon} {x!r} {y!r}")
    OUT.write_text("# centreLat centreLon scale lat lon x y (PROJ +proj=stere, tools/make_tangent_expectations.py)\n"
                   + "\n".join(lines) + "\n")
    print(len(lines), "rows")


if __name__ == "__main__":
    main()
