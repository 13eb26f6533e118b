#!/usr/bin/env python3
"""Writes libs/pvc/testdata/geopoint_expectations.csv: earth-centred coordinates, geocentric latitudes,
Mercator northings (a × isometric latitude) and meridian arcs on the ellipsoid of the geographic point
(a = 6378137 m, b = 6356752.3142 m), as PROJ's command-line tools compute them. The geographic-point tests
read the file; run this again only to widen or renew the table. Needs Debian's proj-bin (cct, proj, geod).

Rows:
  P,lat,lon,X,Y,Z,geocentric_lat,northing   X, Y, Z in metres (cct +proj=cart, height 0); the geocentric
                                            latitude in degrees (cct +proj=geoc); the Mercator northing
                                            in metres (proj +proj=merc), empty at the poles
  M,lat,arc                                 the meridian arc from the equator in metres, the length of
                                            the geodesic from (0, 0) to (lat, 0) (geod -I)
"""

import pathlib
import subprocess
import sys

ELLIPSOID = ["+a=6378137", "+b=6356752.3142"]
POINTS = [
    (0, 0), (0, 90), (0.5, -45), (-0.5, 135), (10, 4.25), (-10, -179.5), (33.3, -120), (-30, 180),
    (45, 45), (-45.5, -60), (52.5, 4.25), (60, -3), (-60, 170), (70, 20), (80, -100), (-85, 10),
    (89, 0.125), (-89.9, -90), (89.999, 60), (90, 0), (-90, 0),
]
ARCS = [0, 0.001, 1, 5, 10, 20, 30, 33.3, 45, 52.5, 60, 70, 80, 85, 89, 89.9, 90, -10, -45, -89]


def run(command, lines):
    out = subprocess.run(command, input="".join(lines), capture_output=True, text=True, check=True).stdout
    return [line.split() for line in out.strip().splitlines()]


def main(target):
    cart = run(["cct", "-d", "9", "+proj=cart", *ELLIPSOID], [f"{lon} {lat} 0 0\n" for lat, lon in POINTS])
    geoc = run(["cct", "-d", "15", "+proj=geoc", *ELLIPSOID], [f"{lon} {lat} 0 0\n" for lat, lon in POINTS])
    merc = run(["proj", "-f", "%.9f", "+proj=merc", *ELLIPSOID], [f"{lon} {lat}\n" for lat, lon in POINTS])
    arcs = run(["geod", "-I", "-f", "%.12f", "-F", "%.9f", *ELLIPSOID], [f"0 0 {lat} 0\n" for lat in ARCS])

    rows = [
        "# Made by tools/make_geopoint_expectations.py with PROJ 9 (cct, proj, geod from Debian's proj-bin;",
        "# PROJ is under the MIT licence). The numbers are computed results, not part of PROJ.",
    ]
    for (lat, lon), c, g, m in zip(POINTS, cart, geoc, merc):
        northing = m[1] if abs(lat) < 90 else ""
        rows.append(f"P,{lat},{lon},{c[0]},{c[1]},{c[2]},{g[1]},{northing}")
    for lat, a in zip(ARCS, arcs):
        rows.append(f"M,{lat},{'-' if lat < 0 else ''}{a[2]}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/pvc/testdata/geopoint_expectations.csv")
