#!/usr/bin/env bash
# Runs the station-sheet window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/station-sheets.png); further arguments go to the window (--port-only). Needs Debian's
# xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/stationsheet/zv-station-sheets"
out="${1:-/tmp/station-sheets.png}"
shift || true
display=":${ZV_XVFB_DISPLAY:-96}"
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --screenshot "$out" "$@"
echo "wrote $out"
