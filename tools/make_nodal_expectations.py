#!/usr/bin/env python3
"""Writes server/testdata/nodal_expectations.csv: the mean longitudes of the harmonic arguments at a few
argument days, and the eight basic nodal corrections (f, u) with the three special ones (Mm, Mf, M1) at a
few values of the lunar perigee p and the node N, each worked out here from the published formulas and not
from the server's code. The constituent-table tests read the file; run this again only to widen it.
Needs nothing but Python 3.

Rows (angles in degrees, trigonometry on degrees times 0.017453293, arctangents divided by it):
  L,d,h,s,p,N,p1      mean longitudes at 00:00 of argument day d
  B,N,p,i,f,u         basic correction i (1 sqrt(M2), 2 O1, 3 K1, 4 J1, 5 L2, 6 M2, 7 N2, 8 K2)
  S,N,p,name,f,u      the corrections of the special rows Mm, Mf and M1
"""

import math
import pathlib

RAD = 0.017453293
DAYS = [-250000, 0, 730548, 738000, 1000000]
NODES_AND_PERIGEES = [(123.4, 45.6), (-200.25, 300.75), (12345.6, -2718.28)]


def cos(x):
    return math.cos(x * RAD)


def sin(x):
    return math.sin(x * RAD)


def atan2(b, a):
    return math.atan2(b, a) / RAD


def longitudes(d):
    h = 217.266 + 0.985647359343 * d
    s = 261.635 + 13.1763964736 * d
    p = 57.6743 + 0.111403526352 * d
    N = 290.338 - 0.05295365914 * d
    p1 = 248.546 + 0.00004707734 * d
    return h, s, p, N, p1


def basic(N, p):
    f_m2 = 1.0004 - 0.0373 * cos(N) + 0.0002 * cos(2 * N)
    a = 1 - 0.2505 * cos(2 * p) - 0.1102 * cos(2 * p - N) - 0.0156 * cos(2 * p - 2 * N) - 0.037 * cos(N)
    b = -0.2505 * sin(2 * p) - 0.1102 * sin(2 * p - N) - 0.0156 * sin(2 * p - 2 * N) - 0.037 * sin(N)
    return [
        (math.sqrt(f_m2), -1.07 * sin(N)),
        (1.0089 + 0.1871 * cos(N) - 0.0147 * cos(2 * N) + 0.0014 * cos(3 * N),
         10.8 * sin(N) - 1.34 * sin(2 * N) + 0.19 * sin(3 * N)),
        (1.0060 + 0.1150 * cos(N) - 0.0088 * cos(2 * N) + 0.0006 * cos(3 * N),
         -8.86 * sin(N) + 0.68 * sin(2 * N) - 0.07 * sin(3 * N)),
        (1.0129 + 0.1676 * cos(N) - 0.0170 * cos(2 * N) + 0.0016 * cos(3 * N),
         -12.94 * sin(N) + 1.34 * sin(2 * N) - 0.19 * sin(3 * N)),
        (math.sqrt(a * a + b * b), atan2(b, a)),
        (f_m2, -2.14 * sin(N)),
        (f_m2, -2.14 * sin(N)),
        (1.0246 + 0.2863 * cos(N) + 0.0083 * cos(2 * N) - 0.0015 * cos(3 * N),
         -17.74 * sin(N) + 0.68 * sin(2 * N) - 0.04 * sin(3 * N)),
    ]


def special(N, p):
    t = 0.9137 - 0.03569 * cos(N)
    a = 2 * cos(p) + 0.4 * cos(p - N)
    b = sin(p) + 0.2 * sin(p - N)
    return [
        ("Mm", (t * t - 0.3333333333333333) / 0.5021, 0.0),
        ("Mf", 1.043 + 0.414 * cos(N), -23.7 * sin(N) + 2.7 * sin(2 * N) - 0.4 * sin(3 * N)),
        ("M1", math.sqrt(a * a + b * b), atan2(b, a)),
    ]


def main():
    out = ["# Made by tools/make_nodal_expectations.py from the published formulas; see server/testdata/README.md."]
    for d in DAYS:
        out.append("L,%d,%s" % (d, ",".join(repr(v) for v in longitudes(d))))
    for N, p in NODES_AND_PERIGEES:
        for i, (f, u) in enumerate(basic(N, p), start=1):
            out.append("B,%r,%r,%d,%r,%r" % (N, p, i, f, u))
        for name, f, u in special(N, p):
            out.append("S,%r,%r,%s,%r,%r" % (N, p, name, f, u))
    path = pathlib.Path(__file__).resolve().parent.parent / "server/testdata/nodal_expectations.csv"
    path.write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
