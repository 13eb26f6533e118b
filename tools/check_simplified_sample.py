#!/usr/bin/python3
"""Checks libs/s57/testdata/simplified_sample.txt with GEOS (through Shapely) and writes
libs/s57/testdata/simplified_sample_geos.txt, which the simplifier's tests read: whether the simplified
line is simple, GEOS's discrete Hausdorff distance between the two lines, and the greatest distance from
an input vertex to the simplified line, all in the simplifier's plane (degrees, longitude scaled by the
cosine given in the sample). Run once; the tests need neither GEOS nor Shapely. Needs python3-shapely.
"""

import pathlib

from shapely.geometry import LineString, Point

DIR = pathlib.Path(__file__).resolve().parent.parent / "libs/s57/testdata"


def main():
    lines = [l.split() for l in (DIR / "simplified_sample.txt").read_text().splitlines() if not l.startswith("#")]
    it = iter(lines)
    tolerance = float(next(it)[1])
    cos = float(next(it)[1])

    def points():
        count = int(next(it)[1])
        return [(int(lon) * 1e-7 * cos, int(lat) * 1e-7) for lat, lon in (next(it) for _ in range(count))]

    original = LineString(points())
    simplified = LineString(points())
    farthest = max(simplified.distance(Point(p)) for p in original.coords)
    out = DIR / "simplified_sample_geos.txt"
    out.write_text(
        "# Made by tools/check_simplified_sample.py with GEOS through Shapely.\n"
        f"tolerance {tolerance:.10g}\n"
        f"simple {int(simplified.is_simple)}\n"
        f"hausdorff {original.hausdorff_distance(simplified):.12g}\n"
        f"farthest {farthest:.12g}\n"
    )


if __name__ == "__main__":
    main()
