#!/usr/bin/env bash
# Runs the value controls window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/value-ctrls.png) with the calendar open; STYLE (fusion or windows) picks the style.
# Needs Debian's xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/valuectrlswindow/zv-value-ctrls-window"
out="${1:-/tmp/value-ctrls.png}"
display=":${ZV_XVFB_DISPLAY:-96}"
Xvfb "$display" -screen 0 520x360x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --style "${STYLE:-fusion}" --screenshot "$out"
echo "wrote $out"
