#!/usr/bin/env bash
# Shows the exception dialog in its four modes and the support message dialog on a virtual X display with
# a window manager and saves a screenshot of each (default /tmp/support-dialog-MODE.png). Needs a finished
# build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
prefix="${1:-/tmp/support-dialog}"
for mode in ordinary ask fatal more support; do
  look_at 800x600 "$prefix-$mode.png" "$root/build/default/tools/supportdialogs/zv-support-dialogs" "$mode" \
    --screenshot "$prefix-$mode.png"
  look_at_end
  trap - EXIT
  look_at_run="" look_at_xvfb="" look_at_wm=""
done
