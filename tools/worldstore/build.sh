#!/bin/sh
# Rebuilds data/world from Debian's gmt-gshhg-low and checks the tiles; run by hand when the source changes.
#
#   tools/worldstore/build.sh [BUILD_FOLDER]
#
# Needs libnetcdf-dev and gmt-gshhg-low for the builder, and gdal-bin, python3-gdal, gmt and python3-shapely
# for the check, whose report replaces tools/worldstore/check_tiles.txt. The larger scales (high and full) are
# not shipped: scripts/run converts them at set-up (zv-world-builder --larger), tools/worldstore/extract.sh the
# tests' tiles. With gmt-gshhg-high and -full installed they are converted here too, into a scratch store, so
# that the check covers all five usages.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cmake -S "$root" -B "$build" -DZV_WORLD_BUILDER=ON >/dev/null
cmake --build "$build" --target zv-world-builder
tiles=$(mktemp -d)
larger=$(mktemp -d)
trap 'rm -rf "$tiles" "$larger"' EXIT
"$build/tools/worldstore/zv-world-builder" /usr/share/gmt/coast "$root/data/world" "$tiles"
if [ -e /usr/share/gmt/coast/binned_GSHHS_h.nc ] && [ -e /usr/share/gmt/coast/binned_GSHHS_f.nc ]; then
  rm -rf "$tiles"/*
  "$build/tools/worldstore/zv-world-builder" --larger /usr/share/gmt/coast "$larger" "$tiles"
fi
/usr/bin/python3 "$root/tools/worldstore/check_tiles.py" "$tiles" > "$root/tools/worldstore/check_tiles.txt" || true
