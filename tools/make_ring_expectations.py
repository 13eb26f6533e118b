#!/usr/bin/python3
"""Writes libs/vc/testdata/ring_expectations.txt: random simple rings (some with holes, some across 180
degrees, some with spikes, collinear runs and repeated vertices) and what GEOS, through Shapely, says of
them: signed area, orientation, where probe points lie, whether holes lie inside, and whether pairs of
rings and open lines meet. The ring and face tests of libs/vc read the file; run this again only to
renew it. Needs Debian's python3-shapely (the tests do not).

Coordinates are integers in 1e-7 degree. Shapely works on the unwrapped (continuous) longitudes; the
file gives the wrapped ones the program sees.

Lines:
  case NAME
  ring N lat lon ...            the input ring, noise included (N vertices)
  clean N lat lon ...           the same ring without the noise
  area2 A                       Shapely's doubled signed area (counter-clockwise positive, x = longitude)
  ccw 0|1
  probe lat lon WHERE           WHERE 0 outside, 1 on the boundary, 2 inside (Shapely's relate)
  hole N lat lon ... INSIDE     a ring and whether Shapely finds it within the ring (1) or not (0)
  line N lat lon ... MEETS      an open line and whether Shapely finds that it meets the ring
  other N lat lon ... MEETS     another ring and whether Shapely finds that it meets the ring
"""

import math
import pathlib
import random

from shapely.geometry import LineString, Point, Polygon
from shapely.geometry.polygon import LinearRing

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/ring_expectations.txt"
LON180 = 1800000000
TURN = 3600000000


def wrap(lon):
    while lon > LON180:
        lon -= TURN
    while lon < -LON180:
        lon += TURN
    return lon


def star(rng, clat, clon, radius, n):
    """A star-shaped ring around the centre: simple by construction (unwrapped longitudes)."""
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    pts = []
    for a in angles:
        r = radius * rng.uniform(0.35, 1.0)
        p = (int(clat + r * math.sin(a)), int(clon + r * math.cos(a)))
        if not pts or p != pts[-1]:
            pts.append(p)
    if rng.random() < 0.5:
        pts.reverse()
    return pts


def lattice_point_on(a, b, rng):
    dlat, dlon = b[0] - a[0], b[1] - a[1]
    g = math.gcd(abs(dlat), abs(dlon))
    if g < 2:
        return None
    k = rng.randint(1, g - 1)
    return (a[0] + dlat // g * k, a[1] + dlon // g * k)


def add_noise(rng, pts):
    out = []
    for i, p in enumerate(pts):
        out.append(p)
        roll = rng.random()
        if roll < 0.08:
            out.append(p)  # repeated vertex
        elif roll < 0.14:
            q = pts[(i + 1) % len(pts)]
            m = lattice_point_on(p, q, rng)
            if m is not None:
                out.append(m)  # collinear run
        elif roll < 0.18:
            out.append((p[0] + rng.randint(-5000, 5000), p[1] + rng.randint(-5000, 5000)))
            out.append(p)  # out-and-back spike
    return out


def shapely_ring(pts):
    return [(lon, lat) for lat, lon in pts]


def fmt(pts):
    return " ".join(f"{lat} {wrap(lon)}" for lat, lon in pts)


def where(poly, lat, lon):
    p = Point(lon, lat)
    if poly.boundary.intersects(p):
        return 1
    return 2 if poly.contains(p) else 0


def main():
    rng = random.Random(20261214)
    lines = []
    for case in range(48):
        across = case % 6 == 5
        tiny = case % 8 == 3
        clat = rng.randint(-500000000, 500000000)
        clon = (LON180 - rng.randint(0, 30000000)) if across else rng.randint(-1700000000, 1700000000)
        radius = rng.choice([3000, 20000]) if tiny else rng.randint(2000000, 300000000)
        n = rng.randint(5, 40)
        ring = star(rng, clat, clon, radius, n)
        poly = Polygon(shapely_ring(ring))
        if not poly.is_valid or len(ring) < 3:
            continue
        noisy = add_noise(rng, ring)
        lines.append(f"case {case}{' across180' if across else ''}{' tiny' if tiny else ''}")
        lines.append(f"ring {len(noisy)} {fmt(noisy)}")
        lines.append(f"clean {len(ring)} {fmt(ring)}")
        lr = LinearRing(shapely_ring(ring))
        area = poly.area
        lines.append(f"area2 {repr(2 * area if lr.is_ccw else -2 * area)}")
        lines.append(f"ccw {int(lr.is_ccw)}")
        minx, miny, maxx, maxy = poly.bounds
        probes = []
        for _ in range(25):
            probes.append((rng.randint(int(miny) - 10, int(maxy) + 10), rng.randint(int(minx) - 10, int(maxx) + 10)))
        for i in rng.sample(range(len(ring)), min(3, len(ring))):
            probes.append(ring[i])
            m = lattice_point_on(ring[i], ring[(i + 1) % len(ring)], rng)
            if m is not None:
                probes.append(m)
        for lat, lon in probes:
            lines.append(f"probe {lat} {wrap(lon)} {where(poly, lat, lon)}")
        for _ in range(3):
            hr = star(rng, clat + rng.randint(-radius // 3, radius // 3), clon + rng.randint(-radius // 3, radius // 3),
                      max(radius // rng.choice([4, 8, 2]), 10), rng.randint(3, 8))
            hp = Polygon(shapely_ring(hr))
            if len(hr) < 3 or not hp.is_valid:
                continue
            inside = poly.contains(hp)
            # Containment of a hole is decided by its vertices; keep only holes where that agrees.
            vertices_inside = all(poly.contains(Point(lon, lat)) for lat, lon in hr)
            if inside != vertices_inside:
                continue
            lines.append(f"hole {len(hr)} {fmt(hr)} {int(inside)}")
        for _ in range(3):
            a = (rng.randint(int(miny), int(maxy)), rng.randint(int(minx), int(maxx)))
            b = (rng.randint(int(miny), int(maxy)), rng.randint(int(minx), int(maxx)))
            c = (rng.randint(int(miny), int(maxy)), rng.randint(int(minx), int(maxx)))
            meets = LineString(shapely_ring([a, b, c])).intersects(poly)
            lines.append(f"line 3 {fmt([a, b, c])} {int(meets)}")
        for _ in range(3):
            off = radius * rng.uniform(0.5, 2.5)
            ang = rng.uniform(0, 2 * math.pi)
            other = star(rng, int(clat + off * math.sin(ang) * 0.5), int(clon + off * math.cos(ang)),
                         radius * rng.uniform(0.2, 1.0), rng.randint(4, 12))
            op = Polygon(shapely_ring(other))
            if len(other) < 3 or not op.is_valid or abs(max(p[0] for p in other)) > 900000000 \
                    or abs(min(p[0] for p in other)) > 900000000:
                continue
            # Touching without overlap is left out: the program counts only crossings and interiors.
            if op.touches(poly):
                continue
            lines.append(f"other {len(other)} {fmt(other)} {int(op.intersects(poly))}")
    OUT.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
