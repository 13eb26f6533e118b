#!/usr/bin/env bash
# Prints the test PDFs once and rasterises their first pages at 60 dpi with pdftoppm (Debian's
# poppler-utils): the double-buffer test's 2 x 2-page PDF once per buffering method, into
# libs/mfcx/widgets/testdata/print/method<N>-1.png, the simple print job's text pages, into
# libs/mfcx/widgets/testdata/print/simple-1.png, the chart view test's print of its visible area, into
# libs/vcx/widgets/testdata/print/chart-1.png, and the report list's first page, into
# libs/pmxui/testdata/print/report-1.png.
# The tests compare the committed rasters with a direct render, so neither CI nor the tests need poppler.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tests="${root}/build/default/libs/mfcx/widgets/mfcx_widgets_tests"
chart_tests="${root}/build/default/libs/vcx/widgets/vcx_widgets_tests"
report_tests="${root}/build/default/libs/pmxui/pmxui_tests"
out="${root}/libs/mfcx/widgets/testdata/print"
chart_out="${root}/libs/vcx/widgets/testdata/print"
report_out="${root}/libs/pmxui/testdata/print"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ZV_KEEP_PRINT_PDFS="$work" QT_QPA_PLATFORM=offscreen "$tests" \
  --gtest_filter=DoubleBuffer.EachMethodPrintsAGridOfPagesToPdf:SimplePrint.PrintedPageMatchesADirectRender \
  > /dev/null || true
mkdir -p "$out"
for method in 1 2 3; do
  pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/method${method}.pdf" "$out/method${method}-1"
done
pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/simple.pdf" "$out/simple-1"
echo "wrote $out"
ZV_KEEP_PRINT_PDFS="$work" QT_QPA_PLATFORM=offscreen "$chart_tests" \
  --gtest_filter=ChartView.PrintsTheVisibleAreaToPdfLeavingTheScreenAsItWas > /dev/null
mkdir -p "$chart_out"
pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/chart.pdf" "$chart_out/chart-1"
echo "wrote $chart_out"
ZV_KEEP_PRINT_PDFS="$work" QT_QPA_PLATFORM=offscreen "$report_tests" \
  --gtest_filter=ReportListPrint.PrintedPageMatchesADirectRender > /dev/null || true
mkdir -p "$report_out"
pdftoppm -r 60 -f 1 -l 1 -singlefile -png "$work/report.pdf" "$report_out/report-1"
echo "wrote $report_out"
