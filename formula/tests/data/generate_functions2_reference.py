#!/usr/bin/env python3
"""Computes the expected results of the lookup, statistical, date, financial
and database function cases with two independent engines (gnumeric's
ssconvert --recalc and LibreOffice, see reference_engines.py) and writes
them to functions2_reference.tsv beside this script.

Run by hand when the case list changes (apt-get install gnumeric first;
LibreOffice is installed on first use); the tests only read the generated
file. Where the engines disagree, a case line carries both answers and the
choice with its reason (CHOICES below).

Output lines, tab separated:
  cell  <A1>  <kind>  <value>            a data cell of the sheet "Data"
  case  <formula>  <kind>  <value>       a formula and its expected result
kind: n number, s text, b Boolean, e error, z empty; an array result is
kind a<R>x<C> with the elements joined by '|' as kind:value.
"""
import os
import sys

import reference_engines

HERE = os.path.dirname(os.path.abspath(__file__))

# Data cells: (cell, kind, value).
DATA = [
    # unsorted keys with their values, texts for MATCH
    ("A1", "n", "3"), ("A2", "n", "1"), ("A3", "n", "2"),
    ("B1", "s", "c"), ("B2", "s", "a"), ("B3", "s", "b"),
    # a table sorted by its keys
    ("D1", "n", "1"), ("D2", "n", "2"), ("D3", "n", "3"), ("D4", "n", "4"), ("D5", "n", "5"),
    ("E1", "s", "one"), ("E2", "s", "two"), ("E3", "s", "three"), ("E4", "s", "four"),
    ("E5", "s", "five"),
    # a 3x3 grid, its first row sorted
    ("G1", "n", "1"), ("H1", "n", "2"), ("I1", "n", "3"),
    ("G2", "n", "4"), ("H2", "n", "5"), ("I2", "n", "6"),
    ("G3", "n", "7"), ("H3", "n", "8"), ("I3", "n", "9"),
    # a database with a text in a numeric field
    ("K1", "s", "Region"), ("L1", "s", "Sales"), ("M1", "s", "Units"),
    ("K2", "s", "East"), ("L2", "n", "10"), ("M2", "n", "1"),
    ("K3", "s", "West"), ("L3", "n", "20"), ("M3", "n", "2"),
    ("K4", "s", "East"), ("L4", "n", "30"), ("M4", "s", "x"),
    ("K5", "s", "North"), ("L5", "n", "40"), ("M5", "n", "4"),
    ("K6", "s", "West"), ("L6", "n", "50"), ("M6", "n", "5"),
    # criteria ranges
    ("O1", "s", "Region"), ("O2", "s", "East"), ("O3", "s", "West"),
    ("P1", "s", "Sales"), ("P2", "s", ">15"),
    ("Q1", "s", "Region"), ("Q2", "s", "South"),
    ("R1", "s", "Sales"),
    ("S1", "s", "Region"), ("T1", "s", "Sales"), ("S2", "s", "West"), ("T2", "s", ">25"),
    # mixed values for the statistics (row 6 and 7 empty)
    ("U1", "n", "1"), ("U2", "n", "2"), ("U3", "n", "2"), ("U4", "s", "x"), ("U5", "b", "TRUE"),
    ("U8", "n", "5"),
    # ranks
    ("W1", "n", "1"), ("W2", "n", "3"), ("W3", "n", "3"), ("W4", "n", "5"),
    # cash flows and their dates
    ("X1", "n", "-100"), ("X2", "n", "30"), ("X3", "n", "40"), ("X4", "n", "50"), ("X5", "n", "10"),
    ("Y1", "n", "43831"), ("Y2", "n", "43952"), ("Y3", "n", "44075"), ("Y4", "n", "44197"),
    ("Y5", "n", "44400"),
]

S = "DATE(2020,3,1)"
M = "DATE(2028,11,15)"
BOND = "DATE(2020,2,15),DATE(2027,11,15),0.0575"

# Formulas evaluated on the sheet "Data" (cell references are to it).
# An entry (formula, rows, columns) has an array result of that size.
CASES = [
    # lookup and reference
    '=VLOOKUP(3,A1:B3,2,FALSE)', '=VLOOKUP(1,A1:B3,2,FALSE)', '=VLOOKUP(2,A1:B3,2,FALSE)',
    '=VLOOKUP(4,A1:B3,2,FALSE)', '=VLOOKUP(2.5,D1:E5,2)', '=VLOOKUP(0,D1:E5,2)',
    '=VLOOKUP(9,D1:E5,2,TRUE)', '=VLOOKUP(3,D1:E5,3)', '=VLOOKUP(3,D1:E5,0)',
    '=VLOOKUP("TWO",E1:E5,1,FALSE)', '=VLOOKUP(5,D1:E5,2,TRUE)',
    '=HLOOKUP(2,G1:I3,3,FALSE)', '=HLOOKUP(2.5,G1:I3,2)', '=HLOOKUP(2,G1:I3,4,FALSE)',
    '=HLOOKUP(0,G1:I3,2)',
    '=MATCH(2.5,{1,2,3})', '=MATCH(0,{3,2,1},-1)', '=MATCH(2,{1,2,3},0)', '=MATCH("B",B1:B3,0)',
    '=MATCH(1,A1:A3,0)', '=MATCH(4.5,D1:D5)', '=MATCH(0,D1:D5)', '=MATCH(7,A1:A3,0)',
    '=MATCH(2,B1:B3,0)', '=MATCH(6,G1:I3,0)',
    '=INDEX(G1:I3,2,3)', '=SUM(INDEX(G1:I3,0,2))', '=ROWS(INDEX(G1:I3,0,2))', '=INDEX(G1:I3,4,1)',
    '=INDEX(G1:I3,-1,1)', '=INDEX(G1:I3,1,-1)', '=INDEX(G1:I1,3)', '=INDEX(G1:G3,2)',
    '=INDEX({1,2,3},2)', '=INDEX({1,2;3,4},2,1)', '=SUM(INDEX(G1:I3,2,0))', '=SUM(INDEX(G1:I3,0,0))',
    '=INDEX({1,2;3,4},3,1)', '=INDEX(G1:I3,1,4)',
    '=ROWS(OFFSET(G1:I3,1,1))', '=COLUMNS(OFFSET(G1:I3,1,1))', '=OFFSET(G1,1,1)',
    '=SUM(OFFSET(G1,1,1,2,2))', '=OFFSET(G1,0,0,0)', '=OFFSET(G1:I3,1,1)', '=OFFSET(G1,-1,0)',
    '=INDIRECT("G2")', '=INDIRECT("Data!H2")', '=SUM(INDIRECT("G1:I1"))', '=INDIRECT("nonsense")',
    '=ADDRESS(1,1)', '=ADDRESS(1,1,4)', '=ADDRESS(2,3,2)', '=ADDRESS(2,3,3)', '=ADDRESS(1,28)',
    '=ADDRESS(1,1,1,TRUE,"Data")', '=ADDRESS(1,1,1,TRUE,"[Book]Data")',
    '=CHOOSE(2,10,20,30)', '=CHOOSE(0,10,20)', '=CHOOSE(4,10,20,30)', '=CHOOSE(1,10)',
    '=CHOOSE(2.9,10,20,30)',
    '=ROW(G2)', '=COLUMN(H1)', '=ROWS(G1:I3)', '=COLUMNS(G1:I1)', '=ROW(H2:I3)',
    '=LOOKUP(2.5,D1:E5)', '=LOOKUP(2.5,D1:D5,E1:E5)', '=LOOKUP(0,D1:D5,E1:E5)', '=LOOKUP(9,D1:D5,E1:E5)',
    ('=TRANSPOSE({1,2,3})', 3, 1), '=HYPERLINK("http://example.com")',
    # statistics
    '=AVERAGE(1,2,3,4)', '=AVERAGE(U1:U8)', '=AVERAGE(U6:U7)', '=AVERAGEA(TRUE,"x")', '=AVERAGEA(5,7)',
    '=AVERAGEA(U1:U8)', '=AVERAGEIF(A1:A3,">1")', '=AVERAGEIF(K2:K6,"East",L2:L6)',
    '=AVERAGEIF(A1:A3,">9")', '=AVERAGEIFS(L2:L6,K2:K6,"West",L2:L6,">25")',
    '=AVERAGEIFS(L2:L6,K2:K6,"South")',
    '=COUNT(U1:U8)', '=COUNT(1,2,"x")', '=COUNTA(U1:U8)', '=COUNTBLANK(U1:U8)',
    '=COUNTIF(K2:K6,"East")', '=COUNTIF(L2:L6,">=30")', '=COUNTIFS(K2:K6,"West",L2:L6,">25")',
    '=FORECAST(4,{2,4,6},{1,2,3})', '=FORECAST(4,{2,4},{1,1})',
    '=LARGE({3,1,4,1,5},2)', '=LARGE({1,2},3)', '=SMALL({3,1,4,1,5},2)', '=SMALL({3,1},0)',
    '=MEDIAN(1,2,3,4)', '=MEDIAN(5,1,3)',
    '=INTERCEPT({2,4,7},{1,2,3})', '=SLOPE({2,4,7},{1,2,3})', '=SLOPE({1},{1})',
    '=INTERCEPT({1,2},{1,1})', '=SLOPE({1,2},{1,2,3})',
    '=GAMMALN(4)', '=GAMMALN(0.5)', '=GAMMALN(0)', '=GAMMALN(10.5)',
    '=PERCENTILE({1,2,3,4},0.5)', '=PERCENTILE({1,2,3,4},0)', '=PERCENTILE({1,2,3,4},1)',
    '=PERCENTILE({1,2,3,4},0.3)', '=PERCENTILE({1,2,3,4},1.5)', '=PERCENTILE({7},0.4)',
    '=PERCENTRANK({1,2,3,4},2)', '=PERCENTRANK({1,2,3,4},2.5)', '=PERCENTRANK({1,2,3,4},0)',
    '=PERCENTRANK({1,2,3,4},5)', '=PERCENTRANK({1,2,4,8},3,2)',
    '=STDEV(1,2,3,4)', '=STDEV(5)', '=STDEV.P(2,4)', '=STDEV.S(2,4,9)', '=STDEV.P(U1:U8)',
    '=VAR(1,2,3,4)', '=VAR(5)', '=VAR.P(1,2,3,4)', '=VAR.S(1,2,3,4)', '=VAR.P(5)',
    '=MODE(1,2,2,3,3)', '=MODE(1,2,3)', '=MODE.SNGL(4,4,1)',
    '=NORMDIST(1,0,1,TRUE)', '=NORMDIST(1,0,1,FALSE)', '=NORM.DIST(0.5,1,2,TRUE)',
    '=NORMINV(0.3,1,2)', '=NORM.INV(0.975,0,1)', '=NORMSDIST(-1.5)', '=NORMSDIST(0)',
    '=NORM.S.DIST(1,TRUE)', '=NORM.S.DIST(1,FALSE)',
    '=NORMSINV(0.5)', '=NORMSINV(0.01)', '=NORMSINV(0.99)', '=NORMSINV(0.3)', '=NORMSINV(1)',
    '=LOGNORMDIST(2,0,1)', '=LOGINV(0.5,0,1)', '=LOGNORM.INV(0.3,1,0.5)',
    '=STANDARDIZE(5,3,2)', '=STANDARDIZE(5,3,0)',
    ('=FREQUENCY({1,2,2,5},{2,1})', 3, 1), ('=FREQUENCY(U1:U8,{2})', 2, 1),
    '=RANK(3,W1:W4)', '=RANK(3,W1:W4,1)', '=RANK(4,W1:W4)', '=RANK(5,W1:W4)', '=RANK(1,W1:W4,1)',
    '=INDEX(LINEST({1;3;4;8}),1,1)',
    ('=LINEST({2;4;7},{1;2;3})', 1, 2), ('=LINEST({2;4;7;9},{1;2;3;5},TRUE,TRUE)', 5, 2),
    '=TREND({2;4;6},{1;2;3},4)', ('=TREND({2;4;7},{1;2;3},{4;5})', 2, 1),
    # dates and times
    '=DATE(2020,1,15)', '=DATE(2020,13,1)', '=DATE(2020,0,0)', '=DATE(1900,3,1)', '=DATE(20,1,1)',
    '=DATE(1899,12,31)', '=DATE(2020.7,2.9,3.2)',
    '=DATEDIF(DATE(2020,6,15),DATE(2023,6,20),"y")', '=DATEDIF(DATE(2020,6,15),DATE(2023,6,14),"y")',
    '=DATEDIF(DATE(2020,1,15),DATE(2020,3,14),"m")', '=DATEDIF(DATE(2020,1,15),DATE(2020,3,15),"M")',
    '=DATEDIF(DATE(2020,1,20),DATE(2020,2,10),"md")', '=DATEDIF(DATE(2020,1,15),DATE(2021,3,10),"ym")',
    '=DATEDIF(DATE(2020,1,15),DATE(2021,3,10),"yd")', '=DATEDIF(DATE(2020,1,15),DATE(2021,3,10),"d")',
    '=DATEDIF(DATE(2021,1,15),DATE(2020,3,10),"d")', '=DATEDIF(DATE(2020,1,15),DATE(2021,3,10),"x")',
    '=DATEDIF(DATE(2020,3,15),DATE(2021,1,10),"yd")', '=DATEDIF(DATE(2020,3,15),DATE(2021,1,10),"ym")',
    '=DAY(DATE(2020,2,29))', '=DAY(60)', '=DAYS(DATE(2020,3,1),DATE(2020,2,1))', '=DAYS(10.9,2.1)',
    '=DAYS360(DATE(2020,1,15),DATE(2020,3,31))', '=DAYS360(DATE(2020,1,15),DATE(2020,3,31),TRUE)',
    '=DAYS360(DATE(2020,1,31),DATE(2020,3,31))', '=DAYS360(DATE(2020,3,31),DATE(2020,1,15))',
    '=DAYS360(DATE(2020,12,15),DATE(2020,12,31))',
    '=EDATE(DATE(2021,1,31),1)', '=EDATE(DATE(2021,3,31),-1)', '=EDATE(DATE(2020,2,29),12)',
    '=EOMONTH(DATE(2021,1,15),-1)', '=EOMONTH(DATE(2020,1,15),1)', '=EOMONTH(DATE(2020,1,15),-12)',
    '=HOUR(0.75)', '=HOUR(TIME(25,0,0))', '=MINUTE(0.7604166667)', '=SECOND(TIME(1,2,3))',
    '=SECOND(0.5000057)', '=TIME(25,0,0)', '=TIME(1,30,0)', '=TIME(0,90,30)', '=TIME(48,0,0)',
    '=MONTH(DATE(2020,7,4))', '=MONTH("x")', '=MONTH(0)', '=YEAR(DATE(1999,12,31))', '=YEAR(60)',
    '=WEEKDAY(DATE(2025,1,1))', '=WEEKDAY(DATE(2025,1,1),2)', '=WEEKDAY(DATE(2025,1,1),3)',
    '=WEEKDAY(1)', '=WEEKDAY(59)', '=WEEKDAY(61)', '=WEEKDAY(DATE(1960,5,5))', '=WEEKDAY(DATE(2000,2,29),2)',
    '=WEEKNUM(DATE(2025,1,1))', '=WEEKNUM(DATE(2025,1,4))', '=WEEKNUM(DATE(2025,1,5))',
    '=WEEKNUM(DATE(2025,1,6),2)', '=WEEKNUM(DATE(2025,1,5),2)', '=WEEKNUM(DATE(1950,6,30))',
    '=WEEKNUM(DATE(2024,12,31),1)', '=WEEKNUM(DATE(1900,1,8))',
    '=WORKDAY(DATE(2020,1,3),1)', '=WORKDAY(DATE(2020,1,3),-1)', '=WORKDAY(DATE(2020,1,4),1)',
    '=WORKDAY(DATE(2020,1,4),-1)', '=WORKDAY(DATE(2020,1,3),5,DATE(2020,1,6))', '=WORKDAY(DATE(2020,1,6),0)',
    '=WORKDAY(DATE(2020,1,3),10,{43836,43837})',
    '=YEARFRAC(DATE(2020,1,1),DATE(2020,12,31))', '=YEARFRAC(DATE(2020,12,31),DATE(2020,1,1))',
    '=YEARFRAC(DATE(2020,1,1),DATE(2021,7,1),1)', '=YEARFRAC(DATE(2020,1,15),DATE(2020,3,31),2)',
    '=YEARFRAC(DATE(2020,1,15),DATE(2020,3,31),3)', '=YEARFRAC(DATE(2020,1,15),DATE(2020,3,31),4)',
    '=YEARFRAC(DATE(2020,2,29),DATE(2020,3,31),0)', '=YEARFRAC(DATE(2020,1,1),DATE(2020,1,1))',
    '=YEARFRAC(DATE(2021,3,1),DATE(2021,9,1),1)', '=YEARFRAC(DATE(2020,1,1),DATE(2020,3,1),5)',
    # coupons and bonds
    '=COUPPCD(%s,%s,2)' % (S, M), '=COUPNCD(%s,%s,2)' % (S, M), '=COUPNUM(%s,%s,2)' % (S, M),
    '=COUPNCD(%s,%s,4)' % (S, M), '=COUPPCD(%s,%s,1)' % (S, M), '=COUPNUM(%s,%s,1)' % (S, M),
    '=COUPDAYS(%s,%s,2,0)' % (S, M), '=COUPDAYS(%s,%s,2,1)' % (S, M), '=COUPDAYS(%s,%s,2,2)' % (S, M),
    '=COUPDAYS(%s,%s,2,3)' % (S, M), '=COUPDAYS(%s,%s,2,4)' % (S, M),
    '=COUPDAYBS(%s,%s,2,0)' % (S, M), '=COUPDAYBS(%s,%s,2,1)' % (S, M),
    '=COUPDAYSNC(%s,%s,2,0)' % (S, M), '=COUPDAYSNC(%s,%s,2,1)' % (S, M),
    '=COUPNUM(%s,%s,3)' % (S, M), '=COUPDAYS(%s,%s,2,5)' % (S, M), '=COUPNUM(%s,%s,2)' % (M, S),
    '=COUPPCD(%s,%s,0)' % (S, M), '=COUPDAYBS(%s,%s,4,-1)' % (S, M),
    '=DURATION(DATE(2020,1,1),DATE(2030,1,1),0.05,0.06,2,0)',
    '=MDURATION(DATE(2020,1,1),DATE(2030,1,1),0.05,0.06,2,0)',
    '=DURATION(DATE(2020,1,1),DATE(2030,1,1),0.05,0.06,3,0)',
    '=PRICE(%s,0.065,100,2,0)' % BOND, '=PRICE(%s,0.065,100,4,1)' % BOND,
    '=PRICE(%s,0.065,100,2,7)' % BOND, '=PRICE(DATE(2028,1,1),DATE(2020,1,1),0.05,0.06,100,2)',
    '=YIELD(%s,95.04287,100,2,0)' % BOND, '=YIELD(%s,95.04287,100,3,0)' % BOND,
    '=YIELD(%s,102,100,1,1)' % BOND, '=YIELD(%s,-5,100,2,0)' % BOND,
    '=IRR({-100,110})', '=IRR(X1:X5)', '=IRR({100,100})', '=IRR({-100,30,40,50},0.2)',
    '=IRR({-100,60,60})',
    '=NPV(0.1,110)', '=NPV(0.1,X2:X5)', '=NPV(0.05,-100,{30,40},50)',
    '=PMT(0.1,1,100)', '=PMT(0,10,1000)', '=PMT(0.05,10,1000,0,1)', '=PMT(0.1,1,0,110)',
    '=PV(0.05,10,100)', '=PV(0,10,100)', '=PV(0.05,10,100,0,1)', '=PV(0.05,10,100,1000)',
    '=FV(0,10,-100)', '=FV(0.1,1,-100)', '=FV(0.05,10,-100,-1000,1)', '=FV(0,10,-100,-50)',
    '=XIRR(X1:X5,Y1:Y5)', '=XIRR({-100,110},{43831,44197})', '=XIRR({100,110},{43831,44197})',
    '=XNPV(0.1,X1:X5,Y1:Y5)', '=XNPV(0.1,{-100,110,5},{43831,44197})',
    '=EFFECT(0.12,12)', '=EFFECT(0.12,0)', '=EFFECT(-0.1,4)',
    # database
    '=DAVERAGE(K1:M6,"Sales",O1:O3)', '=DAVERAGE(K1:M6,2,P1:P2)', '=DAVERAGE(K1:M6,"units",O1:O2)',
    '=DAVERAGE(K1:M6,"Sales",Q1:Q2)', '=DAVERAGE(K1:M6,"Nope",O1:O3)', '=DAVERAGE(K1:M6,"Sales",R1)',
    '=DAVERAGE(K1:M6,"Sales",S1:T2)', '=DAVERAGE(K1:M6,"Units",K1:M6)',
]


# Names the reference engine knows only in their older form.
# Where the two engines disagree: the engine whose answer the fixture takes,
# and why. The tests list separately where we answer otherwise than both.
CHOICES = {}

ENGINE_NAMES = [
    ("NORM.S.DIST(1,TRUE)", "NORMSDIST(1)"), ("NORM.S.DIST(1,FALSE)", "NORMDIST(1,0,1,FALSE)"),
    ("STDEV.P(", "STDEVP("), ("STDEV.S(", "STDEV("), ("VAR.P(", "VARP("), ("VAR.S(", "VAR("),
    ("MODE.SNGL(", "MODE("), ("LOGNORM.INV(", "LOGINV("), ("NORM.DIST(", "NORMDIST("),
    ("NORM.INV(", "NORMINV("),
]


def engine_form(formula):
    for ours, theirs in ENGINE_NAMES:
        formula = formula.replace(ours, theirs)
    return formula


def engine_formulas():
    """Each case as one or more engine cells: arrays are read through INDEX."""
    out = []
    for case in CASES:
        if isinstance(case, tuple):
            formula, rows, cols = case
            for r in range(1, rows + 1):
                for c in range(1, cols + 1):
                    out.append("=INDEX(%s,%d,%d)" % (engine_form(formula)[1:], r, c))
        else:
            out.append(engine_form(case))
    return out


def main():
    results, both = reference_engines.run(DATA, engine_formulas())
    lines = [reference_engines.header("generate_functions2_reference.py", both)]
    for entry in DATA:
        lines.append("\t".join(["cell", entry[0], entry[1], entry[2]]))
    lines += reference_engines.case_lines(CASES, None, results, CHOICES)
    with open(os.path.join(HERE, "functions2_reference.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
