#!/usr/bin/env bash
# Writes libs/pvcui/widgets/testdata/repeated-hour.tsv: for Europe/London, the day of each year whose
# local 01:30 happens twice, with that time's two instants in UTC (summer time first), from glibc and the
# system's time zone database (tzdata, public domain). Run once; the result is committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${root}/libs/pvcui/widgets/testdata/repeated-hour.tsv"
mkdir -p "$(dirname "$out")"
{
  echo "# Made by tools/repeatedhour/make_repeated_hour.sh with TZ=Europe/London (tzdata, public domain)."
  echo "# local date | 01:30 BST in UTC | 01:30 GMT in UTC"
  for year in $(seq 2018 2030); do
    day="$(for d in $(seq 25 31); do
      if [ "$(date -d "${year}-10-${d}" +%u)" = 7 ]; then echo "${year}-10-${d}"; fi
    done)"
    bst="$(TZ=Europe/London date -d "${day} 01:30 BST" -u '+%Y-%m-%d %H:%M')"
    gmt="$(TZ=Europe/London date -d "${day} 01:30 GMT" -u '+%Y-%m-%d %H:%M')"
    # Only a time that glibc reads as one of the two is a repeated one.
    plain="$(TZ=Europe/London date -d "${day} 01:30" -u '+%Y-%m-%d %H:%M')"
    if [ "$plain" = "$bst" ] || [ "$plain" = "$gmt" ]; then
      echo -e "${day}\t${bst}\t${gmt}"
    fi
  done
} >"$out"
echo "wrote $out"
