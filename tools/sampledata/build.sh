#!/usr/bin/env bash
# Rebuilds the bundled station data (data/) from the published constants. Run once by hand; the output
# is committed, so that tests and CI need neither the network nor npm.
#
#   tools/sampledata/build.sh [BUILD_FOLDER]
#
# Needs node and npm (network), the packages xtide-data and libtcd-dev for the cross-check of the NOAA
# constants (apt-get install xtide-data libtcd-dev; used here only), and zv-sample-builder built in
# BUILD_FOLDER (default build/default). Step 1 writes tools/sampledata/stations.json; step 2 turns it into
# data/ and needs nothing else, so it can be run alone:
#
#   build/default/tools/sampledata/zv-sample-builder tools/sampledata/stations.json data
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/default}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The packages go into a temporary folder, pinned, as the other expectation tools install them.
(cd "$tmp" && npm install --no-audit --no-fund --silent @neaps/tide-predictor@0.11.0 @neaps/tide-database@0.10.20260924)

cc -O1 -Wall -o "$tmp/tcd_m2" "$here/tcd_m2.c" -ltcd -lm
tcd=/usr/share/xtide/harmonics-dwf-20191229-free.tcd
"$tmp/tcd_m2" "$tcd" > "$tmp/tcd_m2.csv"
"$tmp/tcd_m2" --full "$tcd" > "$tmp/tcd_full.jsonl"

node "$here/select_stations.mjs" "$tmp/node_modules" "$tmp/tcd_m2.csv" "$tmp/tcd_full.jsonl" | tee "$tmp/select.log" | tail -1
echo "selection log: $(grep -c '^left out' "$tmp/select.log" || true) stations left out"

"$build/tools/sampledata/zv-sample-builder" "$here/stations.json" "$root/data"
du -sh "$root/data"
