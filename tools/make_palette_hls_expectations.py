#!/usr/bin/python3
"""Writes libs/s57/testdata/palette_hls_expectations.txt: palette colours scaled in saturation and
luminance, lightened day colours and blended colours, computed with Python's colorsys (floating-point
HLS) so that the palette tests check our 0-252 integer HLS path against an independent calculation.
Run again only to renew the file; the tests need neither Python nor this script.

Lines:
  derive RRGGBB saturation luminance RRGGBB
  lighten RRGGBB RRGGBB
  blend RRGGBB RRGGBB weight RRGGBB
"""

import colorsys
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/s57/testdata/palette_hls_expectations.txt"

COLOURS = [(0x00, 0x99, 0x33), (0x59, 0xA7, 0x05), (0xD8, 0xEF, 0xB1), (0xFF, 0xFF, 0x00), (0xC8, 0x00, 0xFF),
           (0x80, 0x80, 0x80), (0x12, 0x34, 0x56), (0xF0, 0x80, 0x40), (0x33, 0x66, 0x99), (0xA0, 0x20, 0x20)]
FACTORS = [(0.5, 1.0), (1.0, 0.5), (1.5, 1.0), (1.0, 1.5), (0.8, 0.6), (2.0, 1.2)]
BLENDS = [(0.33, (0x50, 0x60, 0x70), (0x90, 0xA0, 0xB0)), (0.67, (0x0A, 0x14, 0x1E), (0xC8, 0xB4, 0xA0)),
          (0.5, (0xFF, 0x00, 0x7F), (0x00, 0xFF, 0x80))]


def scale(value, factor):
    # Factors up to 1 scale down; above 1 the value moves towards the top without reaching it.
    return value * factor if factor <= 1 else 1 - (1 - value) / factor


def scaled(rgb, saturation, luminance):
    h, l, s = colorsys.rgb_to_hls(*(c / 255 for c in rgb))
    if s == 0:
        h = 2 / 3  # the hue a grey takes in the 0-252 model, where colorsys says 0
    out = colorsys.hls_to_rgb(h, scale(l, luminance), scale(s, saturation))
    return tuple(round(c * 255) for c in out)


def hexa(rgb):
    return "%02X%02X%02X" % rgb


with OUT.open("w") as f:
    for rgb in COLOURS:
        for s, l in FACTORS:
            f.write("derive %s %g %g %s\n" % (hexa(rgb), s, l, hexa(scaled(rgb, s, l))))
    for rgb in COLOURS:
        f.write("lighten %s %s\n" % (hexa(rgb), hexa(scaled(rgb, 1.0, 1.5157))))
    for w, a, b in BLENDS:
        mix = tuple(int(x * w + y * (1 - w)) for x, y in zip(a, b))
        f.write("blend %s %s %g %s\n" % (hexa(a), hexa(b), w, hexa(mix)))
