#!/usr/bin/env bash
# Writes libs/pvcui/widgets/testdata/calendar-grids.txt: the week rows of some months as ncal -b prints
# them, Monday first (-M) and Sunday first (-S), for the calendar pop-up's grid test. Run once; the
# result is committed. Needs Debian's ncal.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${root}/libs/pvcui/widgets/testdata/calendar-grids.txt"
mkdir -p "$(dirname "$out")"
{
  echo "# Made by tools/calendargrids/record_calendar_grids.sh from ncal -b -M / -S."
  for first in M S; do
    for ym in "2 2021" "5 2023" "10 2023" "1 2024" "2 2024" "9 2024" "12 2025" "3 2026"; do
      set -- $ym
      echo "== ${first} $2 $1"
      ncal -b -"${first}" "$1" "$2" | tail -n +3 | sed -e 's/[[:space:]]*$//' | grep -v '^$'
    done
  done
} >"$out"
echo "wrote $out"
