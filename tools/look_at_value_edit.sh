#!/usr/bin/env bash
# Runs the value edit's test window on a virtual X display with a window manager and saves a screenshot
# of the whole screen (default /tmp/value-edit.png) with the choice list open; STYLE (fusion or windows)
# picks the style. Needs a finished build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/value-edit.png}"
look_at 400x320 "$out" "$root/build/default/tools/valueeditwindow/zv-value-edit-window" \
  --style "${STYLE:-fusion}" --screenshot "$out"
