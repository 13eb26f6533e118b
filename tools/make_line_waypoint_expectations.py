#!/usr/bin/python3
"""Writes libs/vc/testdata/line_waypoints.txt: evenly spaced waypoints of long geodesics and rhumb lines
on the ellipsoid of the geographic point (a = 6378137 m, b = 6356752.3142 m) as GeographicLib's
command-line tools solve them (GeodSolve, RhumbSolve; Debian's geographiclib-tools; GeographicLib is
under the MIT licence). The projection tests check that every waypoint inside the window lies within two
pixels of the projected line. Run once with /usr/bin/python3; the tests read the committed file.

Blocks: a header "G|R lat1 lon1 lat2 lon2 n" (G geodesic, R rhumb line, degrees), then n lines "lat lon",
the first the start and the last the end.
"""

import pathlib
import subprocess

A = 6378137.0
B = 6356752.3142
ELLIPSOID = ["-e", repr(A), repr((A - B) / A)]
OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/line_waypoints.txt"
COUNT = 257

LINES = [
    ("G", 50, 0, 20, 170),            # over the north polar cap
    ("G", 35, 140, 37, -122),         # across the Pacific and 180 degrees
    ("G", -33.9, 18.4, -37.8, 144.9),  # far south of the rhumb line between the same ends
    ("G", -60, -70, 10, 100),         # long, through the southern ocean
    ("R", 50, 0, 20, 170),
    ("R", -40, 170, -30, -160),       # across 180 degrees
    ("R", 10, -60, 70, 20),
]


def run(tool, args, text):
    out = subprocess.run([tool] + args + ELLIPSOID + ["-p", "9"], input=text, capture_output=True, text=True,
                         check=True).stdout
    return [line.split() for line in out.strip().splitlines()]


def main():
    blocks = []
    for kind, lat1, lon1, lat2, lon2 in LINES:
        tool = "GeodSolve" if kind == "G" else "RhumbSolve"
        inverse = run(tool, ["-i"], f"{lat1} {lon1} {lat2} {lon2}\n")[0]
        azi, length = (inverse[0], inverse[2]) if kind == "G" else (inverse[0], inverse[1])
        distances = "".join(f"{float(length) * k / (COUNT - 1)!r}\n" for k in range(COUNT))
        points = run(tool, ["-L", str(lat1), str(lon1), azi], distances)
        blocks.append(f"{kind} {lat1} {lon1} {lat2} {lon2} {COUNT}")
        blocks.extend(f"{p[0]} {p[1]}" for p in points)
    OUT.write_text("\n".join(blocks) + "\n")


if __name__ == "__main__":
    main()
