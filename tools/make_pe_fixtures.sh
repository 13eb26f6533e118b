#!/usr/bin/env bash
# Builds the tiny PE images the executable-file tests read, with Debian's gcc-mingw-w64 and
# binutils-mingw-w64, and records what objdump says about their imports. Run once; the results are
# committed under libs/winx/testdata/pe/, so tests need neither the cross tools nor this script.
#
# Per architecture (x86_64: PE32+, i686: PE32):
#   a<bits>.dll imports b<bits>.dll, b<bits>.dll imports a<bits>.dll (a cycle, made with import
#   libraries from .def files so neither needs the other built first);
#   prog<bits>.exe imports a<bits>.dll, the same b library under the name B<bits>.DLL, and KERNEL32.dll,
#   and carries a version resource with two translations (0409/1252 and 0407/1252).
set -euo pipefail
cd "$(dirname "$0")/.."
out=libs/winx/testdata/pe
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/a.c" <<'C'
__declspec(dllimport) int b_value(void);
__declspec(dllexport) int a_value(void) { return b_value() + 1; }
C
cat > "$work/b.c" <<'C'
__declspec(dllimport) int a_value(void);
__declspec(dllexport) int b_value(void) { return 2; }
__declspec(dllexport) int b_calls_a(void) { return a_value(); }
C
cat > "$work/prog.c" <<'C'
__declspec(dllimport) int a_value(void);
__declspec(dllimport) int b_calls_a(void);
__declspec(dllimport) unsigned long __stdcall GetTickCount(void);
int start(void) { return a_value() + b_calls_a() + (int)GetTickCount(); }
C
cat > "$work/prog.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 6,10,0,2
PRODUCTVERSION 6,10,0,0
FILEFLAGSMASK 0x3f
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "Fixture program"
      VALUE "SpecialBuild", ""
    END
    BLOCK "040704E4"
    BEGIN
      VALUE "FileDescription", "Testprogramm"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252, 0x0407, 1252
  END
END
RC

for arch in x86_64 i686; do
  bits=64; [ "$arch" = i686 ] && bits=32
  cc=$arch-w64-mingw32-gcc
  tool=$arch-w64-mingw32
  entry=start; [ "$arch" = i686 ] && entry=_start
  printf 'LIBRARY a%s.dll\nEXPORTS\na_value\n' $bits > "$work/a.def"
  printf 'LIBRARY b%s.dll\nEXPORTS\nb_value\nb_calls_a\n' $bits > "$work/b.def"
  printf 'LIBRARY B%s.DLL\nEXPORTS\nb_calls_a\n' $bits > "$work/bupper.def"
  $tool-dlltool -d "$work/a.def" -l "$work/liba.a"
  $tool-dlltool -d "$work/b.def" -l "$work/libb.a"
  $tool-dlltool -d "$work/bupper.def" -l "$work/libbupper.a"
  $cc -Os -s -shared -nostdlib -Wl,--entry=0 -o "$out/a$bits.dll" "$work/a.c" "$work/libb.a"
  $cc -Os -s -shared -nostdlib -Wl,--entry=0 -o "$out/b$bits.dll" "$work/b.c" "$work/liba.a"
  $tool-windres "$work/prog.rc" -O coff -o "$work/prog.res"
  $cc -Os -s -nostdlib -Wl,--entry=$entry -o "$out/prog$bits.exe" "$work/prog.c" "$work/prog.res" \
    "$work/liba.a" "$work/libbupper.a" -lkernel32
  for f in a$bits.dll b$bits.dll prog$bits.exe; do
    # Only the import lines and the header facts the tests compare; objdump's own layout otherwise.
    $tool-objdump -p "$out/$f" | grep -E '^(Magic|Characteristics)|DLL Name:' > "$out/$f.objdump.txt"
  done
done
ls -l "$out"
