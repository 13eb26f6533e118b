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
  harbour-cell.000  a small harbour written by GDAL's writer from primitives and features made here: depth
                  areas split by a depth contour, an island hole, coverage, a buoy with its light, wrecks and
                  soundings with a sounding factor of 100
  procedures-cell.000  a small chart for the conditional procedures written by GDAL's writer: depth areas
                  split by a contour, soundings, an obstruction, two wrecks, a restricted area, a sectored light
                  on a beacon, a directional light and topmarks on the beacon and on a buoy
  station-cell.000  tide and tidal stream stations with an association, the maker's attribute on them (GDAL's
                  tables extended through S57_CSV) and its product patched to 100
  station-data-cell.000  stations as the area data carry them (numbered names, notes with escapes, station
                  data), a light and a TS_PRH, and C_AGGR link records; station-data-cell.json its features
                  as GDAL reports them with long-name references
  noaa-depths-cell.000  two depth areas and their contours of NOAA's cell US4MD81M (shared/data/enc), written
                  by GDAL's writer, with one bit of a vertex flipped so that a hole leaves its perimeter
  *.canonical     per cell, the canonical dump that tools/s57dump --canonical must print, from GDAL's reader
  US4MD81M.canonical.sha256  the same for NOAA's cell, as digests per class (the dump is 2.7 MB)
  *.areas.json    per cell, the exterior and hole counts and the area (degrees squared, holes taken off) of
                  every area feature, from GDAL's polygons

Usage: tools/make_s57_cells.py [WRITER_CELL]  (default: libs/s57/fuzz/DataRecord/cell.000)
       tools/make_s57_cells.py --records      writes records.json from the committed cells alone
       tools/make_s57_cells.py --geometry     writes geometry.json from the committed cells alone
       tools/make_s57_cells.py --edges        writes edges-cell.000 from gdal-cell.000, then geometry.json
       tools/make_s57_cells.py --maker        writes maker-cell.000 and .json, then records.json
       tools/make_s57_cells.py --oracle       writes the harbour, procedures and station cells, then the canonical
                                              dumps
       tools/make_s57_cells.py --canonical    writes the canonical dumps and areas from the committed cells alone,
                                              and the digest of NOAA's cell when shared/data/enc holds it
       tools/make_s57_cells.py --noaa         writes noaa-depths-cell.000 from NOAA's cell, then as --canonical
       tools/make_s57_cells.py --check-canonical DIR  writes them to DIR and exits 1 unless they equal the
                                              committed ones (GDAL rerun by the tests where it is installed)
       tools/make_s57_cells.py --check CELL   exits 1 unless GDAL reads CELL as writer-cell.json says; the
                                              tests run it on the writer's fresh output where GDAL is installed
"""
import glob
import hashlib
import json
import math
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
# Station classes that also take the maker's attributes.
STATION_CLASSES = ("TS_PRH", "TS_PNH", "T_HMON", "T_NHMN")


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
    lines = text.split("\n")
    for i, line in enumerate(lines):
        fields = line.split(",")
        if len(fields) > 3 and fields[2] in STATION_CLASSES:
            lines[i] = line.replace(";,INFORM;", ";" + added + ",INFORM;", 1)
    text = "\n".join(lines)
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


HARBOUR_DATA_SET = dict(DATA_SET, S57_INTU="5", S57_EDTN="1", S57_CSCL="12000", S57_SOMF="100",
                        S57_COMT="Harbour made by GDAL")
PROCEDURES_DATA_SET = dict(DATA_SET, S57_INTU="5", S57_EDTN="1", S57_CSCL="12000", S57_SOMF="10",
                           S57_COMT="Chart procedures made by GDAL")
STATION_DATA_SET = dict(DATA_SET, S57_INTU="5", S57_EDTN="2", S57_CSCL="50000", S57_COMT="Stations made by GDAL")


class CellBuilder:
    """Writes primitives and features straight through GDAL's S-57 writer; positions in 1e-7 degree
    (latitude, longitude) so that they are exact in the file."""

    def __init__(self, path, options):
        self.source = ogr.GetDriverByName("S57").CreateDataSource(path, [f"{k}={v}" for k, v in options.items()])
        self.record = 0
        self.fidn = 0

    @staticmethod
    def _point(lat, lon, depth=None):
        point = ogr.Geometry(ogr.wkbPoint if depth is None else ogr.wkbPoint25D)
        if depth is None:
            point.AddPoint_2D(lon / 1e7, lat / 1e7)
        else:
            point.AddPoint(lon / 1e7, lat / 1e7, depth)
        return point

    def _primitive(self, layer, rcnm, rcid, geometry, fields=None):
        layer = self.source.GetLayerByName(layer)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("RCNM", rcnm)
        feature.SetField("RCID", rcid)
        for key, value in (fields or {}).items():
            feature.SetField(key, value)
        feature.SetGeometry(geometry)
        layer.CreateFeature(feature)

    def isolated(self, rcid, lat, lon):
        self._primitive("IsolatedNode", 110, rcid, self._point(lat, lon))

    def soundings(self, rcid, points):
        multipoint = ogr.Geometry(ogr.wkbMultiPoint25D)
        for lat, lon, depth in points:
            multipoint.AddGeometry(self._point(lat, lon, depth))
        self._primitive("IsolatedNode", 110, rcid, multipoint)

    def connected(self, rcid, lat, lon):
        self._primitive("ConnectedNode", 120, rcid, self._point(lat, lon))

    def edge(self, rcid, start, end, nodes, inner=()):
        """An edge from connected node start to end (ids into nodes) through the inner positions."""
        line = ogr.Geometry(ogr.wkbLineString)  # the nodes are not repeated in the edge's own points
        for lat, lon in inner:
            line.AddPoint_2D(lon / 1e7, lat / 1e7)
        fields = {}
        for i, node in enumerate((start, end)):
            fields.update({f"NAME_RCNM_{i}": 120, f"NAME_RCID_{i}": node, f"ORNT_{i}": 255, f"USAG_{i}": 255,
                           f"TOPI_{i}": i + 1, f"MASK_{i}": 255})
        self._primitive("Edge", 130, rcid, line, fields)

    def feature(self, acronym, prim, grup, attributes, spatial=(), slaves=()):
        """spatial: (RCNM, RCID, ORNT, USAG, MASK) each; slaves: (long name, RIND) each. Returns the long name."""
        layer = self.source.GetLayerByName(acronym)
        feature = ogr.Feature(layer.GetLayerDefn())
        self.record += 1
        self.fidn += 1
        for key, value in dict(RCID=self.record, PRIM=prim, GRUP=grup, AGEN=540, FIDN=self.fidn, FIDS=1).items():
            feature.SetField(key, value)
        for key, value in attributes.items():
            feature.SetField(key, value)
        for i, name in enumerate(("NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "MASK")):
            if spatial:
                feature.SetFieldIntegerList(feature.GetFieldIndex(name), [item[i] for item in spatial])
        if slaves:
            feature.SetFieldStringList(feature.GetFieldIndex("LNAM_REFS"), [name for name, _ in slaves])
            feature.SetFieldIntegerList(feature.GetFieldIndex("FFPT_RIND"), [rind for _, rind in slaves])
        layer.CreateFeature(feature)
        return f"{540:04X}{self.fidn:08X}{1:04X}"

    def close(self):
        self.source = None


def make_harbour_cell():
    """A square harbour split by a 5 m contour, the shallow half holding an island; the edges run
    anticlockwise, so areas take them reversed (clockwise outside, anticlockwise round the hole)."""
    nodes = {1: (430000000, 50000000), 2: (430000000, 51000000), 3: (431000000, 51000000),
             4: (431000000, 50000000), 5: (430500000, 50000000), 6: (430500000, 51000000),
             7: (430200000, 50600000)}
    target = os.path.join(OUT, "harbour-cell.000")
    cell = CellBuilder(target, HARBOUR_DATA_SET)
    cell.isolated(1, 430300000, 50300000)     # buoy and its light
    cell.isolated(2, 430100000, 50200000)     # wreck in the shallows
    cell.isolated(3, 430800000, 50800000)     # wreck in deep water
    cell.isolated(4, 430900000, 50900000)     # sector light
    cell.soundings(5, [(430123456, 50123457, 3.45), (430234567, 50345678, 12.07), (430050000, 50950000, 0.5),
                       (430600000, 50100000, -1.25), (430987654, 50012345, 17.9), (430444444, 50555555, 4.01)])
    for rcid, (lat, lon) in nodes.items():
        cell.connected(rcid, lat, lon)
    cell.edge(1, 1, 2, nodes, [(430010000, 50300000), (429990000, 50700000)])
    cell.edge(2, 2, 6, nodes)
    cell.edge(3, 6, 3, nodes)
    cell.edge(4, 3, 4, nodes, [(431020000, 50500000)])
    cell.edge(5, 4, 5, nodes)
    cell.edge(6, 5, 1, nodes)
    cell.edge(7, 5, 6, nodes, [(430480000, 50200000), (430520000, 50500000), (430470000, 50800000)])
    cell.edge(8, 7, 7, nodes, [(430300000, 50600000), (430300000, 50700000), (430200000, 50700000)])
    reverse, forward = 2, 1

    def ring(*uses):
        return [(130, edge, orientation, usage, 255) for edge, orientation, usage in uses]

    cell.feature("M_COVR", 3, 2, {"CATCOV": 1},
                 ring((6, reverse, 1), (5, reverse, 1), (4, reverse, 1), (3, reverse, 1), (2, reverse, 1), (1, reverse, 1)))
    cell.feature("DEPARE", 3, 1, {"DRVAL1": 0.0, "DRVAL2": 5.0},
                 ring((6, reverse, 1), (7, forward, 1), (2, reverse, 1), (1, reverse, 1), (8, reverse, 2)))
    cell.feature("DEPARE", 3, 1, {"DRVAL1": 5.0, "DRVAL2": 20.0},
                 ring((5, reverse, 1), (4, reverse, 1), (3, reverse, 1), (7, reverse, 1)))
    cell.feature("LNDARE", 3, 1, {"OBJNAM": "Ile Basse"}, ring((8, forward, 1)))
    cell.feature("DEPCNT", 2, 2, {"VALDCO": 5.0}, ring((7, forward, 255)))
    cell.feature("COALNE", 2, 2, {"CATCOA": 4}, ring((8, forward, 255)))
    light = cell.feature("LIGHTS", 1, 2, {"COLOUR": "3", "LITCHR": 2, "SIGGRP": "(1)", "SIGPER": 4.0, "VALNMR": 3.0},
                         [(110, 1, 255, 255, 255)])
    cell.feature("BOYLAT", 1, 2, {"BOYSHP": 2, "CATLAM": 1, "COLOUR": "3", "OBJNAM": "No 2"},
                 [(110, 1, 255, 255, 255)], [(light, 2)])
    cell.feature("LIGHTS", 1, 2, {"CATLIT": "1,6", "COLOUR": "1", "LITCHR": 1, "SECTR1": 45.0, "SECTR2": 135.0,
                                  "HEIGHT": 12.5, "VALNMR": 10.0}, [(110, 4, 255, 255, 255)])
    cell.feature("WRECKS", 1, 2, {"CATWRK": 2, "VALSOU": 3.4, "WATLEV": 3, "QUASOU": "1"}, [(110, 2, 255, 255, 255)])
    cell.feature("WRECKS", 1, 2, {"CATWRK": 1, "VALSOU": 15.2, "WATLEV": 3}, [(110, 3, 255, 255, 255)])
    cell.feature("SOUNDG", 1, 2, {"TECSOU": "3"}, [(110, 5, 255, 255, 255)])
    cell.close()


def make_procedures_cell():
    """A small chart for the conditional procedures: two depth areas split by a 10 m contour under
    coverage, soundings, an obstruction, two wrecks, a restricted area, a sectored light on a beacon with
    its topmark, a directional light and a buoy with its topmark. The layout is the harbour's: the edges
    run anticlockwise, so areas take them reversed."""
    nodes = {1: (440000000, 50000000), 2: (440000000, 50100000), 3: (440100000, 50100000),
             4: (440100000, 50000000), 5: (440050000, 50000000), 6: (440050000, 50100000),
             7: (440065000, 50030000)}
    target = os.path.join(OUT, "procedures-cell.000")
    cell = CellBuilder(target, PROCEDURES_DATA_SET)
    cell.isolated(1, 440030000, 50020000)     # obstruction in the shallows
    cell.isolated(2, 440020000, 50070000)     # wreck with a sounding
    cell.isolated(3, 440090000, 50080000)     # wreck showing part of its hull
    cell.isolated(4, 440060000, 50050000)     # beacon, its topmark and its sectored light
    cell.isolated(5, 440090000, 50020000)     # directional light
    cell.isolated(6, 440035000, 50085000)     # buoy and its topmark
    cell.soundings(7, [(440010000, 50010000, 1.4), (440040000, 50040000, 7.9), (440045000, 50090000, 9.2),
                       (440070000, 50090000, 12.6), (440095000, 50050000, 31.0), (440080000, 50010000, 24.3)])
    for rcid, (lat, lon) in nodes.items():
        cell.connected(rcid, lat, lon)
    cell.edge(1, 1, 2, nodes, [(440001000, 50050000)])
    cell.edge(2, 2, 6, nodes)
    cell.edge(3, 6, 3, nodes)
    cell.edge(4, 3, 4, nodes, [(440101000, 50050000)])
    cell.edge(5, 4, 5, nodes)
    cell.edge(6, 5, 1, nodes)
    cell.edge(7, 5, 6, nodes, [(440048000, 50030000), (440053000, 50060000), (440049000, 50080000)])
    cell.edge(8, 7, 7, nodes, [(440080000, 50030000), (440080000, 50045000), (440065000, 50045000)])
    reverse, forward = 2, 1

    def ring(*uses):
        return [(130, edge, orientation, usage, 255) for edge, orientation, usage in uses]

    cell.feature("M_COVR", 3, 2, {"CATCOV": 1},
                 ring((6, reverse, 1), (5, reverse, 1), (4, reverse, 1), (3, reverse, 1), (2, reverse, 1), (1, reverse, 1)))
    cell.feature("DEPARE", 3, 1, {"DRVAL1": 0.0, "DRVAL2": 10.0},
                 ring((6, reverse, 1), (7, forward, 1), (2, reverse, 1), (1, reverse, 1)))
    cell.feature("DEPARE", 3, 1, {"DRVAL1": 10.0, "DRVAL2": 30.0},
                 ring((5, reverse, 1), (4, reverse, 1), (3, reverse, 1), (7, reverse, 1)))
    cell.feature("DEPCNT", 2, 2, {"VALDCO": 10.0}, ring((7, forward, 255)))
    cell.feature("RESARE", 3, 2, {"RESTRN": "7", "CATREA": "12"}, ring((8, forward, 1)))
    cell.feature("SOUNDG", 1, 2, {"TECSOU": "3"}, [(110, 7, 255, 255, 255)])
    cell.feature("OBSTRN", 1, 2, {"CATOBS": 1, "VALSOU": 4.5, "WATLEV": 3}, [(110, 1, 255, 255, 255)])
    cell.feature("WRECKS", 1, 2, {"CATWRK": 2, "VALSOU": 2.1, "WATLEV": 3}, [(110, 2, 255, 255, 255)])
    cell.feature("WRECKS", 1, 2, {"CATWRK": 4, "WATLEV": 2}, [(110, 3, 255, 255, 255)])
    beacon_top = cell.feature("TOPMAR", 1, 2, {"TOPSHP": 3, "COLOUR": "2"}, [(110, 4, 255, 255, 255)])
    sectors = [cell.feature("LIGHTS", 1, 2, {"COLOUR": colour, "LITCHR": 2, "SIGGRP": "(1)", "SIGPER": 5.0,
                                             "SECTR1": start, "SECTR2": end, "HEIGHT": 9.0, "VALNMR": 8.0},
                            [(110, 4, 255, 255, 255)])
               for colour, start, end in (("3", 200.0, 290.0), ("1", 290.0, 20.0), ("4", 20.0, 110.0))]
    cell.feature("BCNSPP", 1, 2, {"BCNSHP": 1, "COLOUR": "2"}, [(110, 4, 255, 255, 255)],
                 [(beacon_top, 2)] + [(name, 2) for name in sectors])
    cell.feature("LIGHTS", 1, 2, {"CATLIT": "1", "ORIENT": 45.0, "COLOUR": "1,3,4", "LITCHR": 1, "VALNMR": 6.0},
                 [(110, 5, 255, 255, 255)])
    buoy_top = cell.feature("TOPMAR", 1, 2, {"TOPSHP": 3, "COLOUR": "3"}, [(110, 6, 255, 255, 255)])
    cell.feature("BOYLAT", 1, 2, {"BOYSHP": 2, "CATLAM": 1, "COLOUR": "3", "OBJNAM": "No 4"},
                 [(110, 6, 255, 255, 255)], [(buoy_top, 2)])
    cell.close()


def make_station_cell():
    target = os.path.join(OUT, "station-cell.000")
    cell = CellBuilder(target, STATION_DATA_SET)
    positions = [(431200000, 50400000), (431300000, 50600000), (431400000, 50800000), (431500000, 51000000)]
    for rcid, (lat, lon) in enumerate(positions, 1):
        cell.isolated(rcid, lat, lon)
    tide = cell.feature("T_HMON", 1, 2, {"OBJNAM": "Port Zelvane", "T_ACWL": "2", "T_MTOD": 1,
                                         "ostrhv": "H 1 2 3"}, [(110, 1, 255, 255, 255)])
    cell.feature("T_NHMN", 1, 2, {"OBJNAM": "Anse Nord", "T_ACWL": "2", "T_MTOD": 2}, [(110, 2, 255, 255, 255)])
    stream = cell.feature("TS_PRH", 1, 2, {"OBJNAM": "Passe Est", "T_MTOD": 1, "ostrhv": "S 4 5"},
                          [(110, 3, 255, 255, 255)])
    cell.feature("TS_PNH", 1, 2, {"OBJNAM": "Passe Ouest", "T_MTOD": 2}, [(110, 4, 255, 255, 255)])
    cell.feature("C_ASSO", 255, 2, {"OBJNAM": "Port Zelvane streams"}, slaves=[(tide, 3), (stream, 3)])
    cell.close()
    patch_product(target, MAKER_PRODUCT)


# Stations as the area data carry them: OBJNAM "number,name" (names in capitals or not, a stream's number
# with no name, a leading comma, no comma), INFORM "region~note~remarks" with backslash escapes and fewer
# fields, and the station data (45000) whose second character is the prediction method.
DATA_STATIONS = (
    ("T_HMON", "100,DOVER", "Kent~Tidal predictions\\nfrom the harbour~Remark\\tone", "0H5"),
    ("T_NHMN", "101,DEAL", "Kent~Note\\r\\nline two~Remark \\\\ back", "0F4"),
    ("TS_PNH", "S1,", "North Sea~Stream note~", "0F"),
    ("T_NHMN", "102,St. Mary's Quay", "Cornwall~One tilde only", "0F"),
    ("T_NHMN", "103,ST. MARY'S", "Cornwall", "1F2"),
    ("T_HMON", "104,PORT-EN-BESSIN", "Normandie~~Remark only", "02"),
    ("T_HMON", ",LEADING COMMA", "~~", "x"),
    ("TS_PNH", "S2,PASSE EST", "North Sea~Trailing backslash\\~\\", "1F"),
    ("T_HMON", "105", "Kent~Note~", None),
)


def make_station_data_cell():
    """Stations, a light and a stream station of a class that makes no station, and link records (C_AGGR,
    written after the stations) whose first pointer is the reference of the others: a station linked twice
    keeps the later link, and a record whose first pointer is no station links nothing."""
    target = os.path.join(OUT, "station-data-cell.000")
    cell = CellBuilder(target, STATION_DATA_SET)
    for rcid in range(1, len(DATA_STATIONS) + 1):  # vector records before every feature record
        cell.isolated(rcid, 432000000 + rcid * 100000, 12000000 + rcid * 50000)
    cell.isolated(20, 433100000, 12600000)
    cell.isolated(21, 433200000, 12700000)
    names = {}
    for rcid, (acronym, objnam, inform, data) in enumerate(DATA_STATIONS, 1):
        attributes = {"OBJNAM": objnam, "INFORM": inform}
        if data is not None:
            attributes["ostrhv"] = data
        names[objnam.split(",")[0] or objnam] = cell.feature(acronym, 1, 2, attributes, [(110, rcid, 255, 255, 255)])
    light = cell.feature("LIGHTS", 1, 2, {"OBJNAM": "100,DOVER LIGHT", "COLOUR": "1", "LITCHR": 2},
                         [(110, 20, 255, 255, 255)])
    other = cell.feature("TS_PRH", 1, 2, {"OBJNAM": "S9,PASSE NORD", "INFORM": "North Sea~~", "ostrhv": "0F"},
                         [(110, 21, 255, 255, 255)])
    for pointers in ((names["100"], names["101"], names["S1"], names["102"], names["103"]),
                     (names["104"], names["102"], names["S2"]),
                     (light, names["105"]),
                     (other, names["101"]),
                     (names["100"], other, names["105"])):
        cell.feature("C_AGGR", 255, 2, {}, slaves=[(name, 2) for name in pointers])
    cell.close()
    patch_product(target, MAKER_PRODUCT)
    write_json(os.path.join(OUT, "station-data-cell.json"), describe_records(target))


# Attributes the loader works out itself after reading; the canonical dump leaves them out.
DERIVED_ACRONYMS = {"floatv", "mndepd", "mxldep", "xarcrd", "muuslt", "midpnt", "cscale", "officl", "celnam",
                    "mnldep", "depedg", "musltr"}
# Empty numbers are kept, as the loader keeps them: GDAL gives them as EMPTY_NUMBER.
CANONICAL_OPTIONS = ("RETURN_LINKAGES=ON,LNAM_REFS=ON,LIST_AS_STRING=ON,UPDATES=IGNORE,SPLIT_MULTIPOINT=ON,"
                     "ADD_SOUNDG_DEPTH=ON,PRESERVE_EMPTY_NUMBERS=ON")
EMPTY_NUMBER = 2147483641
NOT_CANONICAL = set(FEATURE_RECORD_FIELDS) | {"RVER", "DEPTH"}


def canonical_value(value):
    if isinstance(value, (int, float)) and value == EMPTY_NUMBER:
        return ""
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    return str(value)


def cyl(x):
    return int(math.floor(x * 1e7 + 0.5))


def ring_area(ring):
    points = [ring.GetPoint_2D(i) for i in range(ring.GetPointCount())]
    total = 0.0
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        total += x1 * y2 - x2 * y1
    return abs(total) / 2


def describe_canonical(path):
    """The canonical dump and the area rings of a cell as GDAL's reader gives them."""
    gdal.SetConfigOption("OGR_S57_OPTIONS", CANONICAL_OPTIONS)
    try:
        source = ogr.Open(path)
        classes = {}
        areas = {}
        for index in range(source.GetLayerCount()):
            layer = source.GetLayer(index)
            if layer.GetName() == "DSID":
                continue
            for feature in layer:
                # GDAL reads FIDN as a signed integer; it is an unsigned one.
                key = (feature.GetField("AGEN"), feature.GetField("FIDN") & 0xFFFFFFFF, feature.GetField("FIDS"))
                entry = classes.setdefault(layer.GetName(), {}).setdefault(key, {"attributes": {}, "geometry": []})
                for name in feature.keys():
                    value = feature.GetField(name)
                    if name in NOT_CANONICAL or name in DERIVED_ACRONYMS or value is None:
                        continue
                    entry["attributes"][name] = canonical_value(value)
                if feature.GetField("LNAM_REFS"):
                    entry["geometry"].append("slaves " + " ".join(feature.GetField("LNAM_REFS")))
                geometry = feature.GetGeometryRef()
                if geometry is None:
                    continue
                kind = ogr.GeometryTypeToName(geometry.GetGeometryType())
                if layer.GetName() == "SOUNDG":  # one feature per sounding after splitting
                    entry["geometry"].append("sounding %d %d %d" % (cyl(geometry.GetY()), cyl(geometry.GetX()),
                                                                   int(math.floor(geometry.GetZ() * 1000 + 0.5))))
                elif geometry.GetGeometryType() in (ogr.wkbPoint, ogr.wkbPoint25D):
                    entry["geometry"].append("point %d %d" % (cyl(geometry.GetY()), cyl(geometry.GetX())))
                elif geometry.GetGeometryType() in (ogr.wkbLineString, ogr.wkbLineString25D):
                    entry["geometry"].append("line " + " ".join(
                        "%d %d" % (cyl(y), cyl(x)) for x, y in (geometry.GetPoint_2D(i) for i in range(geometry.GetPointCount()))))
                elif geometry.GetGeometryType() in (ogr.wkbPolygon, ogr.wkbMultiPolygon):
                    polygons = [geometry] if geometry.GetGeometryType() == ogr.wkbPolygon else \
                        [geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())]
                    entry["geometry"].append("area")
                    areas["%04d %010d %05d" % key] = {
                        "exteriors": len(polygons),
                        "holes": sum(polygon.GetGeometryCount() - 1 for polygon in polygons),
                        "area": sum(ring_area(polygon.GetGeometryRef(0)) -
                                    sum(ring_area(polygon.GetGeometryRef(i)) for i in range(1, polygon.GetGeometryCount()))
                                    for polygon in polygons)}
                else:
                    raise ValueError(f"{path}: unexpected geometry {kind}")
        lines = []
        for acronym in sorted(classes):
            features = classes[acronym]
            lines.append(f"class {acronym} {len(features)}")
            for key in sorted(features):
                lines.append("feature %s %04d %010d %05d" % ((acronym,) + key))
                for name in sorted(features[key]["attributes"]):
                    lines.append(f"  {name} {features[key]['attributes'][name]}")
                lines.extend("  " + g for g in sorted(features[key]["geometry"]) if g.startswith("sounding"))
                lines.extend("  " + g for g in features[key]["geometry"] if not g.startswith("sounding"))
        return "\n".join(lines) + "\n", areas
    finally:
        gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])


CANONICAL_CELLS = ("harbour-cell", "station-cell", "station-data-cell", "noaa-depths-cell")


def shared_data(relative):
    """The path of shared/data/RELATIVE beside the source tree or one of the folders above it, or None."""
    folder = ROOT
    while True:
        path = os.path.join(folder, "shared", "data", relative)
        if os.path.exists(path):
            return path
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


NOAA_CELL = "enc/US4MD81M/US4MD81M.000"
# Of NOAA's cell: two depth areas, one a ring round the other, and the depth contours on their two closed
# edges with the edges' nodes.
NOAA_DEPTHS = {"ConnectedNode": {681, 688}, "Edge": {6968, 6970}, "DEPARE": {3875, 3877}, "DEPCNT": {4900, 4901}}
# A vertex of the inner edge, whose latitude has bit 16 flipped: the ring's hole then pokes out of its
# perimeter, as one flipped bit in a real cell did.
NOAA_DAMAGE = (6970, 1, 16)


def make_noaa_depths_cell():
    """noaa-depths-cell.000: a few records of NOAA's cell written by GDAL's writer with the cell's own data
    set values, one bit of an edge's latitude flipped."""
    source_path = shared_data(NOAA_CELL)
    if source_path is None:
        raise SystemExit(f"shared/data/{NOAA_CELL} is not there")
    gdal.SetConfigOption("OGR_S57_OPTIONS", "RETURN_PRIMITIVES=ON,RETURN_LINKAGES=ON,LNAM_REFS=ON,UPDATES=IGNORE")
    try:
        source = gdal.OpenEx(source_path, gdal.OF_VECTOR)
        dsid = source.GetLayerByName("DSID").GetNextFeature()
        options = {"S57_" + key.split("_", 1)[1]: str(dsid.GetField(key))
                   for key in ("DSID_EXPP", "DSID_INTU", "DSID_EDTN", "DSID_UPDN", "DSID_UADT", "DSID_ISDT",
                               "DSID_STED", "DSID_AGEN", "DSID_COMT", "DSPM_HDAT", "DSPM_VDAT", "DSPM_SDAT",
                               "DSPM_CSCL", "DSPM_COMF", "DSPM_SOMF")}
        memory = gdal.GetDriverByName("Memory").Create("noaa", 0, 0, 0, gdal.GDT_Unknown)
        for name, kept in NOAA_DEPTHS.items():
            layer = memory.CopyLayer(source.GetLayerByName(name), name)
            layer.ResetReading()
            unwanted = [feature.GetFID() for feature in layer if feature.GetField("RCID") not in kept]
            for fid in unwanted:
                layer.DeleteFeature(fid)
        edges = memory.GetLayerByName("Edge")
        edges.ResetReading()
        edge_id, vertex, bit = NOAA_DAMAGE
        for edge in edges:
            if edge.GetField("RCID") != edge_id:
                continue
            line = edge.GetGeometryRef().Clone()
            x, y = line.GetPoint_2D(vertex)
            line.SetPoint_2D(vertex, x, (cyl(y) ^ (1 << bit)) / 1e7)
            edge.SetGeometry(line)
            edges.SetFeature(edge)
        gdal.VectorTranslate(os.path.join(OUT, "noaa-depths-cell.000"), memory, format="S57",
                             datasetCreationOptions=[f"{k}={v}" for k, v in options.items()])
    finally:
        gdal.SetConfigOption("OGR_S57_OPTIONS", os.environ["OGR_S57_OPTIONS"])


def canonical_digest(text):
    """Per class its feature count, line count and sha256, and the same for the whole dump: a few lines
    that still say which classes differ."""
    blocks = []
    for line in text.splitlines(keepends=True):
        if line.startswith("class "):
            blocks.append([line])
        else:
            blocks[-1].append(line)
    lines = ["all %d %s" % (text.count("\n"), hashlib.sha256(text.encode("utf-8")).hexdigest())]
    for block in blocks:
        acronym, count = block[0].split()[1:3]
        lines.append("class %s %s %d %s" % (acronym, count, len(block),
                                           hashlib.sha256("".join(block).encode("utf-8")).hexdigest()))
    return "\n".join(lines) + "\n"


NOAA_DIGEST = "US4MD81M.canonical.sha256"


def noaa_digest():
    """The digest file of NOAA's cell as GDAL reads it, headed by the cell's own sha256; None without it."""
    path = shared_data(NOAA_CELL)
    if path is None:
        return None
    with open(path, "rb") as cell:
        cell_sha = hashlib.sha256(cell.read()).hexdigest()
    text, _ = describe_canonical(path)
    return f"cell {cell_sha}\n" + canonical_digest(text)


def write_canonical(folder, make=False, noaa=False):
    # GDAL keeps the first tables it reads for the whole process, so the maker's are set before anything.
    with tempfile.TemporaryDirectory() as tables:
        maker_tables(tables)
        gdal.SetConfigOption("S57_CSV", tables)
        try:
            if make:
                make_harbour_cell()
                make_procedures_cell()
                make_station_cell()
                make_station_data_cell()
            if noaa:
                make_noaa_depths_cell()
            for stem in CANONICAL_CELLS:
                text, areas = describe_canonical(os.path.join(OUT, stem + ".000"))
                with open(os.path.join(folder, stem + ".canonical"), "w", encoding="utf-8") as out:
                    out.write(text)
                write_json(os.path.join(folder, stem + ".areas.json"), areas)
            digest = noaa_digest()
            if digest is None:
                print(f"shared/data/{NOAA_CELL} is not there: {NOAA_DIGEST} not written", file=sys.stderr)
            else:
                with open(os.path.join(folder, NOAA_DIGEST), "w", encoding="utf-8") as out:
                    out.write(digest)
        finally:
            gdal.SetConfigOption("S57_CSV", None)


def check_canonical(folder):
    os.makedirs(folder, exist_ok=True)
    write_canonical(folder)
    failed = 0
    files = [stem + suffix for stem in CANONICAL_CELLS for suffix in (".canonical", ".areas.json")]
    if os.path.exists(os.path.join(folder, NOAA_DIGEST)):
        files.append(NOAA_DIGEST)
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8") as fresh, \
                open(os.path.join(OUT, name), encoding="utf-8") as committed:
            if fresh.read() != committed.read():
                print(f"GDAL reads a cell otherwise than {name} says", file=sys.stderr)
                failed += 1
    print(f"{len(files) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        return check(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == "--check-canonical":
        return check_canonical(sys.argv[2])
    if len(sys.argv) == 2 and sys.argv[1] == "--noaa":
        write_canonical(OUT, noaa=True)
        return 0
    if len(sys.argv) == 2 and sys.argv[1] in ("--oracle", "--canonical"):
        write_canonical(OUT, make=sys.argv[1] == "--oracle")
        return 0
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
