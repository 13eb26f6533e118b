#!/usr/bin/env python3
"""Authoring aid for the main chart library's drawings: builds the point symbols, line styles and
patterns from a few shapes (buoy bodies, beacons, marks, glyphs, sounding digits) and writes them in the
symbol table format. Run once; its output is libs/s57/preslib/symbols-ed4.txt, which the build reads.

    tools/preslib/ed4_symbols.py > libs/s57/preslib/symbols-ed4.txt

Units are hundredths of a millimetre, rows grow downwards, every pivot is at 1000,1000. A buoy stands
about 5 mm tall, leaning right as on paper charts.
"""
import math

BLOCKS = []
EXTENTS = {}  # point symbol name -> left, top, right, bottom around its pivot


def r(v):
    return int(round(v))


class Drawing:
    """Vector text with the colours it uses and the extent of everything it draws."""

    def __init__(self):
        self.parts = []
        self.letters = {}  # token -> letter
        self.xs = []
        self.ys = []
        self.current = None

    def letter(self, token):
        if token not in self.letters:
            self.letters[token] = "ABCDEFGH"[len(self.letters)]
        return self.letters[token]

    def _mark(self, pts, margin=0):
        for x, y in pts:
            self.xs += [x - margin, x + margin]
            self.ys += [y - margin, y + margin]

    def pen(self, token, width):
        letter = self.letter(token)
        if self.current != (letter, width):
            self.parts.append("SP%s;SW%d;" % (letter, width))
            self.current = (letter, width)

    def line(self, pts, token, width=1):
        pts = [(r(x), r(y)) for x, y in pts]
        self.pen(token, width)
        self.parts.append("PU%d,%d;PD%s;" % (pts[0][0], pts[0][1], ",".join("%d,%d" % p for p in pts[1:])))
        self._mark(pts)

    def dot(self, x, y, token, width=2):
        self.pen(token, width)
        self.parts.append("PU%d,%d;PD;" % (r(x), r(y)))
        self._mark([(r(x), r(y))])

    def fill(self, pts, token, transparency=0):
        pts = [(r(x), r(y)) for x, y in pts]
        self.pen(token, 1)
        if transparency:
            self.parts.append("ST%d;" % transparency)
        self.parts.append("PU%d,%d;PM0;PD%s;PM2;FP;" % (pts[0][0], pts[0][1],
                                                        ",".join("%d,%d" % p for p in pts[1:] + pts[:1])))
        if transparency:
            self.parts.append("ST0;")
        self._mark(pts)

    def shape(self, pts, fill, outline="CHBLK", width=1):
        if fill:
            self.fill(pts, fill)
        if outline:
            self.line(pts + pts[:1], outline, width)

    def circle(self, x, y, radius, token, width=1, fill=None):
        x, y, radius = r(x), r(y), r(radius)
        if fill:
            self.pen(fill, 1)
            self.parts.append("PU%d,%d;PM0;CI%d;PM2;FP;" % (x, y, radius))
        if token:
            self.pen(token, width)
            self.parts.append("PU%d,%d;CI%d;" % (x, y, radius))
        self._mark([(x, y)], radius)

    def call(self, name, x, y, orientation=0):
        self.parts.append("PU%d,%d;SC%s,%d;" % (r(x), r(y), name, orientation))
        left, top, right, bottom = EXTENTS[name]
        self._mark([(r(x) + left, r(y) + top), (r(x) + right, r(y) + bottom)])

    def box(self, extra=None):
        xs, ys = list(self.xs), list(self.ys)
        if extra:
            xs += [extra[0], extra[2]]
            ys += [extra[1], extra[3]]
        # Room for a pen's joins, which reach beyond the points at sharp corners.
        left, top = min(xs) - 50, min(ys) - 50
        return left, top, max(xs) + 50 - left, max(ys) + 50 - top


def emit(kind, name, description, d, pivot=(1000, 1000), fill=None, extent=None):
    left, top, width, height = d.box(extent)
    if kind == "line":
        left, width = pivot[0], extent[2] - pivot[0]
    if kind == "symbol":
        EXTENTS[name] = (left - pivot[0], top - pivot[1], left + width - pivot[0], top + height - pivot[1])
    lines = ["%s %s" % (kind, name), "pivot %d %d" % pivot, "box %d %d %d %d" % (left, top, width, height),
             "colours " + " ".join("%s:%s" % (l, t) for t, l in d.letters.items()), "description " + description]
    if fill:
        lines.append("fill " + fill)
    line = ""
    for part in d.parts:
        if len(line) + len(part) > 100:
            lines.append("vector " + line)
            line = ""
        line += part
    if line:
        lines.append("vector " + line)
    BLOCKS.append("\n".join(lines))


def ngon(cx, cy, rx, ry, n=16, start=0.0):
    return [(cx + rx * math.cos(start + 2 * math.pi * i / n), cy + ry * math.sin(start + 2 * math.pi * i / n))
            for i in range(n)]


def clip(pts, lo, hi, axis):
    """The part of a convex polygon between lo and hi on one axis."""
    def cut(points, keep, value):
        out = []
        for i, p in enumerate(points):
            q = points[(i + 1) % len(points)]
            pin, qin = keep(p[axis]), keep(q[axis])
            if pin:
                out.append(p)
            if pin != qin:
                t = (value - p[axis]) / (q[axis] - p[axis])
                out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
        return out
    return cut(cut(pts, lambda v: v >= lo, lo), lambda v: v <= hi, hi)


LEAN = 0.3


def lean(pts):
    return [(x + (1000 - y) * LEAN, y) for x, y in pts]


# Buoy bodies, upright, standing on the waterline at y 960 above the pivot.
BODIES = {
    "can": [(885, 960), (1115, 960), (1115, 660), (885, 660)],
    "cone": [(875, 960), (1125, 960), (1000, 600)],
    "sphere": ngon(1000, 810, 150, 150),
    "pillar": [(890, 960), (1110, 960), (1060, 600), (940, 600)],
    "spar": [(965, 960), (1035, 960), (1035, 540), (965, 540)],
    "barrel": ngon(1000, 880, 170, 80),
    "super": [(830, 960), (1170, 960), (1130, 820), (870, 820)],
}
TOPS = {"can": 660, "cone": 600, "sphere": 660, "pillar": 600, "spar": 540, "barrel": 800, "super": 820}

RED, GREEN, YELLOW, BLACK, WHITE = "CHRED", "CHGRN", "CHYLW", "CHBLK", "CHWHT"


def bands(d, pts, colours, axis=1, leaning=True):
    """Fills a body in equal bands of the colours, top to bottom (axis 1) or left to right (axis 0)."""
    values = [p[axis] for p in pts]
    lo, hi = min(values), max(values)
    step = (hi - lo) / len(colours)
    for i, colour in enumerate(colours):
        part = clip(pts, lo + i * step, lo + (i + 1) * step, axis)
        if len(part) >= 3 and colour != WHITE:
            d.fill(lean(part) if leaning else part, colour)
    d.line((lean(pts) if leaning else pts) + (lean(pts[:1]) if leaning else pts[:1]), BLACK, 1)


def cones(d, x, top, kind, floating):
    """Two cones over a mark: N both up, S both down, E base to base, W point to point."""
    def cone(y0, up):
        pts = [(x - 70, y0), (x + 70, y0), (x, y0 - 120)] if up else [(x - 70, y0 - 120), (x + 70, y0 - 120),
                                                                     (x, y0)]
        return lean(pts) if floating else pts
    ups = {"N": (True, True), "S": (False, False), "E": (False, True), "W": (True, False)}[kind]
    d.line([(x, top), (x, top - 30)] if not floating else lean([(x, top), (x, top - 30)]), BLACK, 1)
    d.fill(cone(top - 160, ups[0]), BLACK)
    d.fill(cone(top - 30, ups[1]), BLACK)


def buoy(name, shape, colours, description, axis=1, topmark=None):
    d = Drawing()
    d.circle(1000, 1000, 25, BLACK, 1)
    d.line([(850, 1000), (975, 1000)], BLACK, 1)
    d.line([(1025, 1000), (1150, 1000)], BLACK, 1)
    if colours:
        bands(d, BODIES[shape], colours, axis)
    else:
        d.line(lean(BODIES[shape]) + lean(BODIES[shape][:1]), BLACK, 1)
    if topmark:
        topmark(d, 1000, TOPS[shape], True)
    emit("symbol", name, description, d)


def beacon(name, colours, description, style="stake", topmark=None):
    d = Drawing()
    d.circle(1000, 1000, 25, BLACK, 1)
    top = 560
    if style == "stake":
        if colours:
            for i, c in enumerate(colours):
                step = (960 - top) / len(colours)
                d.line([(1000, top + i * step), (1000, top + (i + 1) * step)], c if c != WHITE else "CHGRD", 3)
        else:
            d.line([(1000, 975), (1000, top)], BLACK, 2)
    else:
        pts = {"tower": [(920, 975), (1080, 975), (1040, 620), (960, 620)],
               "lattice": [(900, 975), (1100, 975), (1000, 600)],
               "pile": [(975, 975), (1025, 975), (1025, 620), (975, 620)]}[style]
        top = min(p[1] for p in pts)
        if colours:
            bands(d, pts, colours, 1, leaning=False)
        else:
            d.line(pts + pts[:1], BLACK, 1)
        if style == "lattice":
            d.line([(940, 860), (1060, 860), (950, 760), (1040, 700)], BLACK, 1)
    if topmark:
        topmark(d, 1000, top, False)
    emit("symbol", name, description, d)


def cardinal(kind):
    return lambda d, x, top, floating: cones(d, x, top, kind, floating)


def sphere_pair(d, x, top, floating, count=2):
    for i in range(count):
        cx, cy = x, top - 80 - 150 * i
        if floating:
            cx += (1000 - cy) * LEAN
        d.circle(cx, cy, 60, None, 1, BLACK)


# Buoys by shape, colour and pattern; lateral colours as the common lateral marks show them.
buoy("BOYCAN01", "can", None, "can buoy")
buoy("BOYCON01", "cone", None, "conical buoy")
buoy("BOYSPH01", "sphere", None, "spherical buoy")
buoy("BOYPIL01", "pillar", None, "pillar buoy")
buoy("BOYSPR01", "spar", None, "spar buoy")
buoy("BOYBAR01", "barrel", None, "barrel buoy")
buoy("BOYSUP01", "super", None, "super buoy")
buoy("BOYGEN03", "pillar", [WHITE], "buoy, shape not given")
buoy("BOYDEF03", "can", ["CHGRF"], "buoy of unknown shape and colour")
buoy("BOYLAT13", "can", [GREEN], "lateral can buoy, green")
buoy("BOYLAT23", "can", [RED], "lateral can buoy, red")
buoy("BOYLAT14", "cone", [RED], "lateral conical buoy, red")
buoy("BOYLAT24", "cone", [GREEN], "lateral conical buoy, green")
buoy("BOYLAT34", "pillar", [RED, GREEN, RED], "preferred channel buoy, banded")
buoy("BOYSPP11", "pillar", [YELLOW], "special purpose pillar or spar buoy, yellow")
buoy("BOYSPP15", "can", [YELLOW], "special purpose can buoy, yellow")
buoy("BOYSPP25", "cone", [YELLOW], "special purpose conical buoy, yellow")
buoy("BOYSPP35", "sphere", [YELLOW], "special purpose spherical buoy, yellow")
buoy("BOYSUP02", "super", [YELLOW], "super buoy, yellow")
buoy("BOYSUP03", "super", [RED, WHITE], "super buoy, banded")
buoy("BOYCAR01", "pillar", [BLACK, YELLOW], "north cardinal buoy", topmark=cardinal("N"))
buoy("BOYCAR02", "pillar", [BLACK, YELLOW, BLACK], "east cardinal buoy", topmark=cardinal("E"))
buoy("BOYCAR03", "pillar", [YELLOW, BLACK], "south cardinal buoy", topmark=cardinal("S"))
buoy("BOYCAR04", "pillar", [YELLOW, BLACK, YELLOW], "west cardinal buoy", topmark=cardinal("W"))
buoy("BOYISD12", "pillar", [BLACK, RED, BLACK], "isolated danger buoy",
     topmark=lambda d, x, top, f: sphere_pair(d, x, top, f))
buoy("BOYSAW12", "pillar", [RED, WHITE, RED, WHITE], "safe water buoy, red and white stripes", axis=0,
     topmark=lambda d, x, top, f: sphere_pair(d, x, top, f, 1))
buoy("BOYINB01", "barrel", [YELLOW], "installation buoy")
buoy("BOYMOR01", "barrel", None, "mooring buoy")
buoy("BOYMOR03", "can", [WHITE], "mooring buoy, can")
buoy("BOYMOR11", "sphere", [WHITE], "mooring buoy, sphere")

# Beacons.
beacon("BCNSTK02", None, "beacon: stake, pole or perch")
beacon("BCNGEN01", None, "beacon in general", "pile")
beacon("BCNGEN03", None, "beacon, shape not given", "pile")
beacon("BCNDEF13", ["CHGRF"], "beacon of unknown shape", "pile")
beacon("BCNTOW01", None, "beacon tower", "tower")
beacon("BCNLTC01", None, "lattice beacon", "lattice")
beacon("BCNLAT15", [RED], "lateral beacon, red")
beacon("BCNLAT16", [GREEN], "lateral beacon, green")
beacon("BCNLAT21", [RED], "lateral beacon tower or pile, red", "tower")
beacon("BCNLAT22", [GREEN], "lateral beacon tower or pile, green", "tower")
beacon("BCNCAR01", [BLACK, YELLOW], "north cardinal beacon", topmark=cardinal("N"))
beacon("BCNCAR02", [BLACK, YELLOW, BLACK], "east cardinal beacon", topmark=cardinal("E"))
beacon("BCNCAR03", [YELLOW, BLACK], "south cardinal beacon", topmark=cardinal("S"))
beacon("BCNCAR04", [YELLOW, BLACK, YELLOW], "west cardinal beacon", topmark=cardinal("W"))
beacon("BCNISD21", [BLACK, RED, BLACK], "isolated danger beacon", topmark=lambda d, x, t, f: sphere_pair(d, x, t, f))
beacon("BCNSAW13", [RED, WHITE, RED, WHITE], "safe water beacon", topmark=lambda d, x, t, f: sphere_pair(d, x, t, f, 1))
beacon("BCNSAW21", [RED, WHITE], "safe water beacon tower", "tower")
beacon("BCNSPP13", [YELLOW], "special purpose beacon, yellow")
beacon("BCNSPP21", [YELLOW], "special purpose beacon tower, yellow", "tower")


# Daymarks: boards on a short post above the position.
def daymark(name, shape, fill, description):
    d = Drawing()
    d.circle(1000, 1000, 25, BLACK, 1)
    d.line([(1000, 975), (1000, 880)], BLACK, 1)
    pts = {"square": [(890, 880), (1110, 880), (1110, 660), (890, 660)],
           "up": [(870, 880), (1130, 880), (1000, 650)],
           "down": [(870, 650), (1130, 650), (1000, 880)]}[shape]
    d.shape(pts, fill, BLACK, 1)
    emit("symbol", name, description, d)


daymark("DAYSQR01", "square", None, "daymark, square or rectangle")
daymark("DAYSQR21", "square", GREEN, "daymark, square, green")
daymark("DAYTRI01", "up", None, "daymark, triangle point up")
daymark("DAYTRI21", "up", RED, "daymark, triangle point up, red")
daymark("DAYTRI05", "down", None, "daymark, triangle point down")
daymark("DAYTRI25", "down", RED, "daymark, triangle point down, red")


# Topmarks, drawn above the top of the mark they sit on: floating ones lean with a buoy.
def topmark(name, floating, parts, description):
    d = Drawing()
    top = 600 if floating else 560
    shift = (1000 - top) * LEAN if floating else 0
    d.line([(1000 + shift, top), (1000 + shift + (30 * LEAN if floating else 0), top - 30)], BLACK, 1)
    for part in parts:
        part(d, 1000 + shift + (30 * LEAN if floating else 0), top - 30, floating)
    emit("symbol", name, description, d)


def tri(up, offset=0):
    def draw(d, x, y, f):
        y0 = y - offset
        pts = [(x - 70, y0), (x + 70, y0), (x, y0 - 120)] if up else [(x - 70, y0 - 120), (x + 70, y0 - 120),
                                                                     (x, y0)]
        d.fill(lean(pts) if f else pts, BLACK)
    return draw


def ball(offset=0):
    return lambda d, x, y, f: d.circle(x + (offset * LEAN if f else 0), y - 60 - offset, 55, None, 1, BLACK)


def rect(w, h, offset=0, fill=BLACK):
    def draw(d, x, y, f):
        pts = [(x - w / 2, y - offset), (x + w / 2, y - offset), (x + w / 2, y - offset - h), (x - w / 2, y - offset - h)]
        d.shape(lean(pts) if f else pts, fill, BLACK, 1)
    return draw


def strokes(segments, width=2):
    def draw(d, x, y, f):
        for (x0, y0), (x1, y1) in segments:
            pts = [(x + x0, y - y0), (x + x1, y - y1)]
            d.line(lean(pts) if f else pts, BLACK, width)
    return draw


def rhombus(offset=0):
    def draw(d, x, y, f):
        pts = [(x, y - offset), (x + 70, y - offset - 80), (x, y - offset - 160), (x - 70, y - offset - 80)]
        d.fill(lean(pts) if f else pts, BLACK)
    return draw


CROSS_X = [((-70, 0), (70, 140)), ((70, 0), (-70, 140))]
CROSS_UP = [((0, 0), (0, 160)), ((-70, 100), (70, 100))]
TSHAPE = [((0, 0), (0, 140)), ((-70, 140), (70, 140))]
BESOM_UP = [((0, 0), (0, 80)), ((0, 80), (-60, 160)), ((0, 80), (0, 170)), ((0, 80), (60, 160))]
BESOM_DOWN = [((0, 0), (0, 170)), ((-60, 10), (0, 80)), ((60, 10), (0, 80))]
TOPMARKS = [
    ("TOPMAR02", "TOPMAR22", [tri(True)], "cone, point up"),
    ("TOPMAR04", "TOPMAR24", [tri(False)], "cone, point down"),
    ("TOPMAR10", "TOPMAR30", [ball()], "sphere"),
    ("TOPMAR12", "TOPMAR32", [ball(), ball(130)], "two spheres"),
    ("TOPMAR13", "TOPMAR33", [rect(100, 150)], "cylinder"),
    ("TOPMAR14", "TOPMAR34", [rect(160, 110)], "board"),
    ("TOPMAR65", "TOPMAR85", [strokes(CROSS_X)], "x-shape"),
    ("TOPMAR17", "TOPMAR86", [strokes(CROSS_UP)], "upright cross"),
    ("TOPMAR16", "TOPMAR36", [rect(120, 120)], "cube"),
    ("TOPMAR08", "TOPMAR28", [tri(False), tri(True, 130)], "two cones point to point"),
    ("TOPMAR07", "TOPMAR27", [tri(True), tri(False, 130)], "two cones base to base"),
    ("TOPMAR05", "TOPMAR25", [tri(True), tri(True, 130)], "two cones, points up"),
    ("TOPMAR06", "TOPMAR26", [tri(False), tri(False, 130)], "two cones, points down"),
    ("TOPMAR18", "TOPMAR89", [strokes(TSHAPE)], "T-shape"),
]
for floating, rigid, parts, description in TOPMARKS:
    topmark(floating, True, parts, "topmark on a buoy: " + description)
    topmark(rigid, False, parts, "topmark on a beacon: " + description)
topmark("TOPMAR88", False, [strokes(BESOM_UP)], "topmark on a beacon: besom, point up")
topmark("TOPMAR87", False, [strokes(BESOM_DOWN)], "topmark on a beacon: besom, point down")
topmark("TMARDEF1", False, [rect(120, 120, 0, None)], "topmark on a beacon, shape not known")
topmark("TMARDEF2", True, [rect(120, 120, 0, None)], "topmark on a buoy, shape not known")


# Glyphs: small drawings of things on land and at sea, centred on the pivot.
def glyph(name, description, draw, kind="symbol"):
    d = Drawing()
    draw(d)
    emit(kind, name, description, d)


def anchor(d, x=1000, y=1000, s=1.0, token="CHMGD", width=2):
    d.line([(x, y - 170 * s), (x, y + 160 * s)], token, width)
    d.line([(x - 80 * s, y - 90 * s), (x + 80 * s, y - 90 * s)], token, width)
    d.line([(x - 150 * s, y + 40 * s), (x - 110 * s, y + 120 * s), (x - 40 * s, y + 160 * s), (x, y + 170 * s),
            (x + 40 * s, y + 160 * s), (x + 110 * s, y + 120 * s), (x + 150 * s, y + 40 * s)], token, width)
    d.circle(x, y - 200 * s, 30 * s, token, width)


def fish(d, x=1000, y=1000, s=1.0, token="CHMGD", width=2):
    d.line([(x - 170 * s, y), (x - 80 * s, y - 70 * s), (x + 40 * s, y - 70 * s), (x + 120 * s, y),
            (x + 40 * s, y + 70 * s), (x - 80 * s, y + 70 * s), (x - 170 * s, y)], token, width)
    d.line([(x + 120 * s, y), (x + 190 * s, y - 60 * s), (x + 190 * s, y + 60 * s), (x + 120 * s, y)], token, width)


def slash(d, token="CHMGD"):
    d.line([(800, 1200), (1200, 800)], token, 2)


def mark(d, kind, token="CHMGD"):
    """The small "!" or "i" beside a restriction symbol."""
    if kind == "!":
        d.line([(1260, 1050), (1260, 1190)], token, 2)
        d.dot(1260, 1240, token, 3)
    elif kind == "i":
        d.dot(1260, 1060, token, 3)
        d.line([(1260, 1120), (1260, 1250)], token, 2)


def caution(d, token="CHMGD"):
    d.line([(1000, 780), (1210, 1160), (790, 1160), (1000, 780)], token, 2)
    d.line([(1000, 900), (1000, 1060)], token, 2)
    d.dot(1000, 1110, token, 3)


def entry_prohibited(d):
    d.circle(1000, 1000, 190, "CHMGD", 2)
    d.line([(890, 1000), (1110, 1000)], "CHMGD", 4)


for suffix, extra in (("51", None), ("61", "!"), ("71", "i")):
    glyph("ENTRES" + suffix, "entry restricted or prohibited" + (", with further restrictions" if extra == "!" else
          ", with other information" if extra else ""), lambda d, e=extra: (entry_prohibited(d), mark(d, e)))
    glyph("ACHRES" + suffix, "anchoring prohibited or restricted" + (", with further restrictions" if extra == "!"
          else ", with other information" if extra else ""),
          lambda d, e=extra: (anchor(d, s=0.9), slash(d), mark(d, e)))
    glyph("FSHRES" + suffix, "fishing prohibited or restricted" + (", with further restrictions" if extra == "!"
          else ", with other information" if extra else ""),
          lambda d, e=extra: (fish(d, s=0.9), slash(d), mark(d, e)))
glyph("CTYARE51", "caution area", lambda d: caution(d))
glyph("CTYARE71", "caution area with other information", lambda d: (caution(d), mark(d, "i")))
glyph("INFARE51", "area with further information",
      lambda d: (d.circle(1000, 1000, 160, "CHMGD", 2), d.dot(1000, 920, "CHMGD", 3),
                 d.line([(1000, 970), (1000, 1090)], "CHMGD", 2)))
glyph("RSRDEF51", "restricted area", lambda d: (d.line([(820, 880), (1180, 880)], "CHMGD", 2),
                                                d.line([(1000, 880), (1000, 1140)], "CHMGD", 2)))
glyph("ACHARE02", "anchorage, small", lambda d: anchor(d, s=0.6))
glyph("ACHARE51", "anchorage area", lambda d: anchor(d))
glyph("ACHBRT07", "anchor berth", lambda d: (anchor(d, s=0.7), d.circle(1000, 1000, 220, "CHMGD", 1)))


# Dangers.
def dotted_circle(d, radius, token, n=12, width=2):
    for i in range(n):
        a = 2 * math.pi * i / n
        d.dot(1000 + radius * math.cos(a), 1000 + radius * math.sin(a), token, width)


def wreck_lines(d, token="CHBLK"):
    d.line([(760, 1000), (1240, 1000)], token, 2)
    for x in (900, 1000, 1100):
        d.line([(x, 920), (x, 1080)], token, 2)


glyph("DANGER01", "danger shallower than the safety contour",
      lambda d: d.circle(1000, 1000, 320, "CHBLK", 2, "DEPVS"))
glyph("DANGER02", "danger in deeper water", lambda d: dotted_circle(d, 320, "CHGRD"))
glyph("DANGER03", "danger, depth not known", lambda d: d.circle(1000, 1000, 320, "CHGRD", 1))
glyph("ISODGR01", "isolated danger",
      lambda d: (d.circle(1000, 1000, 220, "ISDNG", 3), d.line([(870, 870), (1130, 1130)], "ISDNG", 3),
                 d.line([(1130, 870), (870, 1130)], "ISDNG", 3)))
glyph("OBSTRN01", "obstruction, depth not known", lambda d: dotted_circle(d, 200, "CHBLK", 10))
glyph("OBSTRN03", "obstruction that covers and uncovers",
      lambda d: d.circle(1000, 1000, 200, "CHBLK", 1, "DEPIT"))
glyph("OBSTRN11", "obstruction in the intertidal area",
      lambda d: (d.circle(1000, 1000, 200, "CHBLK", 1, "DEPIT"), dotted_circle(d, 260, "CHBLK", 12)))
glyph("UWTROC03", "underwater rock, depth not known",
      lambda d: (d.line([(850, 1000), (1150, 1000)], "CHBLK", 2), d.line([(1000, 850), (1000, 1150)], "CHBLK", 2),
                 [d.dot(1000 + sx * 70, 1000 + sy * 70, "CHBLK", 3) for sx in (-1, 1) for sy in (-1, 1)]))
glyph("UWTROC04", "rock awash",
      lambda d: ([d.line([(1000 + 150 * math.cos(a), 1000 + 150 * math.sin(a)),
                          (1000 - 150 * math.cos(a), 1000 - 150 * math.sin(a))], "CHBLK", 2)
                  for a in (0, math.pi / 3, 2 * math.pi / 3)],
                 [d.dot(1000 + 90 * math.cos(a), 1000 + 90 * math.sin(a), "CHBLK", 3)
                  for a in (math.pi / 6, math.pi / 2, 5 * math.pi / 6, 7 * math.pi / 6, 3 * math.pi / 2,
                            11 * math.pi / 6)]))
glyph("WRECKS01", "wreck showing any part of its hull",
      lambda d: d.shape([(760, 1000), (1240, 1000), (1180, 1080), (820, 1080)], "CHBLK", "CHBLK", 1)
      or d.line([(1000, 1000), (1000, 860), (1100, 900)], "CHBLK", 2))
glyph("WRECKS04", "dangerous wreck, depth not known", lambda d: (wreck_lines(d), dotted_circle(d, 300, "CHBLK", 14)))
glyph("WRECKS05", "wreck, not dangerous", lambda d: wreck_lines(d, "CHGRD"))
glyph("LOWACC01", "position of low accuracy",
      lambda d: (d.circle(1000, 1000, 140, "CHMGD", 1), d.dot(1000, 1000, "CHMGD", 2)))
glyph("SOUNDSA1", "drying height: bar under the figures",
      lambda d: d.line([(800, 1180), (1200, 1180)], "SNDG2", 1))
glyph("NEWOBJ01", "new object of unknown symbology",
      lambda d: (d.circle(1000, 1000, 180, "CHMGD", 2), d.line([(1000, 900), (1000, 1030)], "CHMGD", 2),
                 d.dot(1000, 1090, "CHMGD", 3)))
glyph("DISMAR03", "distance mark, not physically installed",
      lambda d: d.circle(1000, 1000, 50, "CHBLK", 1))
glyph("DISMAR04", "distance mark, installed",
      lambda d: d.circle(1000, 1000, 50, "CHBLK", 1, "CHBLK"))
glyph("dismar13", "distance mark, not installed, small", lambda d: d.circle(1000, 1000, 35, "CHGRD", 1))
glyph("dismar14", "distance mark, installed, small", lambda d: d.circle(1000, 1000, 35, "CHGRD", 1, "CHGRD"))


# Landmarks and buildings: the position circle with the object's outline above it.
def landmark(name, description, draw, conspicuous=False):
    def full(d):
        d.circle(1000, 1000, 40, "CHBLK", 1)
        draw(d, "CHBLK" if conspicuous else "LANDF")
    glyph(name, description, full)


def tower(d, t):
    d.line([(920, 1000), (960, 640), (1040, 640), (1080, 1000)], t, 2)
    d.line([(940, 700), (1060, 700)], t, 2)


def chimney(d, t):
    d.line([(940, 1000), (960, 660), (1040, 660), (1060, 1000)], t, 2)
    d.line([(1000, 600), (1060, 560), (1120, 580)], t, 1)


def mast(d, t):
    d.line([(1000, 960), (1000, 600)], t, 2)
    d.line([(900, 1000), (1000, 700), (1100, 1000)], t, 1)


def monument(d, t):
    d.line([(940, 1000), (970, 680), (1000, 640), (1030, 680), (1060, 1000)], t, 2)


def dome(d, t):
    d.line([(860, 1000), (870, 900), (920, 840), (1000, 820), (1080, 840), (1130, 900), (1140, 1000)], t, 2)


def windmill(d, t):
    d.line([(940, 1000), (970, 800), (1030, 800), (1060, 1000)], t, 2)
    d.line([(880, 680), (1120, 920)], t, 2)
    d.line([(1120, 680), (880, 920)], t, 2)


def flagstaff(d, t):
    d.line([(1000, 960), (1000, 620)], t, 2)
    d.fill([(1000, 620), (1140, 670), (1000, 720)], t)


def tank(d, t):
    d.circle(1000, 1000, 130, t, 2)


def silo(d, t):
    d.line([(900, 1000), (900, 760), (1000, 700), (1100, 760), (1100, 1000)], t, 2)


def building(d, t):
    d.shape([(900, 900), (1100, 900), (1100, 1100), (900, 1100)], None, t, 2)


def cairn(d, t):
    d.line([(880, 1000), (1000, 780), (1120, 1000)], t, 2)


def cross(d, t):
    d.line([(1000, 960), (1000, 640)], t, 2)
    d.line([(930, 730), (1070, 730)], t, 2)


def spire(d, t):
    d.line([(950, 1000), (990, 640), (1010, 640), (1050, 1000)], t, 2)


def radio(d, t):
    d.line([(1000, 960), (1000, 660)], t, 2)
    d.circle(1000, 660, 90, t, 1)


LANDMARKS = [
    ("TOWERS01", "tower", tower), ("TOWERS02", "tower", tower), ("TOWERS03", "water tower", tower),
    ("TOWERS05", "lookout tower", tower), ("TOWERS12", "tower, conspicuous", tower),
    ("TOWERS15", "water tower, conspicuous", tower), ("CHIMNY01", "chimney", chimney),
    ("CHIMNY11", "chimney, conspicuous", chimney), ("MSTCON04", "mast", mast),
    ("MSTCON14", "mast, conspicuous", mast), ("MONUMT02", "monument", monument),
    ("MONUMT12", "monument, conspicuous", monument), ("DOMES001", "dome", dome),
    ("DOMES011", "dome, conspicuous", dome), ("WNDMIL02", "windmill", windmill),
    ("WNDMIL12", "windmill, conspicuous", windmill), ("FLGSTF01", "flagstaff", flagstaff),
    ("FLASTK01", "flare stack", chimney), ("FLASTK11", "flare stack, conspicuous", chimney),
    ("TNKCON02", "tank", tank), ("TNKCON12", "tank, conspicuous", tank), ("SILBUI01", "silo", silo),
    ("SILBUI11", "silo, conspicuous", silo), ("BUISGL01", "building", building),
    ("BUISGL11", "building, conspicuous", building), ("CAIRNS01", "cairn", cairn),
    ("CAIRNS11", "cairn, conspicuous", cairn), ("BUIREL01", "religious building", cross),
    ("BUIREL13", "religious building, conspicuous", cross), ("BUIREL04", "church spire", spire),
    ("BUIREL14", "church spire, conspicuous", spire), ("BUIREL05", "mosque or minaret", spire),
    ("BUIREL15", "mosque or minaret, conspicuous", spire), ("RDOSTA02", "radio station", radio),
    ("RADRFL03", "radar reflector", spire), ("RSCSTA02", "rescue station", cross),
    ("CGUSTA02", "coastguard station", flagstaff), ("SISTAT02", "signal station, traffic", flagstaff),
]
for name, description, draw in LANDMARKS:
    landmark(name, description, draw, description.endswith("conspicuous"))


def simple(name, description, draw):
    glyph(name, description, draw)


simple("PILPNT02", "pile or post", lambda d: (d.circle(1000, 1000, 40, "CHBLK", 1, "CHBLK")))
simple("OFSPLF01", "offshore platform",
       lambda d: (d.shape([(900, 900), (1100, 900), (1100, 1100), (900, 1100)], None, "CHBLK", 2),
                  d.dot(1000, 1000, "CHBLK", 4)))
simple("MORFAC04", "mooring post or bollard", lambda d: d.circle(1000, 1000, 50, "CHBLK", 1, "LANDA"))
simple("HULKES01", "hulk", lambda d: d.shape([(780, 980), (1220, 980), (1160, 1080), (840, 1080)], "CHBRN", "CHBLK", 1))
simple("PILBOP02", "pilot boarding place",
       lambda d: (d.circle(1000, 1000, 200, "CHMGD", 2), d.line([(940, 1080), (940, 920), (1040, 920),
                                                                  (1060, 960), (1040, 1000), (940, 1000)],
                                                                 "CHMGD", 2)))
simple("RDOCAL02", "radio calling-in point",
       lambda d: (d.circle(1000, 1000, 160, "TRFCD", 2), d.line([(1000, 840), (1000, 700)], "TRFCD", 2)))
simple("CRANES01", "crane", lambda d: d.line([(940, 1040), (1000, 700), (1200, 720), (1200, 880)], "CHBLK", 2))
simple("CURDEF01", "current", lambda d: d.line([(1000, 1200), (1000, 800), (940, 900), (1060, 900), (1000, 800)],
                                               "CHGRD", 2))
simple("CURENT01", "non-gravitational current",
       lambda d: d.line([(1000, 1250), (1000, 760), (930, 880), (1070, 880), (1000, 760)], "CHGRD", 2))
simple("TIDSTR01", "tidal stream",
       lambda d: (d.line([(1000, 1250), (1000, 760)], "CHGRD", 2),
                  d.fill([(930, 880), (1070, 880), (1000, 760)], "CHGRD")))
simple("TIDEHT01", "tide station", lambda d: (d.circle(1000, 1000, 150, "CHGRD", 1),
                                               d.line([(900, 1000), (1100, 1000)], "CHGRD", 1)))
simple("MAGVAR01", "magnetic variation",
       lambda d: d.line([(1000, 1200), (1000, 800), (960, 860), (1040, 860), (1000, 800)], "CHMGD", 1))
simple("LOCMAG01", "local magnetic anomaly",
       lambda d: (d.circle(1000, 1000, 160, "CHMGD", 1), d.line([(1000, 860), (1000, 1140)], "CHMGD", 1)))
simple("SPRING02", "spring", lambda d: d.line([(900, 1000), (940, 940), (1000, 1000), (1060, 1060), (1100, 1000)],
                                              "CHBLK", 1))
simple("WATTUR02", "water turbulence", lambda d: [d.line([(850, y), (900, y - 40), (950, y), (1000, y - 40),
                                                           (1050, y), (1100, y - 40), (1150, y)], "CHGRD", 1)
                                                   for y in (960, 1060)])
simple("WEDKLP03", "weed or kelp", lambda d: d.line([(1000, 1100), (980, 1000), (1020, 920), (990, 840)],
                                                   "CHGRD", 1) or d.line([(1000, 1100), (920, 980)], "CHGRD", 1))
simple("SNDWAV02", "sand waves", lambda d: d.line([(820, 1000), (880, 940), (940, 1000), (1000, 940),
                                                   (1060, 1000), (1120, 940), (1180, 1000)], "CHGRD", 1))
simple("MARCUL02", "marine farm", lambda d: fish(d, s=0.7, token="CHGRD", width=1))
simple("FSHFAC02", "fishing stakes or trap", lambda d: d.line([(850, 1100), (1000, 900), (1150, 1100)], "CHGRD", 2))
simple("FSHFAC03", "fish haven", lambda d: fish(d, s=0.7, token="CHGRD", width=1))
simple("FSHHAV01", "fish haven, point", lambda d: (fish(d, s=0.6, token="CHGRD", width=1),
                                                    dotted_circle(d, 220, "CHGRD", 10, 1)))
simple("FSHGRD01", "fishing ground", lambda d: fish(d, s=0.7, token="CHGRD", width=1))
simple("TREPNT04", "tree", lambda d: (d.circle(1000, 880, 100, "LANDF", 1),
                                      d.line([(1000, 980), (1000, 1060)], "LANDF", 1)))
simple("TREPNT05", "mangrove or palm", lambda d: [d.line([(1000, 1060), (1000, 880), (1000 + dx, 840)], "LANDF", 1)
                                                  for dx in (-90, 0, 90)])
simple("HILTOP01", "hill top", lambda d: d.dot(1000, 1000, "LANDF", 3))
simple("HILTOP11", "hill top, conspicuous", lambda d: d.dot(1000, 1000, "CHBLK", 3))
simple("POSGEN01", "position of a thing", lambda d: d.circle(1000, 1000, 40, "CHBLK", 1))
simple("POSGEN03", "position of a thing, small", lambda d: d.dot(1000, 1000, "CHBLK", 3))
simple("POSGEN04", "position of a thing on land", lambda d: d.circle(1000, 1000, 40, "LANDF", 1))
simple("QUARRY01", "quarry", lambda d: (d.line([(880, 880), (1120, 1120)], "LANDF", 2),
                                        d.line([(1120, 880), (880, 1120)], "LANDF", 2)))
simple("AIRARE02", "airport", lambda d: (d.circle(1000, 1000, 140, "LANDF", 1),
                                         d.line([(800, 1000), (1200, 1000)], "LANDF", 2),
                                         d.line([(1000, 900), (1000, 1120)], "LANDF", 2)))
simple("BRIDGE01", "opening bridge", lambda d: (d.line([(850, 940), (1150, 940)], "CHGRD", 2),
                                                d.line([(850, 1060), (1150, 1060)], "CHGRD", 2)))
simple("GATCON03", "gate or lock gate", lambda d: d.line([(880, 880), (1000, 1000), (880, 1120)], "CHGRD", 2))
simple("GATCON04", "gate", lambda d: d.line([(900, 1000), (1100, 1000)], "CHGRD", 3))
simple("SMCFAC02", "small craft facility", lambda d: (d.line([(1000, 780), (1000, 1100)], "CHMGD", 2),
                                                      d.fill([(1010, 800), (1150, 1050), (1010, 1050)], "CHMGD"),
                                                      d.line([(860, 1120), (1160, 1120)], "CHMGD", 2)))
simple("HRBFAC09", "harbour facility", lambda d: (anchor(d, s=0.7), d.circle(1000, 1000, 230, "CHMGD", 1)))
simple("ROLROL01", "roll-on roll-off terminal", lambda d: d.shape([(880, 920), (1120, 920), (1120, 1080),
                                                                   (880, 1080)], None, "CHMGD", 1))
simple("CHINFO06", "information about the chart display", lambda d: d.circle(1000, 1000, 120, "CHGRD", 1))
simple("INFORM01", "further information available",
       lambda d: (d.shape([(900, 880), (1100, 880), (1100, 1120), (900, 1120)], None, "CHGRD", 1),
                  d.line([(1000, 960), (1000, 1080)], "CHGRD", 2), d.dot(1000, 920, "CHGRD", 2)))
simple("CHDATD01", "object in force only at certain dates",
       lambda d: (d.circle(1000, 1000, 150, "CHMGD", 1), d.line([(1000, 900), (1000, 1000), (1080, 1040)], "CHMGD", 1)))
simple("BUAARE02", "built-up area", lambda d: (d.shape([(900, 920), (1000, 860), (1100, 920), (1100, 1080),
                                                       (900, 1080)], None, "LANDF", 1)))
simple("LNDARE01", "small island or land", lambda d: d.circle(1000, 1000, 60, "CSTLN", 1, "LANDA"))
simple("CTNARE51", "caution area, point", lambda d: caution(d))
simple("CBLARE51", "cable area, point", lambda d: d.line([(820, 1000), (880, 940), (940, 1060), (1000, 940),
                                                          (1060, 1060), (1120, 940), (1180, 1000)], "CHMGD", 1))
simple("DSHAER01", "dish aerial", lambda d: d.line([(880, 880), (940, 980), (1060, 1040), (1120, 1060)],
                                                   "LANDF", 2))
simple("DSHAER11", "dish aerial, conspicuous", lambda d: d.line([(880, 880), (940, 980), (1060, 1040),
                                                                 (1120, 1060)], "CHBLK", 2))
simple("FORSTC01", "fortified structure", lambda d: d.shape([(900, 900), (1100, 900), (1100, 1100), (900, 1100)],
                                                            None, "LANDF", 2))
simple("PRDINS02", "production installation", lambda d: (d.circle(1000, 1000, 120, "CHBLK", 1),
                                                         d.line([(1000, 880), (1000, 760)], "CHBLK", 1)))
simple("RFNERY01", "refinery", lambda d: (d.circle(1000, 1000, 120, "LANDF", 1),
                                          d.line([(900, 1000), (1100, 1000)], "LANDF", 1)))
simple("RFNERY11", "refinery, conspicuous", lambda d: (d.circle(1000, 1000, 120, "CHBLK", 1),
                                                        d.line([(900, 1000), (1100, 1000)], "CHBLK", 1)))
simple("TNKFRM01", "tank farm", lambda d: [d.circle(1000 + dx, 1000, 70, "LANDF", 1) for dx in (-80, 80)])
simple("TNKFRM11", "tank farm, conspicuous", lambda d: [d.circle(1000 + dx, 1000, 70, "CHBLK", 1) for dx in (-80, 80)])
simple("WNDFRM51", "wind farm", lambda d: windmill(d, "LANDF"))
simple("WIMCON01", "wind motor", lambda d: windmill(d, "LANDF"))
simple("WIMCON11", "wind motor, conspicuous", lambda d: windmill(d, "CHBLK"))
simple("TMBYRD01", "timber yard", lambda d: [d.line([(880, y), (1120, y)], "LANDF", 2) for y in (940, 1000, 1060)])
simple("BRTHNO01", "berth", lambda d: d.circle(1000, 1000, 140, "CHMGD", 1))
simple("CHKPNT01", "checkpoint", lambda d: (d.circle(1000, 1000, 130, "CHMGD", 1),
                                            d.line([(920, 1000), (1080, 1000)], "CHMGD", 2)))
simple("RCLDEF01", "radio calling-in point, default", lambda d: d.circle(1000, 1000, 130, "TRFCD", 1))
simple("RETRFL01", "retro-reflector", lambda d: d.shape([(1000, 880), (1100, 1060), (900, 1060)], None, "CHMGD", 1))
simple("RASCAN01", "radar station", lambda d: d.circle(1000, 1000, 250, "CHMGD", 1))
simple("ESSARE01", "environmentally sensitive area",
       lambda d: d.circle(1000, 1000, 140, "CHGRD", 1))
simple("PSSARE01", "particularly sensitive sea area", lambda d: d.circle(1000, 1000, 160, "CHGRD", 2))
simple("EVENTS02", "sea-plane landing area", lambda d: (d.line([(820, 1000), (1180, 1000)], "CHMGD", 2),
                                                        d.line([(960, 900), (1000, 1000), (1040, 900)], "CHMGD", 2)))
simple("FAIRWY51", "fairway, one-way", lambda d: d.line([(1000, 1200), (1000, 800), (940, 880), (1060, 880),
                                                         (1000, 800)], "CHGRD", 1))
simple("FAIRWY52", "fairway, two-way", lambda d: d.line([(1000, 1200), (1000, 800)], "CHGRD", 1))
simple("RCTLPT52", "recommended traffic lane part", lambda d: d.line([(1000, 1200), (1000, 800), (940, 880),
                                                                       (1060, 880), (1000, 800)], "TRFCD", 1))
simple("TWRTPT52", "two-way route", lambda d: d.line([(1000, 1200), (1000, 800)], "TRFCD", 2))
simple("TSSCRS51", "traffic separation crossing", lambda d: d.line([(880, 880), (1120, 1120)], "TRFCD", 2))
simple("TSSRON51", "traffic separation roundabout", lambda d: d.circle(1000, 1000, 140, "TRFCD", 2))
simple("FRYARE51", "ferry area", lambda d: d.shape([(880, 940), (1120, 940), (1060, 1060), (940, 1060)], None,
                                                  "CHMGD", 1))
simple("SWPARE51", "swept area", lambda d: d.line([(880, 1000), (1120, 1000)], "CHGRD", 1))
simple("CHCRID01", "changed chart object", lambda d: d.circle(1000, 1000, 100, "CHMGD", 1))


# Lights beyond the shared ones: the alternative flares, a little shorter.
def flare(name, fill, description):
    def draw(d):
        pts = [(1000, 1000), (1120, 700), (1150, 680), (1170, 700), (1165, 730)]
        d.fill(pts, fill)
        d.line(pts + pts[:1], "CHBLK", 1)
    glyph(name, description, draw)


flare("lights21", "LITRD", "light flare, red, alternative")
flare("lights22", "LITGN", "light flare, green, alternative")
flare("lights23", "LITYW", "light flare, yellow or white, alternative")
flare("litdef21", "CHMGD", "light flare, colour not given, alternative")


# Sounding and contour figures: a stroked digit in a cell by position group.
# Digits as strokes in a unit box, y down.
DIGITS = {
    0: [[(0.5, 0), (0.85, 0.1), (1, 0.35), (1, 0.65), (0.85, 0.9), (0.5, 1), (0.15, 0.9), (0, 0.65), (0, 0.35),
         (0.15, 0.1), (0.5, 0)]],
    1: [[(0.2, 0.22), (0.6, 0), (0.6, 1)]],
    2: [[(0.03, 0.22), (0.25, 0.03), (0.6, 0), (0.9, 0.12), (0.95, 0.32), (0.8, 0.52), (0, 1), (1, 1)]],
    3: [[(0.05, 0.1), (0.35, 0), (0.75, 0.03), (0.92, 0.2), (0.85, 0.4), (0.45, 0.48), (0.9, 0.6), (1, 0.8),
         (0.85, 0.95), (0.5, 1), (0.05, 0.92)]],
    4: [[(0.75, 1), (0.75, 0), (0, 0.7), (1, 0.7)]],
    5: [[(0.9, 0), (0.15, 0), (0.08, 0.45), (0.45, 0.38), (0.85, 0.48), (1, 0.7), (0.9, 0.9), (0.55, 1),
         (0.05, 0.92)]],
    6: [[(0.85, 0.05), (0.5, 0), (0.2, 0.12), (0.03, 0.45), (0.03, 0.75), (0.2, 0.95), (0.5, 1), (0.85, 0.92),
         (1, 0.72), (0.88, 0.5), (0.55, 0.42), (0.2, 0.5), (0.03, 0.7)]],
    7: [[(0, 0), (1, 0), (0.4, 1)]],
    8: [[(0.5, 0.47), (0.15, 0.37), (0.1, 0.18), (0.25, 0.03), (0.5, 0), (0.75, 0.03), (0.9, 0.18), (0.85, 0.37),
         (0.5, 0.47), (0.1, 0.6), (0, 0.8), (0.15, 0.95), (0.5, 1), (0.85, 0.95), (1, 0.8), (0.9, 0.6),
         (0.5, 0.47)]],
    9: [[(0.97, 0.3), (0.8, 0.5), (0.45, 0.58), (0.12, 0.5), (0, 0.3), (0.12, 0.08), (0.45, 0), (0.8, 0.05),
         (0.97, 0.3), (0.97, 0.55), (0.85, 0.85), (0.55, 1), (0.15, 0.95)]],
}


def digit(d, value, left, top, width, height, token):
    for stroke in DIGITS[value]:
        d.line([(left + x * width, top + y * height) for x, y in stroke], token, 1)


# Figures 2.8 mm high on a pitch of 2 mm; the tenths a size smaller and lower.
SOUNDING_CELLS = {0: 1020, 1: 820, 2: 620, 3: 420, 4: 1220}
CONTOUR_CELLS = {0: 920, 1: 1020, 2: 820, 3: 620, 4: 420, 7: 1220, 8: 720, 9: 1120}
# SOUNDS is the set for depths at or above the safety depth: it stands out (SNDG2), the deeper set recedes.
for prefix, token, cells, subscripts in (("SOUNDG", "SNDG1", SOUNDING_CELLS, {5: 1020}),
                                         ("SOUNDS", "SNDG2", SOUNDING_CELLS, {5: 1020}),
                                         ("SAFCON", "DEPCN", CONTOUR_CELLS, {5: 1220, 6: 1120})):
    for group in range(10 if prefix == "SAFCON" else 6):
        for value in range(10):
            d = Drawing()
            if group in cells:
                digit(d, value, cells[group], 860, 160, 280, token)
            elif group in subscripts:
                digit(d, value, subscripts[group], 960, 110, 200, token)
            else:
                continue
            emit("symbol", "%s%d%d" % (prefix, group, value), "depth figure %d, place %d" % (value, group), d)
    if prefix != "SAFCON":
        glyph(prefix + "B1", "swept depth: bar over the figures",
              lambda d, t=token: d.line([(620, 820), (1380, 820)], t, 1))
        glyph(prefix + "C2", "depth of low accuracy: circle round the figures",
              lambda d, t=token: d.circle(1000, 1000, 380, t, 1))


# Line styles: one repeat from the pivot along growing x.
def line_style(name, description, length, draw, height=60):
    d = Drawing()
    draw(d)
    emit("line", name, description, d, extent=(1000, 1000 - height, 1000 + length, 1000 + height))


def dashes(d, token, dash, gap, length, width=1):
    x = 1000
    while x < 1000 + length:
        d.line([(x, 1000), (min(x + dash, 1000 + length), 1000)], token, width)
        x += dash + gap


line_style("ACHARE51", "anchorage area boundary: dashes with an anchor", 1000,
           lambda d: (dashes(d, "CHMGD", 200, 100, 500, 2), d.call("ACHARE02", 1750, 1000)), 200)
line_style("ACHRES51", "anchoring restricted: dashes with a barred anchor", 1000,
           lambda d: (dashes(d, "CHMGD", 200, 100, 500, 2), d.call("ACHRES51", 1750, 1000)), 250)
line_style("ADMARE01", "administrative boundary", 800, lambda d: dashes(d, "CHGRD", 300, 100, 800), 20)
line_style("CBLARE51", "cable area boundary: dashes with a wave", 900,
           lambda d: (dashes(d, "CHMGD", 300, 100, 400, 1),
                      d.line([(1500, 1000), (1550, 950), (1650, 1050), (1750, 950), (1800, 1000)], "CHMGD", 1)), 80)
line_style("CBLSUB06", "submarine cable", 600,
           lambda d: d.line([(1000, 1000), (1100, 950), (1200, 1000), (1300, 1050), (1400, 1000), (1500, 950),
                             (1600, 1000)], "CHMGD", 1), 80)
line_style("CTNARE51", "caution area boundary", 800,
           lambda d: (dashes(d, "CHMGD", 250, 100, 500, 1), d.line([(1600, 1050), (1650, 950), (1700, 1050),
                                                                   (1600, 1050)], "CHMGD", 1)), 80)
line_style("CTYARE51", "boundary of an area with a caution", 800,
           lambda d: (dashes(d, "CHMGD", 250, 100, 500, 1), d.line([(1650, 940), (1650, 1020)], "CHMGD", 2),
                      d.dot(1650, 1060, "CHMGD", 2)), 80)
line_style("DWRTCL05", "deep water route centreline", 800, lambda d: dashes(d, "TRFCD", 500, 300, 800, 2), 20)
line_style("ENTRES51", "entry restricted area boundary", 800,
           lambda d: (dashes(d, "CHMGD", 250, 100, 500, 1), d.line([(1650, 1000), (1650, 1080)], "CHMGD", 2)), 100)
line_style("FERYRT01", "ferry route", 800, lambda d: dashes(d, "CHMGD", 200, 200, 800, 1), 20)
line_style("FSHRES51", "fishing restricted area boundary", 900,
           lambda d: (dashes(d, "CHMGD", 250, 100, 500, 1),
                      d.line([(1600, 1000), (1650, 960), (1720, 960), (1760, 1000), (1720, 1040), (1650, 1040),
                              (1600, 1000)], "CHMGD", 1)), 80)
line_style("LOWACC21", "coastline of low accuracy", 400, lambda d: dashes(d, "CSTLN", 200, 200, 400, 1), 20)
line_style("LOWACC31", "outline of a danger of low accuracy", 300, lambda d: dashes(d, "CHGRD", 100, 200, 300, 2), 20)
line_style("LOWACC41", "outline of a danger of low accuracy in deep water", 300,
           lambda d: dashes(d, "CHGRD", 100, 200, 300, 1), 20)
line_style("MARSYS51", "boundary between buoyage systems", 800, lambda d: dashes(d, "CHGRD", 400, 200, 800, 1), 20)
line_style("NAVARE51", "navigation area boundary", 800, lambda d: dashes(d, "CHGRF", 400, 200, 800, 1), 20)
line_style("PIPARE51", "pipeline area boundary: dashes with a circle", 900,
           lambda d: (dashes(d, "CHMGD", 300, 100, 400, 1), d.circle(1650, 1000, 50, "CHMGD", 1)), 80)
line_style("PIPSOL05", "submarine pipeline, oil or gas", 500,
           lambda d: (dashes(d, "CHMGD", 300, 200, 300, 1), d.circle(1400, 1000, 40, "CHMGD", 1, "CHMGD")), 60)
line_style("PIPSOL06", "submarine pipeline, water or outfall", 500,
           lambda d: (dashes(d, "CHGRD", 300, 200, 300, 1), d.circle(1400, 1000, 40, "CHGRD", 1)), 60)
line_style("RCRTCL11", "recommended route centreline", 800, lambda d: dashes(d, "TRFCD", 500, 300, 800, 1), 20)
line_style("RECTRC09", "recommended track", 800, lambda d: dashes(d, "CHBLK", 500, 200, 800, 1), 20)
line_style("RECTRC10", "recommended track, one way", 800, lambda d: dashes(d, "CHGRD", 500, 200, 800, 1), 20)
line_style("TIDINF51", "boundary of tidal information", 800, lambda d: dashes(d, "CHGRD", 300, 300, 800, 1), 20)
line_style("ESSARE01", "environmentally sensitive area boundary", 800, lambda d: dashes(d, "CHGRD", 200, 200, 800, 1),
           20)
line_style("FSHFAC02", "fishing facility line", 600,
           lambda d: (d.line([(1000, 1000), (1600, 1000)], "CHGRD", 1),
                      d.line([(1300, 920), (1300, 1080)], "CHGRD", 1)), 100)
line_style("ARCSLN01", "archipelagic sea lane boundary", 800, lambda d: dashes(d, "TRFCD", 300, 200, 800, 1), 20)
line_style("LOWACC01", "line of low accuracy", 400, lambda d: dashes(d, "CHGRD", 150, 250, 400, 1), 20)
line_style("NEWOBJ01", "line of a new object", 600,
           lambda d: (dashes(d, "CHMGD", 300, 100, 400, 1), d.dot(1550, 1000, "CHMGD", 3)), 20)


# Patterns.
def pattern(name, description, fill, draw):
    d = Drawing()
    draw(d)
    emit("pattern", name, description, d, fill=fill)


pattern("FOULAR01", "foul area", "STG CON 800 0",
        lambda d: (d.line([(940, 960), (1060, 960)], "CHGRD", 1), d.line([(940, 1040), (1060, 1040)], "CHGRD", 1),
                   d.line([(970, 920), (970, 1080)], "CHGRD", 1), d.line([(1030, 920), (1030, 1080)], "CHGRD", 1)))
pattern("OVERSC01", "area drawn beyond its compilation scale", "LIN CON 600 0",
        lambda d: d.line([(900, 1100), (1100, 900)], "CHGRF", 1))
pattern("MARCUL02", "marine farm", "STG CON 1500 0", lambda d: (d.pen("CHGRD", 1), d.call("MARCUL02", 1000, 1000)))
pattern("AIRARE02", "airport", "STG CON 2000 0", lambda d: (d.pen("LANDF", 1), d.call("AIRARE02", 1000, 1000)))
pattern("MARSHES1", "marsh", "STG CON 1000 0",
        lambda d: [d.line([(x, 1000), (x + 40, 1000)], "LANDF", 1) for x in (900, 980, 1060)])
pattern("VEGATN03", "wood or forest", "STG CON 900 0",
        lambda d: (d.circle(1000, 960, 60, "LANDF", 1), d.line([(1000, 1020), (1000, 1080)], "LANDF", 1)))
pattern("RCKLDG01", "rocky ledge", "STG CON 700 0",
        lambda d: d.line([(920, 1040), (980, 960), (1020, 1010), (1080, 940)], "CHGRD", 1))
pattern("SNDWAV01", "sand waves", "STG CON 900 0",
        lambda d: d.line([(900, 1000), (950, 960), (1000, 1000), (1050, 960), (1100, 1000)], "CHGRD", 1))
pattern("ICEARE04", "ice area", "LIN CON 800 0", lambda d: d.line([(920, 1000), (1080, 1000)], "CHGRF", 1))
pattern("FSHHAV02", "fish haven", "STG CON 1200 0", lambda d: fish(d, s=0.5, token="CHGRD", width=1))
pattern("NODATA03", "area with no data", "STG CON 1000 0", lambda d: d.dot(1000, 1000, "CHGRD", 2))


def stars(d, count, token="CHGRD"):
    """Zone-of-confidence stars: the better the data, the more stars, on a shallow arc."""
    for i in range(count):
        x = 1000 + (i - (count - 1) / 2) * 200
        y = 1000 - 150 * math.cos((i - (count - 1) / 2) / 2)
        for a in (0, math.pi / 3, 2 * math.pi / 3):
            d.line([(x - 70 * math.cos(a), y - 70 * math.sin(a)), (x + 70 * math.cos(a), y + 70 * math.sin(a))],
                   token, 1)


for name, count, zone in (("DQUALA11", 6, "A1"), ("DQUALA21", 5, "A2"), ("DQUALB01", 4, "B"),
                          ("DQUALC01", 3, "C"), ("DQUALD01", 2, "D")):
    pattern(name, "zone of confidence %s" % zone, "STG CON 2500 0", lambda d, n=count: stars(d, n))
pattern("DQUALU01", "data of unassessed quality", "STG CON 1500 0",
        lambda d: (d.line([(960, 960), (1040, 1040)], "CHGRF", 1), d.line([(1040, 960), (960, 1040)], "CHGRF", 1)))

print("# The main chart library's drawings, written by tools/preslib/ed4_symbols.py: buoys, beacons, marks,")
print("# dangers, restrictions, landmarks, depth figures, line styles and patterns, in the format of")
print("# symbols.txt.")
print()
print("\n\n".join(BLOCKS))
