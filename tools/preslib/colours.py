#!/usr/bin/env python3
"""Authoring aid for the built-in colour tables: the project's colours, chosen as screen RGB, written as
CIE x, y and luminance L through the inverse of the library reader's conversion (default primaries,
white x 0.28 y 0.31 at L 80, exponent 0.4). Run once; its output is libs/s57/preslib/colours*.txt.

    tools/preslib/colours.py standard > libs/s57/preslib/colours.txt
    tools/preslib/colours.py diagrams > libs/s57/preslib/colours-diagrams.txt
    tools/preslib/colours.py rgb 248 20 40      (one colour, for a library's own "colour" lines)
"""
import sys

PRIMARIES = [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)]
WHITE_XYZ = (72.25806451612904, 80.0, 105.80645161290322)
EXPONENT = 0.4

# Day colours of the project, as screen RGB, with a short name. Channels stay within 12-250 so that
# the rounded CIE values convert back inside the RGB cube.
DAY = [
    ("NODTA", (176, 182, 186), "no data fill"),
    ("CURSR", (232, 120, 20), "cursor"),
    ("CHBLK", (18, 22, 26), "chart black"),
    ("CHGRD", (110, 116, 120), "chart grey dark"),
    ("CHGRF", (158, 164, 168), "chart grey fill"),
    ("CHRED", (226, 48, 56), "chart red"),
    ("CHGRN", (40, 178, 70), "chart green"),
    ("CHYLW", (236, 214, 40), "chart yellow"),
    ("CHMGD", (196, 60, 168), "chart magenta"),
    ("CHMGF", (214, 150, 214), "chart magenta fill"),
    ("CHBRN", (170, 134, 82), "chart brown"),
    ("CHWHT", (244, 244, 240), "chart white"),
    ("SCLBR", (226, 140, 40), "scale bar"),
    ("CHCOR", (224, 120, 52), "chart correction"),
    ("LITRD", (236, 40, 56), "light red"),
    ("LITGN", (28, 188, 80), "light green"),
    ("LITYW", (246, 196, 60), "light yellow"),
    ("ISDNG", (200, 40, 160), "isolated danger"),
    ("DNGHL", (238, 50, 44), "danger highlight"),
    ("TRFCD", (186, 64, 170), "traffic lines"),
    ("TRFCF", (216, 164, 212), "traffic fill"),
    ("LANDA", (210, 190, 140), "land area"),
    ("LANDF", (150, 110, 60), "land features"),
    ("CSTLN", (78, 84, 88), "coastline"),
    ("SNDG1", (120, 126, 130), "soundings deeper"),
    ("SNDG2", (20, 24, 28), "soundings shallower"),
    ("DEPSC", (80, 90, 100), "safety contour"),
    ("DEPCN", (132, 138, 142), "depth contours"),
    ("DEPDW", (246, 248, 250), "deep water"),
    ("DEPMD", (200, 224, 244), "medium deep water"),
    ("DEPMS", (150, 196, 234), "medium shallow water"),
    ("DEPVS", (110, 166, 222), "very shallow water"),
    ("DEPIT", (96, 160, 112), "intertidal"),
    ("RADHI", (60, 228, 40), "radar high"),
    ("RADLO", (50, 110, 40), "radar low"),
    ("ARPAT", (50, 170, 150), "target tracking"),
    ("NINFO", (236, 126, 36), "navigator's notes"),
    ("RESBL", (40, 110, 226), "reserved blue"),
    ("ADINF", (214, 196, 46), "additional information"),
    ("RESGR", (170, 176, 180), "reserved grey"),
    ("SHIPS", (26, 26, 30), "own ship"),
    ("PSTRK", (24, 24, 28), "primary track"),
    ("SYTRK", (128, 134, 138), "secondary track"),
    ("PLRTE", (222, 64, 36), "planned route"),
    ("APLRT", (236, 110, 40), "alternate route"),
    ("UINFD", (24, 28, 30), "interface dark"),
    ("UINFF", (120, 126, 130), "interface fore"),
    ("UIBCK", (244, 244, 242), "interface back"),
    ("UIAFD", (148, 206, 226), "interface area dark"),
    ("UINFR", (226, 48, 56), "interface red"),
    ("UINFG", (40, 180, 72), "interface green"),
    ("UINFO", (236, 126, 36), "interface orange"),
    ("UINFB", (40, 100, 220), "interface blue"),
    ("UINFM", (194, 60, 170), "interface magenta"),
    ("UIBDR", (120, 126, 130), "interface border"),
    ("UIAFF", (206, 180, 120), "interface area fill"),
    ("OUTLW", (20, 24, 28), "outline dark"),
    ("OUTLL", (206, 186, 136), "outline light"),
    ("RES01", (160, 166, 170), "reserved"),
    ("RES02", (160, 166, 170), "reserved"),
    ("RES03", (160, 166, 170), "reserved"),
    ("RES04", (160, 166, 170), "reserved"),
    ("RES05", (160, 166, 170), "reserved"),
]

# Dark inks turn into light greys at dusk and night, where the background is dark.
INKS = {"CHBLK", "SNDG2", "CSTLN", "UINFD", "OUTLW", "SHIPS", "PSTRK", "DEPSC"}


def matrix():
    cols = []
    for x, y in PRIMARIES:
        cols.append((x / y, 1.0, (1 - x - y) / y))
    return [[cols[j][i] for j in range(3)] for i in range(3)]


def solve(m, v):
    # Cramer's rule for the 3x3 system m * r = v.
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for k in range(3):
        a = [row[:] for row in m]
        for i in range(3):
            a[i][k] = v[i]
        out.append(det(a) / d)
    return out


M = matrix()
WHITE_RGB = solve(M, WHITE_XYZ)


def to_cie(rgb):
    linear = [WHITE_RGB[k] * (rgb[k] / 255.0) ** (1 / EXPONENT) for k in range(3)]
    X, Y, Z = [sum(M[i][k] * linear[k] for k in range(3)) for i in range(3)]
    s = X + Y + Z
    return X / s, Y / s, Y


def scale(rgb, f):
    return tuple(max(12, min(250, round(c * f))) for c in rgb)


def tables(day, soften=0.0):
    rows = []
    for token, rgb, name in day:
        if soften:
            grey = sum(rgb) / 3
            rgb = tuple(round(c + (grey - c) * soften) for c in rgb)
        if token in INKS:
            dusk, night = (150, 154, 158), (74, 76, 80)
        else:
            dusk, night = scale(rgb, 0.52), scale(rgb, 0.26)
        rows.append((token, [rgb, dusk, night], name))
    return rows


def main():
    which = sys.argv[1] if len(sys.argv) > 1 else "standard"
    if which == "rgb":
        print("%.4f %.4f %.4f" % to_cie(tuple(int(v) for v in sys.argv[2:5])))
        return
    day = DAY
    soften = 0.0
    if which == "diagrams":
        # Source data diagrams: softer colours, with the two diagram backgrounds for the last tokens.
        day = DAY[:-2] + [("BKAJ1", (36, 40, 44), "diagram back dark"),
                          ("BKAJ2", (60, 64, 70), "diagram back grey")]
        soften = 0.2
    print("# The project's colours: token, then CIE x, y and luminance for DAY, DUSK and NIGHT, then its name.")
    print("# Written by tools/preslib/colours.py %s." % which)
    for token, rgbs, name in tables(day, soften):
        cells = []
        for rgb in rgbs:
            x, y, L = to_cie(rgb)
            cells.append("%.4f %.4f %8.4f" % (x, y, L))
        print("%s  %s  %s" % (token, "  ".join(cells), name))


main()
