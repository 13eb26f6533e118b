#!/usr/bin/env bash
# Shows the rich-text control with the writer's statistics sample under Xvfb and saves a screenshot, to
# look at as a user would. Run after a build of the default preset.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-/tmp/rich-text.png}"
xvfb-run -a "${root}/build/default/tools/terxwindow/terxwindow" "${root}/libs/terx/testdata/rtf/statistics.rtf" "$out"
echo "wrote $out"
