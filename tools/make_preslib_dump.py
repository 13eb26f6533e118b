#!/usr/bin/env python3
"""Parses the generated presentation library text on its own and writes the counts and spot values that
libs/s57/PresLibGenerated_test.cpp expects from our reader.

Usage: make_preslib_dump.py <zv-preslib-generate> <output>
The generator is built with the project (tools/preslibgen). Run once when the generator changes.
"""
import subprocess
import sys

TABLES = ["DAY_BRIGHT", "DAY", "DAY_BLACKBACK", "DUSK", "NIGHT", "NIGHT_UNFILTERED"]


def records(text):
    p = 0
    while p < len(text):
        tag = text[p:p + 4].decode("latin-1")
        length = int(text[p + 4:p + 9])
        data = text[p + 9:p + 9 + length]
        p += 9 + length
        p += 2 if text[p:p + 2] == b"\r\n" else 1
        yield tag, data


def modules(text):
    current = None
    for tag, data in records(text):
        if tag == "0001":
            current = []
        elif tag == "****":
            if current is not None:
                yield current
            current = None
        elif current is not None:
            current.append((tag, data))


def unit(data):
    return data.rstrip(b"\x1f\x1e").decode("latin-1")


def main():
    text = subprocess.run([sys.argv[1]], check=True, capture_output=True).stdout
    colours, symbols = [], {"SYMB": [], "LNST": [], "PATT": []}
    for module in modules(text):
        first = module[0][0]
        if first == "COLS":
            table = TABLES.index(unit(module[0][1])[10:])
            colours += [(table, data[:5].decode("latin-1")) for tag, data in module if tag == "CCIE"]
        elif first in symbols:
            fields = dict((tag[1:], data) for tag, data in module)
            name = fields[{"SYMB": "YMD", "LNST": "IND", "PATT": "ATD"}[first]][:8].decode("latin-1")
            vector = "".join(unit(data) for tag, data in module if tag[1:] == "VCT")
            description = unit(fields["XPO"])
            symbols[first].append((name, description, len(vector), vector.count(";")))
    out = [f"bytes {len(text)}", f"colours {len(colours)}"]
    out += [f"colour {i} {t} {token}" for i, (t, token) in enumerate(colours) if i % 37 == 0]
    for kind, label in (("SYMB", "point"), ("LNST", "line"), ("PATT", "pattern")):
        listed = symbols[kind]
        out.append(f"{label}s {len(listed)}")
        out += [f"{label} {i} {n} {len(d)} {length} {commands}"
                for i, (n, d, length, commands) in enumerate(listed) if i % 97 == 0 or i == len(listed) - 1]
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
