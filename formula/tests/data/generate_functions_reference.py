#!/usr/bin/env python3
"""Computes the expected results of the worksheet-function cases with two
independent engines (gnumeric's ssconvert --recalc and LibreOffice, see
reference_engines.py) and writes them to functions_reference.tsv beside
this script.

Run by hand when the case list changes (apt-get install gnumeric first;
LibreOffice is installed on first use); the tests only read the generated
file. Where the engines disagree, a case line carries both answers and the
choice with its reason (CHOICES below).

Output lines, tab separated:
  cell  <A1>  <kind>  <value>  <flags>   a data cell of the sheet "Data"
  case  <formula>  <kind>  <value>       a formula and its expected result
  hidden  <row>                          a hidden row of "Data" (1-based)
kind: n number, s text, b Boolean, e error, z empty; an array result is
kind a<R>x<C> with the elements joined by '|' as kind:value.
"""
import os
import sys

import reference_engines

HERE = os.path.dirname(os.path.abspath(__file__))

# Data cells: (cell, kind, value, flags). Formula cells carry their value as
# the kind/value the tests load, and the formula for the reference engine.
DATA = [
    # criteria column A with the sums in B (powers of two show which matched)
    ("A1", "n", "10"), ("A2", "n", "11"), ("A3", "n", "9"), ("A4", "s", "abc"),
    ("A5", "s", "ABC"), ("A7", "n", "0"), ("A8", "b", "FALSE"),
    ("A9", "s", "a*"), ("A10", "s", "10"),
    ("B1", "n", "1"), ("B2", "n", "2"), ("B3", "n", "4"), ("B4", "n", "8"), ("B5", "n", "16"),
    ("B6", "n", "32"), ("B7", "n", "64"), ("B8", "n", "128"), ("B9", "n", "256"), ("B10", "n", "512"),
    # mixed values with an error inside a range
    ("C1", "n", "1"), ("C2", "e", "#DIV/0!", "=1/0"), ("C3", "n", "3"), ("C4", "s", "4"),
    ("C5", "b", "TRUE"), ("C7", "n", "-5"),
    # wildcard texts
    ("D1", "s", "apple"), ("D2", "s", "apricot"), ("D3", "s", "banana"), ("D4", "s", "a?c"),
    ("D5", "s", "a*c"), ("D6", "s", "abc"),
    # a subtotal block with a nested SUBTOTAL and a hidden row (23)
    ("E20", "n", "1"), ("E21", "n", "2"), ("E22", "n", "3", "=SUBTOTAL(9,E20:E21)"),
    ("E23", "n", "4"), ("E24", "n", "8"),
    ("F1", "n", "1"), ("F2", "n", "2"), ("F3", "n", "3"),
    ("G1", "n", "4"), ("G2", "n", "5"), ("G3", "n", "6"),
    ("H1", "b", "TRUE"), ("H2", "s", "x"), ("H3", "n", "1"),
]
HIDDEN_ROWS = [23]

# Where the two engines disagree: the engine whose answer the fixture takes,
# and why. The tests list separately where we answer otherwise than both.
CHOICES = {
    '=SUBTOTAL(109,E20:E24)': ("gnumeric", "hidden rows reach only the gnumeric book"),
    '=AND("TRUE",1)': ("gnumeric", "text given directly is passed over, not an error"),
    '=AND("FALSE",1)': ("gnumeric", "text given directly is passed over, not an error"),
    '=XOR("True",FALSE)': ("gnumeric", "text given directly is passed over, not an error"),
}
ROUNDING = "a remainder within the dividend's own rounding is none, as the quotient's floor gives it"
for formula in ('=MOD(5,1E-10)*1E+10', '=MOD(1,0.1)', '=MOD(1E+300,7)', '=MOD(7,1E-300)*1E+300', '=MOD(9.9,3.3)',
                '=MOD(-9.9,-3.3)', '=MOD(1E+20,3)'):
    CHOICES[formula] = ("libreoffice", ROUNDING)
for formula in ('=MOD(769095345417861.5,5)', '=MOD(-769095345417863.5,5)', '=MOD(769095345417863.5,-5)',
                '=MOD(0.7,0.1)', '=MOD(3.3,1.1)', '=MOD(34964.2,0.1)', '=MOD(-14712.3,-0.1)',
                '=MOD(12065336.999999998,9)'):
    CHOICES[formula] = ("libreoffice", ROUNDING)
for formula in ('=MOD(6.000000000001,3)*1E+12', '=MOD(1.0000000000001,1)*1E+13', '=MOD(123456789012345.6,7)'):
    CHOICES[formula] = ("libreoffice", "the remainder is what doubles give; a remainder above the dividend's rounding stays")
DIRECT = "a Boolean given directly counts; text there that is no number is #VALUE!"
for formula in ('=MAX("x",2)', '=MAX(TRUE,0)', '=SUM(TRUE,1)', '=SUM("x")'):
    CHOICES[formula] = ("libreoffice", DIRECT)

# Formulas evaluated on the sheet "Data" (cell references are to it).
# An entry (formula, rows, columns) has an array result of that size.
CASES = [
    # arithmetic and concatenation
    '="3"+1', '="abc"+1', '=TRUE+TRUE', '=1/0', '=0/0', '=0^0', '=0^-1', '=0^2', '=5^0',
    '=2^10', '=(-8)^(1/3)', '=10-"2"', '=2*"x"', '=#N/A+1', '=1&2', '="a"&TRUE', '=1.5&"x"',
    '=-"2"', '=0.1+0.2', '=A6+1', '=A6&"x"', '=7/2',
    ('={1,2}+{10;20}', 2, 2), ('={1,2}&"x"', 1, 2), ('={1,2,3}/{1,0,1}', 1, 3),
    ('={1,2,3}+{10,20}', 1, 3), ('=-{1,2}', 1, 2), ('={1,"a"}*2', 1, 2),
    ('=F1:F3*G1:G3', 3, 1), ('={1,2}^{2;3}', 2, 2), ('={1;2}&{"a","b"}', 2, 2),
    # math and trigonometry
    '=ABS(-2.5)', '=ABS("x")', '=ACOS(0.5)', '=ACOS(2)', '=ASIN(0.5)', '=ASIN(-1.5)', '=ATAN(1)',
    '=CEILING(2.5,1)', '=CEILING(4.3,2)', '=CEILING(-2.5,-1)', '=CEILING(2.5,-1)', '=CEILING(0,1)',
    '=CEILING(6,0)', '=COMBIN(5,2)', '=COMBIN(5,5)', '=COMBIN(5,0)', '=COMBIN(2,5)', '=COMBIN(-1,2)',
    '=COS(0)', '=DEGREES(PI())', '=EVEN(1.5)', '=EVEN(3)', '=EVEN(-1)', '=EVEN(0)', '=EVEN(2)',
    '=EXP(1)', '=FACT(5)', '=FACT(0)', '=FACT(20)', '=FACT(-1)', '=FACT(5.9)', '=FACT(171)',
    '=FIXED(1234.567,1)', '=FIXED(1234.567)', '=FIXED(-1234.567,-2)', '=FIXED(1234.567,1,TRUE)',
    '=FLOOR(2.5,1)', '=FLOOR(-2.5,-1)', '=FLOOR(2.5,-1)', '=FLOOR(7,2)',
    '=INT(2.7)', '=INT(-2.3)', '=INT("abc")', '=INT("3.5")', '=INT(TRUE)',
    '=ISEVEN(2.5)', '=ISEVEN(-1)', '=ISODD(3)', '=ISODD(2)',
    '=LN(1)', '=LN(0)', '=LN(-1)', '=LOG(100)', '=LOG(8,2)', '=LOG(0)', '=LOG(8,1)', '=LOG10(1000)',
    '=LOG10(-1)',
    '=MAX(1,5,3)', '=MAX(A1:A10)', '=MAX(C1:C7)', '=MAX(A6:A6)', '=MAX(A6,-5)', '=MAX("3",2)',
    '=MAX("x",2)', '=MAX(TRUE,0)', '=MAX({1,"9",5})', '=MIN(4,2,8)', '=MIN(A1:A10)', '=MIN(C1:C7)',
    '=MIN(#N/A,1)',
    '=MOD(34964.2,0.1)', '=MOD(-14712.3,-0.1)', '=MOD(-184.8,0.3)', '=MOD(6007851.3,1.1)',
    '=MOD(-1184.87,-0.001)', '=MOD(12065336.999999998,9)', '=MOD(-2.5E-14,11)', '=MOD(5.4E-10,-1000000)',
    '=MOD(-3,2)', '=MOD(3,-2)', '=MOD(3,0)', '=MOD(5.5,2)', '=MOD(6,3)', '=MOD(-10,3)', '=MOD(2.5,-1)',
    '=MOD(0.3,0.1)', '=MOD(7,1E+15)', '=MOD(0.001,10000000000)', '=MOD(-7,1E+15)',
    '=MOD(1E+15,7)', '=MOD(-1E+15,-7)', '=SIGN(MOD(-1E-300,1E+300))',
    '=MOD(5,1E-10)*1E+10', '=MOD(1,0.1)', '=MOD(-1,3)', '=MOD(2^52+1,3)', '=MOD(2^52+1,-3)', '=MOD(-(2^52+1),3)',
    '=MOD(6.000000000001,3)*1E+12', '=MOD(1.0000000000001,1)*1E+13', '=MOD(-5.999999999999,-3)', '=MOD(1E+300,7)',
    '=MOD(7,1E-300)*1E+300', '=MOD(9.9,3.3)', '=MOD(-9.9,-3.3)', '=MOD(1E+20,3)',
    '=MOD(769095345417863.5,5)', '=MOD(769095345417861.5,5)', '=MOD(-769095345417863.5,5)',
    '=MOD(769095345417863.5,-5)', '=MOD(2^50+0.5,7)', '=MOD(0.7,0.1)', '=MOD(3.3,1.1)', '=MOD(12345678901234.5,1)',
    '=MOD(123456789012345.6,7)',
    '=CEILING(0.3,0.1)', '=FLOOR(0.3,0.1)', '=ROUND(-0.5,0)', '=ROUNDUP(1E-300,2)',
    '=MROUND(10,3)', '=MROUND(-10,-3)', '=MROUND(10,-3)', '=MROUND(5,0)', '=MROUND(7.5,5)',
    '=ODD(1.5)', '=ODD(0)', '=ODD(-2)', '=ODD(3)', '=PI()',
    '=POWER(2,3)', '=POWER(0,0)', '=POWER(0,-1)', '=POWER(-8,1/3)', '=POWER(4,0.5)',
    '=PRODUCT(2,3,4)', '=PRODUCT(B1:B4)', '=PRODUCT(C1:C7)', '=PRODUCT(A6:A6)', '=PRODUCT("2",3)',
    '=RADIANS(180)',
    '=ROUND(2.5,0)', '=ROUND(-2.5,0)', '=ROUND(1.005,2)', '=ROUND(1.234999995,2)', '=ROUND(0.285,2)',
    '=ROUND(1234.5678,-2)', '=ROUND(-1.5,0)', '=ROUND(2.675,2)', '=ROUND(0.49999,0)', '=ROUND(123.456,1)',
    '=ROUNDDOWN(-0.25,1)', '=ROUNDDOWN(-2.5,0)', '=ROUNDDOWN(3.14159,3)', '=ROUNDDOWN(1299,-2)',
    '=ROUNDUP(-2.5,0)', '=ROUNDUP(0.21,1)', '=ROUNDUP(3.14159,3)', '=ROUNDUP(1234,-2)', '=ROUNDUP(2.3,0)',
    '=ROUNDUP(0.1+0.2,1)', '=ROUNDDOWN(1.1-0.1,0)',
    '=SIGN(-3)', '=SIGN(0)', '=SIGN(2.5)', '=SIN(0)',
    '=SQRT(16)', '=SQRT(-1)', '=SQRT("abc")', '=SQRT("16")',
    '=SQRTPI(1)', '=SQRTPI(0)', '=SQRTPI(-1)',
    '=SUBTOTAL(9,E20:E24)', '=SUBTOTAL(109,E20:E24)', '=SUBTOTAL(1,E20:E24)', '=SUBTOTAL(2,E20:E24)',
    '=SUBTOTAL(3,E20:E24)', '=SUBTOTAL(4,E20:E24)', '=SUBTOTAL(5,E20:E24)', '=SUBTOTAL(6,E20:E24)',
    '=SUBTOTAL(7,E20:E24)', '=SUBTOTAL(8,E20:E24)', '=SUBTOTAL(10,E20:E24)', '=SUBTOTAL(11,E20:E24)',
    '=SUBTOTAL(9,E20:E24,F1:F3)', '=SUBTOTAL(12,E20:E24)',
    '=SUM(1,2,3)', '=SUM(B1:B10)', '=SUM(C1:C7)', '=SUM("3",1)', '=SUM(TRUE,1)', '=SUM("x")',
    '=SUM(#N/A)', '=SUM({1,2,"3",TRUE})', '=SUM(A6:A6)', '=SUM(A1:A3,5)',
    '=SUMSQ(3,4)', '=SUMSQ(B1:B3)',
    '=TAN(0)', '=TRUNC(-2.7)', '=TRUNC(3.14159,2)', '=TRUNC(1234,-2)',
    '=SUMPRODUCT({1,2,3},{4,5,6})', '=SUMPRODUCT({1,2,3},{4,5})', '=SUMPRODUCT(F1:F3,G1:G3)',
    '=SUMPRODUCT({1,2;3,4})', '=SUMPRODUCT({1,"a",3},{1,1,1})', '=SUMPRODUCT(F1:F3,{1,2})',
    ('=MMULT({1,2;3,4},{5;6})', 2, 1), ('=MMULT({1,2;3,4},{1,0;0,1})', 2, 2), '=MMULT({1,2},{3,4})',
    # criteria
    '=SUMIF(A1:A10,">=10",B1:B10)', '=SUMIF(A1:A10,"<10",B1:B10)', '=SUMIF(A1:A10,"<>x",B1:B10)',
    '=SUMIF(A1:A10,"<>10",B1:B10)', '=SUMIF(A1:A10,"=",B1:B10)', '=SUMIF(A1:A10,"",B1:B10)',
    '=SUMIF(A1:A10,"abc",B1:B10)', '=SUMIF(A1:A10,"a*",B1:B10)', '=SUMIF(A1:A10,"a~*",B1:B10)',
    '=SUMIF(A1:A10,"?bc",B1:B10)', '=SUMIF(A1:A10,10,B1:B10)', '=SUMIF(A1:A10,"10",B1:B10)',
    '=SUMIF(A1:A10,0,B1:B10)', '=SUMIF(A1:A10,FALSE,B1:B10)', '=SUMIF(A1:A10,"=abc",B1:B10)',
    '=SUMIF(A1:A10,">a",B1:B10)', '=SUMIF(A1:A10,"<>",B1:B10)', '=SUMIF(A1:A10,"=10",B1:B10)',
    '=SUMIF(B1:B10,">100")', '=SUMIF(D1:D6,"a?c",B1:B6)', '=SUMIF(D1:D6,"a~?c",B1:B6)',
    '=SUMIF(D1:D6,"ap*",B1:B6)', '=SUMIF(D1:D6,"*an*",B1:B6)', '=SUMIF(D1:D6,"*",B1:B6)',
    '=SUMIF(C1:C7,">0",B1:B7)', '=SUMIF(A1:A10,">=10",B1:B1)',
    '=SUMIFS(B1:B10,A1:A10,">=10",A1:A10,"<11")', '=SUMIFS(B1:B10,A1:A10,"a*")',
    '=SUMIFS(B1:B10,A1:A10,"<>abc",B1:B10,">8")', '=SUMIFS(B1:B10,A1:A10,10)',
    '=SUMIFS(B1:B10,A1:A9,">0")', '=SUMIFS(B1:B10,A1:A10,"")', '=SUMIFS(B1:B10,A1:A10,"<>",D1:D10,"")',
    # logical and information
    '=IF(1,2,3)', '=IF(0,2)', '=IF(#N/A,1,2)', '=IF(FALSE,1,"x")', ('=IF({TRUE,FALSE},1,2)', 1, 2),
    '=IFERROR(#DIV/0!,"x")', '=IFERROR(5,"x")', '=IFNA(#DIV/0!,"x")', '=IFNA(#N/A,"x")', '=IFNA(3,"x")',
    ('=IFERROR({1,#N/A},0)', 1, 2),
    '=AND(TRUE,FALSE)', '=AND(TRUE,TRUE)', '=AND(1,0)', '=AND(1,2)', '=AND(A1:A10)', '=AND(H1:H3)',
    '=AND(C1:C7)', '=AND("x",TRUE)', '=AND(A6:A6)', '=OR(0,1)', '=OR(FALSE,#N/A)', '=OR(FALSE,0)',
    '=OR(H1:H3)', '=AND(,TRUE)', '=AND(A6,)', '=OR(A6,)', '=OR(,1)', '=XOR(,TRUE)', '=AND("TRUE",1)',
    '=AND("FALSE",1)', '=OR("false")', '=XOR("True",FALSE)', '=XOR(TRUE,TRUE)', '=XOR(1,0)', '=XOR(TRUE,FALSE,TRUE)', '=XOR(A6,TRUE)',
    '=NOT(TRUE)', '=NOT(0)', '=NOT("x")', '=TRUE()', '=FALSE()',
    '=ISBLANK(A6)', '=ISBLANK("")', '=ISBLANK(A1)', '=ISERR(#N/A)', '=ISERR(#DIV/0!)', '=ISERR(1)',
    '=ISERROR(#N/A)', '=ISERROR(C2)', '=ISNA(#N/A)', '=ISNA(#VALUE!)', '=ISNUMBER("12")', '=ISNUMBER(12)',
    '=ISNUMBER(C2)', '=ISTEXT("a")', '=ISTEXT(1)', '=ISTEXT(A6)', ('=ISNUMBER(C1:C3)', 3, 1),
    '=TYPE(1)', '=TYPE("a")', '=TYPE(TRUE)', '=TYPE(#N/A)', '=TYPE({1,2})', '=TYPE(A6)',
    '=N(12)', '=N("12abc")', '=N(TRUE)', '=N(#N/A)', '=N(A4)', '=NA()',
    # text
    '=CHAR(65)', '=CHAR(0)', '=CHAR(256)', '=CODE("A")', '=CODE("")', '=CODE("abc")',
    '=CONCATENATE("a",1,TRUE)', '=CONCATENATE("x",#N/A)', '=CONCATENATE(1.5,"")',
    '=FIND("B","abc")', '=FIND("b","abc")', '=FIND("","abc")', '=FIND("c","abcabc",4)', '=FIND("x","abc")',
    '=FIND("a","abc",0)', '=FIND("a","abc",5)', '=FIND("","abc",4)',
    '=SEARCH("B","abc")', '=SEARCH("b","abc",0)', '=SEARCH("a?c","xxabc")', '=SEARCH("a*c","xxabbc")',
    '=SEARCH("~?","a?b")', '=SEARCH("x","abc")', '=SEARCH("c","abcabc",4)',
    '=LEN("abc")', '=LEN(123)', '=LEN(TRUE)', '=LEN("")', '=LEN(A6)',
    '=LEFT("abc",2)', '=LEFT("abc")', '=LEFT("abc",0)', '=LEFT("abc",5)', '=LEFT("abc",-1)', '=LEFT(123,2)',
    '=LOWER("AbC")', '=UPPER("aBc")',
    '=MID("abc",2,1)', '=MID("abc",5,2)', '=MID("abc",2,0)', '=MID("abc",0,1)', '=MID("abcdef",2,10)',
    '=MID("abc",1,-1)',
    '=PROPER("hello, world-wide")', '=PROPER("  mary-ann o\'neil ")', '=PROPER("abc1def ÉTÉ")',
    '=PROPER("HELLO")',
    '=REPT("ab",3)', '=REPT("x",0)', '=LEN(REPT("x",40000))', '=REPT("x",-1)', '=REPT("",5)',
    '=RIGHT("abc",2)', '=RIGHT("abc")', '=RIGHT("abc",9)',
    '=SUBSTITUTE("aaa","a","b",2)', '=SUBSTITUTE("aaa","a","b")', '=SUBSTITUTE("aaa","a","ab")',
    '=SUBSTITUTE("abc","","x")', '=SUBSTITUTE("aaa","a","b",0)', '=SUBSTITUTE("aaa","a","b",5)',
    '=SUBSTITUTE("Abab","a","x")', '=SUBSTITUTE("abab","ab","",2)',
    '=TEXT(1234.5,"0.00")', '=TEXT(0.5,"0%")', '=TEXT(1234.567,"#,##0.0")', '=TEXT("abc","0.00")',
    '=TEXT(3,"000")',
    '=TRIM("  a  b  ")', '=TRIM(12)', '=TRIM("a")',
    '=VALUE("12")', '=VALUE("12abc")', '=VALUE(" 1.5e3 ")', '=VALUE("abc")', '=VALUE("-3")',
    '=VALUE("50%")', '=VALUE("1,234")', '=VALUE(7)',
    '=DEC2HEX(255)', '=DEC2HEX(-1)', '=DEC2HEX(255,4)', '=DEC2HEX("abc")', '=DEC2HEX(0)',
    '=BIN2DEC("1011")', '=BIN2DEC("1021")', '=BIN2DEC(101)', '=BIN2DEC("1111111111")', '=BIN2DEC("")',
    '=BIN2HEX("1011")', '=BIN2HEX("1111111111")', '=HEX2DEC("fF")', '=HEX2DEC("FFFFFFFFFF")',
    '=HEX2DEC("xyz")', '=HEX2DEC("7FFFFFFFFF")',
]


def engine_formulas():
    """Each case as one or more engine cells: arrays are read through INDEX."""
    out = []
    for case in CASES:
        if isinstance(case, tuple):
            formula, rows, cols = case
            for r in range(1, rows + 1):
                for c in range(1, cols + 1):
                    out.append("=INDEX(%s,%d,%d)" % (formula[1:], r, c))
        else:
            out.append(case)
    return out


def main():
    results, both = reference_engines.run(DATA, engine_formulas(), HIDDEN_ROWS)
    lines = [reference_engines.header("generate_functions_reference.py", both)]
    for entry in DATA:
        lines.append("\t".join(["cell", entry[0], entry[1], entry[2],
                                "subtotal" if len(entry) > 3 and "SUBTOTAL" in entry[3] else ""]))
    for r in HIDDEN_ROWS:
        lines.append("hidden\t%d" % r)
    lines += reference_engines.case_lines(CASES, None, results, CHOICES)
    with open(os.path.join(HERE, "functions_reference.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
