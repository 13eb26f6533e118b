#!/usr/bin/env bash
# Runs the report list's test window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/report-list.png); a second argument --columns shows the columns dialog
# beside the list. Needs a finished build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/report-list.png}"
look_at 1000x480 "$out" "$root/build/default/tools/reportlistwindow/zv-report-list-window" --screenshot "$out" "${@:2}"
