#!/usr/bin/env python3
"""Computes the everyday-formula cases of FormulaResultsTest.cpp with two
independent engines (gnumeric's ssconvert --recalc and LibreOffice, see
reference_engines.py) and writes formula_results_reference.tsv beside this
script. The cases are read from the tables of the test, so that the test
and the fixture list the same formulas; one-cell array formulas ("{=...}")
are left to the test.

Run by hand when the cases change (apt-get install gnumeric first;
LibreOffice is installed on first use); the tests only read the generated
file. Where the engines disagree, a case line carries both answers and the
choice with its reason (CHOICES below).
"""
import os
import re
import sys

import reference_engines

HERE = os.path.dirname(os.path.abspath(__file__))

# The sheet of FormulaResultsBook.
DATA = [
    ("A1", "n", "1"), ("A2", "n", "5"), ("A3", "s", "abc"), ("A4", "b", "TRUE"),
    ("A6", "e", "#DIV/0!", "=1/0"),
    ("B1", "n", "2"), ("B2", "n", "4"), ("B3", "n", "6"), ("B4", "n", "8"), ("B5", "n", "10"), ("B6", "n", "12"),
    ("C1", "s", "", '=""'), ("C2", "s", "x"), ("C4", "n", "0"),
    ("D1", "s", "apple"), ("D2", "s", "banana"), ("D3", "s", "apricot"), ("D4", "s", "a*c"),
    ("E1", "n", "1"), ("E2", "n", "2"), ("E3", "n", "3"), ("E4", "n", "4"),
    ("F1", "s", "3"), ("F2", "s", " 12 "), ("F3", "s", "2024-01-31"),
    ("G1", "n", "1"), ("G2", "n", "2"), ("G3", "n", "2"), ("G4", "s", "x"), ("G5", "n", "3"), ("G6", "n", "2"),
    ("I1", "b", "FALSE"), ("I2", "b", "TRUE"), ("I3", "n", "1"), ("I4", "s", "b"), ("I5", "n", "5"),
    ("J1", "n", "1"), ("J2", "n", "2"), ("J3", "n", "3"), ("J4", "n", "4"), ("J5", "n", "5"),
    ("I8", "b", "FALSE"), ("J8", "b", "TRUE"), ("K8", "n", "1"), ("L8", "s", "b"), ("M8", "n", "5"),
    ("I9", "n", "1"), ("J9", "n", "2"), ("K9", "n", "3"), ("L9", "n", "4"), ("M9", "n", "5"),
    ("H1", "n", "10"), ("H2", "n", "20"), ("H3", "n", "30"), ("H4", "n", "40"), ("H5", "n", "50"), ("H6", "n", "60"),
]

# Where the two engines disagree: the engine whose answer the fixture takes,
# and why. The test lists separately where we answer otherwise than both.
LO = "libreoffice"
GN = "gnumeric"
CASE_BY_DEFAULT = "the other engine's new book compares texts with case by its default option"
LO_NAMES = "gnumeric does not know the name"
MIXED_KINDS = "FALSE ranks below TRUE and a sorted search steps over keys of other kinds by that order"
SHORT_RESULTS = "neither engine searches only the keys that have a result; the test lists the departure"
ONE_CRITERION_AT_A_TIME = "in array evaluation a criteria range is taken one element at a time"
CHOICES = {
    '="a"="A"': (GN, CASE_BY_DEFAULT),
    '="abc"<>"ABC"': (GN, CASE_BY_DEFAULT),
    '=0=FALSE': (GN, "values of different kinds are never equal"),
    '="z"<TRUE': (GN, "Booleans rank above texts"),
    '=1E999': (LO, "a number beyond the double range is no number"),
    '=SUM({1E999,1})': (LO, "a number beyond the double range is no number"),
    '=IF("yes",1,2)': (LO, "text other than TRUE and FALSE is no truth value"),
    '=1/3&""': (LO, "numbers become text with 15 significant digits"),
    '=2/3&""': (LO, "numbers become text with 15 significant digits"),
    '=1E-300&""': (LO, "numbers become text with 15 significant digits"),
    '=1E+20&""': (LO, "numbers become text with 15 significant digits"),
    '=LEN(1/3)': (LO, "numbers become text with 15 significant digits"),
    '=MEDIAN({1,2,#N/A})': (GN, "the error is named"),
    '=INDEX(B1:B12,8)': (GN, "a reference to an empty cell shows 0"),
    '=IF(TRUE,)': (GN, "an empty result shows 0"),
    '=A5': (GN, "a reference to an empty cell shows 0"),
    '=VLOOKUP("apricot",D1:E4,2,)': (LO, "an empty range_lookup reads as FALSE"),
    '=VLOOKUP("apricot",D1:E4,2,A5)': (LO, "a blank range_lookup reads as FALSE"),
    '=SUMPRODUCT(LEN(D1:D4))': (LO, "SUMPRODUCT evaluates its arguments as arrays"),
    '=AVERAGEIF(C1:C4,"",B1)': (LO, "the average range takes the criteria range's shape"),
    '=NORM.DIST(1,0,1,TRUE)': (LO, LO_NAMES), '=NORM.INV(0.5,3,2)': (LO, LO_NAMES),
    '=NORM.S.DIST(0,TRUE)': (LO, LO_NAMES), '=NORM.S.INV(0.5)': (LO, LO_NAMES),
    '=LOGNORM.DIST(1,0,1,TRUE)': (LO, LO_NAMES), '=LOGNORM.INV(0.5,0,1)': (LO, LO_NAMES),
    '=CEILING.MATH(2.5,-2)': (LO, LO_NAMES), '=CEILING.MATH(-2.5,2)': (LO, LO_NAMES),
    '=CEILING.MATH(-2.5,2,1)': (LO, LO_NAMES), '=FLOOR.MATH(-2.5,1,1)': (LO, LO_NAMES),
    '=FLOOR.MATH(-2.5)': (LO, LO_NAMES), '=FLOOR.MATH(2.5,-2)': (LO, LO_NAMES),
    '=DAYS360(DATE(2024,2,29),DATE(2024,3,31))': (LO, "the US method counts the last day of February as the 30th"),
    '=HOUR(0.99999999)': (GN, "the time is rounded to the whole second first, as SECOND rounds it"),
    '=MINUTE(0.99999999)': (GN, "the time is rounded to the whole second first, as SECOND rounds it"),
    '=MINUTE(0.5+59.5/86400)': (GN, "the time is rounded to the whole second first, as SECOND rounds it"),
    '=DAY("5 January 2024")': (GN, "a month's full name reads as its month"),
    '="Jan 5, 2024 6 PM"+0': (GN, "a date followed by an hour with AM or PM reads as both"),
    '=MAXA(A3:A4)': (GN, "MAXA counts TRUE as 1"),
    '=NORM.DIST(1,0,1,)': (LO, LO_NAMES), '=NORM.S.DIST(0,)': (LO, LO_NAMES),
    '=LOGNORM.DIST(1,0,1,)': (LO, LO_NAMES),
    '=COUNTIF((B1:B2,B5:B6),">3")': (LO, "the conditional functions match the cells of every area of a union"),
    '=SUMIF((B1:B2,B5:B6),">3")': (LO, "the conditional functions match the cells of every area of a union"),
    '=SUMIFS((B1:B2,B5:B6),(B1:B2,B5:B6),">3")': (GN, "ranges paired position by position cannot be unions"),
    '=AVERAGEIF((B1:B2,B5:B6),">3")': (LO, "the conditional functions match the cells of every area of a union"),
    '=SUMPRODUCT(COUNTIF(G1:G6,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(1/COUNTIF(G1:G6,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(SUMIF(G1:G6,G1:G6,H1:H6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(AVERAGEIF(G1:G6,G1:G6,H1:H6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(SUMIFS(H1:H6,G1:G6,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(AVERAGEIFS(H1:H6,G1:G6,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIFS(G1:G6,G1:G6,H1:H6,">15"))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIFS(G1:G6,G1:G6,G1:G6,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(G1:G6,{2,3,"X"}))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(G1:G6,">"&G1:G3))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(G1:G6,G1:G9))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(G1:G1048576,G1:G6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(G1:G6,G1:H2))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(C1:C4,C1:C4))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(B1:B6,E1:E4))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(SUMIF(D1:D4,D1:D4,E1:E4))': (LO, ONE_CRITERION_AT_A_TIME),
    '=VLOOKUP(TRUE,I1:J5,2)': (GN, MIXED_KINDS),
    '=VLOOKUP(FALSE,I1:J5,2)': (GN, MIXED_KINDS),
    '=VLOOKUP("c",I1:J5,2)': (GN, MIXED_KINDS),
    '=VLOOKUP(TRUE,I1:J5,2,FALSE)': (GN, MIXED_KINDS),
    '=HLOOKUP(TRUE,I8:M9,2)': (GN, MIXED_KINDS),
    '=HLOOKUP(FALSE,I8:M9,2)': (GN, MIXED_KINDS),
    '=MATCH(TRUE,I1:I5)': (GN, MIXED_KINDS),
    '=LOOKUP(TRUE,I1:I5,J1:J5)': (GN, MIXED_KINDS),
    '=LOOKUP(3,E1:E4,D1:D2)': (GN, SHORT_RESULTS),
    '=LOOKUP(9,E1:E4,D1:D3)': (GN, SHORT_RESULTS),
    '=LOOKUP(3,E1:E4,C1:C4)': (GN, "the vectors are lists of their non-empty cells and pair in that order"),
    '=LOOKUP(5,J1:J5,A1:A5)': (GN, "a blank result shows 0; the test lists where the lists pair otherwise"),
    '=SUMPRODUCT(COUNTIF(A1:C6,">"&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(A1:C6,"<"&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(A1:C6,">="&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIF(A1:C6,"<="&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(COUNTIFS(A1:C6,">"&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(ISERROR(SUMIF(G1:G6,A5:A6,H1:H6))*1)': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(SUMIF(A1:C6,">"&J1:J5,H1:J6))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(SUMIFS(H1:J6,A1:C6,"<="&J1:J5))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(IFERROR(AVERAGEIF(A1:C6,"<"&J1:J5,H1:J6),0))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(IFERROR(AVERAGEIFS(H1:J6,A1:C6,">="&J1:J5),0))': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUMPRODUCT(ISERROR(SUMIF(H1:J6,">"&J1:J5,A1:C6))*1)': (LO, ONE_CRITERION_AT_A_TIME),
    '=SUM(MMULT(COUNTIF(G1:G3,G1:G3),{1,1}))': (LO, "MMULT takes its arguments as arrays"),
}


def test_cases():
    source = os.path.join(HERE, "..", "FormulaResultsTest.cpp")
    with open(source, encoding="utf-8") as f:
        text = f.read()
    cases = []
    for literal in re.findall(r'\{"((?:[^"\\]|\\.)*)", "(?:[^"\\]|\\.)*"\}', text):
        formula = literal.replace('\\"', '"').replace("\\\\", "\\")
        # Neither engine reads a whole sheet (gnumeric's is smaller, LibreOffice
        # overflows): those cases are checked against the test's own columns.
        whole_sheet = "1:1048576" in formula or "A:XFD" in formula
        if formula.startswith("=") and formula not in cases and not whole_sheet:
            cases.append(formula)
    return cases


def main():
    cases = test_cases()
    results, both = reference_engines.run(DATA, cases)
    lines = [reference_engines.header("generate_formula_results_reference.py", both)]
    lines += reference_engines.case_lines(cases, None, results, CHOICES)
    with open(os.path.join(HERE, "formula_results_reference.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
