#!/usr/bin/env python3
"""Writes libs/geo/testdata/geodesic_expectations.csv: geodesics and rhumb lines on the ellipsoid of the
geographic point (a = 6378137 m, b = 6356752.3142 m) as GeographicLib's command-line tools solve them
(GeodSolve, RhumbSolve; Debian's geographiclib-tools; GeographicLib is under the MIT licence). The line
tests read the file; run this again only to widen or renew the table.

Pairs are generated with a fixed seed: short, regional, long, polar, meridional (including opposite
meridians), equatorial and near-antipodal ones.

Rows (degrees and metres):
  G,lat1,lon1,lat2,lon2,s12,azi1,azi2,midlat,midlon   inverse geodesic; mid = the point halfway along it
  D,lat1,lon1,azi1,s12,lat2,lon2                      direct geodesic
  R,lat1,lon1,lat2,lon2,azi12,s12                     inverse rhumb line
  E,lat1,lon1,azi12,s12,lat2,lon2                     direct rhumb line
"""

import pathlib
import random
import subprocess
import sys

A = 6378137.0
B = 6356752.3142
ELLIPSOID = ["-e", repr(A), repr((A - B) / A)]


def run(command, lines):
    out = subprocess.run(command + ELLIPSOID + ["-p", "4"], input="".join(lines), capture_output=True,
                         text=True, check=True).stdout
    return [line.split() for line in out.strip().splitlines()]


def wrap(lon):
    return (lon + 180) % 360 - 180


def clamp(lat):
    return max(-90.0, min(90.0, lat))


def r9(x):
    return round(x, 9)


def pairs(rng):
    out = []
    lat = lambda: r9(rng.uniform(-89, 89))
    lon = lambda: r9(rng.uniform(-180, 180))
    for _ in range(400):  # short: metres to a few kilometres
        a, b = lat(), lon()
        d = 10 ** rng.uniform(-5, -1.5)
        out.append((a, b, r9(clamp(a + rng.uniform(-d, d))), r9(wrap(b + rng.uniform(-d, d)))))
    for _ in range(400):  # regional: up to ten degrees, some across 180
        a, b = lat(), lon()
        out.append((a, b, r9(clamp(a + rng.uniform(-10, 10))), r9(wrap(b + rng.uniform(-10, 10)))))
    for _ in range(500):  # long
        out.append((lat(), lon(), lat(), lon()))
    for _ in range(250):  # polar
        s = rng.choice([-1, 1])
        out.append((r9(s * rng.uniform(84, 89.99)), lon(), r9(s * rng.uniform(80, 89.99)), lon()))
    for _ in range(250):  # meridional, half of them on opposite meridians (over a pole)
        b = lon()
        b2 = b if rng.random() < 0.5 else r9(wrap(b + 180))
        out.append((lat(), b, lat(), b2))
    for _ in range(200):  # equatorial, short of the antipode
        b = lon()
        out.append((0.0, b, 0.0, r9(wrap(b + rng.uniform(-170, 170)))))
    for _ in range(500):  # near-antipodal
        a, b = lat(), lon()
        out.append((a, b, r9(clamp(-a + rng.uniform(-2, 2))), r9(wrap(b + 180 + rng.uniform(-2, 2)))))
    return out


def main(target):
    rng = random.Random(20261214)
    geodesics = pairs(rng)
    inverse = run(["GeodSolve", "-i"], [f"{a} {b} {c} {d}\n" for a, b, c, d in geodesics])
    halves = run(["GeodSolve"], [f"{p[0]} {p[1]} {r[0]} {float(r[2]) / 2}\n" for p, r in zip(geodesics, inverse)])

    starts = [(r9(rng.uniform(-89, 89)), r9(rng.uniform(-180, 180)), r9(rng.uniform(0, 360)),
               r9(10 ** rng.uniform(0, 7.2))) for _ in range(300)]
    direct = run(["GeodSolve"], [f"{a} {b} {c} {d}\n" for a, b, c, d in starts])

    rhumbs = [p for p in pairs(rng)[::3] if max(abs(p[0]), abs(p[2])) < 89.5]
    rhumb_inverse = run(["RhumbSolve", "-i"], [f"{a} {b} {c} {d}\n" for a, b, c, d in rhumbs])
    # Rhumb ends short of half a turn of longitude and of the poles.
    rhumb_starts = [(r9(rng.uniform(-70, 70)), r9(rng.uniform(-180, 180)), r9(rng.uniform(0, 360)),
                     r9(10 ** rng.uniform(0, 6.5))) for _ in range(300)]
    rhumb_direct = run(["RhumbSolve"], [f"{a} {b} {c} {d}\n" for a, b, c, d in rhumb_starts])

    rows = [
        "# Made by tools/make_geodesic_expectations.py with GeographicLib 2.1 (GeodSolve, RhumbSolve from",
        "# Debian's geographiclib-tools; GeographicLib is under the MIT licence, (c) Charles Karney). The",
        "# numbers are computed results, not part of GeographicLib.",
    ]
    for (a, b, c, d), r, h in zip(geodesics, inverse, halves):
        rows.append(f"G,{a},{b},{c},{d},{r[2]},{r[0]},{r[1]},{h[0]},{h[1]}")
    for (a, b, c, d), r in zip(starts, direct):
        rows.append(f"D,{a},{b},{c},{d},{r[0]},{r[1]}")
    for (a, b, c, d), r in zip(rhumbs, rhumb_inverse):
        rows.append(f"R,{a},{b},{c},{d},{r[0]},{r[1]}")
    for (a, b, c, d), r in zip(rhumb_starts, rhumb_direct):
        rows.append(f"E,{a},{b},{c},{d},{r[0]},{r[1]}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/geo/testdata/geodesic_expectations.csv")
