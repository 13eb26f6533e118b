#!/usr/bin/python3
"""Checks the ISO 8211 tiles that zv-world-builder writes into its tiles folder.

    tools/worldstore/check_tiles.py TILES_FOLDER > tools/worldstore/check_tiles.txt

(tools/worldstore/build.sh runs the builder and then this check; for the larger scales run the builder with
--larger and a tiles folder first.)

- every tile loads with GDAL's S57 driver (the reader behind ogrinfo, here through GDAL's Python bindings),
  which also gives its land and lake polygons;
- every polygon is valid (Shapely);
- the land area of each usage (in square degrees, as drawn on a plate carree) is within 1 % of GMT's own land
  mask of the same shorelines (gmt grdlandmask at 1/10 degree: ocean, lake and pond 0, land and island 1);
- along every edge two tiles share, the land of both sides covers the same stretches (no gap), and no two
  tiles' land overlaps.

Usages 1 to 5 are GSHHG's crude, low, intermediate, high and full resolutions; 4 and 5 are left out when the
folder holds none of their tiles. The tiles are read on as many processes as the check may use cores (taskset limits them):
the 35 000 tiles of all five take about two and a half minutes on two.

Needs gdal-bin, python3-gdal, gmt with gmt-gshhg-low (and -high, -full for usages 4 and 5) and
python3-shapely (Debian); never run by CI.
"""

import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

os.environ["OGR_S57_OPTIONS"] = "RETURN_PRIMITIVES=OFF"

from osgeo import gdal, ogr
from shapely import wkb
from shapely.affinity import translate
from shapely.geometry import LineString
from shapely.ops import unary_union
from shapely.validation import explain_validity

gdal.UseExceptions()

# Usage: GMT's resolution letter and the builder's tile size in degrees.
USAGES = {"1": ("c", 60), "2": ("l", 10), "3": ("i", 5), "4": ("h", 2), "5": ("f", 1)}
NAME = re.compile(r"^W([1-5])([NS])(\d\d)([EW])(\d\d\d)\.000$")


def tile_polygons(path):
    """The LNDARE and LAKARE polygons of a tile."""
    try:
        source = ogr.Open(path)
    except RuntimeError as e:
        raise RuntimeError(f"GDAL cannot open {path}: {e}") from e
    if source is None or source.GetDriver().GetName() != "S57":
        raise RuntimeError(f"GDAL cannot open {path} as an S-57 cell")
    found = {"LNDARE": [], "LAKARE": []}
    for layer_name, shapes in found.items():
        layer = source.GetLayerByName(layer_name)
        if layer is None:
            continue
        for feature in layer:
            geometry = feature.GetGeometryRef()
            if geometry is not None and geometry.GetGeometryName() in ("POLYGON", "MULTIPOLYGON"):
                shapes.append(wkb.loads(bytes(geometry.ExportToWkb())))
    return found


def sides(south, west, size):
    """The tile's sides as lines: east, north, west, south."""
    return {"east": LineString([(west + size, south), (west + size, south + size)]),
            "north": LineString([(west, south + size), (west + size, south + size)]),
            "west": LineString([(west, south), (west, south + size)]),
            "south": LineString([(west, south), (west + size, south)])}


def check_tile(job):
    """What the summary needs of one tile, worked out in a pool process: the whole of its polygons stays
    there, only their land along the sides and the union of all (for overlaps) come back."""
    folder, name, usage, south, west = job
    size = USAGES[usage][1]
    polygons = tile_polygons(os.path.join(folder, name))
    invalid = [f"invalid {layer} in {name}: {explain_validity(shape)}"
               for layer, shapes in polygons.items() for shape in shapes if not shape.is_valid]
    # Invalid polygons (reported) are mended by a zero buffer before they join a union.
    union = unary_union([s.buffer(0) for s in polygons["LNDARE"] + polygons["LAKARE"]])
    land_union = unary_union([s.buffer(0) for s in polygons["LNDARE"]])
    along = {side: wkb.dumps(land_union.intersection(line)) for side, line in sides(south, west, size).items()}
    # A union within its own tile meets a neighbour's at most along the shared side: no overlap to look for.
    inside = union.is_empty or (union.bounds[0] >= west and union.bounds[2] <= west + size and
                                union.bounds[1] >= south and union.bounds[3] <= south + size)
    return {"invalid": invalid,
            "polygons": len(polygons["LNDARE"]) + len(polygons["LAKARE"]),
            "land": sum(s.area for s in polygons["LNDARE"]),
            "lakes": sum(s.area for s in polygons["LAKARE"]),
            "along": along, "inside": inside, "union": wkb.dumps(union)}


def gmt_land_area(resolution):
    """Land in square degrees by GMT's land mask of the resolution, cells of 1/10 degree counted alike (no
    weighting by latitude, as the polygons' plane areas have none)."""
    with tempfile.TemporaryDirectory() as scratch:
        grid = os.path.join(scratch, "mask.nc")
        subprocess.run(["gmt", "grdlandmask", "-Rd", "-I6m", "-r", f"-D{resolution}", "-N0/1/0/1/0",
                        f"-G{grid}"], check=True, capture_output=True, cwd=scratch)
        # In the scratch folder, where GMT leaves its gmt.history.
        values = subprocess.run(["gmt", "grd2xyz", "-Z", grid], check=True, capture_output=True,
                                text=True, cwd=scratch).stdout.split()
        return sum(1 for v in values if float(v) > 0) * 0.01


def main():
    folder = sys.argv[1]
    jobs = []
    for name in sorted(os.listdir(folder)):
        m = NAME.match(name)
        if not m:
            continue
        usage = m.group(1)
        south = int(m.group(3)) * (1 if m.group(2) == "N" else -1)
        west = int(m.group(5)) * (1 if m.group(4) == "E" else -1)
        jobs.append((folder, name, usage, south, west))
    tiles = {usage: {} for usage in USAGES}
    problems = 0
    with multiprocessing.Pool(len(os.sched_getaffinity(0))) as pool:
        for (_, _, usage, south, west), result in zip(jobs, pool.imap(check_tile, jobs, chunksize=8)):
            for line in result["invalid"]:
                problems += 1
                print(line)
            tiles[usage][(south, west)] = result
    for usage, (resolution, size) in sorted(USAGES.items()):
        cells = tiles[usage]
        if not cells and usage not in ("1", "2", "3"):
            continue
        land = sum(p["land"] for p in cells.values())
        lakes = sum(p["lakes"] for p in cells.values())
        polygons = sum(p["polygons"] for p in cells.values())
        reference = gmt_land_area(resolution)
        difference = (land - reference) / reference * 100
        verdict = "ok" if abs(difference) <= 1 else "FAILS"
        if verdict != "ok":
            problems += 1
        print(f"usage {usage} ({resolution}, {size} degree tiles): {len(cells)} tiles load in GDAL, "
              f"{polygons} polygons; land {land:.2f} square degrees, lakes {lakes:.2f}; "
              f"gmt grdlandmask land {reference:.2f}: {difference:+.3f} % {verdict}")
        edges = gaps = overlaps = 0
        for (south, west), tile in cells.items():
            pairs = [((south, west + size), "east", "west")]
            if south + size < 90:
                pairs.append(((south + size, west), "north", "south"))
            for neighbour, my_side, their_side in pairs:
                shift = 0
                if neighbour[1] == 180:
                    neighbour, shift = (south, -180), 360
                mine = wkb.loads(tile["along"][my_side])
                theirs = translate(wkb.loads(cells[neighbour]["along"][their_side]), xoff=shift) \
                    if neighbour in cells else LineString()
                if mine.is_empty and theirs.is_empty:
                    continue
                edges += 1
                mismatch = mine.symmetric_difference(theirs).length
                if mismatch > 1e-6:
                    gaps += 1
                    problems += 1
                    print(f"gap along the edge of {usage} tiles {(south, west)} and {neighbour}: {mismatch:.6f} degrees")
                if neighbour in cells and shift == 0 and not (tile["inside"] and cells[neighbour]["inside"]) and \
                        wkb.loads(tile["union"]).intersection(wkb.loads(cells[neighbour]["union"])).area > 1e-9:
                    overlaps += 1
                    problems += 1
                    print(f"overlap of {usage} tiles {(south, west)} and {neighbour}")
        print(f"usage {usage}: {edges} shared tile edges with land on either side, {gaps} gaps, {overlaps} overlaps")
    print(f"{problems} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
