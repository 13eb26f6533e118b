#!/usr/bin/env bash
# Runs the views' test window on a virtual X display with a window manager and saves a screenshot of the
# whole screen (default /tmp/views-window.png), with a tooltip over the curve after a resize; a second
# argument --preview shows the curve's print preview instead. Needs a finished build and scripts/setup's
# Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/views-window.png}"
look_at 1120x420 "$out" "$root/build/default/tools/viewswindow/zv-views-window" --screenshot "$out" "${@:2}"
