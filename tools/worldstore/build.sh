#!/bin/sh
# Rebuilds data/world from Debian's gmt-gshhg-low and checks the tiles; run by hand when the source changes.
#
#   tools/worldstore/build.sh [BUILD_FOLDER]
#
# Needs libnetcdf-dev and gmt-gshhg-low for the builder, and gdal-bin, gmt and python3-shapely for the check,
# whose report replaces tools/worldstore/check_tiles.txt. The larger scales (high and full) are not shipped:
# scripts/run converts them at set-up (zv-world-builder --larger), tools/worldstore/extract.sh the tests' tiles.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cmake -S "$root" -B "$build" -DZV_WORLD_BUILDER=ON >/dev/null
cmake --build "$build" --target zv-world-builder
tiles=$(mktemp -d)
trap 'rm -rf "$tiles"' EXIT
"$build/tools/worldstore/zv-world-builder" /usr/share/gmt/coast "$root/data/world" "$tiles"
/usr/bin/python3 "$root/tools/worldstore/check_tiles.py" "$tiles" > "$root/tools/worldstore/check_tiles.txt" || true
