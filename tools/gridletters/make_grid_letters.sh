#!/usr/bin/env bash
# Writes libs/pvcui/widgets/testdata/grid-letters.tsv, the expected grid letters of the position
# control's letter words: national grid references from GeographicLib's OSGB class, and UTM zones,
# bands and MGRS square letters with the UTM easting and northing from GeoConvert. Run once; the
# result is committed so the tests need neither. Needs Debian's libgeographiclib-dev and
# geographiclib-tools (GeographicLib, MIT licence).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${root}/libs/pvcui/widgets/testdata/grid-letters.tsv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -o "$work/osgb" "$(dirname "$0")/OsgbGridReferences.cpp" -lGeographicLib
mkdir -p "$(dirname "$out")"
{
  echo "# Made by tools/gridletters/make_grid_letters.sh from GeographicLib (MIT licence)."
  echo "# BNG letters easting northing | MGRS zone band letters easting northing"
  "$work/osgb"
  while read -r lat lon; do
    read -r zone easting northing < <(echo "$lat $lon" | GeoConvert -u -p 0 | tr -d 'ns' | awk '{print $1, $2, $3}')
    mgrs="$(echo "$lat $lon" | GeoConvert -m -p 0)"
    letters="$(echo "$mgrs" | sed -E 's/^[0-9]+([C-X])([A-Z]{2}).*/\1 \2/')"
    echo -e "MGRS\t${zone}\t${letters% *}\t${letters#* }\t${easting}\t${northing}"
  done <<'POINTS'
51.5 -0.1
-33.87 151.21
40.71 -74.01
-54.8 -68.3
0.5 0.5
-0.5 179.5
83.9 10
-79.9 -170
64.1 -21.9
35.7 139.7
POINTS
} >"$out"
echo "wrote $out"
