#!/usr/bin/env bash
# Runs the docking frame window on a virtual X display and saves a screenshot of the whole screen
# (default /tmp/dock-window.png); --classic as the second argument draws the classic way. Needs Debian's
# xvfb; not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${root}/build/default/tools/dockwindow/zv-dock-window"
out="${1:-/tmp/dock-window.png}"
display=":${ZV_XVFB_DISPLAY:-97}"
Xvfb "$display" -screen 0 900x500x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$(mktemp -d)" timeout 30 "$exe" --screenshot "$out" ${2:-}
echo "wrote $out"
