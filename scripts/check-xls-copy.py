#!/usr/bin/env python3
"""Checks .xls files whose globals substream went through our BIFF8 record
reader and writer with a reader that is not ours.

For each fixture the copy tool writes a copy (globals read and written back,
sheet substreams copied, sheet positions moved); python3-xlrd then opens the
fixture and the copy and must find the same sheets (names and visibility),
the same cell values (the texts come from the shared strings) and the same
defined names.

Usage: check-xls-copy.py <copy tool> <work folder> <fixture.xls>...
Exits 77 (skipped) when xlrd is missing.
"""

import os
import subprocess
import sys

import peer_tools

try:
    import xlrd
except ImportError:
    peer_tools.missing("xlrd", "python3-xlrd")


def contents(path):
    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        cells = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
        sheets.append((sheet.name, sheet.visibility, cells))
    texts = sorted({v for _, _, cells in sheets for row in cells for v in row if isinstance(v, str) and v})
    names = sorted(name.name for name in book.name_obj_list)
    return sheets, texts, names


def main():
    tool, work, fixtures = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    failures = 0
    for fixture in fixtures:
        copy = os.path.join(work, os.path.basename(fixture))
        subprocess.run([tool, fixture, copy], check=True)
        expected, copied = contents(fixture), contents(copy)
        if expected != copied:
            failures += 1
            print("%s: the copy reads differently" % fixture)
            print("  expected sheets %r" % [(n, v) for n, v, _ in expected[0]])
            print("  copied sheets   %r" % [(n, v) for n, v, _ in copied[0]])
        elif not expected[1]:
            failures += 1
            print("%s: no strings to compare" % fixture)
        else:
            print("%s: %d sheets, %d strings, %d names alike" % (fixture, len(expected[0]), len(expected[1]), len(expected[2])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
