#!/bin/sh
# Writes app/doc/widgets/testdata/clock_changes.txt: the daylight-saving changes of 2025 and 2026 in
# three zones as zdump -v lists them (the last second before each change and the change itself, UT and
# local). The sun and moon page's clock-change tests read the file; run this again only to renew it.
set -eu
out="$(dirname "$0")/../app/doc/widgets/testdata/clock_changes.txt"
zdump -v -c 2025,2027 Europe/London Europe/Berlin Australia/Sydney | grep -v NULL > "$out"
