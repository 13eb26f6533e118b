#!/usr/bin/env bash
# Runs the frame furniture window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/frame-window.png); --classic as the second argument draws the classic
# menus. Needs a finished build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/frame-window.png}"
look_at 1000x500 "$out" "$root/build/default/tools/framewindow/zv-frame-window" --screenshot "$out" ${2:+"$2"}
