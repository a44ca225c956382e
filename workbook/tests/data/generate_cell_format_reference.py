#!/usr/bin/env python3
"""Computes the cases of CELL's format kinds ("format", "color",
"parentheses", "prefix", "protect", "width") with two independent engines
and writes cell_format_reference.tsv beside this script.

The book is written by openpyxl, the one tool here that gives cells number
formats, alignments, protection and column widths; gnumeric's ssconvert
--recalc and headless LibreOffice compute it. Run by hand when the cases
change (/usr/bin/python3 with python3-openpyxl, gnumeric and
libreoffice-calc-nogui); the tests only read the generated file.
CellFormatKindsTest.cpp builds the same cells (CELLS below) in a book of its
own, and the xlsx peer test loads the book write_book writes.

Where the engines disagree, the case line carries both answers and the
expected value is the empty text: formulas do not tell what the engines
disagree on.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.styles import Alignment, Protection

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "formula", "tests", "data"))

import reference_engines  # noqa: E402

# cell, value, number format, horizontal alignment, locked
CELLS = [
    ("A1", 1234.5, "0", None, True), ("A2", 1234.5, "0.00", None, True), ("A3", 1234.5, "#,##0", None, True),
    ("A4", 1234.5, "#,##0.00", None, True), ("A5", 0.25, "0%", None, True), ("A6", 0.25, "0.00%", None, True),
    ("A7", 1234.5, "0.00E+00", None, True), ("A8", 1234.5, "General", None, True),
    ("A9", 1234.5, '"$"#,##0.00', None, True), ("A10", -5, "0;[Red]-0", None, True),
    ("A11", 45000, "m/d/yyyy", None, True), ("A12", -5, "#,##0_);(#,##0)", None, True),
    ("A13", -5, "0.00;[Red]-0.00", None, True), ("A14", 45000, "mmm-yy", None, True),
    ("A15", 1234.5, "0.000", None, True), ("A16", 1234.5, "#,##0.0", None, True),
    ("A17", 1.5, "[h]:mm", None, True), ("A18", 1234.5, "0E+00", None, True), ("A19", 0.25, "0.0%", None, True),
    ("A20", 1234.5, "00.0", None, True), ("A21", 1234.5, '"x"0', None, True), ("A22", -5, "[Blue]0", None, True),
    ("B1", "left", None, "left", True), ("B2", "centre", None, "center", True),
    ("B3", "right", None, "right", True), ("B4", "fill", None, "fill", True),
    ("B5", "plain", None, None, True), ("B6", 7, None, "right", True), ("B7", 7, None, None, True),
    ("C1", 1, None, None, True), ("C2", 1, None, None, False),
]
WIDE_COLUMN, WIDE_WIDTH = "D", 20  # column E keeps the default width
FORMULAS = (
    ['=CELL("format",A%d)' % r for r in range(1, 23)]
    + ['=CELL("parentheses",A%d)' % r for r in (1, 8, 10, 12)]
    + ['=CELL("color",A%d)' % r for r in (1, 8, 13, 17, 22)]
    + ['=CELL("prefix",B%d)' % r for r in range(1, 8)] + ['=CELL("prefix",F1)']
    + ['=CELL("protect",C1)', '=CELL("protect",C2)', '=CELL("protect",F1)']
    + ['=CELL("width",D1)', '=CELL("width",E1)']
)
CASE_COLUMN = 10  # K, then the kind probe in L


def write_book(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Data"
    for cell, value, number_format, horizontal, locked in CELLS:
        sheet[cell] = value
        if number_format:
            sheet[cell].number_format = number_format
        if horizontal:
            sheet[cell].alignment = Alignment(horizontal=horizontal)
        if not locked:
            sheet[cell].protection = Protection(locked=False)
    sheet.column_dimensions[WIDE_COLUMN].width = WIDE_WIDTH
    for i, formula in enumerate(FORMULAS):
        case = sheet.cell(row=i + 1, column=CASE_COLUMN + 1, value=formula)
        sheet.cell(row=i + 1, column=CASE_COLUMN + 2,
                   value='=IF(ISERROR({0}),"e",IF(ISNUMBER({0}),"n","s"))'.format(case.coordinate))
    book.save(path)


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    results = []
    for i in range(len(FORMULAS)):
        row = (rows[i] if i < len(rows) else []) + [""] * (CASE_COLUMN + 2)
        results.append(reference_engines.typed(row[CASE_COLUMN], row[CASE_COLUMN + 1]))
    return results


def gnumeric(book, tmp):
    out = os.path.join(tmp, "gnumeric.csv")
    subprocess.run(["ssconvert", "--recalc", "-T", "Gnumeric_stf:stf_assistant",
                    "-O", "sheet=Data format=raw separator=;", book, out],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_csv(out)


def libreoffice(book, tmp):
    program = reference_engines.soffice()
    if program is None:
        return None
    out_dir = os.path.join(tmp, "lo")
    os.mkdir(out_dir)
    subprocess.run([program, "--headless", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
                    "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,false,true,false,false",
                    "--outdir", out_dir, book],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    produced = os.path.join(out_dir, "cells.csv")
    return read_csv(produced) if os.path.exists(produced) else None


def main():
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "cells.xlsx")
        write_book(book)
        gn = gnumeric(book, tmp)
        lo = libreoffice(book, tmp)
    lines = [reference_engines.header("generate_cell_format_reference.py", lo is not None)]
    for i, formula in enumerate(FORMULAS):
        g = gn[i]
        if lo is None or reference_engines.same(g, lo[i]):
            lines.append("\t".join(["case", formula, g[0], g[1]]))
            continue
        shown = ["%s:%s" % (r[0], "".join(ch if ch >= " " else "\\x%02x" % ord(ch) for ch in r[1]))
                 for r in (g, lo[i])]
        lines.append("\t".join(["case", formula, "s", "", "gnumeric=" + shown[0], "libreoffice=" + shown[1],
                                "choice=none: the engines disagree, so the text is empty"]))
    with open(os.path.join(HERE, "cell_format_reference.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
