#!/usr/bin/python3
"""Writes libs/geo/testdata/rhumb_clip_expectations.csv: areas bounded by rhumb lines clipped to
latitude/longitude rectangles, as GEOS intersects them through GDAL's OGR (Debian's python3-gdal; GDAL is
under the MIT licence, GEOS under the LGPL). A rhumb line is straight in (longitude, isometric latitude),
so the clip of such an area is the polygon intersection in that plane. Run once; the tests read the
committed file and need neither GDAL nor this script.

Isometric latitudes are in degrees on the geographic point's ellipsoid (a = 6378137 m,
b = 6356752.3142 m). Longitudes of a case are unwrapped about its first vertex, so a ring may run past 180.

Rows:
  A,id,north,south,east,west,area           clip rectangle in degrees (east below west: across 180) and
                                            the area of the intersection in square degrees of
                                            (longitude, isometric latitude)
  V,id,lat,lon                              the ring's vertices in order (lon wrapped into [-180, 180])
  S,id,lat,lon,inside                       a sample point (lon wrapped) and whether it lies in the clip
"""

import math
import pathlib
import random
import sys

from osgeo import ogr

A = 6378137.0
B = 6356752.3142
E = math.sqrt(1 - (B / A) ** 2)


def psi(lat):
    s = math.sin(math.radians(lat))
    return math.degrees(math.atanh(s) - E * math.atanh(E * s))


def wrap(lon):
    return (lon + 180) % 360 - 180


def polygon(points):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in points + points[:1]:
        ring.AddPoint_2D(x, y)
    poly = ogr.Geometry(ogr.wkbPolygon)
    poly.AddGeometry(ring)
    return poly


def clip_region(north, south, east, west):
    """The rectangle in the plane, repeated a turn either way so unwrapped rings meet it."""
    e = east + 360 if east < west else east
    region = ogr.Geometry(ogr.wkbMultiPolygon)
    for shift in (-360, 0, 360):
        x0, x1 = west + shift, e + shift
        region.AddGeometry(polygon([(x0, psi(south)), (x1, psi(south)), (x1, psi(north)), (x0, psi(north))]))
    return region.UnionCascaded()


def ring(rng, lat0, lon0, size, count):
    """A star-shaped ring around a centre, vertices in order of angle (either direction)."""
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(count))
    if rng.random() < 0.5:
        angles.reverse()
    out = []
    for a in angles:
        r = size * rng.uniform(0.3, 1.0)
        out.append((max(-80.0, min(80.0, round(lat0 + r * math.sin(a), 7))), round(lon0 + r * math.cos(a), 7)))
    return out


def cases(rng):
    out = [
        # A square cut by a rectangle through its middle; one across 180 degrees cut by a crossing clip.
        ([(0.0, 0.0), (0.0, 10.0), (10.0, 10.0), (10.0, 0.0)], (5.0, -5.0, 20.0, 5.0)),
        ([(50.0, 170.0), (50.0, 195.0), (65.0, 195.0), (65.0, 170.0)], (60.0, 40.0, -170.0, 175.0)),
        # A concave ring leaving and re-entering through one side, and a ring wider than the clip.
        ([(0.0, 0.0), (20.0, 0.0), (20.0, 5.0), (5.0, 5.0), (5.0, 10.0), (20.0, 10.0), (20.0, 15.0),
          (0.0, 15.0)], (10.0, -10.0, 30.0, -30.0)),
        ([(-30.0, -40.0), (-30.0, 40.0), (30.0, 40.0), (30.0, -40.0)], (10.0, -10.0, 10.0, -10.0)),
        # A crossing clip whose pieces each cut a ring that reaches both sides of 180 degrees.
        ([(-20.0, 160.0), (-20.0, 200.0), (20.0, 200.0), (20.0, 160.0)], (10.0, -10.0, -170.0, 170.0)),
        # A band reaching nearly round the world, cut by a clip across 180 degrees: one piece each side.
        ([(0.0, -175.0), (0.0, -60.0), (0.0, 60.0), (0.0, 175.0), (10.0, 175.0), (10.0, 60.0),
          (10.0, -60.0), (10.0, -175.0)], (5.0, -5.0, -170.0, 170.0)),
    ]
    for _ in range(24):
        lat0 = rng.uniform(-60, 60)
        lon0 = rng.uniform(-180, 180)
        size = rng.uniform(2, 25)
        pts = ring(rng, lat0, lon0, size, rng.randint(3, 12))
        n = round(min(85.0, lat0 + rng.uniform(-0.5 * size, size)), 6)
        s = round(max(-85.0, n - rng.uniform(0.3 * size, 1.5 * size)), 6)
        w = round(lon0 + rng.uniform(-size, 0.5 * size), 6)
        e = round(w + rng.uniform(0.3 * size, 1.5 * size), 6)
        out.append((pts, (n, s, wrap(e), wrap(w))))
    return out


def main(target):
    rng = random.Random(4206)
    rows = [
        "# Made by tools/make_rhumb_clip_expectations.py with GEOS through GDAL's OGR (Debian's",
        "# python3-gdal; GDAL under the MIT licence, GEOS under the LGPL). Computed results only.",
    ]
    for ident, (pts, (north, south, east, west)) in enumerate(cases(rng)):
        plane = []
        for lat, lon in pts:
            # Each edge goes the short way round, as a rhumb line does.
            if plane:
                while lon - plane[-1][0] > 180:
                    lon -= 360
                while lon - plane[-1][0] < -180:
                    lon += 360
            plane.append((lon, psi(lat)))
        poly = polygon(plane)
        if not poly.IsValid():
            continue
        inter = poly.Intersection(clip_region(north, south, east, west))
        rows.append(f"A,{ident},{north},{south},{east},{west},{inter.GetArea()!r}")
        for lat, lon in pts:
            rows.append(f"V,{ident},{lat},{wrap(lon)}")
        boundary = inter.Boundary() if not inter.IsEmpty() else None
        xs = [p[0] for p in plane]
        ys = [p[1] for p in plane]
        lats = [p[0] for p in pts]
        # Half the samples round the ring, half inside the clip rectangle (where the cut is).
        clip_east = east + 360 if east < west else east
        middle = sum(xs) / len(xs)
        shift = min((-360, 0, 360), key=lambda k: abs(west + k + (clip_east - west) / 2 - middle))
        for k in range(40):
            if k % 2 == 0:
                lon = rng.uniform(min(xs) - 2, max(xs) + 2)
                lat = rng.uniform(max(-85.0, min(lats) - 2), min(85.0, max(lats) + 2))
            else:
                lon = rng.uniform(west, clip_east) + shift
                lat = rng.uniform(south, north)
            # The same place a turn either way, since the ring is unwrapped.
            points = []
            for turn in (-360, 0, 360):
                point = ogr.Geometry(ogr.wkbPoint)
                point.AddPoint_2D(lon + turn, psi(lat))
                points.append(point)
            # Samples on an edge prove nothing either way.
            if boundary is not None and min(boundary.Distance(p) for p in points) < 1e-6:
                continue
            if min(poly.Boundary().Distance(p) for p in points) < 1e-6:
                continue
            inside = 1 if any(inter.Contains(p) for p in points) else 0
            rows.append(f"S,{ident},{lat!r},{wrap(lon)!r},{inside}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/geo/testdata/rhumb_clip_expectations.csv")
