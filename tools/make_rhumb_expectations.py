#!/usr/bin/python3
"""Writes libs/geo/testdata/rhumb_area_expectations.csv: the rhumb lines and rhumb circles of the
rhumb-line area tests as GeographicLib's RhumbSolve solves them on the geographic point's ellipsoid
(a = 6378137 m, b = 6356752.3142 m). RhumbSolve comes from Debian's geographiclib-tools (GeographicLib is
under the MIT licence). Run once; the tests read the committed file and need neither the tool nor this
script.

Rows (degrees and metres):
  E,lat1,lon1,azi12,s12,lat2,lon2          an edge given by start, bearing and length, and its end
  L,lat1,lon1,lat2,lon2,azi12,s12          an edge between two vertices: bearing and length
  C,id,latc,lonc,radius,azi0,tolerance,cw  a full rhumb circle drawn from its vertex at bearing azi0
  P,id,k,azi,lat,lon                       point k of that circle's outline (k = 0 the vertex itself)
"""

import math
import pathlib
import random
import subprocess
import sys

A = 6378137.0
B = 6356752.3142
ELLIPSOID = ["-e", repr(A), repr((A - B) / A)]
# The smoothness factor with the default setting: half of 0.5.
SMOOTHNESS = 0.25


def run(command, lines):
    out = subprocess.run(command + ELLIPSOID + ["-p", "9"], input="".join(lines), capture_output=True,
                         text=True, check=True).stdout
    return [line.split() for line in out.strip().splitlines()]


def r9(x):
    return round(x, 9)


def wrap360(x):
    return x % 360.0


def areas(rng):
    """Starts and legs of polygons: each leg a bearing and a length; the ring closes by its own edge."""
    out = [
        (10.0, 20.0, [(90, 300000), (0, 200000), (270, 300000)]),
        (60.0, 179.0, [(80, 150000), (170, 250000), (275, 200000)]),  # across 180 degrees
        (-45.0, -70.0, [(135, 800000), (45, 500000), (300, 900000)]),
    ]
    for _ in range(5):
        legs = [(r9(rng.uniform(0, 360)), r9(10 ** rng.uniform(3, 6))) for _ in range(rng.randint(3, 6))]
        out.append((r9(rng.uniform(-70, 70)), r9(rng.uniform(-180, 180)), legs))
    return out


def main(target):
    rng = random.Random(35)
    rows = [
        "# Made by tools/make_rhumb_expectations.py with GeographicLib's RhumbSolve (Debian's",
        "# geographiclib-tools; GeographicLib is under the MIT licence, (c) Charles Karney). The numbers are",
        "# computed results, not part of GeographicLib.",
    ]
    for lat, lon, legs in areas(rng):
        vertices = [(lat, lon)]
        for azi, s in legs:
            a, b = vertices[-1]
            end = run(["RhumbSolve"], [f"{a} {b} {azi} {s}\n"])[0]
            rows.append(f"E,{a},{b},{azi},{s},{end[0]},{end[1]}")
            vertices.append((float(end[0]), float(end[1])))
        vertices.pop()  # the last leg's end only closes the ring
        ring = vertices + [vertices[0]]
        inverse = run(["RhumbSolve", "-i"], [f"{a} {b} {c} {d}\n" for (a, b), (c, d) in zip(ring, ring[1:])])
        for ((a, b), (c, d)), r in zip(zip(ring, ring[1:]), inverse):
            rows.append(f"L,{a},{b},{c},{d},{r[0]},{r[1]}")

    circles = [
        (0.0, 0.0, 1000.0, 0.0, 0.0076, 1),
        (30.0, 45.0, 50000.0, 17.0, 0.002, 0),
        (60.0, -120.0, 500000.0, 200.0, 0.02, 1),
        (75.0, 10.0, 800000.0, 95.0, 0.0076, 0),
        (-45.0, 179.5, 200000.0, 300.0, 0.005, 1),  # across 180 degrees
        (-70.0, -10.0, 2000000.0, 45.0, 0.01, 1),
    ]
    for ident, (latc, lonc, radius, azi0, share, clockwise) in enumerate(circles):
        tolerance = radius * share
        f = tolerance / radius * SMOOTHNESS
        step = 360.0 if f >= 0.5 else 4 * 57.296 * math.sqrt(f)
        n = int(360.0 / step)
        rows.append(f"C,{ident},{latc},{lonc},{radius},{azi0},{tolerance},{clockwise}")
        signed = step if clockwise else -step
        bearings = [azi0] + [wrap360(azi0 + signed * k) for k in range(1, n)]
        points = run(["RhumbSolve"], [f"{latc} {lonc} {azi} {radius}\n" for azi in bearings])
        for k, (azi, p) in enumerate(zip(bearings, points)):
            rows.append(f"P,{ident},{k},{azi!r},{p[0]},{p[1]}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/geo/testdata/rhumb_area_expectations.csv")
