#!/usr/bin/env python3
"""Writes libs/geo/testdata/parametric_expectations.csv: great circles on the unit sphere as GeographicLib's
GeodSolve solves them with `-e 1 0` (Debian's geographiclib-tools; GeographicLib is under the MIT licence).
The latitudes are parametric latitudes, so the rows are the parametric great-circle line's own answers;
distances are radians of the sphere. Run this again only to widen or renew the table.

Rows (degrees and radians):
  P,beta1,lon1,beta2,lon2,s12,azi1,azi2,midbeta,midlon   inverse; mid = the point halfway along the arc
  Q,beta1,lon1,azi1,s12,beta2,lon2                        direct
"""

import pathlib
import random
import subprocess
import sys

SPHERE = ["-e", "1", "0", "-p", "10"]


def run(command, lines):
    out = subprocess.run(command + SPHERE, input="".join(lines), capture_output=True, text=True,
                         check=True).stdout
    return [line.split() for line in out.strip().splitlines()]


def r9(x):
    return round(x, 9)


def wrap(lon):
    return (lon + 180) % 360 - 180


def pairs(rng):
    lat = lambda: r9(rng.uniform(-89, 89))
    lon = lambda: r9(rng.uniform(-180, 180))
    out = []
    for _ in range(40):  # short to regional, some across 180
        a, b = lat(), lon()
        d = 10 ** rng.uniform(-5, 1)
        out.append((a, b, r9(max(-89.9, min(89.9, a + rng.uniform(-d, d)))), r9(wrap(b + rng.uniform(-d, d)))))
    for _ in range(40):  # long
        out.append((lat(), lon(), lat(), lon()))
    for _ in range(20):  # polar
        s = rng.choice([-1, 1])
        out.append((r9(s * rng.uniform(84, 89.99)), lon(), r9(s * rng.uniform(80, 89.99)), lon()))
    for _ in range(20):  # near-antipodal, a few tenths of a degree short
        a, b = lat(), lon()
        out.append((a, b, r9(-a + rng.uniform(-0.5, 0.5)), r9(wrap(b + 180 + rng.uniform(-0.5, 0.5)))))
    return out


def main(target):
    rng = random.Random(20261214)
    lines = pairs(rng)
    inverse = run(["GeodSolve", "-i"], [f"{a} {b} {c} {d}\n" for a, b, c, d in lines])
    halves = run(["GeodSolve"], [f"{p[0]} {p[1]} {r[0]} {float(r[2]) / 2}\n" for p, r in zip(lines, inverse)])
    starts = [(r9(rng.uniform(-89, 89)), r9(rng.uniform(-180, 180)), r9(rng.uniform(0, 360)),
               r9(rng.uniform(1e-6, 3.1))) for _ in range(60)]
    direct = run(["GeodSolve"], [f"{a} {b} {c} {d}\n" for a, b, c, d in starts])
    rows = [
        "# Made by tools/make_parametric_expectations.py with GeographicLib 2.1 (GeodSolve -e 1 0 from Debian's",
        "# geographiclib-tools; GeographicLib is under the MIT licence, (c) Charles Karney). The numbers are",
        "# computed results, not part of GeographicLib.",
    ]
    for (a, b, c, d), r, h in zip(lines, inverse, halves):
        rows.append(f"P,{a},{b},{c},{d},{r[2]},{r[0]},{r[1]},{h[0]},{h[1]}")
    for (a, b, c, d), r in zip(starts, direct):
        rows.append(f"Q,{a},{b},{c},{d},{r[0]},{r[1]}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/geo/testdata/parametric_expectations.csv")
