#!/usr/bin/env bash
# Runs the frame furniture window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/frame-window.png); --classic as the second argument draws the classic menus. Needs
# Debian's xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/framewindow/zv-frame-window"
out="${1:-/tmp/frame-window.png}"
display=":${ZV_XVFB_DISPLAY:-96}"
Xvfb "$display" -screen 0 860x500x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 30 "$exe" --screenshot "$out" ${2:-}
echo "wrote $out"
