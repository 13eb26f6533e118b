#!/usr/bin/env bash
# Runs the docking frame window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/dock-window.png); --classic as the second argument draws the classic way.
# Needs a finished build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/dock-window.png}"
look_at 900x500 "$out" "$root/build/default/tools/dockwindow/zv-dock-window" --screenshot "$out" ${2:+"$2"}
