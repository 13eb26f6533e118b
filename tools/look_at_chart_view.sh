#!/usr/bin/env bash
# Runs the chart view's test window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/chart-view.png): panned, rotated by 30 degrees, with the position tooltip;
# a second argument --preview shows the print preview instead. Needs a finished build and scripts/setup's
# Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/chart-view.png}"
look_at 1000x700 "$out" "$root/build/default/tools/chartviewwindow/zv-chart-view-window" --screenshot "$out" "${@:2}"
