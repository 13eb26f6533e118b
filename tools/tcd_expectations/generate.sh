#!/usr/bin/env bash
# Regenerates server/testdata/constituent_expectations.csv from Debian's xtide-data harmonics file.
# Needs the packages xtide-data and libtcd-dev (apt-get install xtide-data libtcd-dev); they are used here
# only, never by the project's build or its setup script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../server/testdata/constituent_expectations.csv}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O1 -Wall -o "$tmp/tcd_expectations" "$here/tcd_expectations.c" -ltcd
"$tmp/tcd_expectations" /usr/share/xtide/harmonics-dwf-20191229-free.tcd > "$tmp/out.csv"
mv "$tmp/out.csv" "$out"
echo "wrote $out"
