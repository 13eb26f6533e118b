#!/usr/bin/python3
"""Measures once how fast GDAL's S-57 reader reads the load benchmark's synthetic cells with their geometry,
and writes libs/s57/LoadCell_gdal.json, which the benchmark reads to report its speed as a multiple of GDAL's
(CI has no GDAL). Run by hand with Debian's python (python3-gdal) after building the benchmark:

  tools/measure_gdal_s57_read.py [BUILD_DIR]      (default: build/default)

The benchmark writes its cells into a temporary folder (ZV_S57_BENCH_CELLS); GDAL opens each one, reads every
feature of every layer and assembles its geometry; the best of three runs counts.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from osgeo import gdal, ogr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "libs", "s57", "LoadCell_gdal.json")
gdal.UseExceptions()
gdal.SetConfigOption("OGR_S57_OPTIONS", "UPDATES=IGNORE")


def read_all(path):
    source = ogr.Open(path)
    features = 0
    for index in range(source.GetLayerCount()):
        for feature in source.GetLayer(index):
            feature.GetGeometryRef()
            features += 1
    return features


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "default")
    bench = os.path.join(build, "libs", "s57", "s57_bench")
    result = {"reader": f"GDAL {gdal.__version__} S-57 driver, every feature with its geometry, best of 3"}
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([bench, "--benchmark_filter=BM_LoadCell/0$", "--benchmark_min_time=0.001"], check=True,
                       env=dict(os.environ, ZV_S57_BENCH_CELLS=folder), stdout=subprocess.DEVNULL)
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            best = None
            for _ in range(3):
                start = time.perf_counter()
                features = read_all(path)
                seconds = time.perf_counter() - start
                best = seconds if best is None else min(best, seconds)
            size = os.path.getsize(path)
            result[os.path.splitext(name)[0]] = {"bytes": size, "features": features, "seconds": round(best, 4),
                                                 "bytes_per_second": round(size / best)}
    with open(OUT, "w", encoding="utf-8") as out:
        json.dump(result, out, indent=1, sort_keys=True)
        out.write("\n")
    print(json.dumps(result, indent=1, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
