#!/usr/bin/env bash
# Writes the sample bitmaps (tools/bitmapsamples) into libs/winx/draw/testdata/bitmaps and records what
# two independent readers make of them in oracle.txt there: Pillow (Debian's python3-pil) and
# ImageMagick's identify (imagemagick). The bitmap tests compare the writer's output with the committed
# files and read them back against these results, so a test run needs neither reader.
# Debian's own python3 is named, since a python3 earlier on the PATH may lack Pillow.
# Run after `scripts/build default`; again only when the samples change.
# Lines: <file> pil <width> <height> <mode> <top-left> <top-right> <bottom-left> <bottom-right>
#        <file> identify <width> <height> <top-left> <top-right> <bottom-left> <bottom-right>
# A Pillow corner is a palette index (modes 1 and P) or r,g,b; an identify corner is r,g,b.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/libs/winx/draw/testdata/bitmaps"
"$root/build/default/tools/bitmapsamples/zv-bitmap-samples" "$out"
cd "$out"
{
  for f in sample-*.bmp; do
    /usr/bin/python3 - "$f" <<'PY'
import sys
from PIL import Image
name = sys.argv[1]
im = Image.open(name)
w, h = im.size
def corner(x, y):
    p = im.getpixel((x, y))
    return ",".join(str(v) for v in p) if isinstance(p, tuple) else str(p)
print(name, "pil", w, h, im.mode, *(corner(x, y) for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1))))
PY
    w=$(identify -format '%w' "$f")
    h=$(identify -format '%h' "$f")
    line="$f identify $w $h"
    for xy in "0,0" "$((w - 1)),0" "0,$((h - 1))" "$((w - 1)),$((h - 1))"; do
      rgb=$(identify -format "%[fx:int(255*p{$xy}.r+0.5)],%[fx:int(255*p{$xy}.g+0.5)],%[fx:int(255*p{$xy}.b+0.5)]" "$f")
      line="$line $rgb"
    done
    echo "$line"
  done
} >oracle.txt
echo "wrote $out"
