#!/usr/bin/python3
"""Writes libs/vc/testdata/area_clip_expectations.txt: the filled pixel area of coverage polygons and
chart areas under views of the three projection families, from an independent pipeline: every vertex
projected by PROJ (Debian's python3-pyproj), the ring clipped to the builder's rectangle by Shapely
(python3-shapely, clip_by_rect), its area and perimeter measured. Run once with /usr/bin/python3; the tests
read the committed file and compare the integer rings' area within half a pixel per unit of clipped
perimeter.

The rings are dense (each side of the base shape split into 40 steps in latitude and longitude), so how
an edge between two neighbouring vertices is drawn changes nothing above a fraction of a pixel.

Views: window 1000 x 1000, centre pixel (500, 500), pixel 0.0002 m, margin 20, no rotation; cylindrical
views in scale mode 1 (no scale factor). A degree of arc is 60 nautical miles, so the sphere has radius
R = 1852 * 60 * 180 / pi m:
  plain:    +proj=eqc +R on that sphere;
  Mercator: +proj=merc +ellps=WGS84 +k_0 = R / a;
  tangent:  +proj=stere +lat_0 +lon_0 +R on that sphere.
Metres east and north of the centre over N * 0.0002 are pixels. Coverage polygons fill within the margin
rectangle (-20, -20, 1020, 1020), chart areas within the window (0, 0, 1000, 1000).

Blocks: "family kind clatDeg clonDeg scale n area perimeter" (family plain|merc|tan, kind coverage|chart),
then n lines "lat lon" in 1e-7 degree.
"""

import math
import pathlib

from pyproj import Transformer
from shapely.ops import clip_by_rect
from shapely.geometry import Polygon

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/vc/testdata/area_clip_expectations.txt"
R = 1852 * 60 * 180 / math.pi
A = 6378137.0
PIXEL = 0.0002
STEPS = 40

# Base shapes as (dlat, dlon) offsets from the view centre in degrees.
SHAPES = {
    "inside": [(-1, -1), (1.5, -0.5), (0.5, 2)],
    "across_east": [(-2, 2), (2, 2), (2, 8), (-2, 8)],
    "star": [(0, -7), (1, -1), (7, 0), (1, 1), (0, 7), (-1, 1), (-7, 0), (-1, -1)],
    "encloses": [(-12, -12), (12, -12), (12, 12), (-12, 12)],
    "corner": [(2, 2), (9, 2), (9, 9), (2, 9)],
}
VIEWS = [
    ("plain", 10, 20, 5000000),
    ("merc", 50, 175, 5000000),
    ("tan", 45, 170, 5000000),
    ("tan", 80, -30, 5000000),
]


def dense(shape, clat, clon):
    base = [(max(-89.5, min(89.5, clat + a)), clon + b) for a, b in shape]
    out = []
    for i, (lat1, lon1) in enumerate(base):
        lat2, lon2 = base[(i + 1) % len(base)]
        for k in range(STEPS):
            t = k / STEPS
            lat = lat1 + (lat2 - lat1) * t
            lon = lon1 + (lon2 - lon1) * t
            lon = (lon + 180) % 360 - 180
            out.append((round(lat * 1e7), round(lon * 1e7)))
    return out


def transformer(family, clat, clon):
    sphere = f"+proj=longlat +R={R!r} +over"
    if family == "plain":
        return Transformer.from_crs(sphere, f"+proj=eqc +R={R!r} +lon_0={clon} +over", always_xy=True)
    if family == "merc":
        return Transformer.from_crs("+proj=longlat +ellps=WGS84 +over",
                                    f"+proj=merc +ellps=WGS84 +k_0={R / A!r} +lon_0={clon} +over", always_xy=True)
    return Transformer.from_crs(sphere, f"+proj=stere +lat_0={clat} +lon_0={clon} +R={R!r} +no_defs", always_xy=True)


def main():
    blocks = []
    for family, clat, clon, scale in VIEWS:
        t = transformer(family, clat, clon)
        xc, yc = t.transform(clon, clat)
        mpp = scale * PIXEL
        for name, shape in SHAPES.items():
            ring = dense(shape, clat, clon)
            pixels = []
            for lat, lon in ring:
                lon_deg = lon / 1e7
                # Near the centre's own meridian, as the views unwrap across 180 degrees.
                while lon_deg - clon > 180:
                    lon_deg -= 360
                while lon_deg - clon < -180:
                    lon_deg += 360
                x, y = t.transform(lon_deg, lat / 1e7)
                pixels.append((500 + (x - xc) / mpp, 500 - (y - yc) / mpp))
            polygon = Polygon(pixels)
            assert polygon.is_valid, (family, name)
            for kind, rect in (("coverage", (-20, -20, 1020, 1020)), ("chart", (0, 0, 1000, 1000))):
                clipped = clip_by_rect(polygon, *rect)
                blocks.append(f"{family} {kind} {clat} {clon} {scale} {len(ring)} {clipped.area!r} {clipped.length!r}")
                blocks.extend(f"{lat} {lon}" for lat, lon in ring)
    OUT.write_text("\n".join(blocks) + "\n")


if __name__ == "__main__":
    main()
