#!/usr/bin/env python3
"""Checks the formulas of our .xls load against two independent readers.

For each fixture the dump tool loads the file through our storage, calculates
the book and prints every formula cell (text and value) and the defined names.
python3-xlrd gives each formula cell's cached value, which our calculated
value must equal, and the names with their scopes; gnumeric's ssconvert gives
the formula texts, which ours must equal up to letter case and the sheet name
gnumeric writes before references to the formula's own sheet. With
--functions the BIFF8 function table (names, fixed argument counts) is
compared with xlrd's.

Usage: check-xls-formulas.py <dump tool> <fixture.xls>...
       check-xls-formulas.py <dump tool> --functions
Exits 77 (skipped) when xlrd or ssconvert is missing.
"""

import gzip
import json
import math
import os
import re
import shutil
import subprocess
import sys

import peer_tools
import tempfile
import xml.etree.ElementTree as ET


try:
    import xlrd
    import xlrd.formula
except ImportError:
    peer_tools.missing("xlrd", "python3-xlrd")

GNM = "{http://www.gnumeric.org/v10.dtd}"

# xlrd's table names index 92 SERIESSUM, an add-in function; the file
# format's table has the chart function SERIES there.
XLRD_TABLE_SLIPS = {92}


def ours(tool, *args):
    return json.loads(subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout)


def check_functions(tool):
    table = {index: (name, fixed, variable) for index, name, fixed, variable in ours(tool, "--functions")}
    problems = []
    for index, definition in xlrd.formula.func_defs.items():
        name, min_args, max_args = definition[0], definition[1], definition[2]
        if index not in table:
            problems.append("index %d (%s): missing" % (index, name))
            continue
        our_name, fixed, variable = table[index]
        if index in XLRD_TABLE_SLIPS:
            continue
        if our_name != name:
            problems.append("index %d: %s, xlrd %s" % (index, our_name, name))
        if min_args == max_args and fixed != min_args and not variable:
            problems.append("%s: fixed count %d, xlrd %d" % (name, fixed, min_args))
        # A function written with a count of its own never uses the fixed one.
        if fixed and min_args != max_args and not variable:
            problems.append("%s: fixed count %d, xlrd %d to %d" % (name, fixed, min_args, max_args))
    return problems


def gnumeric_formulas(path, work):
    target = os.path.join(work, "book.gnumeric")
    subprocess.run(["ssconvert", path, target], check=True, capture_output=True)
    with open(target, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    root = ET.fromstring(data)
    texts = {}
    for sheet in root.iter(GNM + "Sheet"):
        name = sheet.find(GNM + "Name").text
        for cell in sheet.iter(GNM + "Cell"):
            text = cell.text or ""
            if text.startswith("="):
                texts[(name, int(cell.get("Row")), int(cell.get("Col")))] = text
    return texts


NUMBER = re.compile(r"(?<![A-Za-z$\d.])\d+(?:\.\d*)?(?:[Ee][+-]?\d+)?")


def normal(text, sheet, parentheses=True):
    """The text without what the two writers may spell differently: letter
    case, the formula's own sheet before its references, apostrophes around
    sheet names that do not need them, the digits of a number (compared by
    value), gnumeric's backslash in strings, and with parentheses False the
    parentheses gnumeric adds to show precedence."""
    text = text.replace('\\"', '""')
    text = re.sub(r"'((?:[^']|'')*)'!", lambda m: m.group(1).replace("''", "'") + "!", text)
    text = re.sub(r"(?<![\w.])" + re.escape(sheet) + "!", "", text)
    text = NUMBER.sub(lambda m: repr(float(m.group(0))), text)
    if not parentheses:
        text = text.replace("(", "").replace(")", "")
    return text.upper()


def same_value(mine, cell):
    if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return mine is not None and mine[0] == "n" and math.isclose(mine[1], cell.value, rel_tol=1e-9, abs_tol=1e-12)
    if cell.ctype == xlrd.XL_CELL_TEXT:
        # An empty text is also what producers that store no result leave.
        return cell.value == "" or mine == ["s", cell.value]
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return mine == ["b", int(cell.value)]
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return mine == ["e", cell.value]
    return mine is None


def ours_formulas(tool, paths):
    """Each file's formulas and names, from one run of the dump tool (one line each)."""
    out = subprocess.run([tool, "--formulas", *paths], check=True, capture_output=True, text=True).stdout
    books = [json.loads(line) for line in out.splitlines()]
    if len(books) != len(paths):
        sys.exit("the dump tool printed %d books for %d files" % (len(books), len(paths)))
    return books


def check_file(mine, path, work):
    problems = []
    book = xlrd.open_workbook(path)
    texts = gnumeric_formulas(path, work) if shutil.which("ssconvert") else None
    compared = 0
    for index, sheet in enumerate(mine["sheets"]):
        peer = book.sheet_by_index(index)
        for row, col, text, value in sheet["cells"]:
            where = "%s %s!%s" % (os.path.basename(path), sheet["name"], xlrd.cellname(row, col))
            # A volatile function's value is the day's (or the draw's), not the file's.
            volatile = re.search(r"\b(TODAY|NOW|RAND|RANDBETWEEN)\(", text, re.IGNORECASE)
            if not volatile and not same_value(value, peer.cell(row, col)):
                problems.append("%s: value %r, xlrd %r" % (where, value, peer.cell(row, col).value))
            if texts is None:
                continue
            theirs = texts.get((sheet["name"], row, col))
            if theirs is None:
                continue  # a member of a shared expression: gnumeric names it once
            compared += 1
            if normal(text, sheet["name"], False) != normal(theirs, sheet["name"], False):
                problems.append("%s: %s, ssconvert %s" % (where, text, theirs))
    if texts is not None and compared == 0 and any(s["cells"] for s in mine["sheets"]):
        problems.append("%s: no formula text compared" % path)
    my_names = sorted((scope, name) for scope, name, _ in mine["names"])
    # The book names built-in names with the prefix xlrd leaves out, and
    # holds a plain name of a built-in name's text as that built-in name:
    # beside the file's own one in its scope (a converter writes both) it is
    # that one name.
    def held_as(name):
        bare = name.name[len("_xlnm."):] if name.name.lower().startswith("_xlnm.") else name.name
        built_in = BUILT_IN_NAMES.get(bare.lower())
        return "_xlnm." + (built_in or bare) if name.builtin or built_in else name.name
    peer_held = [(n.scope, held_as(n)) for n in book.name_obj_list]
    twins = {held for n, held in zip(book.name_obj_list, peer_held) if n.builtin}
    peer_names = sorted(held for n, held in zip(book.name_obj_list, peer_held) if n.builtin or held not in twins)
    if my_names != peer_names:
        problems.append("%s: names %r, xlrd %r" % (path, my_names, peer_names))
    return problems


# The built-in names' texts, by their lower case.
BUILT_IN_NAMES = {name.lower(): name for name in (
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database", "Criteria", "Print_Area", "Print_Titles",
    "Recorder", "Data_Form", "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase")}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    if sys.argv[2] == "--functions":
        problems = check_functions(tool)
    else:
        if not shutil.which("ssconvert"):
            peer_tools.missing("ssconvert", "gnumeric")
        problems = []
        with tempfile.TemporaryDirectory() as work:
            os.environ.setdefault("HOME", work)
            paths = sys.argv[2:]
            for path, mine in zip(paths, ours_formulas(tool, paths)):
                problems += check_file(mine, path, work)
    for problem in problems:
        print(problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
