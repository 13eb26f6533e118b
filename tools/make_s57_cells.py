#!/usr/bin/python3
"""Makes the chart cells that the reader is checked against with an independent reader and writer.

Run once by hand with Debian's python (gdal-bin and python3-gdal); the results are committed under
testing/iso8211/cells/, so the tests need no GDAL:
  gdal-cell.000   the writer's sample cell translated by GDAL's S-57 writer, with data set values of its own
  gdal-cell.json  every DSID, DSSI, DSPM value and every vector and feature record's identifiers in it,
                  as GDAL's S-57 reader reports them
  writer-cell.json  the same for the writer's sample cell (testing/iso8211), so the writer is checked by a
                  reader that is not ours

  maker-cell.000  the writer's sample cell translated by GDAL's writer with two of the maker's own attributes
                  on its light (GDAL's tables extended through S57_CSV) and its product patched to 100, the
                  maker's own data; maker-cell.json as for the others
  records.json    per cell, every feature's identifiers, long names, pointers and attributes and every vector
                  record's pointers, as GDAL reports them with primitives, linkages and long-name references
  edges-cell.000  gdal-cell.000 with a long random edge across the whole range and many soundings, so
                  rounding is checked at many positions of either sign; written by GDAL's writer
  geometry.json   per cell, the positions of every node, edge and sounding as GDAL reports them with
                  primitives, split multipoints and sounding depths

Usage: tools/make_s57_cells.py [WRITER_CELL]  (default: libs/s57/fuzz/DataRecord/cell.000)
       tools/make_s57_cells.py --records      writes records.json from the committed cells alone
       tools/make_s57_cells.py --geometry     writes geometry.json from the committed cells alone
       tools/make_s57_cells.py --edges        writes edges-cell.000 from gdal-cell.000, then geometry.json
       tools/make_s57_cells.py --maker        writes maker-cell.000 and .json, then records.json
       tools/make_s57_cells.py --check CELL   exits 1 unless GDAL reads CELL as writer-cell.json says; the
                                              tests run it on the writer's fresh output where GDAL is installed
"""
import glob
import json
import os
import random
import shutil
import struct
import sys
import tempfile

from osgeo import gdal, ogr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "testing", "iso8211", "cells")
os.environ["OGR_S57_OPTIONS"] = "RETURN_PRIMITIVES=ON,RETURN_LINKAGES=ON,LNAM_REFS=ON"
RECORD_OPTIONS = "RETURN_PRIMITIVES=ON,RETURN_LINKAGES=ON,LNAM_REFS=ON,LIST_AS_STRING=ON"
gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])
gdal.UseExceptions()

DATA_SET = {
    "S57_EXPP": "1", "S57_INTU": "4", "S57_EDTN": "3", "S57_UPDN": "0", "S57_UADT": "20230115",
    "S57_ISDT": "20230116", "S57_STED": "03.1", "S57_AGEN": "540", "S57_COMT": "Made by GDAL",
    "S57_NOGR": "2", "S57_HDAT": "2", "S57_VDAT": "17", "S57_SDAT": "23", "S57_CSCL": "22000",
    "S57_COMF": "10000000", "S57_SOMF": "10",
}
PRIMITIVES = ("IsolatedNode", "ConnectedNode", "Edge", "Face")
FEATURE_FIELDS = ("RCID", "PRIM", "GRUP", "OBJL", "AGEN", "FIDN", "FIDS")


def describe(path):
    source = ogr.Open(path)
    result = {"DSID": {}, "vectors": [], "features": []}
    for index in range(source.GetLayerCount()):
        layer = source.GetLayer(index)
        name = layer.GetName()
        for feature in layer:
            values = {key: feature.GetField(key) for key in feature.keys()}
            if name == "DSID":
                result["DSID"] = values
            elif name in PRIMITIVES:
                result["vectors"].append({"RCNM": values["RCNM"], "RCID": values["RCID"]})
            else:
                result["features"].append({key: values[key] for key in FEATURE_FIELDS})
    result["vectors"].sort(key=lambda v: (v["RCNM"], v["RCID"]))
    result["features"].sort(key=lambda f: f["RCID"])
    return result


FEATURE_RECORD_FIELDS = ("RCID", "PRIM", "GRUP", "OBJL", "AGEN", "FIDN", "FIDS", "LNAM", "LNAM_REFS", "FFPT_RIND",
                         "NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "MASK")
NOT_ATTRIBUTES = set(FEATURE_RECORD_FIELDS) | {"RVER"}


def describe_records(path):
    """Features with their long names, pointers and attribute values by acronym; vector pointers."""
    gdal.SetConfigOption("OGR_S57_OPTIONS", RECORD_OPTIONS)
    try:
        source = ogr.Open(path)
        features, vectors = [], []
        for index in range(source.GetLayerCount()):
            layer = source.GetLayer(index)
            name = layer.GetName()
            for feature in layer:
                values = {key: feature.GetField(key) for key in feature.keys()}
                if name == "DSID":
                    continue
                if name in PRIMITIVES:
                    pointers = []
                    i = 0
                    while f"NAME_RCNM_{i}" in values:
                        pointers.append([values[f"{k}_{i}"] for k in ("NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "TOPI", "MASK")])
                        i += 1
                    vectors.append({"RCNM": values["RCNM"], "RCID": values["RCID"], "VRPT": pointers})
                    continue
                record = {key: values.get(key) for key in FEATURE_RECORD_FIELDS}
                record["attributes"] = {key: value for key, value in values.items()
                                        if key not in NOT_ATTRIBUTES and value is not None}
                features.append(record)
        vectors.sort(key=lambda v: (v["RCNM"], v["RCID"]))
        features.sort(key=lambda f: f["RCID"])
        return {"features": features, "vectors": vectors}
    finally:
        gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])


# The maker's attributes written on the light: acronym, code, GDAL type letter, value.
MAKER_ATTRIBUTES = (("ostrhv", 45000, "S", "station 17"), ("mndepd", 45103, "F", 12.5))
MAKER_PRODUCT = 100


def maker_tables(folder):
    """Copies of GDAL's S-57 tables with the maker's attributes added to the light's attribute list."""
    for path in glob.glob(os.path.join(gdal.GetConfigOption("GDAL_DATA") or "/usr/share/gdal", "s57*.csv")):
        shutil.copy(path, folder)
    with open(os.path.join(folder, "s57attributes.csv"), "a", encoding="latin-1") as out:
        for acronym, code, kind, _ in MAKER_ATTRIBUTES:
            out.write(f"{code},Maker attribute {acronym},{acronym},{kind},F\n")
    classes = os.path.join(folder, "s57objectclasses.csv")
    with open(classes, encoding="latin-1") as f:
        text = f.read()
    added = "".join(f"{acronym};" for acronym, *_ in MAKER_ATTRIBUTES)
    text = text.replace("VALNMR;VERDAT;,INFORM;", "VALNMR;VERDAT;" + added + ",INFORM;", 1)
    with open(classes, "w", encoding="latin-1") as f:
        f.write(text)


def patch_product(path, product):
    """Writes PRSP of the DSID field in place: GDAL's writer takes no product of the maker's own."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    ddr_length = int(data[0:5])
    record = data[ddr_length:]
    base = int(record[12:17])
    size_length, size_position, size_tag = int(chr(record[20])), int(chr(record[21])), int(chr(record[23]))
    entry = 24
    while record[entry] != 0x1E:
        tag = record[entry:entry + size_tag].decode()
        position = int(record[entry + size_tag + size_length:entry + size_tag + size_length + size_position])
        if tag == "DSID":
            at = base + position + 7  # RCNM, RCID, EXPP, INTU
            for _ in range(3):  # DSNM, EDTN, UPDN, each ended by a unit terminator
                at = record.index(0x1F, at) + 1
            at += 8 + 8 + 4  # UADT, ISDT, STED
            data[ddr_length + at] = product
            break
        entry += size_tag + size_length + size_position
    with open(path, "wb") as f:
        f.write(bytes(data))


def make_maker_cell(writer_cell, folder):
    gdal.SetConfigOption("S57_CSV", folder)
    try:
        source = gdal.OpenEx(writer_cell, gdal.OF_VECTOR)
        memory = gdal.GetDriverByName("Memory").Create("maker", 0, 0, 0, gdal.GDT_Unknown)
        for index in range(source.GetLayerCount()):
            layer = source.GetLayer(index)
            if layer.GetName() != "DSID":
                memory.CopyLayer(layer, layer.GetName())
        lights = memory.GetLayerByName("LIGHTS")
        lights.ResetReading()
        light = lights.GetNextFeature()
        for acronym, _, _, value in MAKER_ATTRIBUTES:
            light.SetField(acronym, value)
        lights.SetFeature(light)
        target = os.path.join(OUT, "maker-cell.000")
        gdal.VectorTranslate(target, memory, format="S57",
                             datasetCreationOptions=[f"{k}={v}" for k, v in DATA_SET.items()])
        patch_product(target, MAKER_PRODUCT)
        write_json(os.path.join(OUT, "maker-cell.json"), describe(target))
    finally:
        gdal.SetConfigOption("S57_CSV", None)


def write_records():
    cells = {"gdal-cell": os.path.join(OUT, "gdal-cell.000"),
             "writer-cell": os.path.join(ROOT, "libs", "s57", "fuzz", "DataRecord", "cell.000")}
    records = {stem: describe_records(path) for stem, path in cells.items()}
    with tempfile.TemporaryDirectory() as tables:
        maker_tables(tables)
        gdal.SetConfigOption("S57_CSV", tables)
        try:
            records["maker-cell"] = describe_records(os.path.join(OUT, "maker-cell.000"))
        finally:
            gdal.SetConfigOption("S57_CSV", None)
    write_json(os.path.join(OUT, "records.json"), records)


def make_edges_cell():
    gdal.SetConfigOption("OGR_S57_OPTIONS", "RETURN_PRIMITIVES=ON,RETURN_LINKAGES=ON,LNAM_REFS=ON")
    try:
        source = gdal.OpenEx(os.path.join(OUT, "gdal-cell.000"), gdal.OF_VECTOR)
        memory = gdal.GetDriverByName("Memory").Create("edges", 0, 0, 0, gdal.GDT_Unknown)
        for index in range(source.GetLayerCount()):
            layer = source.GetLayer(index)
            if layer.GetName() != "DSID":
                memory.CopyLayer(layer, layer.GetName())
        rnd = random.Random(33)
        edges = memory.GetLayerByName("Edge")
        edges.ResetReading()
        edge = edges.GetNextFeature()
        line = ogr.Geometry(ogr.wkbLineString)
        for _ in range(300):
            line.AddPoint_2D(rnd.uniform(-180, 180), rnd.uniform(-90, 90))
        edge.SetGeometry(line)
        edges.SetFeature(edge)
        isolated = memory.GetLayerByName("IsolatedNode")
        isolated.ResetReading()
        node = isolated.GetNextFeature()
        soundings = ogr.Geometry(ogr.wkbMultiPoint25D)
        for _ in range(60):
            point = ogr.Geometry(ogr.wkbPoint25D)
            point.AddPoint(rnd.uniform(-180, 180), rnd.uniform(-90, 90), round(rnd.uniform(-20, 500), 1))
            soundings.AddGeometry(point)
        node.SetGeometry(soundings)
        isolated.SetFeature(node)
        gdal.VectorTranslate(os.path.join(OUT, "edges-cell.000"), memory, format="S57",
                             datasetCreationOptions=[f"{k}={v}" for k, v in DATA_SET.items()])
    finally:
        gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])


GEOMETRY_OPTIONS = "RETURN_PRIMITIVES=ON,SPLIT_MULTIPOINT=ON,ADD_SOUNDG_DEPTH=ON"


def describe_geometry(path):
    """Node positions, edge vertices (without their nodes) with their node identifiers, and soundings
    as longitude, latitude and depth, by layer."""
    gdal.SetConfigOption("OGR_S57_OPTIONS", GEOMETRY_OPTIONS)
    try:
        source = ogr.Open(path)
        result = {}
        for index in range(source.GetLayerCount()):
            layer = source.GetLayer(index)
            name = layer.GetName()
            if name not in ("IsolatedNode", "ConnectedNode", "Edge", "SOUNDG"):
                continue
            items = []
            for feature in layer:
                geometry = feature.GetGeometryRef()
                points = [] if geometry is None else [list(geometry.GetPoint(i)) if geometry.GetCoordinateDimension() == 3
                                                      else list(geometry.GetPoint_2D(i))
                                                      for i in range(geometry.GetPointCount())]
                if geometry is not None and geometry.GetGeometryCount() > 0:  # a multipoint
                    points = [list(geometry.GetGeometryRef(i).GetPoint(0)) for i in range(geometry.GetGeometryCount())]
                item = {"points": points}
                if "RCID" in feature.keys():
                    item["RCID"] = feature.GetField("RCID")
                if name == "Edge":
                    item["nodes"] = [feature.GetField(f"NAME_RCID_{i}") for i in range(2)]
                items.append(item)
            items.sort(key=lambda v: v.get("RCID", 0))
            result[name] = items
        return result
    finally:
        gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])


def write_geometry():
    cells = {"gdal-cell": os.path.join(OUT, "gdal-cell.000"), "edges-cell": os.path.join(OUT, "edges-cell.000"),
             "writer-cell": os.path.join(ROOT, "libs", "s57", "fuzz", "DataRecord", "cell.000")}
    geometry = {stem: describe_geometry(path) for stem, path in cells.items()}
    with tempfile.TemporaryDirectory() as tables:
        maker_tables(tables)
        gdal.SetConfigOption("S57_CSV", tables)
        try:
            geometry["maker-cell"] = describe_geometry(os.path.join(OUT, "maker-cell.000"))
        finally:
            gdal.SetConfigOption("S57_CSV", None)
    write_json(os.path.join(OUT, "geometry.json"), geometry)


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, indent=1, sort_keys=True)
        out.write("\n")


def check(cell):
    with open(os.path.join(OUT, "writer-cell.json"), encoding="utf-8") as expected:
        if describe(cell) != json.load(expected):
            print(f"GDAL reads {cell} otherwise than writer-cell.json says", file=sys.stderr)
            return 1
    print("1 passed, 0 failed")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        return check(sys.argv[2])
    if len(sys.argv) == 2 and sys.argv[1] == "--records":
        write_records()
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == "--edges":
        make_edges_cell()
        write_geometry()
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == "--geometry":
        write_geometry()
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == "--maker":
        with tempfile.TemporaryDirectory() as tables:
            maker_tables(tables)
            make_maker_cell(os.path.join(ROOT, "libs", "s57", "fuzz", "DataRecord", "cell.000"), tables)
        write_records()
        write_geometry()
        return 0
    writer_cell = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "libs", "s57", "fuzz", "DataRecord", "cell.000")
    os.makedirs(OUT, exist_ok=True)
    source = ogr.Open(writer_cell)
    layers = [source.GetLayer(i).GetName() for i in range(source.GetLayerCount())]
    layers = [name for name in layers if name != "DSID"]  # the data set records come from the options
    with tempfile.TemporaryDirectory() as work:
        target = os.path.join(work, "gdal-cell.000")
        gdal.VectorTranslate(target, writer_cell, format="S57", layers=layers,
                             datasetCreationOptions=[f"{k}={v}" for k, v in DATA_SET.items()])
        with open(target, "rb") as cell, open(os.path.join(OUT, "gdal-cell.000"), "wb") as out:
            out.write(cell.read())
    write_json(os.path.join(OUT, "gdal-cell.json"), describe(os.path.join(OUT, "gdal-cell.000")))
    write_json(os.path.join(OUT, "writer-cell.json"), describe(writer_cell))
    with tempfile.TemporaryDirectory() as tables:
        maker_tables(tables)
        make_maker_cell(writer_cell, tables)
    write_records()
    make_edges_cell()
    write_geometry()
    return 0


if __name__ == "__main__":
    sys.exit(main())
