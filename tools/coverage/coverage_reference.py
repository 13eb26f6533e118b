#!/usr/bin/python3
"""Expected answers of the chart coverage test, computed independently with Shapely.

Each case is the pixel rings of the coverage areas of two cells (one per usage) over a 640 x 360 view.
For each case it prints the area of the union inside the view, and whether the view is covered by the
first cell alone and by both. The output is the table in libs/s57/draw/DrawingList_Coverage_test.cpp;
run it again and paste the rows when the cases change.
"""
from shapely.geometry import Polygon, box
from shapely.ops import unary_union

VIEW = box(0, 0, 640, 360)

CASES = {
    "halves overlapping": ([[(-10, -10), (330, -10), (330, 370), (-10, 370)]],
                           [[(320, -10), (650, -10), (650, 370), (320, 370)]]),
    "triangle and corner": ([[(-10, -10), (650, -10), (-10, 370)]],
                            [[(400, 200), (650, 200), (650, 370), (400, 370)]]),
    "L and its complement": ([[(-10, -10), (650, -10), (650, 100), (200, 100), (200, 370), (-10, 370)]],
                             [[(190, 90), (650, 90), (650, 370), (190, 370)]]),
    "two-pixel gap": ([[(-10, -10), (300, -10), (300, 370), (-10, 370)]],
                      [[(302, -10), (650, -10), (650, 370), (302, 370)]]),
    "first covers alone": ([[(-20, -20), (660, -20), (660, 380), (-20, 380)]],
                           [[(100, 100), (200, 100), (200, 200), (100, 200)]]),
}


def union(rings):
    return unary_union([Polygon(r) for r in rings])


for name, (first, second) in CASES.items():
    a = union(first)
    both = unary_union([a, union(second)])
    print('    {"%s", %.1f, %s, %s},' % (name, both.intersection(VIEW).area,
                                         str(a.covers(VIEW)).lower(), str(both.covers(VIEW)).lower()))
