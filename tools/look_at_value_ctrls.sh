#!/usr/bin/env bash
# Runs the value controls window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/value-ctrls.png) with the calendar open near the screen's bottom; STYLE
# (fusion or windows) picks the style. Needs a finished build and scripts/setup's Xvfb and openbox; not
# part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/value-ctrls.png}"
look_at 520x360 "$out" "$root/build/default/tools/valuectrlswindow/zv-value-ctrls-window" \
  --style "${STYLE:-fusion}" --screenshot "$out"
