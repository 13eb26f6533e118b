#!/usr/bin/env bash
# Writes the RTF writer's sample documents (tools/rtfsamples) into libs/terx/testdata/rtf/ and converts
# each once with two independent readers: unrtf --text (Debian's unrtf; its banner lines dropped) into
# <name>.unrtf.txt, and LibreOffice headless (Debian's libreoffice-writer-nogui) into <name>.lo.txt.
# The reader's tests compare their own reading with these committed texts, so neither CI nor the tests
# need either program. Run after a build of the default preset; install the two with apt-get first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
samples="${root}/build/default/tools/rtfsamples/rtfsamples"
out="${root}/libs/terx/testdata/rtf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
"$samples" "$out"
for rtf in "$out"/*.rtf; do
  name="$(basename "$rtf" .rtf)"
  unrtf --text "$rtf" | grep -v '^###' | grep -v '^-----------------$' > "$out/$name.unrtf.txt"
  soffice --headless "-env:UserInstallation=file://$work/profile" \
    --convert-to "txt:Text (encoded):UTF8" --outdir "$work" "$rtf" > /dev/null 2>&1
  # LibreOffice starts its UTF-8 text with a byte-order mark.
  sed '1s/^\xEF\xBB\xBF//' "$work/$name.txt" > "$out/$name.lo.txt"
done
echo "wrote $out"
