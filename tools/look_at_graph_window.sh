#!/usr/bin/env bash
# Runs the graph test window on a virtual X display with a window manager and saves a screenshot of the
# whole screen (default /tmp/graph-window.png). Needs a finished build and scripts/setup's Xvfb and
# openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/graph-window.png}"
look_at 1200x500 "$out" "$root/build/default/tools/graphwindow/zv-graph-window" --screenshot "$out"
