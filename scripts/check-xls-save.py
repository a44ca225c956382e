#!/usr/bin/env python3
"""Checks what our .xls save writes against python3-xlrd and gnumeric.

For each fixture the save tool writes two copies: one saved unchanged and
one after edits (values, formulas, a merge; see storage/xls/tools/SaveBook.cpp).
Then:
- xlrd lists the same BoundSheet8 records (names, visibility, types; macro
  sheets too) in both copies;
- xlrd reads the unchanged copy with the source's sheet names, visibility,
  cell values, cached results and merges, and the names' count (each
  text of a scope once);
- every stream but "Workbook" is byte-identical to the source's (olefile);
- the edited copy's new cells read back in xlrd as our engine computed them
  (string results too long for one record included), and `ssconvert --recalc`
  to CSV gives the same values (runs of "-", IF, CHOOSE, a range ending in
  OFFSET);
- the edited copy's VBA project holds the module the edit added: gsf-vba-dump
  prints its code, and its stream decompresses to it (olefile and the
  decompression of scripts/check-vba-project.py); saved once more unchanged,
  "_VBA_PROJECT_CUR" and every other stream stay byte-identical;
- our own loader reads both copies (the load check and the formula-text check
  of scripts/check-xls-load.py and check-xls-formulas.py run on them).

Usage: check-xls-save.py <save tool> <dump tool> <work folder> <fixture.xls>...
Exits 77 (skipped) when xlrd or olefile is missing.
"""

import csv
import importlib
import io
import os
import re
import shutil
import subprocess
import sys

import peer_tools

try:
    import olefile
    import xlrd
except ImportError:
    peer_tools.missing("xlrd or olefile", "python3-xlrd python3-olefile")

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The edited column (T) and what our engine computes there.
EDITED = [42.5, "changed", 3.0, 6.0, 45.5, "changed!", 123456789.0, 12345.67, 1.0 / 3, "ab" * 5000]
# Row 13 of column T: a result of 16-bit characters over several records.
EDITED_WIDE = "\u00e9\u20ac" * 3000
# The module the edit adds (see SaveBook.cpp).
ADDED_MODULE = b'Sub Changed()\r\n    Range("A1").Value = 7\r\nEnd Sub\r\n'


def content(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    cells[(r, c)] = (cell.ctype, cell.value)
        sheets.append((sheet.name, sheet.visibility, cells, sorted(sheet.merged_cells)))
    # A plain name spelled with the built-in prefix beside the built-in one
    # (a converter writes both for a print area) is that name: the copy
    # holds it once.
    names = {(n.name[len('_xlnm.'):] if n.name.startswith('_xlnm.') else n.name, n.scope)
             for n in book.name_obj_list}
    return sheets, len(names)


def all_sheets(path):
    """Every BoundSheet8 as xlrd reads it (name, visibility, type), macro
    sheets included, which xlrd lists in its log but loads no sheet for."""
    log = io.StringIO()
    xlrd.open_workbook(path, verbosity=2, logfile=log, on_demand=True).release_resources()
    return re.findall(r"BOUNDSHEET: inx=\d+ vis=(\d+) sheet_name='([^']*)' abs_posn=\d+ sheet_type=(0x[0-9a-f]+)",
                      log.getvalue())


def streams(path):
    ole = olefile.OleFileIO(path)
    found = {}
    for entry in ole.listdir(streams=True, storages=False):
        name = "/".join(entry)
        if name != "Workbook":
            found[name] = ole.openstream(entry).read()
    ole.close()
    return found


# Records the save writes new in a worksheet; every other record must come
# through once and in its order.
REGENERATED = {0x0200, 0x0208, 0x005E, 0x0006, 0x0221, 0x0236, 0x04BC, 0x0207, 0x0201, 0x00BE, 0x027E, 0x00BD,
               0x0203, 0x00FD, 0x0205, 0x00D7, 0x01C2, 0x00E5, 0x01BA, 0x020B}


def sheet_records(path):
    """The ids of each sheet substream's kept records, embedded substreams included."""
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    ole.close()
    substreams, current, depth, at = [], None, 0, 0
    while at + 4 <= len(data):
        rid = data[at] | data[at + 1] << 8
        size = data[at + 2] | data[at + 3] << 8
        at += 4 + size
        if rid == 0x0809:
            depth += 1
            if depth == 1:
                current = []
                substreams.append(current)
        if current is not None and (depth > 1 or rid not in REGENERATED):
            current.append(rid)
        if rid == 0x000A:
            depth -= 1
            if depth == 0:
                current = None  # padding after the last substream is no record
    return substreams[1:]


def same_bytes(a, b):
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


def added_module(path):
    """What differs between the edited copy's project and the module the edit added."""
    if not shutil.which("gsf-vba-dump"):
        return []  # the module below stops the run without it
    vba = importlib.import_module("check-vba-project")
    ole = olefile.OleFileIO(path)
    try:
        stream = ole.openstream(["_VBA_PROJECT_CUR", "VBA", "Module1"]).read()
    except OSError:
        return ["no _VBA_PROJECT_CUR/VBA/Module1 stream"]
    finally:
        ole.close()
    found = []
    if ADDED_MODULE not in vba.decompress(stream):
        found.append("Module1 decompresses to other text")
    dumped = vba.gsf_modules(path)
    if ADDED_MODULE not in dumped.get(b"Module1", b""):
        found.append(f"gsf-vba-dump prints {sorted(dumped)} without the added code")
    return found


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    save_tool, dump_tool, work = sys.argv[1:4]
    fixtures = sys.argv[4:]
    os.makedirs(work, exist_ok=True)
    problems = []
    copies = []
    # The save tool saves many books per run: first the unchanged and the
    # edited copy of each fixture, then the unchanged copy saved over itself
    # (the copy of a copy) and the edited copy saved again unchanged.
    names = [os.path.basename(fixture) for fixture in fixtures]
    plains = [os.path.join(work, base) for base in names]
    editeds = [os.path.join(work, "edited-" + base) for base in names]
    agains = [os.path.join(work, "again-" + base) for base in names]
    keeps = [os.path.join(work, "kept-" + base) for base in names]
    first, second = [], []
    for fixture, plain, edited, again, kept in zip(fixtures, plains, editeds, agains, keeps):
        first += [fixture, plain, "--change", fixture, edited]
        second += [again, again, edited, kept]
    subprocess.run([save_tool, *first], check=True)
    for plain, again in zip(plains, agains):
        shutil.copyfile(plain, again)
    subprocess.run([save_tool, *second], check=True)

    for fixture, base, plain, edited, again, kept in zip(fixtures, names, plains, editeds, agains, keeps):
        # A copy with the same bytes as another reads the same: each is
        # loaded and converted once.
        copies += [plain, edited] + ([] if same_bytes(again, plain) else [again])

        if content(plain) != content(fixture):
            problems.append(f"{base}: the unchanged copy reads differently in xlrd")
        if content(again) != content(fixture):
            problems.append(f"{base}: the copy saved over itself reads differently in xlrd")
        if all_sheets(plain) != all_sheets(fixture) or all_sheets(again) != all_sheets(fixture):
            problems.append(f"{base}: the sheet list (macro sheets included) differs: {all_sheets(plain)}")
        if sheet_records(plain) != sheet_records(fixture):
            problems.append(f"{base}: the sheets' other records are not all kept once and in order")
        if streams(plain) != streams(fixture):
            problems.append(f"{base}: streams other than Workbook changed")

        sheet = xlrd.open_workbook(edited, formatting_info=True).sheet_by_index(0)
        got = [sheet.cell_value(r, 19) for r in range(len(EDITED))]
        if got != EDITED:
            problems.append(f"{base}: edited cells read {[str(v)[:40] for v in got]} in xlrd")
        if sheet.cell_value(13, 19) != EDITED_WIDE:
            problems.append(f"{base}: the long 16-bit result reads {sheet.cell_value(13, 19)[:40]!r} in xlrd")
        problems += [f"{base}: {problem}" for problem in added_module(edited)]
        # Saved again unchanged: the project is not written anew.
        if streams(kept) != streams(edited):
            problems.append(f"{base}: an unchanged save of the edited copy changed its other streams")
        if (10, 12, 19, 21) not in sheet.merged_cells:
            problems.append(f"{base}: the new merge is missing")

        if shutil.which("ssconvert"):
            target = os.path.join(work, base + ".csv")
            # The edits are on the first sheet; CSV holds the active one unless told.
            first_sheet = xlrd.open_workbook(edited, on_demand=True).sheet_names()[0]
            subprocess.run(["ssconvert", "--recalc", "-O", "sheet=" + first_sheet, edited, target], check=True,
                           capture_output=True)
            with open(target, newline="") as handle:
                rows = list(csv.reader(handle))
            values = [rows[r][19] if len(rows[r]) > 19 else "" for r in range(6)]
            if values != ["42.5", "changed", "3", "6", "45.5", "changed!"]:
                problems.append(f"{base}: gnumeric computes {values}")

    for script in ("check-xls-load.py", "check-xls-formulas.py"):
        result = subprocess.run([sys.executable, os.path.join(HERE, script), dump_tool] + copies,
                                capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f"{script} on the copies: {result.stdout[-2000:]}{result.stderr[-2000:]}")

    for problem in problems:
        print(problem)
    print(f"{len(fixtures)} fixtures saved, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
