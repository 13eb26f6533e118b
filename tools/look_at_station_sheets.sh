#!/usr/bin/env bash
# Runs the station-sheet window on a virtual X display with a window manager and saves a screenshot of
# the whole screen (default /tmp/station-sheets.png); further arguments go to the window (--port-only).
# Needs a finished build and scripts/setup's Xvfb and openbox; not part of CI.
source "$(dirname "$0")/look_at_common.sh"
out="${1:-/tmp/station-sheets.png}"
shift || true
look_at 1024x700 "$out" "$root/build/default/tools/stationsheet/zv-station-sheets" --screenshot "$out" "$@"
