#!/usr/bin/env python3
"""Writes the byte samples that the text-encoding tests of libs/pmx compare against.

Run once from the checkout root; the output is committed under libs/pmx/testdata/. The bytes come from
converters independent of ours: Python's codecs, and iconv for UTF-7 (Python writes the optional
punctuation of UTF-7 directly; iconv, like the Windows converter, puts it in Base64).
"""

import pathlib
import subprocess
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs" / "pmx" / "testdata"

# Text the 8-bit code page can hold: accents, the euro sign and typographic marks of its 0x80-0x9F range.
LATIN = (
    "Tide at Port-of-Spain: 1.5 m \u2014 \u201chigh\u201d water, caf\u00e9 \u00c6r\u00f8 \u20ac12 "
    "\u2030 \u2039ok\u203a \u0152uvre, na\u00efve fa\u00e7ade; \u00ff\n"
)
# Beyond it: other scripts, a character outside the basic plane, and the characters that UTF-7 treats
# specially (+, -, ~, \\, !).
WIDE = LATIN + "\u65e5\u672c \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \U0001d11e a+b-c ~x\\y! \u00e9-\u00e9A\n"


def write(name: str, data: bytes) -> None:
    (OUT / name).write_bytes(data)
    print(f"{name}: {len(data)} bytes")


def main() -> int:
    OUT.mkdir(parents=True, exist_ok=True)
    write("latin.utf8", LATIN.encode("utf-8"))
    write("latin.cp1252", LATIN.encode("cp1252"))

    # Every byte the code page defines above the ASCII controls, and what it stands for.
    table = bytes(b for b in range(0x20, 0x100) if b != 0x7F and b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D))
    write("cp1252-table.bin", table)
    write("cp1252-table.utf8", table.decode("cp1252").encode("utf-8"))

    write("wide.utf8", WIDE.encode("utf-8"))
    write("wide-bom.utf8", b"\xef\xbb\xbf" + WIDE.encode("utf-8"))
    write("wide-le.utf16", WIDE.encode("utf-16-le"))
    write("wide-be.utf16", WIDE.encode("utf-16-be"))
    write("wide-le-bom.utf16", b"\xff\xfe" + WIDE.encode("utf-16-le"))
    write("wide-be-bom.utf16", b"\xfe\xff" + WIDE.encode("utf-16-be"))
    utf7 = subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-7"], input=WIDE.encode("utf-8"),
                          capture_output=True, check=True).stdout
    write("wide.utf7", utf7)
    return 0


if __name__ == "__main__":
    sys.exit(main())
