#!/usr/bin/env bash
# Builds the tiny ELF image the executable-file tests read, and records what readelf says about it.
# Run once; the results are committed under libs/winx/testdata/elf/.
#   tiny.so: SONAME libtiny.so.3, needs libc.so.6 and libm.so.6, RUNPATH $ORIGIN/lib, no version note.
set -euo pipefail
cd "$(dirname "$0")/.."
out=libs/winx/testdata/elf
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int tiny(void) { return 3; }\n' > "$work/tiny.c"
gcc -Os -s -shared -fPIC -nostartfiles -Wl,-soname,libtiny.so.3 -Wl,--no-as-needed -Wl,-z,max-page-size=0x1000 \
  -Wl,--enable-new-dtags -Wl,-rpath,'$ORIGIN/lib' -o "$out/tiny.so" "$work/tiny.c" -lc -lm
readelf -d "$out/tiny.so" | grep -E 'NEEDED|SONAME|RUNPATH|RPATH' | sed 's/^ *0x[0-9a-f]* *//' > "$out/tiny.so.readelf.txt"
ls -l "$out"
