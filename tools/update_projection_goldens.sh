#!/bin/sh
# Rewrites the projection scenes' golden images (libs/vc/draw/golden/) from the current build. Look at
# each one before committing it.
set -e
cd "$(dirname "$0")/.."
ZV_UPDATE_GOLDENS=1 QT_QPA_PLATFORM=offscreen build/default/libs/vc/draw/vc_draw_tests --gtest_filter='ProjectionScenes.*'
