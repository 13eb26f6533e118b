#!/usr/bin/env bash
# Compiles the reference dialog templates once with the MinGW resource compiler (Debian package
# binutils-mingw-w64-x86-64), so the tests compare the in-memory template builder with an independent
# one without needing the tool. Run by hand; the result is committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${root}/libs/mfcx/widgets/testdata/dialogs"
x86_64-w64-mingw32-windres -O res -i "${dir}/templates.rc" -o "${dir}/templates.res"
echo "wrote ${dir}/templates.res"
