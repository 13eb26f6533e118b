#!/bin/sh
# Rewrites the committed extract of the full-resolution shoreline (testing/world) that the tests and the
# benchmarks of the larger scales draw without the set-up's store: the usage 5 tiles off Den Helder and
# Texel and in the Kvarken of the Gulf of Bothnia, as the builder writes them (S-57 cells).
#
#   tools/worldstore/extract.sh [BUILD_FOLDER]
#
# Needs libnetcdf-dev, gmt-gshhg-low, gmt-gshhg-high and gmt-gshhg-full.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cmake -S "$root" -B "$build" -DZV_WORLD_BUILDER=ON >/dev/null
cmake --build "$build" --target zv-world-builder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tiles"
"$build/tools/worldstore/zv-world-builder" --larger /usr/share/gmt/coast "$work/store" "$work/tiles"
for tile in W5N52E004 W5N53E004 W5N63E021; do
  cp "$work/tiles/$tile.000" "$root/testing/world/$tile.000"
done
