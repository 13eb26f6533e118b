#!/usr/bin/python3
"""Writes libs/geo/testdata/parametric_clip_expectations.csv: pairs of areas bounded by great circles on
the auxiliary sphere of parametric latitudes, the first clipped by the second, as GEOS intersects them
through GDAL's OGR (Debian's python3-gdal; GDAL under the MIT licence, GEOS under the LGPL). In the
gnomonic projection centred between the two areas great circles are straight, so the clip is the plain
polygon intersection there. Run once; the tests read the committed file and need neither GDAL nor this
script.

Rows (latitudes are parametric, in degrees):
  C,id,x,y,z,area          projection centre (unit vector) and the intersection's area in the plane
  A,id,beta,lon            vertices of the area that is cut, clockwise seen from outside
  B,id,beta,lon            vertices of the clip area, clockwise
  S,id,beta,lon,inside     a sample point and whether it lies in the intersection
"""

import math
import pathlib
import random
import sys

from osgeo import ogr


def unit(beta, lon):
    b, l = math.radians(beta), math.radians(lon)
    return (math.cos(b) * math.cos(l), math.cos(b) * math.sin(l), math.sin(b))


def latlon(v):
    return math.degrees(math.atan2(v[2], math.hypot(v[0], v[1]))), math.degrees(math.atan2(v[1], v[0]))


def destination(beta, lon, bearing, distance):
    """The point at a bearing (degrees) and arc (radians) on the unit sphere."""
    b, l, t = math.radians(beta), math.radians(lon), math.radians(bearing)
    b2 = math.asin(math.sin(b) * math.cos(distance) + math.cos(b) * math.sin(distance) * math.cos(t))
    l2 = l + math.atan2(math.sin(t) * math.sin(distance) * math.cos(b),
                        math.cos(distance) - math.sin(b) * math.sin(b2))
    return round(math.degrees(b2), 9), round((math.degrees(l2) + 180) % 360 - 180, 9)


def star(rng, beta, lon, count, lo, hi):
    """Clockwise vertices round a centre, radii in degrees of arc."""
    out = []
    for i in range(count):
        bearing = (i + rng.uniform(0.1, 0.9)) * 360.0 / count
        out.append(destination(beta, lon, bearing, math.radians(rng.uniform(lo, hi))))
    return out


class Plane:
    def __init__(self, c):
        self.c = c
        e = (-c[1], c[0], 0.0) if abs(c[2]) < 0.9 else (0.0, -c[2], c[1])
        n = math.sqrt(sum(x * x for x in e))
        self.e = tuple(x / n for x in e)
        self.n = (c[1] * self.e[2] - c[2] * self.e[1], c[2] * self.e[0] - c[0] * self.e[2],
                  c[0] * self.e[1] - c[1] * self.e[0])

    def project(self, beta, lon):
        v = unit(beta, lon)
        d = sum(a * b for a, b in zip(v, self.c))
        return (sum(a * b for a, b in zip(v, self.e)) / d, sum(a * b for a, b in zip(v, self.n)) / d)


def polygon(points):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in points + points[:1]:
        ring.AddPoint_2D(x, y)
    poly = ogr.Geometry(ogr.wkbPolygon)
    poly.AddGeometry(ring)
    return poly


def cases(rng):
    out = [
        # Two squares overlapping at a corner; one inside the other; apart; across 180; near a pole.
        ([(10, 0), (10, 10), (0, 10), (0, 0)], [(15, 5), (15, 15), (5, 15), (5, 5)]),
        ([(4, 4), (4, 6), (2, 6), (2, 4)], [(10, 0), (10, 10), (0, 10), (0, 0)]),
        ([(10, 0), (10, 10), (0, 10), (0, 0)], [(40, 40), (40, 45), (35, 45), (35, 40)]),
        ([(10, 170), (10, -170), (-10, -170), (-10, 170)], [(5, 175), (5, -160), (-20, -160), (-20, 175)]),
        ([(84, -30), (84, 30), (78, 30), (78, -30)], [(86, 0), (86, 60), (80, 60), (80, 0)]),
    ]
    for _ in range(25):
        beta, lon = rng.uniform(-70, 70), rng.uniform(-180, 180)
        a = star(rng, beta, lon, rng.randint(3, 14), 1, 12)
        ob, ol = destination(beta, lon, rng.uniform(0, 360), math.radians(rng.uniform(0, 12)))
        b = star(rng, ob, ol, rng.randint(3, 14), 1, 12)
        out.append((a, b))
    return out


def main(target):
    rng = random.Random(4204)
    rows = [
        "# Made by tools/make_parametric_clip_expectations.py with GEOS through GDAL's OGR (Debian's",
        "# python3-gdal; GDAL under the MIT licence, GEOS under the LGPL). Computed results only.",
    ]
    for ident, (a, b) in enumerate(cases(rng)):
        vs = [unit(*p) for p in a + b]
        s = [sum(v[k] for v in vs) for k in range(3)]
        n = math.sqrt(sum(x * x for x in s))
        c = tuple(x / n for x in s)
        plane = Plane(c)
        pa = polygon([plane.project(*p) for p in a])
        pb = polygon([plane.project(*p) for p in b])
        if not pa.IsValid() or not pb.IsValid():
            continue
        inter = pa.Intersection(pb)
        rows.append(f"C,{ident},{c[0]!r},{c[1]!r},{c[2]!r},{inter.GetArea()!r}")
        rows += [f"A,{ident},{p[0]},{p[1]}" for p in a]
        rows += [f"B,{ident},{p[0]},{p[1]}" for p in b]
        cb, cl = latlon(c)
        boundaries = [pa.Boundary(), pb.Boundary()]
        for _ in range(50):
            p = destination(cb, cl, rng.uniform(0, 360), math.radians(rng.uniform(0, 25)))
            point = ogr.Geometry(ogr.wkbPoint)
            point.AddPoint_2D(*plane.project(*p))
            # Samples on an edge prove nothing either way.
            if min(g.Distance(point) for g in boundaries) < 1e-6:
                continue
            rows.append(f"S,{ident},{p[0]!r},{p[1]!r},{1 if inter.Contains(point) else 0}")
    pathlib.Path(target).write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "libs/geo/testdata/parametric_clip_expectations.csv")
