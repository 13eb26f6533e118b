#!/usr/bin/python3
"""Measures how fast GDAL's S-57 reader reads chart cells with their geometry, for the load benchmark
(libs/s57/LoadCell_bench.cpp), which reports its speed as a multiple of GDAL's (CI has no GDAL). Run by
hand with Debian's python (python3-gdal) after building the benchmark:

  tools/measure_gdal_s57_read.py [BUILD_DIR]            the synthetic cells -> libs/s57/LoadCell_gdal.json
  tools/measure_gdal_s57_read.py --real [BUILD_DIR]     the real cells -> libs/s57/LoadCell_gdal_real.json
  tools/measure_gdal_s57_read.py --compare [BUILD_DIR]  both, then the benchmark's full loads on one
                                                        processor and on all, in turn over three rounds;
                                                        prints each round's table, the best of all rounds
                                                        and the load average, writes nothing

(default BUILD_DIR: build/default). The benchmark writes the synthetic cells into a temporary folder
(ZV_S57_BENCH_CELLS); the real cells are every *.000 under shared/data/enc beside the source tree, their
update files ignored as the loader ignores them. GDAL opens each cell, reads every feature of every layer
and assembles its geometry, on one processor; the best of five runs counts. When comparing, the benchmark's
figure is likewise the best of five single loads, at the loader's default tolerance: both sides are timed the
same way, and the rounds take turns so that a busy spell of a shared machine falls on both.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

from osgeo import gdal, ogr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYNTHETIC_OUT = os.path.join(ROOT, "libs", "s57", "LoadCell_gdal.json")
REAL_OUT = os.path.join(ROOT, "libs", "s57", "LoadCell_gdal_real.json")
RUNS = 5
ROUNDS = 3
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


def measure(paths):
    result = {}
    for path in paths:
        best = None
        for _ in range(RUNS):
            start = time.perf_counter()
            features = read_all(path)
            seconds = time.perf_counter() - start
            best = seconds if best is None else min(best, seconds)
        size = os.path.getsize(path)
        result[os.path.splitext(os.path.basename(path))[0]] = {
            "bytes": size, "features": features, "seconds": round(best, 4), "bytes_per_second": round(size / best)}
    return result


def synthetic_cells(bench, folder):
    subprocess.run([bench, "--benchmark_filter=BM_LoadCell(Holes)?/0/", "--benchmark_min_time=0.001"], check=True,
                   env=dict(os.environ, ZV_S57_BENCH_CELLS=folder), stdout=subprocess.DEVNULL)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def real_cells():
    folder = ROOT
    while True:
        enc = os.path.join(folder, "shared", "data", "enc")
        if os.path.isdir(enc):
            return sorted(glob.glob(os.path.join(enc, "*", "*.000")))
        parent = os.path.dirname(folder)
        if parent == folder:
            return []
        folder = parent


def write(path, reader, result):
    result = dict(result, reader=reader)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(result, out, indent=1, sort_keys=True)
        out.write("\n")
    print(json.dumps(result, indent=1, sort_keys=True))


def bench_seconds(bench, cpus):
    """The benchmark's best single full load of each cell in seconds (of RUNS), run on the processors `cpus`."""
    # No least time: each repetition is one load, as each of GDAL's runs is one read.
    run = subprocess.run([bench, "--benchmark_filter=BM_LoadCell(Large|Real|Holes)?/3/", "--benchmark_min_time=0",
                          f"--benchmark_repetitions={RUNS}", "--benchmark_format=json"], check=True,
                         capture_output=True, text=True, preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    names = {"BM_LoadCell/3": "synthetic-10mb", "BM_LoadCellLarge/3": "synthetic-large",
             "BM_LoadCellReal/3": "US4MD81M", "BM_LoadCellHoles/3": "synthetic-holes"}
    best = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        name = names.get(entry["run_name"].removesuffix("/real_time"))
        seconds = entry["real_time"] / {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1}[entry["time_unit"]]
        if name and (name not in best or seconds < best[name]):
            best[name] = seconds
    return best


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    flags = {a for a in sys.argv[1:] if a.startswith("--")}
    if flags - {"--real", "--compare"} or len(args) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = args[0] if args else os.path.join(ROOT, "build", "default")
    bench = os.path.join(build, "libs", "s57", "s57_bench")
    reader = f"GDAL {gdal.__version__} S-57 driver, every feature with its geometry, best of {RUNS}"
    # GDAL reads on one processor, as the benchmark's one-processor figures run.
    one = {max(os.sched_getaffinity(0))}
    everything = os.sched_getaffinity(0)
    os.sched_setaffinity(0, one)
    if "--real" in flags:
        cells = real_cells()
        if not cells:
            print("no shared/data/enc beside the source tree", file=sys.stderr)
            return 1
        write(REAL_OUT, reader, measure(cells))
        return 0
    with tempfile.TemporaryDirectory() as folder:
        cells = synthetic_cells(bench, folder)
        if "--compare" not in flags:
            write(SYNTHETIC_OUT, reader, measure(cells))
            return 0
        return compare(bench, cells + real_cells(), one, everything)


def compare(bench, paths, one, everything):
    before = os.getloadavg()[0]
    best = None
    for round_number in range(1, ROUNDS + 1):
        theirs = {name: figures["seconds"] for name, figures in measure(paths).items()}
        alone = bench_seconds(bench, one)
        together = bench_seconds(bench, everything)
        print(f"round {round_number}, load average {os.getloadavg()[0]:.2f}")
        print_table(theirs, alone, together, len(everything))
        figures = (theirs, alone, together)
        best = figures if best is None else tuple(
            {name: min(seconds, old[name]) for name, seconds in new.items() if name in old}
            for new, old in zip(figures, best))
    print(f"best of {ROUNDS} rounds; load average {before:.2f} before, {os.getloadavg()[0]:.2f} after")
    print_table(*best, len(everything))
    return 0


def print_table(theirs, alone, together, processors):
    print(f"{'cell':18} {'GDAL s':>8} {'1 proc s':>9} {'x GDAL':>7} {f'{processors} proc s':>9} {'x GDAL':>7}")
    for name, g in sorted(theirs.items()):
        a, t = alone.get(name), together.get(name)
        if a is None or t is None:
            continue
        print(f"{name:18} {g:8.4f} {a:9.4f} {g / a:7.2f} {t:9.4f} {g / t:7.2f}")


if __name__ == "__main__":
    sys.exit(main())
