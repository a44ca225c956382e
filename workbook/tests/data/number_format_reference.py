#!/usr/bin/env python3
"""Regenerates number_format_reference.tsv: TEXT(value, code) for every case
below, recalculated by gnumeric's ssconvert under the C locale. CI never runs
this script; it only reads the committed TSV.

    python3 number_format_reference.py   (needs ssconvert on the PATH)
"""
import csv
import os
import subprocess
import tempfile

NUMBER_VALUES = ["0", "1", "-1", "0.5", "0.125", "2.5", "2.345", "9.999", "-5", "1234.5",
                 "-1234.5", "12345", "1234567.891", "0.96", "1.5", "0.001", "100"]
NUMBER_CODES = ["0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.0%", "0.00E+00", "##0.0E+0",
                "# ?/?", "# ??/??", "#,##0;(#,##0)", "#,##0.00;[Red](#,##0.00)", "0.0#", "#.##",
                "000.0", "#,##0,", "0.0,,", "$#,##0.00", "\"Total \"0", "0\" units\"", "0;-0;\"zero\"",
                "[>100]\"big\";[<0]\"neg\";\"small\"", "General", "0.000", "#", "0.?", "#,###"]
DATE_VALUES = ["45000", "45000.75", "0.75", "1.5", "36526.5", "60", "61", "1", "0.25", "44927.999988"]
DATE_CODES = ["yyyy-mm-dd", "mm/dd/yyyy", "MM/DD/YYYY", "d-mmm-yy", "d-mmm", "mmm-yy", "mmmm d, yyyy",
              "dddd mmmm d", "ddd", "dddd", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss",
              "m/d/yy h:mm", "mm:ss", "[h]:mm:ss", "mm:ss.0", "yy", "hh:mm:ss", "[mm]:ss", "d/m/yyyy h:mm am/pm"]

# Single cases: tenths of seconds, time rounding near half a second, a text
# section, General's exponent form. A value in quotes is a string.
EXTRA = [("0.000005", "mm:ss.0"), ("0.00001", "mm:ss.0"), ("0.00000578697916", "h:mm:ss"),
         ("\"abc\"", "0;0;0;@\" x\""), ("1E-13", "General"), ("1.23456789E+20", "General"),
         ("123456.789", "General"), ("-0.5", "General"),
         ("0.4", "?/8"), ("1.4", "?/8"), ("0.4", "??/16"), ("0.4", "0/100"), ("0.4", "00/8"), ("-0.4", "?/8"),
         ("0", "?/8"), ("0.4", "?/?"), ("1.4", "?/?"), ("1.4", "# ?/8"), ("-1.4", "# ?/8"),
         ("-1.520833333", "[h]:mm:ss"), ("-1.5", "[mm]:ss"), ("-0.25", "[h]:mm"), ("-0.0001", "0"),
         ("-0.004", "0.00"), ("0.0032134027777777777", "hh:mm:ss.000"), ("0.0032134027777777777", "[ss].00"),
         # Signs under conditions, text sections, exact conditions, General's
         # small numbers, currency groups after the digits, fractions that
         # round to a whole, doubled percent signs, negative dates and times.
         ("-1234.5678", "[Red][<100]0;[Blue][>=100]0"), ("1234.5678", "[Red][<100]0;[Blue][>=100]0"),
         ("-5", "[<0]0;0"), ("-5", "[<=-1]0.0;[>0]0;0"), ("-5", "[>100]0;0"), ("-5", "[<1]0;0"),
         ("\"abc\"", ";;;"), ("\"abc\"", "0.0;;;"), ("\"abc\"", "\"x\"@"), ("\"abc\"", "[Red]@"),
         ("\"abc\"", "0.0"), ("\"abc\"", "0;0"), ("\"abc\"", "0;0;0;\"txt\""),
         ("0.0000001", "[=0]\"zero\";General"), ("0", "[=0]\"zero\";General"),
         ("0.0000015", "General"), ("1E-10", "General"), ("0.0000001", "General"), ("0.000015", "General"),
         ("1234.5", "#,##0.00 [$€-1]"), ("1234.5", "[$€-1] #,##0.00"), ("1234.5", "#,##0.00 [$USD]"),
         ("0.999999999", "?/?"), ("0.999999999", "# ?/?"), ("0.97", "# ?/8"), ("0.97", "?/8"), ("1.97", "# ?/8"),
         ("0.5", "0%%"), ("0.5", "0.0%%"),
         ("-1", "yyyy-mm-dd"), ("-0.5", "mm:ss"), ("-0.5", "h:mm"), ("-1.5", "d-mmm-yy"),
         # A section of text is no number's section.
         ("-5", "#,##0.00;@"), ("-5", "0;@"), ("-2.5", "h:mm;@"), ("-5", "\"x\"@"), ("-5", "@;0"), ("-5", "0;0;@"),
         # An elapsed time that shows as zero takes no minus.
         ("-0.00000001", "[h]:mm:ss"), ("-0.0000001", "[s]"), ("-0.0001", "[mm]:ss"),
         # Digits past the seventeenth significant one are zeros; a percent
         # rounds the decimal value it shows; a fraction after a decimal
         # integer part; a zero placeholder after a '#' decimal one.
         ("1.2345678901234567E+20", "0"), ("1.2345678901234567E+20", "#,##0"), ("1.005", "0%"),
         ("2.5", "0.0 ?/?"), ("2.75", "0.0 ?/4"), ("3.5", "#.#0"), ("3.5", "#.0#"), ("0.25", "#.#0"),
         # The same beside: negative and whole numbers under a fraction
         # after decimals, a negative under "#.#0", percents that round
         # half way in their decimals, noise digits of a negative number.
         ("-2.5", "0.0 ?/?"), ("2", "0.0 ?/?"), ("-2", "0.0 ?/?"), ("0", "0.0 ?/?"), ("0.3333", "0.0 ?/?"),
         ("-2.5", "0.0 ?/4"), ("2", "0.0 ?/4"), ("-3.5", "#.#0"), ("3.456", "#.#0"), ("2.5", "0.#0#"),
         ("-1.005", "0%"), ("0.135", "0%"), ("1.005", "0.0%"), ("2.675", "0%"), ("-0.00049", "0.0%"),
         ("-1.2345678901234567E+20", "0"), ("1.2345678901234567E+20", "0.00"),
         # An exact condition met by a negative; a small number of General's.
         ("-1", "[=-1]0;0"), ("0.0001", "General"),
         # Digits past the seventeenth: an eighteenth of 5 rounds up.
         ("1.2345678901234577E+20", "0")]

HERE = os.path.dirname(os.path.abspath(__file__))


def cases():
    for code in NUMBER_CODES:
        for value in NUMBER_VALUES:
            yield value, code
    for code in DATE_CODES:
        for value in DATE_VALUES:
            yield value, code
    for value, code in EXTRA:
        yield value, code


def main():
    rows = list(cases())
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "in.csv")
        target = os.path.join(work, "out.csv")
        with open(source, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f, quoting=csv.QUOTE_ALL)
            for value, code in rows:
                # The CSV import does not read doubled quotes inside formula
                # strings, so quotes of a code are spliced in with CHAR(34).
                pieces = ['"%s"' % piece for piece in code.split('"')]
                operand = value.strip('"').join(['"', '"']) if value.startswith('"') else value
                writer.writerow(['=TEXT(%s,%s)' % (operand, "&CHAR(34)&".join(pieces))])
        env = dict(os.environ, LC_ALL="C", LANG="C")
        subprocess.run(["ssconvert", "--recalc", source, target], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(target, newline="", encoding="utf-8") as f:
            results = [row[0] if row else "" for row in csv.reader(f)]
    results += [""] * (len(rows) - len(results))
    with open(os.path.join(HERE, "number_format_reference.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# value\tcode\tTEXT(value, code) by gnumeric under the C locale\n")
        for (value, code), text in zip(rows, results):
            f.write("%s\t%s\t%s\n" % (value, code, text))


if __name__ == "__main__":
    main()
