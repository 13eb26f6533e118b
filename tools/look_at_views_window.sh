#!/usr/bin/env bash
# Runs the views' test window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/views-window.png), with a tooltip over the curve; a second argument --preview shows
# the curve's print preview instead. Needs Debian's xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/viewswindow/zv-views-window"
out="${1:-/tmp/views-window.png}"
display=":${ZV_XVFB_DISPLAY:-96}"
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --screenshot "$out" "${@:2}"
echo "wrote $out"
