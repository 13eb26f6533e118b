#!/usr/bin/env bash
# Runs the toolkit's test window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/toolkit-window.png), with the Edit menu open. Needs a finished build and
# scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/toolkit-window.png}"
look_at 860x400 "$out" "$root/build/default/tools/toolkitwindow/zv-toolkit-window" --screenshot "$out"
