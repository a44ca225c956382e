"""Runs formula cases through two independent spreadsheet engines, gnumeric
(ssconvert --recalc) and LibreOffice (soffice --headless --convert-to), and
merges their answers for the reference fixtures.

Used by the generate_*_reference.py scripts beside it; run by hand only,
never by CI. gnumeric must be installed (apt-get install gnumeric);
LibreOffice is installed here on first use when it is missing
(libreoffice-calc-nogui). When LibreOffice cannot be installed or run, the
fixtures are made from gnumeric alone and say so in their first line.

A case is a formula on the sheet "Data". Each engine computes it beside
=TYPE() and =ISBLANK() of itself, so that the kind of the result survives
the text export. Results are (kind, value) with kind n number, s text,
b Boolean, e error, z empty.
"""
import csv
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

CASE_COL = 26  # AA: away from the data


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def split_cell(a1):
    letters = "".join(ch for ch in a1 if ch.isalpha())
    col = 0
    for ch in letters:
        col = col * 26 + ord(ch) - 64
    return int(a1[len(letters):]) - 1, col - 1


# LibreOffice writes some errors by number: "Err:502" (invalid argument)
# stands where the other engines say #NUM! or #VALUE!.
LIBREOFFICE_ERRORS = {}


def typed(text, kind, unused=""):
    if kind == "e":
        return "e", LIBREOFFICE_ERRORS.get(text, text)
    if kind == "b":
        return "b", "TRUE" if text.upper() in ("TRUE", "1") else "FALSE"
    if kind in ("n", "z"):
        return kind, "" if kind == "z" else text
    return "s", text


def probe_formulas(i):
    """The kind letter of the case's result, the same way in both engines
    (TYPE of a formula cell differs between them)."""
    ref = "%s%d" % (column_name(CASE_COL), i + 1)
    kind = ('=IF(ISBLANK({0}),"z",IF(ISERROR({0}),"e",IF(ISLOGICAL({0}),"b",'
            'IF(ISNUMBER({0}),"n","s"))))').format(ref)
    return kind, '=""'



# gnumeric ------------------------------------------------------------------

def gnumeric_results(data, formulas, hidden_rows):
    """data: (cell, kind, value[, formula]); formulas: the case texts."""
    def cell_xml(row, col, kind, value, formula=None):
        if formula is not None:
            return '<gnm:Cell Row="%d" Col="%d">%s</gnm:Cell>' % (row, col, escape(formula))
        vt = {"n": 40, "s": 60, "b": 20}[kind]
        return '<gnm:Cell Row="%d" Col="%d" ValueType="%d">%s</gnm:Cell>' % (row, col, vt, escape(value))

    cells = []
    for entry in data:
        row, col = split_cell(entry[0])
        cells.append(cell_xml(row, col, entry[1], entry[2], entry[3] if len(entry) > 3 else None))
    for i, formula in enumerate(formulas):
        cells.append(cell_xml(i, CASE_COL, None, None, formula))
        type_probe, blank_probe = probe_formulas(i)
        cells.append(cell_xml(i, CASE_COL + 1, None, None, type_probe))
        cells.append(cell_xml(i, CASE_COL + 2, None, None, blank_probe))
    rows_xml = "".join('<gnm:RowInfo No="%d" Unit="12.8" Hidden="1"/>' % (r - 1) for r in hidden_rows)
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
           '<gnm:SheetNameIndex><gnm:SheetName>Data</gnm:SheetName></gnm:SheetNameIndex>'
           '<gnm:Sheets><gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:MaxCol>%d</gnm:MaxCol>'
           '<gnm:MaxRow>%d</gnm:MaxRow><gnm:Rows>%s</gnm:Rows><gnm:Cells>%s</gnm:Cells>'
           '</gnm:Sheet></gnm:Sheets></gnm:Workbook>\n') % (CASE_COL + 3, len(formulas) + 30, rows_xml,
                                                             "".join(cells))
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "cases.gnumeric")
        with open(book, "w", encoding="utf-8") as f:
            f.write(xml)
        out = os.path.join(tmp, "cases.txt")
        # Raw numbers keep every digit.
        subprocess.run(["ssconvert", "--recalc", "-T", "Gnumeric_stf:stf_assistant",
                        "-O", "sheet=Data format=raw separator=;", book, out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, delimiter=";"))
    return [read_row(rows, i) for i in range(len(formulas))]


def read_row(rows, i):
    row = list(rows[i]) if i < len(rows) else []
    row += [""] * (CASE_COL + 3 - len(row))
    return typed(row[CASE_COL], row[CASE_COL + 1], row[CASE_COL + 2])


# LibreOffice ---------------------------------------------------------------

def soffice():
    """The soffice program, installed on first use; None when unavailable."""
    found = shutil.which("soffice") or shutil.which("libreoffice")
    if found:
        return found
    if os.geteuid() == 0 and shutil.which("apt-get"):
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "libreoffice-calc-nogui"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which("soffice") or shutil.which("libreoffice")


def libreoffice_results(data, formulas):
    """The same cases through LibreOffice's CSV import (formulas evaluated)
    and CSV export. Hidden rows cannot be given this way. None when
    LibreOffice cannot be installed or run."""
    program = soffice()
    if program is None:
        return None
    width = CASE_COL + 3
    height = max(len(formulas), max(split_cell(e[0])[0] for e in data) + 1)
    grid = [[""] * width for _ in range(height)]
    for entry in data:
        row, col = split_cell(entry[0])
        kind, value = entry[1], entry[2]
        if len(entry) > 3:
            grid[row][col] = entry[3]
        elif kind == "s":
            # Quoted text stays text, even when it reads as a number.
            grid[row][col] = '="%s"' % value.replace('"', '""')
        else:
            grid[row][col] = value
    for i, formula in enumerate(formulas):
        grid[i][CASE_COL] = formula
        grid[i][CASE_COL + 1], grid[i][CASE_COL + 2] = probe_formulas(i)
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "cases.csv")
        with open(source, "w", encoding="utf-8", newline="") as f:
            csv.writer(f, delimiter=";", quoting=csv.QUOTE_MINIMAL).writerows(grid)
        out_dir = os.path.join(tmp, "out")
        os.mkdir(out_dir)
        # Import: ';' separated, UTF-8, formulas evaluated. Export: ';'
        # separated, UTF-8, values as stored (not as shown).
        result = subprocess.run(
            [program, "--headless", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
             "--infilter=CSV:59,34,76,1,,1033,false,false,false,false,false,false,true",
             "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,false,true,false,false",
             "--outdir", out_dir, source],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        produced = os.path.join(out_dir, "cases.csv")
        if result.returncode != 0 or not os.path.exists(produced):
            return None
        with open(produced, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, delimiter=";"))
    return [read_row(rows, i) for i in range(len(formulas))]


# Merging -------------------------------------------------------------------

def same(a, b):
    """Whether two answers agree. LibreOffice keeps Booleans as the numbers
    1 and 0 and names argument errors by number; those forms count as the
    Boolean and as #NUM! or #VALUE!."""
    if a == b:
        return True
    for x, y in ((a, b), (b, a)):
        if x[0] == "b" and y[0] == "n" and y[1] in ("1", "0"):
            return (x[1] == "TRUE") == (y[1] == "1")
        if x[0] == "e" and y[0] == "e" and y[1].startswith("Err:5") and x[1] in ("#NUM!", "#VALUE!"):
            return True
    if a[0] != b[0]:
        return False
    if a[0] == "n":
        try:
            x, y = float(a[1]), float(b[1])
        except ValueError:
            return False
        return abs(x - y) <= 1e-9 * max(1.0, abs(x))
    if a[0] in ("b", "e"):
        return a[1].upper() == b[1].upper()
    return False


def run(data, formulas, hidden_rows=()):
    """Both engines' results per formula: (gnumeric, libreoffice or None),
    and whether LibreOffice ran."""
    gnumeric = gnumeric_results(data, formulas, hidden_rows)
    libre = libreoffice_results(data, formulas)
    if libre is None:
        return [(g, None) for g in gnumeric], False
    return list(zip(gnumeric, libre)), True


def header(script, both):
    engines = "gnumeric's ssconvert and LibreOffice" if both else \
        "gnumeric's ssconvert alone (LibreOffice could not be installed or run)"
    return "# Generated by %s with %s; do not edit." % (script, engines)


def merge_case(formula, gnumeric, libre, choices):
    """The expected elements of one case and the notes of the line.
    gnumeric and libre are the element results (libre None when it did
    not run). Where the engines disagree the line records both, and the
    expected value is that of the engine named in choices (formula ->
    (engine, reason)); without a choice gnumeric's stands, marked so."""
    if libre is None or all(same(g, l) for g, l in zip(gnumeric, libre)):
        return gnumeric, []
    def shown(element):
        # Control characters would break the lines of the fixture.
        text = "".join(ch if ch >= " " else "\\x%02x" % ord(ch) for ch in element[1])
        return "%s:%s" % (element[0], text)

    notes = ["gnumeric=" + "|".join(shown(g) for g in gnumeric),
             "libreoffice=" + "|".join(shown(l) for l in libre)]
    engine, reason = choices.get(formula, ("gnumeric", "not reviewed"))
    notes.append("choice=%s: %s" % (engine, reason))
    return (libre if engine == "libreoffice" else gnumeric), notes


def case_lines(cases, formulas_of, results, choices):
    """The case lines of a fixture. cases: a formula, or (formula, rows,
    columns) for an array result read element by element; results: one
    (gnumeric, libreoffice) pair per engine formula, in order."""
    lines = []
    i = 0
    for case in cases:
        formula, nr, nc = case if isinstance(case, tuple) else (case, 1, 1)
        n = nr * nc
        gnumeric = [results[i + k][0] for k in range(n)]
        libre = None if results[i][1] is None else [results[i + k][1] for k in range(n)]
        i += n
        elements, notes = merge_case(formula, gnumeric, libre, choices)
        if isinstance(case, tuple):
            fields = ["case", formula, "a%dx%d" % (nr, nc), "|".join("%s:%s" % e for e in elements)]
        else:
            fields = ["case", formula, elements[0][0], elements[0][1]]
        lines.append("\t".join(fields + notes))
    return lines
