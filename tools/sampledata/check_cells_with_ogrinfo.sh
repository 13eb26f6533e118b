#!/usr/bin/env bash
# GDAL's S-57 reader opens every bundled cell without error and finds in it the stations that
# data/stations.csv lists for its area.
#
#   check_cells_with_ogrinfo.sh DATA_FOLDER
set -euo pipefail
data=$1
status=0
for cell in "$data"/areas/0003_*.hvArea "$data"/sample/0003_14.hvArea; do
    name=$(basename "$cell" .hvArea)
    area=$((10#${name#0003_}))
    # The cells are base cells under their own extension: no updates to look for.
    if ! out=$(ogrinfo -ro -so -al -oo UPDATES=IGNORE "$cell" 2>&1); then
        echo "$cell: ogrinfo failed"; echo "$out"; status=1; continue
    fi
    if grep -q '^ERROR' <<<"$out"; then
        echo "$cell: $(grep '^ERROR' <<<"$out" | head -3)"; status=1
    fi
    found=$(awk '/^Layer name:/ { layer = $3 } /^Feature Count:/ && (layer == "T_HMON" || layer == "T_NHMN" || layer == "TS_PNH") { n += $3 } END { print n + 0 }' <<<"$out")
    listed=$(grep -c "^$area," "$data/stations.csv" || true)
    if [ "$found" != "$listed" ]; then
        echo "$cell: ogrinfo finds $found stations, stations.csv lists $listed"; status=1
    fi
done
exit $status
