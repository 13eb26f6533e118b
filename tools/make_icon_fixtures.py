#!/usr/bin/env python3
"""Makes the icon-group fixtures of libs/mfcx and what the tests compare against. Run once; the results are
committed, so tests and CI need neither tool.

- draws the source pictures itself (written as PNG by the plain writer below),
- packs them into set.ico with icotool -c (icoutils): 16 px at 8 and 32 bits, 24 px at 4 bits, 32 px at
  1 and 32 bits, 48 px at 24 bits and a 256 px PNG entry,
- records icotool -l (set.list) and extracts every entry below 256 px with icotool -x (set_<index>.png), the pixels
  our reader must decode,
- checks with ImageMagick's compare that the 32-bit extracts equal the drawn sources (set.compare).

Needs: python3, icoutils, imagemagick (Debian packages of the same names).
"""
import math
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "libs", "mfcx", "testdata", "icons")


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a)."""
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def smooth(n):
    """A disc with a soft edge and a colour ramp: every alpha level from 0 to 255 occurs."""
    rows = []
    c = (n - 1) / 2
    for y in range(n):
        row = []
        for x in range(n):
            d = math.hypot(x - c, y - c)
            a = max(0.0, min(1.0, (n * 0.45 - d) / (n * 0.12)))
            row.append((int(255 * x / (n - 1)), int(255 * y / (n - 1)), 96, int(round(255 * a))))
        rows.append(row)
    return rows


def flat(n, colours, opaque=True):
    """Stripes of a few colours inside a transparent frame (hard edges, at most len(colours) colours)."""
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            inside = n // 8 <= x < n - n // 8 and n // 8 <= y < n - n // 8
            if inside:
                r, g, b = colours[(x + 2 * y) // max(1, n // 8) % len(colours)]
                row.append((r, g, b, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


SIXTEEN = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255)]


def main():
    os.makedirs(OUT, exist_ok=True)
    tmp = os.path.join(OUT, "_src")
    os.makedirs(tmp, exist_ok=True)
    sources = [
        ("8", 16, flat(16, SIXTEEN[8:14])),
        ("32", 16, smooth(16)),
        ("4", 24, flat(24, SIXTEEN)),
        ("1", 32, flat(32, [(0, 0, 0), (255, 255, 255)])),
        ("32", 32, smooth(32)),
        ("24", 48, flat(48, [(10 * i, 255 - 10 * i, 40 + i) for i in range(20)])),
    ]
    args = ["icotool", "-c", "-o", os.path.join(OUT, "set.ico")]
    for i, (depth, n, pixels) in enumerate(sources):
        path = os.path.join(tmp, "src_%d.png" % (i + 1))
        write_png(path, n, n, pixels)
        args += ["-b", depth, path]
    big = os.path.join(tmp, "src_big.png")
    write_png(big, 256, 256, flat(256, [(0, 0, 255), (255, 255, 255)]))
    args += ["-r", big]
    subprocess.run(args, check=True)

    listing = subprocess.run(["icotool", "-l", os.path.join(OUT, "set.ico")], check=True, capture_output=True,
                             text=True).stdout
    with open(os.path.join(OUT, "set.list"), "w") as f:
        f.write(listing)
    subprocess.run(["icotool", "-x", "-o", tmp, os.path.join(OUT, "set.ico")], check=True)
    compares = []
    for name in sorted(os.listdir(tmp)):
        if not name.startswith("set_"):
            continue
        # set_<index>_<w>x<h>x<depth>.png
        index = int(name.split("_")[1])
        if index > len(sources):
            continue  # the 256 px entry is never loaded
        target = os.path.join(OUT, "set_%d.png" % index)
        os.replace(os.path.join(tmp, name), target)
        if index <= len(sources) and sources[index - 1][0] == "32":
            src = os.path.join(tmp, "src_%d.png" % index)
            result = subprocess.run(["compare", "-metric", "AE", src, target, "null:"], capture_output=True,
                                    text=True)
            compares.append("set_%d.png %s\n" % (index, result.stderr.strip()))
    with open(os.path.join(OUT, "set.compare"), "w") as f:
        f.writelines(compares)
    for name in os.listdir(tmp):
        os.remove(os.path.join(tmp, name))
    os.rmdir(tmp)
    print(listing, "".join(compares), sep="")


if __name__ == "__main__":
    sys.exit(main())
