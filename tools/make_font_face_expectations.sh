#!/usr/bin/env bash
# Writes libs/mfcx/widgets/testdata/fc-match-faces.txt: the family fontconfig (fc-match) picks for each
# Windows face name the toolkit maps, with fonts-dejavu-core and fonts-liberation2 installed. The font
# tests check that the toolkit's own face map gives the same families, so a test run needs neither
# fc-match nor fontconfig's alias rules. Run again only when the map gains a name.
# Lines: face<TAB>family.
set -euo pipefail
out="$(dirname "$0")/../libs/mfcx/widgets/testdata/fc-match-faces.txt"
{
  for face in "Arial" "MS Shell Dlg" "Tahoma" "Microsoft Sans Serif"; do
    printf '%s\t%s\n' "$face" "$(fc-match -f '%{family[0]}' "$face")"
  done
} >"$out"
echo "wrote $out"
