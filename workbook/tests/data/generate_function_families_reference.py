#!/usr/bin/env python3
"""Computes the cases of FunctionFamiliesTest.cpp with two independent
engines (gnumeric's ssconvert --recalc and LibreOffice, see
formula/tests/data/reference_engines.py) and writes
function_families_reference.tsv beside this script: one "family" line per
family, then its case lines.

Run by hand when the cases change (with /usr/bin/python3, gnumeric and
libreoffice-calc-nogui installed); the tests only read the generated file.
Where the engines disagree, a case line carries both answers and the choice
with its reason (CHOICES below).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "formula", "tests", "data"))

import reference_engines  # noqa: E402

# The sheet of the test book (FunctionFamiliesTest.cpp builds the same).
DATA = [
    ("A1", "n", "1"), ("A2", "n", "5"), ("A3", "s", "abc"), ("A4", "b", "TRUE"),
    ("A6", "e", "#DIV/0!", "=1/0"),
    ("B1", "n", "2"), ("B2", "n", "4"), ("B3", "n", "6"), ("B4", "n", "8"), ("B5", "n", "10"), ("B6", "n", "12"),
    ("C1", "s", "", '=""'), ("C2", "s", "x"), ("C4", "n", "0"),
    ("D1", "s", "apple"), ("D2", "s", "banana"), ("D3", "s", "apricot"), ("D4", "s", "a*c"),
    ("E1", "n", "1"), ("E2", "n", "2"), ("E3", "n", "3"), ("E4", "n", "4"),
    ("F1", "s", "3"), ("F2", "s", " 12 "), ("F3", "s", "2024-01-31"),
    ("H1", "e", "#N/A", "=NA()"), ("H2", "e", "#DIV/0!", "=1/0"), ("H3", "n", "3"), ("H4", "s", "x"),
    ("H5", "e", "#N/A", "=NA()"),
]

# Texts read as numbers, dates and times by every function that takes a
# number (ROUND shows the number read).
NUMBER_TEXTS = [
    ".5", "5.", "+5", "- 5", "5-", "1,000,00", "1,2,3", "$-5", "-$5", "5 %", "%5", "0x10", "1e", "12:70",
    "25:00", "1:2:3:4", "1 000", "1.5.2", "Jan 2024", "2024-02-30", "30-Feb-2024", "1e5%", "((5))", "(-5)",
    "1 1/0", "1/0", "0 3/4", "12:30:45.5", "1:30 PM", "13:00 PM", "2024-01-10T10:00", "Monday", "$", "-", ".",
    "1,5", "12,345.6", "1.2e+3", "9999-12-31", "10000-01-01", "1899-12-31", "1900-01-01", "1900-02-29",
    "1900-02-28", "TRUE",
]

FAMILIES = [
    ("RoundingToMultiples", [
        "=CEILING(9999999999999,0.21)", "=CEILING(9999999999999,7)", "=FLOOR(9999999999999,0.21)",
        "=FLOOR(9999999999999,7)", "=CEILING(123456789012345,0.7)", "=FLOOR(1E+20,3)", "=CEILING(1E+20,3)",
        "=CEILING(2.5,1)", "=CEILING(-2.5,1)", "=CEILING(-2.5,-1)", "=CEILING(2.5,-1)", "=CEILING(-2.5,2)",
        "=CEILING(-2.5,-2)", "=CEILING(0.3,0.1)", "=CEILING(4.2,0.05)", "=CEILING(0,5)", "=CEILING(5,0)",
        "=CEILING(-5,0)", "=CEILING(-4,2)", "=CEILING(1.5,\"0.5\")", "=CEILING(1.5,\"1/2/2000\")", "=CEILING(1.5,\"x\")",
        "=FLOOR(2.5,1)", "=FLOOR(-2.5,1)", "=FLOOR(-2.5,-1)", "=FLOOR(2.5,-1)", "=FLOOR(-2.5,2)",
        "=FLOOR(-2.5,-2)", "=FLOOR(0.3,0.1)", "=FLOOR(4.2,0.05)", "=FLOOR(0,5)", "=FLOOR(5,0)", "=FLOOR(0,0)",
        "=FLOOR(-5,0)", "=FLOOR(-4,2)", "=FLOOR(1.5,\"1/2/2000\")", "=FLOOR(1.5,A3)", "=FLOOR(7,A5)",
        "=CEILING.MATH(2.5)", "=CEILING.MATH(2.5,-2)", "=CEILING.MATH(-2.5,2)", "=CEILING.MATH(-2.5,-2)",
        "=CEILING.MATH(-2.5,2,1)", "=CEILING.MATH(-2.5,-2,-1)", "=CEILING.MATH(-2.5,2,0)", "=CEILING.MATH(2.5,0)",
        "=CEILING.MATH(9999999999999,7)", "=CEILING.MATH(9999999999999,0.21)", "=CEILING.MATH(-4,2,1)",
        "=CEILING.MATH(1.5,\"1/2/2000\")",
        "=FLOOR.MATH(2.5)", "=FLOOR.MATH(2.5,-2)", "=FLOOR.MATH(-2.5,2)", "=FLOOR.MATH(-2.5,-2)",
        "=FLOOR.MATH(-2.5,2,1)", "=FLOOR.MATH(-2.5,-2,-1)", "=FLOOR.MATH(-2.5)", "=FLOOR.MATH(2.5,0)",
        "=FLOOR.MATH(9999999999999,7)", "=FLOOR.MATH(9999999999999,0.21)", "=FLOOR.MATH(-4,2,1)",
    ]),
    ("TextPlacesLiteralsAndGeneral", [
        "=TEXT(12,\"00-00-00-00\")", "=TEXT(1234,\"0-0\")", "=TEXT(12345,\"#-##0\")",
        "=TEXT(123456789,\"000-00-0000\")", "=TEXT(5551234,\"###-####\")", "=TEXT(12,\"0 0\")",
        "=TEXT(1234,\"00\\-00\")", "=TEXT(7,\"0-0\")", "=TEXT(1234.5,\"#,##0.00\")", "=TEXT(42,\"\\N\\o\\. 0\")",
        "=TEXT(3.5,\"0.0 \\k\\g\")", "=TEXT(123456,\"0 00 000\")", "=TEXT(-12,\"00-00\")",
        "=TEXT(12.345,\"0-0.00\")", "=TEXT(1234567,\"#,##0-0\")",
        "=TEXT(5,\"###-####\")", "=TEXT(5.25,\"# ?/?\")", "=TEXT(1.23,\"0 00\")", "=TEXT(12345.678,\"00-0.0\")",
        "=TEXT(1/3,\"General\")", "=TEXT(2/3,\"General\")", "=TEXT(-1/3,\"General\")", "=TEXT(12.5,\"General\")",
        "=TEXT(1234567.891,\"General\")", "=TEXT(123456789012,\"General\")", "=TEXT(1/7*1000,\"General\")",
        "=TEXT(3,\"General\")", "=TEXT(PI(),\"General\")",
        "=TEXT(1/3,\"general\")",
    ]),
    ("CriteriaOfConditionalFunctions", [
        "=COUNTIF(H1:H5,#N/A)", "=COUNTIF(H1:H5,NA())", "=COUNTIF(H1:H5,\"#N/A\")", "=COUNTIF(H1:H5,\"=#N/A\")",
        "=COUNTIF(H1:H5,\"<>#N/A\")", "=COUNTIF(H1:H5,#DIV/0!)", "=COUNTIF(H1:H5,H2)", "=COUNTIF(H1:H5,A6)",
        "=SUMIF(H1:H5,#N/A,B1:B5)", "=SUMIF(H1:H5,\"<>#N/A\",B1:B5)", "=AVERAGEIF(H1:H5,#N/A,B1:B5)",
        "=COUNTIFS(H1:H5,#N/A,B1:B5,\">2\")", "=COUNTIF(B1:B6,A5)", "=COUNTIF(C1:C4,A5)", "=SUMIF(C1:C4,A5,B1:B4)",
        "=COUNTIFS(C1:C4,A5)", "=COUNTIF(D1:D4,\"a*\")", "=COUNTIF(D1:D4,\"<>a*\")", "=COUNTIF(D1:D4,\">b\")",
        "=COUNTIF(D1:D4,\"=a~*c\")", "=COUNTIF(D1:D4,\"?????\")", "=COUNTIF(D1:D4,\"<>*an*\")",
        "=COUNTIF(D1:D4,\"=*p*\")", "=COUNTIF(B1:B6,\">=\"&B3)", "=COUNTIF(B1:B6,\"<>4\")",
        "=COUNTIF(D1:D4,\"<>\")", "=COUNTIF(A1:A6,TRUE)", "=COUNTIF(A1:A6,\"TRUE\")",
        "=COUNTIF(A1:A6,\">=abc\")", "=SUMIF(D1:D4,\"a*\",E1:E4)", "=AVERAGEIF(D1:D4,\"<>banana\",E1:E4)",
        "=COUNTIF(B1:B6,\"4\")", "=COUNTIF(F1:F3,3)", "=COUNTIF(F1:F3,\"3\")", "=COUNTIF(B1:B6,\">\"&A5)",
        "=COUNTIF(B1:B6,\"=\")", "=COUNTIF(D1:D4,\"a?c\")", "=COUNTIF(D1:D4,\"<b*\")",
    ]),
    ("NumberSystemsCharactersDatesAndCashFlows", [
        "=BIN2DEC(\"1111111111\")", "=BIN2DEC(\"111\")", "=BIN2DEC(\"12\")", "=BIN2DEC(\"10000000000\")",
        "=BIN2DEC(\"1000000000\")", "=BIN2HEX(\"11111111\",4)", "=BIN2HEX(\"1111111111\")", "=BIN2HEX(\"101\",1)",
        "=BIN2HEX(\"1111111111\",4)", "=BIN2HEX(\"101\",11)", "=BIN2HEX(\"2\")",
        "=HEX2DEC(\"FFFFFFFFFF\")", "=HEX2DEC(\"8000000000\")", "=HEX2DEC(\"7FFFFFFFFF\")", "=HEX2DEC(\"fF\")",
        "=HEX2DEC(\"G1\")", "=HEX2DEC(\"10000000000\")",
        "=DEC2HEX(-1)", "=DEC2HEX(255,4)", "=DEC2HEX(-549755813888)", "=DEC2HEX(549755813888)",
        "=DEC2HEX(255,1)", "=DEC2HEX(-1,12)", "=DEC2HEX(255.9)",
        "=CHAR(0)", "=CHAR(256)", "=CHAR(65)", "=CHAR(65.9)", "=CHAR(-1)",
        "=DATE(10000,1,1)", "=DATE(9999,12,31)", "=DATE(9999,13,1)", "=DATE(-1,1,1)",
        "=DATE(2024,1,0)", "=DATE(99,1,1)",
        "=FV(0.05,10,-100)", "=FV(0,10,-100,-1000)", "=FV(0.05,10,-100,0,1)", "=FV(0.05,10,-100,0,2)",
        "=FV(-1,10,-100)", "=FV(0.05,-10,-100)",
        "=NPV(0.1,-100,50,60,70)", "=NPV(-1,1,2)", "=NPV(0.1,B1:B6)", "=NPV(0.1,A1:A4)", "=NPV(0.1,\"5\",2)",
        "=EFFECT(0.1,4)", "=EFFECT(0.1,0.5)", "=EFFECT(0.1,4.9)", "=EFFECT(-0.1,4)", "=EFFECT(0,4)",
        "=IRR({-100,50,60})", "=IRR({-100,10,10})", "=IRR({100,50})", "=IRR({-100,200,-50},0.5)",
        "=IRR({-1000,100,100,100,100,100,100,100,100,100,100})", "=IRR({-100,0,0,0,0,0,200})",
        "=XIRR({-100,110},{43831,44197})", "=XIRR({-1000,500,600},{43831,44000,44197})",
        "=XIRR({100,110},{43831,44197})",
        "=XIRR({-1000,100,100,100,1100},{43831,44197,44562,44927,45292})",
        "=XNPV(0.1,{-100,110},{43831,44197})", "=XNPV(-0.5,{-100,110},{43831,44197})",
        "=XNPV(0.1,{-100,110},{43831,43000})", "=XNPV(0.1,{-100,110,5},{43831,44197,44000})",
    ]),
    ("TextOfSmallNegativesAndFractionalSeconds", [
        "=TEXT(-0.0001,\"0\")", "=TEXT(-0.0001,\"00-00-00-00\")", "=TEXT(-0.004,\"0.00\")",
        "=TEXT(-0.0001,\"0%\")", "=TEXT(-0.00001,\"0.0%\")", "=TEXT(-0.0001,\"#,##0\")",
        "=TEXT(-0.0001,\"0;(0)\")", "=TEXT(-0.0001,\"0.0E+0\")", "=TEXT(-0.6,\"0\")", "=TEXT(-0.04,\"0.0\")",
        "=TEXT(277.638/86400,\"hh:mm:ss.000\")", "=TEXT(277.638/86400,\"hh:mm:ss.0\")",
        "=TEXT(277.638/86400,\"mm:ss.00\")", "=TEXT(277.638/86400,\"hh:mm:ss\")",
        "=TEXT(45300.5+1.25/86400,\"yyyy-mm-dd hh:mm:ss.0\")", "=TEXT(277.9996/86400,\"hh:mm:ss.000\")",
        "=TEXT(0.5+0.05/86400,\"h:mm:ss.00 AM/PM\")",
    ]),
    ("RoundingFunctionsReadTextAsNumbers", [
        *["=ROUND(\"%s\",9)" % text for text in NUMBER_TEXTS],
        "=CEILING(10,\"2024-01-10\")", "=CEILING(1.5,\"0.5\")", "=CEILING(1.5,\"1/2/2000\")",
        "=CEILING(\"2024-01-10\",7)", "=FLOOR(\"2024-01-10 18:00\",1)", "=CEILING(\"12:30\",1/24)",
        "=FLOOR(\"$1,000.5\",1)", "=CEILING(\"50%\",0.3)", "=CEILING(\"1 1/2\",1)", "=CEILING(\" 2.5 \",1)",
        "=CEILING(\"1e1\",3)", "=CEILING(\"\",1)", "=CEILING(\"x\",1)", "=FLOOR(2.5,\"\")",
        "=CEILING(2.5,\"1,5\")", "=CEILING(2.5,\"--1\")", "=CEILING(\"2024-13-01\",1)", "=CEILING(\"6 PM\",0.25)",
        "=CEILING(TRUE,1)", "=CEILING(2.5,TRUE)", "=FLOOR(\"7\",F1)",
        "=CEILING.MATH(\"2024-01-10\",7)", "=CEILING.MATH(2.5,\"0.5\")", "=CEILING.MATH(2.5,\"x\")",
        "=CEILING.MATH(2.5,2,\"1\")", "=CEILING.MATH(-2.5,2,\"x\")", "=FLOOR.MATH(\"2.5\")",
        "=FLOOR.MATH(2.5,\"1/2/2000\")", "=FLOOR.MATH(\"Jan 5, 2024\",7)",
        "=MROUND(10,)", "=MROUND(,3)", "=MROUND(10,3)", "=MROUND(\"10\",\"3\")", "=MROUND(10,\"2024-01-10\")",
        "=MROUND(-10,3)", "=MROUND(7.5,\"x\")", "=ROUND(\"2.567\",2)", "=INT(\"2024-01-10 18:00\")",
    ]),
    ("CharactersOfTheCodePage", [
        "=CHAR(127)", "=CHAR(128)", "=CHAR(130)", "=CHAR(133)", "=CHAR(145)", "=CHAR(150)", "=CHAR(153)",
        "=CHAR(156)", "=CHAR(159)", "=CHAR(160)", "=CHAR(169)", "=CHAR(200)", "=CHAR(233)", "=CHAR(255)",
        "=CODE(CHAR(128))", "=CODE(CHAR(153))", "=CODE(CHAR(233))", "=CODE(CHAR(255))",
    ]),
    ("NumbersWrittenAsTextArguments", [
        "=SUM(\"7\")", "=SUM(\"1\",\"1.1\",\"2.99999\")", "=COUNT(\"23\")", "=SUM(F1)", "=COUNT(F1:F3)",
        "=SUM(\"x\",1)", "=COUNT(\"x\",1)", "=COUNTA(\"x\",1)", "=AVERAGE(\"4\",2)", "=MAX(\"9\",1)",
        "=MIN(\"-9\",1)", "=PRODUCT(\"3\",2)", "=SUM(\"2024-01-31\")", "=COUNT(\"2024-01-31\")",
        "=SUM(\"TRUE\",1)", "=COUNT(TRUE,1)", "=SUM(TRUE,1)", "=AVERAGE(TRUE,2)", "=MAX(TRUE,0)", "=SUM(\"\")",
        "=SUMSQ(\"3\")", "=MEDIAN(\"1\",\"5\",3)", "=AVERAGE(\"x\",2)", "=MAX(\"x\",1)", "=SUM({\"7\",1})",
        "=COUNT({\"7\",1})", "=MAXA(\"9\",1)", "=SUM(\"$1,000\")", "=SUM(\"50%\")", "=COUNT(\"12:30\")",
        "=SUM(A3:A4,\"1\")", "=COUNT(A1:A4,\"1\",\"a\")", "=STDEV(\"1\",\"3\")", "=VAR(\"1\",\"3\")",
        "=LARGE({\"5\",1},1)",
    ]),
    ("ErrorsGivenDirectlyToCounts", [
        "=COUNT(#N/A,1)", "=COUNT(1,#N/A)", "=COUNT(1/0,1,2)", "=COUNT(NA())", "=COUNT(#N/A,#DIV/0!)",
        "=COUNT(H1:H5,#DIV/0!)", "=COUNT(A6,1)", "=COUNT(IF(TRUE,#N/A),1)", "=COUNTA(#N/A,1)", "=COUNTA(1/0,1)",
        "=COUNTA(NA())", "=COUNTA(#VALUE!,\"\",TRUE)", "=COUNTA(A6,#N/A)", "=COUNTA(H1:H5,#REF!)",
        "=SUM(#N/A,1)", "=SUM(A1:A2,1/0)", "=AVERAGEA(#N/A,1)", "=MAX(#N/A,1)", "=MIN(#N/A,1)",
        "=STDEV(#N/A,1,2)", "=AND(#N/A,TRUE)", "=COUNTIF(#N/A,1)",
    ]),
    ("CashFlowsWithLogicalsAndBlanks", [
        "=XIRR({-100,TRUE,110},{43831,44000,44197})", "=XNPV(0.1,{-100,TRUE,110},{43831,44000,44197})",
        "=XIRR(B1:B3,A1:A3)", "=XNPV(0.1,A1:A2,B1:B2)", "=XNPV(0.1,A1:A5,B1:B5)", "=XNPV(0.1,C3:C4,B1:B2)",
        "=XNPV(0.1,A4:A5,B1:B2)", "=XIRR(A1:A5,B1:B5)", "=XNPV(0.1,B1:B3,{43831,44000,44197})",
        "=NPV(0.1,TRUE,2)", "=NPV(0.1,A1:A5)", "=NPV(0.1,\"5\",2)", "=NPV(0.1,\"x\",2)", "=NPV(0.1,,2)",
        "=IRR({-100,TRUE,60,60})", "=FV(0.05,10,-100,,)", "=FV(0.05,10,,-100)", "=FV(\"0.05\",10,-100)",
        "=FV(0.05,10,-100,0,\"1\")", "=FV(0.05,10,-100,0,TRUE)", "=FV(0.05,10.7,-100)",
        "=EFFECT(0.1,\"4\")", "=EFFECT(0.1,TRUE)", "=EFFECT(0.1,1)", "=EFFECT(0.1,0.9)", "=EFFECT(\"10%\",4)",
        "=XIRR({-1000,200,300,400,500},{39448,39630,39813,39995,40179})",
        "=XIRR({-10000,2750,4250,3250,2750},{39448,39508,39751,39859,39904})",
        "=XIRR({-100,110},{43831,44197},0.5)",
    ]),
    ("CellsAndPositions", [
        "=CELL(\"address\",A2)", "=CELL(\"address\",$B$3:C9)", "=CELL(\"col\",C5)", "=CELL(\"row\",C5)",
        "=CELL(\"contents\",B2)", "=CELL(\"contents\",A3)", "=CELL(\"type\",A3)", "=CELL(\"type\",A5)",
        "=CELL(\"type\",B1)", "=CELL(\"type\",C1)", "=CELL(\"prefix\",A3)", "=CELL(\"prefix\",B1)",
        "=CELL(\"format\",B1)", "=CELL(\"protect\",A1)", "=CELL(\"parentheses\",A1)", "=CELL(\"contents\",A6)",
        "=CELL(\"ADDRESS\",D4)", "=CELL(\"nonsense\",A1)", "=CELL(\"row\",B2:C9)",
        "=ROW(D:D)", "=COLUMN(2:2)", "=ROW(INDIRECT(\"D:D\"))", "=COLUMN(INDIRECT(\"3:3\"))", "=ROW(C3:C9)",
        "=COLUMN(C3:F3)", "=SUM(ROW(A1:A4))", "=ROW(D:D)+1", "=INDEX(ROW(A1:A4),3)",
    ]),
]

# Where the two engines disagree: the engine whose answer the fixture takes,
# and why.
LO = "libreoffice"
GN = "gnumeric"
LO_NAMES = "gnumeric does not know the name"
TRADITION_SIGN = "a negative significance rounds a negative number away from zero (FLOOR toward it)"
LO_WILDCARDS = "criteria with an operator take wildcards too"
LO_ERRORS = "a criteria text naming an error matches that error"
CHOICES = {
    "=CEILING(-2.5,-1)": (GN, TRADITION_SIGN), "=CEILING(-2.5,-2)": (GN, TRADITION_SIGN),
    "=FLOOR(-2.5,-1)": (GN, TRADITION_SIGN), "=FLOOR(-2.5,-2)": (GN, TRADITION_SIGN),
    "=FLOOR(5,0)": (GN, "FLOOR divides by its significance"), "=FLOOR(-5,0)": (GN, "FLOOR divides by its significance"),
    "=FLOOR(7,A5)": (GN, "not reviewed: the test departs from both"),
    '=TEXT(1/3,"General")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(2/3,"General")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(-1/3,"General")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(1/7*1000,"General")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(PI(),"General")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(1/3,"general")': (LO, "not reviewed: the test departs from both"),
    '=TEXT(42,"\\N\\o\\. 0")': (LO, "a character after a backslash is shown as it is"),
    '=TEXT(3.5,"0.0 \\k\\g")': (LO, "a character after a backslash is shown as it is"),
    '=COUNTIF(H1:H5,"#N/A")': (LO, LO_ERRORS), '=COUNTIF(H1:H5,"=#N/A")': (LO, LO_ERRORS),
    '=COUNTIF(H1:H5,"<>#N/A")': (LO, LO_ERRORS), '=SUMIF(H1:H5,"<>#N/A",B1:B5)': (LO, LO_ERRORS),
    "=COUNTIF(C1:C4,A5)": (LO, "an empty criteria cell matches as the number 0, as COUNTIFS takes it"),
    "=SUMIF(C1:C4,A5,B1:B4)": (LO, "an empty criteria cell matches as the number 0, as COUNTIFS takes it"),
    '=COUNTIF(D1:D4,"<>a*")': (LO, LO_WILDCARDS), '=COUNTIF(D1:D4,"=a~*c")': (LO, LO_WILDCARDS),
    '=COUNTIF(D1:D4,"<>*an*")': (LO, LO_WILDCARDS), '=COUNTIF(D1:D4,"=*p*")': (LO, LO_WILDCARDS),
    '=COUNTIF(A1:A6,"TRUE")': (GN, "the criteria TRUE matches the Boolean, not the number 1"),
    '=COUNTIF(A1:A6,">=abc")': (GN, "a text operand compares with texts only"),
    "=COUNTIF(F1:F3,3)": (GN, "a number criteria matches number text too"),
    "=CHAR(0)": (GN, "character codes run from 1 to 255"),
    "=DATE(10000,1,1)": (GN, "years end with 9999"),
    "=NPV(-1,1,2)": (GN, "a rate of -1 divides by zero"),
    '=NPV(0.1,"5",2)': (GN, "texts given directly are dropped, as for every number list"),
    "=EFFECT(0,4)": (GN, "a nominal rate must be above zero"),
    "=IRR({-100,10,10})": (GN, "the rate is found where one exists"),
    '=CELL("prefix",B1)': (GN, "a number has no prefix"),
    '=CELL("format",B1)': (GN, "the General format is G"),
}
CHOICES.update({
    '=TEXT(277.638/86400,"hh:mm:ss")': (GN, "without places for them the seconds are rounded"),
    '=TEXT(277.9996/86400,"hh:mm:ss.000")': (GN, "the seconds are rounded to the places shown"),
    '=ROUND("1.5.2",9)': (LO, "points do not separate the parts of a date"),
    '=ROUND("1899-12-31",9)': (GN, "not reviewed: the test departs from both"),
    '=ROUND("2024-01-10T10:00",9)': (GN, "a date and a time are separated by a space"),
    '=ROUND("10000-01-01",9)': (GN, "years end with 9999"),
    '=ROUND("1e5%",9)': (GN, "a number with an exponent may carry a percent sign"),
    '=ROUND("1900-01-01",9)': (GN, "serial 1 is 1 January 1900"),
    '=ROUND("1900-02-28",9)': (GN, "serial 1 is 1 January 1900"),
    '=MROUND(10,)': (GN, "an omitted argument is 0"), '=MROUND(,3)': (GN, "an omitted argument is 0"),
    '=MROUND(-10,3)': (GN, "a number and a multiple of opposite signs have no multiple"),
})
CP1252 = "CHAR gives the character of the book's code page, Windows-1252"
for code in (128, 130, 133, 145, 150, 153, 156, 159, 160, 169, 200, 233, 255):
    CHOICES["=CHAR(%d)" % code] = (GN, CP1252)
    CHOICES["=CODE(CHAR(%d))" % code] = (GN, CP1252)
DIRECT_TEXT = "a number written as text or a Boolean given directly counts; other text there is #VALUE!"
for f in ['=COUNT("23")', '=SUM("x",1)', '=COUNT("2024-01-31")', '=SUM("TRUE",1)', '=COUNT(TRUE,1)', '=SUM(TRUE,1)',
          '=AVERAGE(TRUE,2)', '=MAX(TRUE,0)', '=SUM("")', '=AVERAGE("x",2)', '=MAX("x",1)', '=COUNT("12:30")',
          '=COUNT(A1:A4,"1","a")']:
    CHOICES[f] = (LO, DIRECT_TEXT)
for f in ['=SUM({"7",1})', '=COUNT({"7",1})', '=LARGE({"5",1},1)']:
    CHOICES[f] = (LO, "text inside an array is passed over, as in cells")
for f in ['=SUM("7")', '=SUM("1","1.1","2.99999")', '=AVERAGE("4",2)', '=MAX("9",1)', '=MIN("-9",1)',
          '=PRODUCT("3",2)', '=SUM("2024-01-31")', '=SUMSQ("3")', '=MEDIAN("1","5",3)', '=SUM("$1,000")',
          '=SUM("50%")', '=SUM(A3:A4,"1")', '=STDEV("1","3")', '=VAR("1","3")']:
    CHOICES[f] = (LO, "not reviewed: the test departs from both")
LOGICAL_FLOW = "a Boolean among the cash flows is #VALUE!"
for f in ['=XIRR({-100,TRUE,110},{43831,44000,44197})', '=XNPV(0.1,{-100,TRUE,110},{43831,44000,44197})',
          '=IRR({-100,TRUE,60,60})']:
    CHOICES[f] = (GN, LOGICAL_FLOW)
CHOICES['=IRR({-100,TRUE,60,60})'] = (GN, "not reviewed: the test departs from both")
CHOICES['=XNPV(0.1,A1:A5,B1:B5)'] = (GN, "text among the cash flows is #VALUE!")
for f in ['=XNPV(0.1,C3:C4,B1:B2)', '=XNPV(0.1,A4:A5,B1:B2)']:
    CHOICES[f] = (GN, "not reviewed: the test departs from both")
CHOICES['=NPV(0.1,TRUE,2)'] = (GN, "Booleans given directly are dropped, as texts are")
CHOICES['=NPV(0.1,"x",2)'] = (GN, "texts given directly are dropped, as for every number list")
CHOICES['=NPV(0.1,,2)'] = (GN, "an omitted value is dropped")
for f in ["2.5)", "2.5,-2)", "-2.5,2)", "-2.5,-2)", "-2.5,2,1)", "-2.5,-2,-1)", "-2.5,2,0)", "2.5,0)",
          "9999999999999,7)", "9999999999999,0.21)", "-4,2,1)", '1.5,"1/2/2000")', "-2.5)",
          '"2024-01-10",7)', '2.5,"0.5")', '2.5,"x")', '2.5,2,"1")', '-2.5,2,"x")', '"2.5")', '2.5,"1/2/2000")',
          '"Jan 5, 2024",7)']:
    CHOICES["=CEILING.MATH(" + f] = (LO, LO_NAMES)
    CHOICES["=FLOOR.MATH(" + f] = (LO, LO_NAMES)


def main():
    cases = [formula for _, formulas in FAMILIES for formula in formulas]
    results, both = reference_engines.run(DATA, cases)
    lines = [reference_engines.header("generate_function_families_reference.py", both)]
    first = 0
    for family, formulas in FAMILIES:
        lines.append("family\t" + family)
        lines += reference_engines.case_lines(formulas, None, results[first:first + len(formulas)], CHOICES)
        first += len(formulas)
    with open(os.path.join(HERE, "function_families_reference.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
