#!/usr/bin/env bash
# Runs the value edit's test window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/value-edit.png) with the choice list open; STYLE (fusion or windows) picks the style.
# Needs Debian's xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/valueeditwindow/zv-value-edit-window"
out="${1:-/tmp/value-edit.png}"
display=":${ZV_XVFB_DISPLAY:-96}"
Xvfb "$display" -screen 0 400x320x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" --style "${STYLE:-fusion}" --screenshot "$out"
echo "wrote $out"
