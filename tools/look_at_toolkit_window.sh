#!/usr/bin/env bash
# Runs the toolkit's test window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/toolkit-window.png), with the Edit menu open. Needs Debian's xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/toolkitwindow/zv-toolkit-window"
out="${1:-/tmp/toolkit-window.png}"
display=":${ZV_XVFB_DISPLAY:-97}"
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --screenshot "$out"
echo "wrote $out"
