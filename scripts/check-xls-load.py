#!/usr/bin/env python3
"""Checks what our .xls load puts in a book against python3-xlrd.

For each fixture the dump tool loads the file through our storage and prints
the sheets (name, visibility), every non-empty cell (value, type and format
index) and the
merged ranges; xlrd opens the same file and must find the same.

Usage: check-xls-load.py <dump tool> <fixture.xls>...
Exits 77 (skipped) when xlrd is missing.
"""

import json
import subprocess
import sys

import peer_tools

try:
    import xlrd
except ImportError:
    peer_tools.missing("xlrd", "python3-xlrd")


def peer(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = cell.xf_index
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    cells[(r, c)] = ("n", float(cell.value), xf)
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    # A formula whose cached result is an empty string has no value here or there.
                    if cell.value != "":
                        cells[(r, c)] = ("s", cell.value, xf)
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    cells[(r, c)] = ("b", int(cell.value), xf)
                elif cell.ctype == xlrd.XL_CELL_ERROR:
                    cells[(r, c)] = ("e", int(cell.value), xf)
        merges = sorted((rlo, rhi - 1, clo, chi - 1) for rlo, rhi, clo, chi in sheet.merged_cells)
        sheets.append((sheet.name, sheet.visibility, cells, merges))
    return sheets


def ours(tool, paths):
    """Our load of each file, from one run of the dump tool (one line each)."""
    out = subprocess.run([tool, *paths], check=True, capture_output=True, text=True).stdout
    books = []
    for line in out.splitlines():
        sheets = []
        for sheet in json.loads(line):
            cells = {(r, c): (kind, value, xf) for r, c, (kind, value), xf in sheet["cells"]}
            cells = {k: v for k, v in cells.items() if v[:2] != ("s", "")}
            merges = sorted(tuple(m) for m in sheet["merges"])
            sheets.append((sheet["name"], sheet["visibility"], cells, merges))
        books.append(sheets)
    if len(books) != len(paths):
        sys.exit("the dump tool printed %d books for %d files" % (len(books), len(paths)))
    return books


def main():
    tool, fixtures = sys.argv[1], sys.argv[2:]
    failures = 0
    for fixture, loaded in zip(fixtures, ours(tool, fixtures)):
        expected = peer(fixture)
        if expected == loaded:
            count = sum(len(cells) for _, _, cells, _ in expected)
            print("%s: %d sheets, %d cells alike" % (fixture, len(expected), count))
            continue
        failures += 1
        print("%s: our load differs from xlrd" % fixture)
        print("  xlrd sheets %r" % [(n, v, m) for n, v, _, m in expected])
        print("  our sheets  %r" % [(n, v, m) for n, v, _, m in loaded])
        for (name, _, a, _), (_, _, b, _) in zip(expected, loaded):
            for key in sorted(set(a) | set(b)):
                if a.get(key) != b.get(key):
                    print("  %s %r: xlrd %r, ours %r" % (name, key, a.get(key), b.get(key)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
