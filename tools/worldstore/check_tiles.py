#!/usr/bin/python3
"""Checks the ISO 8211 tiles that zv-world-builder writes into its tiles folder.

    tools/worldstore/check_tiles.py TILES_FOLDER > tools/worldstore/check_tiles.txt

(tools/worldstore/build.sh runs the builder and then this check.)

- every tile loads with GDAL's ogrinfo (S57 driver), which also gives its land and lake polygons;
- every polygon is valid (Shapely);
- the land area of each usage (in square degrees, as drawn on a plate carree) is within 1 % of GMT's own land
  mask of the same shorelines (gmt grdlandmask at 1/10 degree: ocean, lake and pond 0, land and island 1);
- along every edge two tiles share, the land of both sides covers the same stretches (no gap), and no two
  tiles' land overlaps.

Needs gdal-bin, gmt with gmt-gshhg-low and python3-shapely (Debian); never run by CI.
"""

import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

from shapely import wkt
from shapely.affinity import translate
from shapely.geometry import LineString
from shapely.ops import unary_union
from shapely.validation import explain_validity

USAGES = {"1": ("c", 60), "2": ("l", 10), "3": ("i", 5)}
NAME = re.compile(r"^W([123])([NS])(\d\d)([EW])(\d\d\d)\.000$")


def tile_polygons(path):
    """The LNDARE and LAKARE polygons of a tile, read by ogrinfo."""
    out = subprocess.run(["ogrinfo", "-ro", "-q", "-al", path], capture_output=True,
                         text=True, env=dict(os.environ, OGR_S57_OPTIONS="RETURN_PRIMITIVES=OFF"))
    if out.returncode != 0:
        raise RuntimeError(f"ogrinfo cannot open {path}: {out.stderr.strip()}")
    found = {"LNDARE": [], "LAKARE": []}
    layer = None
    for line in out.stdout.splitlines():
        if line.startswith("OGRFeature("):
            layer = line[len("OGRFeature("):line.index(")")]
            if layer not in found:
                layer = None
        elif (line.startswith("  POLYGON") or line.startswith("  MULTIPOLYGON")) and layer:
            found[layer].append(wkt.loads(line.strip()))
    return found


def gmt_land_area(resolution):
    """Land in square degrees by GMT's land mask of the resolution, cells of 1/10 degree counted alike (no
    weighting by latitude, as the polygons' plane areas have none)."""
    with tempfile.TemporaryDirectory() as scratch:
        grid = os.path.join(scratch, "mask.nc")
        subprocess.run(["gmt", "grdlandmask", "-Rd", "-I6m", "-r", f"-D{resolution}", "-N0/1/0/1/0",
                        f"-G{grid}"], check=True, capture_output=True)
        values = subprocess.run(["gmt", "grd2xyz", "-Z", grid], check=True, capture_output=True,
                                text=True).stdout.split()
        return sum(1 for v in values if float(v) > 0) * 0.01


def main():
    folder = sys.argv[1]
    tiles = defaultdict(dict)
    problems = 0
    for name in sorted(os.listdir(folder)):
        m = NAME.match(name)
        if not m:
            continue
        usage = m.group(1)
        south = int(m.group(3)) * (1 if m.group(2) == "N" else -1)
        west = int(m.group(5)) * (1 if m.group(4) == "E" else -1)
        polygons = tile_polygons(os.path.join(folder, name))
        for layer, shapes in polygons.items():
            for shape in shapes:
                if not shape.is_valid:
                    problems += 1
                    print(f"invalid {layer} in {name}: {explain_validity(shape)}")
        tiles[usage][(south, west)] = polygons
    for usage, (resolution, size) in sorted(USAGES.items()):
        cells = tiles[usage]
        land = sum(s.area for p in cells.values() for s in p["LNDARE"])
        lakes = sum(s.area for p in cells.values() for s in p["LAKARE"])
        polygons = sum(len(p["LNDARE"]) + len(p["LAKARE"]) for p in cells.values())
        reference = gmt_land_area(resolution)
        difference = (land - reference) / reference * 100
        verdict = "ok" if abs(difference) <= 1 else "FAILS"
        if verdict != "ok":
            problems += 1
        print(f"usage {usage} ({resolution}, {size} degree tiles): {len(cells)} tiles load with ogrinfo, "
              f"{polygons} polygons; land {land:.2f} square degrees, lakes {lakes:.2f}; "
              f"gmt grdlandmask land {reference:.2f}: {difference:+.3f} % {verdict}")
        # Invalid polygons (reported above) are mended by a zero buffer before they join a union.
        unions = {key: unary_union([s.buffer(0) for s in p["LNDARE"] + p["LAKARE"]]) for key, p in cells.items()}
        land_unions = {key: unary_union([s.buffer(0) for s in p["LNDARE"]]) for key, p in cells.items()}
        edges = gaps = overlaps = 0
        for (south, west), shape in unions.items():
            sides = [((south, west + size), LineString([(west + size, south), (west + size, south + size)]))]
            if south + size < 90:
                sides.append(((south + size, west), LineString([(west, south + size), (west + size, south + size)])))
            for neighbour, line in sides:
                theirs_line, shift = line, 0
                if neighbour[1] == 180:
                    neighbour, theirs_line, shift = (south, -180), translate(line, xoff=-360), 360
                mine = land_unions[(south, west)].intersection(line)
                theirs = translate(land_unions[neighbour].intersection(theirs_line), xoff=shift) \
                    if neighbour in land_unions else LineString()
                if mine.is_empty and theirs.is_empty:
                    continue
                edges += 1
                mismatch = mine.symmetric_difference(theirs).length
                if mismatch > 1e-6:
                    gaps += 1
                    problems += 1
                    print(f"gap along the edge of {usage} tiles {(south, west)} and {neighbour}: {mismatch:.6f} degrees")
                if neighbour in unions and shift == 0 and shape.intersection(unions[neighbour]).area > 1e-9:
                    overlaps += 1
                    problems += 1
                    print(f"overlap of {usage} tiles {(south, west)} and {neighbour}")
        print(f"usage {usage}: {edges} shared tile edges with land on either side, {gaps} gaps, {overlaps} overlaps")
    print(f"{problems} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
