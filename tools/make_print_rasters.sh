#!/usr/bin/env bash
# Prints the double-buffer test's 2 x 2-page PDF once per buffering method and the chart view test's print
# of its visible area, and rasterises each first page at 60 dpi with pdftoppm (Debian's poppler-utils),
# into libs/mfcx/widgets/testdata/print/method<N>-1.png and libs/vcx/widgets/testdata/print/chart-1.png.
# The tests compare the committed rasters with a direct render, so neither CI nor the tests need poppler.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tests="${root}/build/default/libs/mfcx/widgets/mfcx_widgets_tests"
chart_tests="${root}/build/default/libs/vcx/widgets/vcx_widgets_tests"
out="${root}/libs/mfcx/widgets/testdata/print"
chart_out="${root}/libs/vcx/widgets/testdata/print"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ZV_KEEP_PRINT_PDFS="$work" QT_QPA_PLATFORM=offscreen "$tests" \
  --gtest_filter=DoubleBuffer.EachMethodPrintsAGridOfPagesToPdf > /dev/null
mkdir -p "$out"
for method in 1 2 3; do
  pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/method${method}.pdf" "$out/method${method}-1"
done
echo "wrote $out"
ZV_KEEP_PRINT_PDFS="$work" QT_QPA_PLATFORM=offscreen "$chart_tests" \
  --gtest_filter=ChartView.PrintsTheVisibleAreaToPdfLeavingTheScreenAsItWas > /dev/null
mkdir -p "$chart_out"
pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/chart.pdf" "$chart_out/chart-1"
echo "wrote $chart_out"
