#!/usr/bin/python3
"""Makes the chart cells that the reader is checked against with an independent reader and writer.

Run once by hand with Debian's python (gdal-bin and python3-gdal); the results are committed under
testing/iso8211/cells/, so the tests need no GDAL:
  gdal-cell.000   the writer's sample cell translated by GDAL's S-57 writer, with data set values of its own
  gdal-cell.json  every DSID, DSSI, DSPM value and every vector and feature record's identifiers in it,
                  as GDAL's S-57 reader reports them
  writer-cell.json  the same for the writer's sample cell (testing/iso8211), so the writer is checked by a
                  reader that is not ours

  records.json    per cell, every feature's identifiers, long names, pointers and attributes and every vector
                  record's pointers, as GDAL reports them with primitives, linkages and long-name references

Usage: tools/make_s57_cells.py [WRITER_CELL]  (default: libs/s57/fuzz/DataRecord/cell.000)
       tools/make_s57_cells.py --records      writes records.json from the committed cells alone
       tools/make_s57_cells.py --check CELL   exits 1 unless GDAL reads CELL as writer-cell.json says; the
                                              tests run it on the writer's fresh output where GDAL is installed
"""
import json
import os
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


def write_records():
    cells = {"gdal-cell": os.path.join(OUT, "gdal-cell.000"),
             "writer-cell": os.path.join(ROOT, "libs", "s57", "fuzz", "DataRecord", "cell.000")}
    write_json(os.path.join(OUT, "records.json"), {stem: describe_records(path) for stem, path in cells.items()})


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
    write_records()
    return 0


if __name__ == "__main__":
    sys.exit(main())
