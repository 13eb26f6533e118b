#!/usr/bin/python3
"""Writes libs/s57/testdata/cie_expectations.txt: the screen colour of CIE x, y and luminance values,
computed with numpy's matrix inverse for the primaries named on each line, so the colour-table tests
check our cofactor inverse and channel rule against an independent calculation. Reads the colours of
libs/s57/testdata/palettes.dai (our own fixture) as well as a list of chosen cases. Run again only to
renew the file. Needs Debian's python3-numpy (the tests do not).

Lines:
  primaries xr yr xg yg xb yb
  colour TABLE TOKEN x y L RRGGBB      (TABLE is "-" for the chosen cases)
"""

import pathlib

import numpy

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURE = ROOT / "libs/s57/testdata/palettes.dai"
OUT = ROOT / "libs/s57/testdata/cie_expectations.txt"

DEFAULT = ((0.64, 0.33), (0.30, 0.60), (0.15, 0.06))
# A wider gamut of a screen that sets its own primaries in the machine settings.
WIDE = ((0.68, 0.32), (0.265, 0.69), (0.15, 0.06))
WHITE = numpy.array([72.25806451612904, 80, 105.80645161290322])


def converter(primaries):
    m = numpy.array([[x / y for x, y in primaries], [1, 1, 1], [(1 - x - y) / y for x, y in primaries]])
    n = numpy.linalg.inv(m)
    return n, n @ WHITE


def colour(conv, x, y, lum):
    n, white = conv
    rgb = n @ numpy.array([x / y * lum, lum, (1 - x - y) / y * lum])
    value = 0
    for k in range(3):
        c = min(rgb[k], white[k])
        c = max(c, 0.0)
        channel = int((255 ** (1 / 0.4) * c / white[k]) ** 0.4)
        value |= (channel & 0xFF) << (8 * k)
    return value


def fixture_colours():
    """Tables and CCIE entries of the fixture, read by splitting lines (the fixture uses LF ends)."""
    table = "-"
    for line in FIXTURE.read_bytes().split(b"\n"):
        tag, data = line[:4].decode(), line[9:].decode("latin-1")
        if tag == "COLS":
            table = data[10:].rstrip("\x1f\x1e")
        elif tag == "CCIE":
            token = data[:5]
            x, y, lum = (float(v) for v in data[5:].split("\x1f")[:3])
            yield table, token, x, y, lum


CHOSEN = [
    (0.28, 0.31, 80), (0.28, 0.31, 40), (0.28, 0.31, 0), (0.64, 0.33, 20), (0.30, 0.60, 50),
    (0.15, 0.06, 10), (0.28, 0.31, 120), (0.40, 0.50, 30), (0.20, 0.20, 60), (0.3127, 0.329, 75),
]


def main():
    lines = []
    for primaries in (DEFAULT, WIDE):
        conv = converter(primaries)
        lines.append("primaries " + " ".join(f"{v:g}" for p in primaries for v in p))
        cases = [("-", "-----", x, y, lum) for x, y, lum in CHOSEN] + list(fixture_colours())
        for table, token, x, y, lum in cases:
            lines.append(f"colour {table} {token} {x:g} {y:g} {lum:g} {colour(conv, x, y, lum):06X}")
    OUT.write_text("\n".join(lines) + "\n")


main()
