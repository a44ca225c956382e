// Books that python3-openpyxl and python3-xlsxwriter write at test time,
// printed through the real print path to PDF and read back with poppler's
// tools (page texts by pdftotext, marks by pixels of the page pdftoppm
// renders), and shown by the grid: a chart anchored to one cell on page 1,
// a literal ampersand in a footer, data bars on paper, text readable over
// gradient and pattern fills, bars that meet at the zero line, bars of
// values close together or of one value standing on zero, markers of the
// default size, 3-D pie slices as wide as their shares, and a chart
// across page cuts in pieces on every page it covers, on paper and in the
// preview; number formats of thousands of places by every route, thin
// underlines and strikes, conditional fills of empty positions, the signs,
// texts and values number formats show, stacks across zero, a fine fixed
// major unit, pictures at their anchors' size, charts of visible cells and
// broken borders; a print area's empty cells as far as its chart reaches,
// a sheet of no page, lines at cells without a number, date axes in months
// and years, percent stacks of a negative first series, hidden data shown,
// titles placed by hand, icon sets' default, order and values, pictures at
// a distance from the corner and cropped, header and rich text looks, and
// scatter series and value labels on columns; icons alone saved without a
// number format of their own, date axes of one date and reversed ones,
// charts beside or below a print area left off, header font styles and
// sizes, scatter lines at cells without a number, and percent stacks of
// negative values alone or of one series; line axes from zero over
// columns, beside bars and alone, axes of zeros, a picture half left of
// the sheet's corner, rich text runs without looks in the cell's font,
// runs in a row lower than their line; double underlines of text boxes
// and chart titles, and runs in rows taller than their line.

#include "views/tests/GridTestSupport.h"

#include "charts/ChartFactory.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/vba/BarControls.h"
#include "model/PrintSources.h"
#include "platform/CodePage.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"
#include "platform/tests/PeerTool.h"
#include "print/Area.h"
#include "print/PreviewControl.h"
#include "print/Printer.h"
#include "proxies/ControlProxyFactory.h"
#include "storage/xlsx/Storage.h"
#include "views/CellLinkFactory.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool PeerPrintHasTool(const char* name)
{
    return !PeerTool::CommandOutput(std::string("command -v ") + name).empty();
}

// Writes the books once per run; the folder holding them, or empty when a
// writer failed (the failure is reported).
const std::string& PeerPrintBooks()
{
    static const PeerTool::CRunFolder made("brindle-peer-print");
    static const std::string folder = [] {
        if (made.path().empty())
            return std::string();
        const std::string& where = made.path();
        const std::optional<std::string> ran = PeerTool::RunPython(PEER_PYTHON, where, "make", R"PY(
import sys
folder = sys.argv[1]
from openpyxl import Workbook
from openpyxl.chart import BarChart, PieChart3D, Reference
from openpyxl.formatting.rule import DataBarRule
from openpyxl.styles import GradientFill, PatternFill
import xlsxwriter

# A chart at openpyxl's default anchor, one cell, beside its data; a footer
# with a doubled ampersand.
wb = Workbook()
ws = wb.active
ws.title = "Print"
for row in (("Kind", "Count"), ("a", 3), ("b", 5), ("c", 2)):
    ws.append(row)
chart = BarChart()
chart.title = "Chart on paper"
chart.width = 12
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
ws.add_chart(chart, "D2")
ws.oddFooter.left.text = "Left 1+1 && co"
wb.save(folder + "/chart-footer.xlsx")

# Data bars over 1 to 5; text over a gradient and over a pattern.
wb = Workbook()
ws = wb.active
ws.title = "Looks"
for r in range(1, 6):
    ws.cell(row=r, column=1, value=r)
ws.conditional_formatting.add("A1:A5", DataBarRule(start_type="min", end_type="max", color="FF638EC6"))
ws["C2"] = "Over gradient"
ws["C2"].fill = GradientFill(degree=0, stop=("FFFFFF", "4472C4"))
ws["C4"] = "Over pattern"
ws["C4"].fill = PatternFill(patternType="darkGrid", fgColor="FF0000", bgColor="FFFF00")
ws.column_dimensions["C"].width = 20
ws.row_dimensions[2].height = 30
ws.row_dimensions[4].height = 30
wb.save(folder + "/looks.xlsx")

# openpyxl's 3-D pie has no view3D.
wb = Workbook()
ws = wb.active
ws.title = "Pie"
for row in (("Kind", "Share"), ("a", 30), ("b", 20), ("c", 50)):
    ws.append(row)
pie = PieChart3D()
pie.width = 12
pie.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
pie.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
ws.add_chart(pie, "D2")
wb.save(folder + "/pie3d.xlsx")

# openpyxl's default 15 x 7.5 cm chart low and right enough to cross the
# first page cut each way; one wide bar (a is 0) in a colour of its own.
wb = Workbook()
ws = wb.active
ws.title = "Wide"
for row in (("Kind", "Count"), ("a", 0), ("b", 4)):
    ws.append(row)
chart = BarChart()
chart.legend = None
chart.gapWidth = 10
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=3), titles_from_data=True)
chart.series[0].graphicalProperties.solidFill = "D02090"
ws.add_chart(chart, "D40")
wb.save(folder + "/wide-chart.xlsx")

# Columns across zero; a line's markers without a size.
book = xlsxwriter.Workbook(folder + "/xlsxwriter-charts.xlsx")
ws = book.add_worksheet("Zero")
for r, row in enumerate((("Kind", "Value"), ("a", -2), ("b", 0), ("c", 3))):
    ws.write_row(r, 0, row)
chart = book.add_chart({"type": "column"})
chart.add_series({"categories": "=Zero!$A$2:$A$4", "values": "=Zero!$B$2:$B$4"})
ws.insert_chart("D2", chart)
ws = book.add_worksheet("Markers")
for r, row in enumerate((("Kind", "Value"), ("a", 1), ("b", 3), ("c", 2))):
    ws.write_row(r, 0, row)
chart = book.add_chart({"type": "line"})
chart.add_series({"categories": "=Markers!$A$2:$A$4", "values": "=Markers!$B$2:$B$4",
                  "marker": {"type": "square"}, "line": {"none": True}})
ws.insert_chart("D2", chart)
# Columns and bars of values close together, and of one value.
for sheet, kind, values in (("Close", "column", (3, 4)), ("One", "column", (5,)),
                            ("CloseBars", "bar", (3, 4)), ("OneBar", "bar", (5,))):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, "ab"[:len(values)])
    ws.write_column(0, 1, values)
    chart = book.add_chart({"type": kind})
    end = len(values)
    chart.add_series({"categories": "=%s!$A$1:$A$%d" % (sheet, end), "values": "=%s!$B$1:$B$%d" % (sheet, end)})
    ws.insert_chart("C2", chart)
# Stacks across zero: a, b and c of two series, stacked and percent stacked,
# as columns and as bars.
for sheet, kind, subtype in (("StackCol", "column", "stacked"), ("PctCol", "column", "percent_stacked"),
                             ("StackBar", "bar", "stacked"), ("PctBar", "bar", "percent_stacked")):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, ["a", "b", "c"])
    ws.write_column(0, 1, [3, -4, 2])
    ws.write_column(0, 2, [2, -5, -1])
    chart = book.add_chart({"type": kind, "subtype": subtype})
    for column in "BC":
        chart.add_series({"categories": "=%s!$A$1:$A$3" % sheet, "values": "=%s!$%s$1:$%s$3" % (sheet, column, column)})
    ws.insert_chart("E2", chart)
# A fixed major unit far finer than the axis has room for.
ws = book.add_worksheet("FineUnit")
ws.write_column(0, 0, ["a", "b", "c"])
ws.write_column(0, 1, [10, 500, 900])
chart = book.add_chart({"type": "column"})
chart.add_series({"categories": "=FineUnit!$A$1:$A$3", "values": "=FineUnit!$B$1:$B$3"})
chart.set_y_axis({"major_unit": 1})
ws.insert_chart("D2", chart)
# A picture of 20 x 10 red pixels anchored five times as large.
import struct, zlib
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = b"".join(b"\x00" + b"\xff\x00\x00" * 20 for _ in range(10))
with open(folder + "/red.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 20, 10, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))
# Columns with a line over them: the line is the chart's second series.
ws = book.add_worksheet("Combined")
ws.write_column(0, 0, ["a", "b", "c"])
ws.write_column(0, 1, [3, 4, 5])
ws.write_column(0, 2, [2, 3, 4])
chart = book.add_chart({"type": "column"})
chart.add_series({"categories": "=Combined!$A$1:$A$3", "values": "=Combined!$B$1:$B$3"})
line = book.add_chart({"type": "line"})
line.add_series({"categories": "=Combined!$A$1:$A$3", "values": "=Combined!$C$1:$C$3"})
chart.combine(line)
ws.insert_chart("E2", chart)
# A chart sheet of xlsxwriter's, whose chart is larger than a letter page.
ws = book.add_worksheet("ChartData")
ws.write_column(0, 0, [3, 5, 4])
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=ChartData!$A$1:$A$3"})
chart.set_legend({"none": True})
sheet = book.add_chartsheet("ChartSheet")
sheet.set_chart(chart)
ws = book.add_worksheet("Reversed")
ws.write_column(0, 0, ["alpha", "beta", "gamma"])
ws.write_column(0, 1, [3, 4, 5])
chart = book.add_chart({"type": "bar"})
chart.add_series({"categories": "=Reversed!$A$1:$A$3", "values": "=Reversed!$B$1:$B$3"})
chart.set_x_axis({"reverse": True})
chart.set_y_axis({"reverse": True})
chart.set_legend({"none": True})
ws.insert_chart("A5", chart)
ws = book.add_worksheet("Scatter")
ws.write_column(0, 0, [-35, -10, 20, 45])
ws.write_column(0, 1, [-3, 2, -1, 4])
ws.write("A5", "chart below")
chart = book.add_chart({"type": "scatter"})
chart.add_series({"categories": "=Scatter!$A$1:$A$4", "values": "=Scatter!$B$1:$B$4"})
chart.set_legend({"none": True})
ws.insert_chart("A7", chart)
ws = book.add_worksheet("Dashed")
ws.write_column(0, 0, [5, 5, 5, 5])
ws.write_column(0, 1, [2, 2, 2, 2])
ws.write_column(0, 2, [8, 8, 8, 8])
chart = book.add_chart({"type": "line"})
for column, colour, dash in (("A", "#FF00FF", "dash"), ("B", "#00C0C0", "round_dot"), ("C", "#008000", "solid")):
    chart.add_series({"values": "=Dashed!$%s$1:$%s$4" % (column, column), "line": {"color": colour, "dash_type": dash}})
chart.set_chartarea({"border": {"color": "#FF8000", "dash_type": "dash"}})
chart.set_y_axis({"major_gridlines": {"visible": False}})
chart.set_legend({"none": True})
ws.insert_chart("E2", chart)
ws = book.add_worksheet("Picture")
ws.write("A1", "over")
ws.insert_image("B2", folder + "/red.png", {"x_scale": 5, "y_scale": 5})
book.close()

# Number formats of 2000 decimal places by every route a file gives them,
# each in a book of its own (a book calculates all its formulas at open): a
# cell's own format, TEXT calculated at open, a conditional format's
# differential format, a chart's value axis and its data labels.
from openpyxl.chart.label import DataLabelList
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font
from openpyxl.styles.numbers import NumberFormat
long_code = "0." + "0" * 2000
def long_book(route):
    wb = Workbook()
    ws = wb.active
    ws.title = route
    return wb, ws
wb, ws = long_book("Cell")
ws["A1"] = 1.5
ws["A1"].number_format = long_code
wb.save(folder + "/long-Cell.xlsx")
wb, ws = long_book("Text")
ws["A1"] = '=TEXT(1.5,"0."&REPT("0",2000))'
wb.save(folder + "/long-Text.xlsx")
wb, ws = long_book("Rule")
ws["A1"] = 1.5
ws.conditional_formatting.add("A1", CellIsRule(operator="greaterThan", formula=["0"], font=Font(bold=True)))
ws.conditional_formatting["A1"][0].dxf.numFmt = NumberFormat(numFmtId=200, formatCode=long_code)
wb.save(folder + "/long-Rule.xlsx")
wb, ws = long_book("Chart")
for r, v in enumerate((3, 5, 2), start=1):
    ws.cell(row=r, column=1, value=v)
chart = BarChart()
chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=3))
chart.y_axis.number_format = long_code
chart.y_axis.delete = False
chart.dataLabels = DataLabelList()
chart.dataLabels.showVal = True
chart.dataLabels.numFmt = long_code
ws.add_chart(chart, "C2")
wb.save(folder + "/long-Chart.xlsx")

# Underlined (single, double, accounting), struck-out and linked text in
# blue, each over a row of plain text.
from openpyxl.styles import Font
wb = Workbook()
ws = wb.active
ws.title = "Lines"
for r, (underline, strike) in enumerate((("single", False), ("double", False), ("singleAccounting", False),
                                          ("doubleAccounting", False), (None, True), ("single", True)), start=1):
    cell = ws.cell(row=2 * r - 1, column=1, value="Decorated %d" % r)
    cell.font = Font(underline=underline, strike=strike, color="0000FF")
    ws.cell(row=2 * r, column=1, value="Below %d" % r)
ws["A13"] = "Linked"
ws["A13"].hyperlink = "https://example.com/"
ws["A13"].style = "Hyperlink"
ws["A14"] = "Below link"
wb.save(folder + "/lines.xlsx")

# Text indented 0, 2 and 5 levels from the left, green; a line too long for
# its cell shrunk to fit, red, above the same line not shrunk, blue.
from openpyxl.styles import Alignment
wb = Workbook()
ws = wb.active
ws.title = "Indent"
ws.column_dimensions["A"].width = 30
ws.column_dimensions["C"].width = 8
for r, level in ((1, 0), (2, 2), (3, 5)):
    ws.cell(row=r, column=1, value="MMMM").font = Font(color="008000")
    ws.cell(row=r, column=1).alignment = Alignment(horizontal="left", indent=level)
for r, shrink, colour in ((5, True, "FF0000"), (6, False, "0000FF")):
    ws.cell(row=r, column=3, value="MMMMMMMMMMMMMMMM").font = Font(color=colour)
    ws.cell(row=r, column=3).alignment = Alignment(shrink_to_fit=shrink)
    ws.cell(row=r, column=4, value="x")
wb.save(folder + "/indent.xlsx")

# Each underline kind (single, double, single and double accounting) in a
# cell's font, blue, and in a run of a cell's text, red, a blank row
# between kinds; a header underlined twice, in green.
book = xlsxwriter.Workbook(folder + "/underlines.xlsx")
ws = book.add_worksheet("Kinds")
ws.set_column("A:B", 24)
for r, kind in enumerate((1, 2, 33, 34)):
    ws.write(2 * r, 0, "Kind %d" % kind, book.add_format({"underline": kind, "font_color": "#0000FF"}))
    ws.write_rich_string(2 * r, 1, "run ", book.add_format({"underline": kind, "font_color": "#FF0000"}),
                         "Kind %d" % kind)
ws.set_header("&L&K008000&Edoubled&E")
book.close()

# Text boxes of one underlined text each, red and blue, and a chart whose
# green title is underlined: drawings name the kind (u="sng"); the blue
# box's is rewritten to a double line (u="dbl"), which xlsxwriter does not
# write.
book = xlsxwriter.Workbook(folder + "/textboxes-raw.xlsx")
ws = book.add_worksheet("Boxes")
ws.write_column("A1", [1, 2, 3])
for cell, text, colour in (("B2", "Single line", "#FF0000"), ("B6", "Double line", "#0000FF")):
    ws.insert_textbox(cell, text, {"font": {"underline": True, "color": colour, "size": 14},
                                   "border": {"none": True}, "width": 200, "height": 50})
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=Boxes!$A$1:$A$3", "fill": {"color": "#808080"}})
chart.set_title({"name": "Title under", "name_font": {"underline": True, "color": "#008000", "size": 16}})
chart.set_legend({"none": True})
chart.set_size({"width": 300, "height": 200})
ws.insert_chart("F2", chart)
book.close()
import zipfile
with zipfile.ZipFile(folder + "/textboxes-raw.xlsx") as raw, \
        zipfile.ZipFile(folder + "/textboxes.xlsx", "w", zipfile.ZIP_DEFLATED) as out:
    for item in raw.infolist():
        data = raw.read(item.filename)
        if item.filename == "xl/drawings/drawing1.xml":
            last = data.rfind(b'u="sng"')
            data = data[:last] + b'u="dbl"' + data[last + len(b'u="sng"'):]
        out.writestr(item, data)

# A rule for blanks over A1:D3 and one for cells equal to 0 over F1:G2, with
# values only in A1, D3 and G3: ten empty positions green, four orange.
from openpyxl.formatting.rule import Rule
from openpyxl.styles.differential import DifferentialStyle
wb = Workbook()
ws = wb.active
ws.title = "Blanks"
ws["A1"] = "x"
ws["D3"] = 4
ws["G3"] = 5
ws.conditional_formatting.add("A1:D3", Rule(type="containsBlanks", formula=["LEN(TRIM(A1))=0"],
                              dxf=DifferentialStyle(fill=PatternFill(bgColor="00B050", fill_type="solid"))))
ws.conditional_formatting.add("F1:G2", CellIsRule(operator="equal", formula=["0"],
                              fill=PatternFill(bgColor="FFC000", fill_type="solid")))
wb.save(folder + "/blanks.xlsx")

# Values under codes that once hid a sign, a text or a value; the second
# column is as wide as the first, the third narrow.
wb = Workbook()
ws = wb.active
ws.title = "Codes"
cases = ((-1234.5678, "[Red][<100]0;[Blue][>=100]0"), ("abc", '0;0;0;@" x"'), ("hidden", ";;;"),
         ("also hidden", "0.0;;;"), (0.0000001, '[=0]"zero";General'), (0.0000015, "General"),
         (1234.5, "#,##0.00 [$€-1]"), (0.999999999, "?/?"), (0.5, "0%%"), (-0.25, "h:mm"),
         (0.97, "# ?/8"), (0.0000001, "General"))
for r, (value, code) in enumerate(cases, start=1):
    ws.cell(row=r, column=1, value=value).number_format = code
    ws.cell(row=r, column=2, value="row %d" % r)
ws.cell(row=len(cases) + 1, column=2, value="row %d" % (len(cases) + 1))
ws.cell(row=len(cases) + 1, column=3, value=0.0000001)
ws.column_dimensions["A"].width = 24
ws.column_dimensions["C"].width = 7
wb.save(folder + "/codes.xlsx")

# A list of 3, 2, 1 and 100 whose last row is hidden, charted twice: as
# every writer does by default, plotting visible cells only, and plotting
# hidden cells too.
wb = Workbook()
for title, visible in (("Visible", True), ("Hidden", False)):
    ws = wb.create_sheet(title)
    for r, v in enumerate((3, 2, 1, 100), start=1):
        ws.cell(row=r, column=1, value=v)
    ws.row_dimensions[4].hidden = True
    chart = BarChart()
    chart.type = "col"
    chart.legend = None
    chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
    chart.series[0].graphicalProperties.solidFill = "4F81BD"
    chart.visible_cells_only = visible
    ws.add_chart(chart, "C2")
wb.save(folder + "/filtered.xlsx")

# Cells with a bottom border of each broken kind, and one solid, far apart;
# their text is white, so that only the borders are dark on the page.
from openpyxl.styles import Border, Side
wb = Workbook()
ws = wb.active
ws.title = "Borders"
for r, kind in enumerate(("dashed", "dotted", "dashDot", "mediumDashed", "thin"), start=1):
    cell = ws.cell(row=3 * r, column=2, value=kind)
    cell.border = Border(bottom=Side(style=kind, color="000000"))
    cell.font = Font(color="FFFFFF")
wb.save(folder + "/borders.xlsx")

# A print area of A1:E10 and a chart from A2 wider and taller than a page,
# whose one bar runs past the area's last column and last row and past
# the first page cut each way.
wb = Workbook()
ws = wb.active
ws.title = "Area"
for row in (("Kind", "Count"), ("a", 0), ("b", 4)):
    ws.append(row)
ws["E10"] = "end"
ws.print_area = "A1:E10"
chart = BarChart()
chart.legend = None
chart.gapWidth = 10
chart.width, chart.height = 24, 36
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=3), titles_from_data=True)
chart.series[0].graphicalProperties.solidFill = "D02090"
ws.add_chart(chart, "A2")
wb.save(folder + "/area-chart.xlsx")

# A print area of two ranges, B2:C3 and E6:F7, among cells and a chart
# that are not printed; openpyxl writes the two as one name of two
# references.
wb = Workbook()
ws = wb.active
ws.title = "Two"
for r in range(1, 10):
    for c in range(1, 8):
        ws.cell(row=r, column=c, value="out%d%d" % (r, c))
for r, c in ((2, 2), (2, 3), (3, 2), (3, 3), (6, 5), (6, 6), (7, 5), (7, 6)):
    ws.cell(row=r, column=c, value="in%d%d" % (r, c))
ws.print_area = ["B2:C3", "E6:F7"]
chart = BarChart()
chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=1))
chart.series[0].graphicalProperties.solidFill = "D02090"
chart.dataLabels = None
ws.cell(row=1, column=1, value=5)
ws.add_chart(chart, "H1")
wb.save(folder + "/two-areas.xlsx")

# Icon sets of three, four and five classes, a column each, their values
# 1, 2, ... every third row and hidden by their format, so that only the
# icons print.
from openpyxl.formatting.rule import IconSetRule
wb = Workbook()
ws = wb.active
ws.title = "Icons"
sets = (("3TrafficLights1", 3), ("3Flags", 3), ("4Arrows", 4), ("4TrafficLights", 4), ("5Arrows", 5),
        ("5Quarters", 5))
for c, (name, n) in enumerate(sets, start=1):
    letter = ws.cell(row=1, column=c).column_letter
    for k in range(n):
        ws.cell(row=3 * k + 1, column=c, value=k + 1).number_format = ";;;"
    ws.conditional_formatting.add("%s1:%s%d" % (letter, letter, 3 * n), IconSetRule(name, "num", list(range(1, n + 1))))
wb.save(folder + "/icons.xlsx")

# Columns over the categories x, y and z with a line that names none, as
# openpyxl combines them.
from openpyxl.chart import LineChart
wb = Workbook()
ws = wb.active
ws.title = "Combo"
for row in (("k", "a", "b"), ("x", 3, 2), ("y", 4, 3), ("z", 5, 4)):
    ws.append(row)
bar = BarChart()
bar.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
bar.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
line = LineChart()
line.add_data(Reference(ws, min_col=3, min_row=1, max_row=4), titles_from_data=True)
bar += line
bar.legend = None
ws.add_chart(bar, "A6")
wb.save(folder + "/combo.xlsx")

# The ordinary report: a print area around a table and the chart beside
# it, past the table's last value; a print area of the table and of an
# empty range far away; a print area of empty cells only.
wb = Workbook()
for title, area in (("Report", "A1:J20"), ("EmptyRange", ["A1:B4", "P40:Q41"]), ("Nothing", "C3:D4")):
    ws = wb.create_sheet(title)
    if title != "Nothing":
        for row in (("Kind", "Count"), ("a", 3), ("b", 5), ("c", 2)):
            ws.append(row)
        chart = BarChart()
        chart.title = "Beside the table"
        chart.legend = None
        chart.width = 10
        chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
        chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
        chart.series[0].graphicalProperties.solidFill = "D02090"
        ws.add_chart(chart, "D2")
    ws.print_area = area
del wb["Sheet"]
wb.save(folder + "/report.xlsx")

# Lines over categories without a number: a blank and a text cell shown
# as gaps (xlsxwriter's default), spanned and as zero; weekly points on a
# date axis of days. Axes of months and years; percent stacked columns
# whose first series is negative and nearly cancels the second; hidden
# data shown; a title placed by hand.
import datetime
book = xlsxwriter.Workbook(folder + "/lines-and-axes.xlsx")
dates = book.add_format({"num_format": "yyyy-mm-dd"})
for sheet, blanks in (("Gaps", None), ("Span", "span"), ("Zero", "zero")):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, ["a", "b", "c", "d", "e", "f"])
    for r, v in enumerate((4, None, 5, "x", 6, 5)):
        if v is not None:
            ws.write(r, 1, v)
    chart = book.add_chart({"type": "line"})
    chart.add_series({"categories": "=%s!$A$1:$A$6" % sheet, "values": "=%s!$B$1:$B$6" % sheet})
    chart.set_legend({"none": True})
    chart.set_size({"width": 400})
    chart.set_y_axis({"min": 0, "max": 8})
    if blanks:
        chart.show_blanks_as(blanks)
    ws.insert_chart("D2", chart)
for sheet, blanks, fixed in (("ScatterGaps", None, True), ("ScatterZero", "zero", True), ("ScatterZeroAuto", "zero", False)):
    ws = book.add_worksheet(sheet)
    for r, v in enumerate((4, None, 5, "x", 6, 5)):
        ws.write(r, 0, r + 1)
        if v is not None:
            ws.write(r, 1, v)
    chart = book.add_chart({"type": "scatter", "subtype": "straight"})
    chart.add_series({"categories": "=%s!$A$1:$A$6" % sheet, "values": "=%s!$B$1:$B$6" % sheet})
    chart.set_legend({"none": True})
    chart.set_size({"width": 400})
    chart.set_x_axis({"min": 1, "max": 6})
    if fixed:
        chart.set_y_axis({"min": 0, "max": 8})
    if blanks:
        chart.show_blanks_as(blanks)
    ws.insert_chart("D2", chart)
def dated(sheet, days, unit, markers_only=True, reverse=False):
    ws = book.add_worksheet(sheet)
    start = datetime.date(2024, 1, 10)
    for r, d in enumerate(days):
        ws.write_datetime(r, 0, start + datetime.timedelta(days=d), dates)
        ws.write(r, 1, 3 + r % 3)
    chart = book.add_chart({"type": "line"})
    series = {"categories": "=%s!$A$1:$A$%d" % (sheet, len(days)), "values": "=%s!$B$1:$B$%d" % (sheet, len(days))}
    if markers_only:
        series.update({"marker": {"type": "square", "size": 7}, "line": {"none": True}})
    chart.add_series(series)
    chart.set_legend({"none": True})
    axis = {"date_axis": True, "num_format": "yyyy-mm-dd"}
    if unit:
        axis.update({"major_unit": 1, "major_unit_type": unit})
    if reverse:
        axis["reverse"] = True
    chart.set_x_axis(axis)
    chart.set_size({"width": 400})
    ws.insert_chart("D2", chart)
dated("Weekly", (0, 7, 14, 21, 28, 35), None, False)
dated("InAMonth", (0, 5, 10, 15), "months")
dated("Months", (0, 30, 60, 75, 85), "months")
dated("Years", (0, 200, 400, 500), "years")
for sheet, area, at in (("BesideArea", "A1:B5", "C2"), ("BelowArea", "A1:C5", "A6")):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, [3, 4, 5])
    chart = book.add_chart({"type": "column"})
    chart.add_series({"values": "=%s!$A$1:$A$3" % sheet})
    ws.insert_chart(at, chart)
    ws.print_area(area)
dated("OneDate", (0,), "months")
dated("OneDay", (0,), None)
dated("ReversedDates", (0, 30, 60), "months", reverse=True)
ws = book.add_worksheet("PctNegative")
ws.write_column(0, 0, ["a", "b"])
ws.write_column(0, 1, [-3, -2])
ws.write_column(0, 2, [3.001, 6])
chart = book.add_chart({"type": "column", "subtype": "percent_stacked"})
for column in "BC":
    chart.add_series({"categories": "=PctNegative!$A$1:$A$2", "values": "=PctNegative!$%s$1:$%s$2" % (column, column)})
chart.set_legend({"none": True})
ws.insert_chart("E2", chart)
for sheet, columns in (("PctAllNegative", ([-1, -2], [-4, -5])), ("PctOneSeries", ([-3, 0, 1],))):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, ["a", "b", "c"][:len(columns[0])])
    chart = book.add_chart({"type": "column", "subtype": "percent_stacked"})
    for k, values in enumerate(columns):
        ws.write_column(0, k + 1, values)
        letter = "BC"[k]
        chart.add_series({"categories": "=%s!$A$1:$A$%d" % (sheet, len(values)),
                          "values": "=%s!$%s$1:$%s$%d" % (sheet, letter, letter, len(values))})
    chart.set_legend({"none": True})
    ws.insert_chart("A5", chart)
ws = book.add_worksheet("ShowHidden")
ws.write_column(0, 0, [3, 2, 1, 100])
ws.set_row(3, None, None, {"hidden": True})
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=ShowHidden!$A$1:$A$4"})
chart.set_legend({"none": True})
chart.show_hidden_data()
chart.set_title({"name": "Placed by hand", "layout": {"x": 0.6, "y": 0.2}})
ws.insert_chart("C2", chart)
# Columns with a line on a secondary axis, with a scatter series, and
# with their values as labels.
for sheet, kind, options in (("Secondary", "line", {"y2_axis": True}), ("WithScatter", "scatter", {}),
                             ("ValueLabels", None, {})):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, ["a", "b", "c"])
    ws.write_column(0, 1, [10, 20, 30])
    ws.write_column(0, 2, [1000, 3000, 2000] if kind == "line" else [12, 25, 18])
    chart = book.add_chart({"type": "column"})
    columns = {"categories": "=%s!$A$1:$A$3" % sheet, "values": "=%s!$B$1:$B$3" % sheet}
    if kind is None:
        columns["data_labels"] = {"value": True}
    chart.add_series(columns)
    if kind:
        other = book.add_chart({"type": kind})
        series = {"categories": "=%s!$A$1:$A$3" % sheet, "values": "=%s!$C$1:$C$3" % sheet,
                  "line": {"color": "#C0504D"}, "marker": {"type": "square", "size": 7,
                  "fill": {"color": "#C0504D"}, "border": {"color": "#C0504D"}}}
        series.update(options)
        other.add_series(series)
        chart.combine(other)
    chart.set_legend({"none": True})
    chart.set_size({"width": 400})
    ws.insert_chart("E2", chart)
# Bars with a line on a secondary axis; a line of thousands alone, and
# one of zeros alone.
ws = book.add_worksheet("BarsAndLine")
ws.write_column(0, 0, ["a", "b", "c"])
ws.write_column(0, 1, [10, 20, 30])
ws.write_column(0, 2, [1000, 3000, 2000])
chart = book.add_chart({"type": "bar"})
chart.add_series({"categories": "=BarsAndLine!$A$1:$A$3", "values": "=BarsAndLine!$B$1:$B$3"})
line = book.add_chart({"type": "line"})
line.add_series({"categories": "=BarsAndLine!$A$1:$A$3", "values": "=BarsAndLine!$C$1:$C$3", "y2_axis": True,
                 "line": {"color": "#C0504D"}})
chart.combine(line)
chart.set_legend({"none": True})
chart.set_size({"width": 400})
ws.insert_chart("E2", chart)
for sheet, values in (("Thousands", [1000, 3000, 2000]), ("Zeros", [0, 0, 0])):
    ws = book.add_worksheet(sheet)
    ws.write_column(0, 0, values)
    chart = book.add_chart({"type": "line"})
    chart.add_series({"values": "=%s!$A$1:$A$3" % sheet, "line": {"color": "#C0504D"}, "marker": {"type": "none"}})
    chart.set_legend({"none": True})
    chart.set_size({"width": 400})
    ws.insert_chart("C2", chart)
book.close()

# Icon sets: one written without its name (the default traffic lights)
# beside the named one, a reversed one, and one showing its icons alone.
from openpyxl.formatting.rule import IconSet, FormatObject
wb = Workbook()
ws = wb.active
ws.title = "IconLooks"
def icon_rule(name, **options):
    return Rule(type="iconSet", iconSet=IconSet(iconSet=name, cfvo=[FormatObject(type="num", val=v) for v in (1, 2, 3)],
                                                **options))
for c, (name, options) in enumerate(((None, {}), ("3TrafficLights1", {}), ("3TrafficLights1", {"reverse": True}),
                                     ("3TrafficLights1", {"showValue": False})), start=1):
    letter = ws.cell(row=1, column=c).column_letter
    for k in range(3):
        ws.cell(row=3 * k + 1, column=c, value=k + 1 if c < 4 else 111 * (k + 1))
        if c < 4:
            ws.cell(row=3 * k + 1, column=c).number_format = ";;;"
    if c == 4:
        options = dict(options)
        rule = Rule(type="iconSet", iconSet=IconSet(iconSet=name, showValue=False,
                                                    cfvo=[FormatObject(type="num", val=v) for v in (111, 222, 333)]))
    else:
        rule = icon_rule(name, **options)
    ws.conditional_formatting.add("%s1:%s9" % (letter, letter), rule)
wb.save(folder + "/icon-looks.xlsx")

# Icons alone in a book of no number format of its own.
wb = Workbook()
ws = wb.active
ws.title = "IconAlone"
for k in range(3):
    ws.cell(row=k + 1, column=1, value=111 * (k + 1))
ws.conditional_formatting.add("A1:A3", Rule(type="iconSet", iconSet=IconSet(
    iconSet="3TrafficLights1", showValue=False, cfvo=[FormatObject(type="num", val=v) for v in (111, 222, 333)])))
wb.save(folder + "/icon-alone.xlsx")

# A picture placed at a distance from the sheet's corner, one whose right
# half (blue) its file cuts off, one half left of the sheet's corner and
# one half above it:
# xlsxwriter anchors to cells, so its drawing is rewritten to the absolute
# anchor and the crop other writers give. A header that underlines and strikes; a cell of rich text runs.
def png(pixels, width, height):
    rows = b"".join(b"\x00" + b"".join(pixels(x, y) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))
with open(folder + "/halves.png", "wb") as f:
    f.write(png(lambda x, y: b"\xff\x00\x00" if x < 10 else b"\x00\x00\xff", 20, 10))
book = xlsxwriter.Workbook(folder + "/pictures-raw.xlsx")
for sheet, picture in (("Absolute", "red.png"), ("Cropped", "halves.png"), ("Negative", "halves.png"),
                         ("Above", "halves.png")):
    ws = book.add_worksheet(sheet)
    ws.write("A1", "over")
    ws.insert_image("B2", folder + "/" + picture, {"x_scale": 5, "y_scale": 5})
# A header that underlines and strikes its texts; a cell whose runs are
# bold red and struck blue.
ws = book.add_worksheet("Runs")
ws.write_rich_string("A1", "plain ", book.add_format({"bold": True, "font_color": "#FF0000"}), "boldred", " ",
                     book.add_format({"font_strikeout": True, "font_color": "#0000FF"}), "struck")
ws.write("A3", "cell")
ws.set_column("A:A", 40)
ws.set_header("&L&K008000&Uunderlined&U and &Sstruck&S")
ws = book.add_worksheet("FontStyle")
ws.write("A1", "body")
ws.set_header('&L&"Carlito,Bold Italic"styled&C&99999999999nine&R&"-,Regular"plain')
# Runs and plain text in a row lower than their line.
ws = book.add_worksheet("LowRow")
ws.write_rich_string("A2", book.add_format({"bold": True, "font_color": "#FF0000"}), "RRRRRR", " plain")
ws.write("C2", "GGGGGG", book.add_format({"font_color": "#008000"}))
ws.set_row(1, 5)
# Runs and plain text in rows taller than their line, aligned to the top,
# the middle and the bottom.
ws = book.add_worksheet("TallRows")
for row, valign in ((1, "top"), (3, "vcenter"), (5, "bottom")):
    ws.set_row(row, 60)
    ws.write_rich_string(row, 0, book.add_format({"bold": True, "font_color": "#FF0000"}), "RRRRRR", " plain",
                         book.add_format({"valign": valign}))
    ws.write(row, 2, "GGGGGG", book.add_format({"font_color": "#008000", "valign": valign}))
# Runs wider than their cell beside plain text of the same letters: on the
# left over empty cells to the right, on the right over empty cells to the
# left, and wrapped in a cell whose neighbour is empty.
ws = book.add_worksheet("Beside")
ws.set_column(0, 5, 12)
red = book.add_format({"bold": True, "font_color": "#FF0000"})
green = {"bold": True, "font_color": "#008000"}
for row, column, look in ((1, 0, {}), (5, 5, {"align": "right"}), (9, 0, {"text_wrap": True, "valign": "top"})):
    ws.write_rich_string(row, column, red, "MMMM MMMM MMMM", red, " MMMM MMMM", book.add_format(look))
    ws.write(row + 2, column, "MMMM MMMM MMMM MMMM MMMM", book.add_format(dict(green, **look)))
for row in (9, 11):
    ws.set_row(row, 80)
# A value three cells on ends the room of the left pair, short of their
# end.
for row in (1, 3):
    ws.write(row, 3, "x")
# Runs of 11 and 24 points on one line, letters without descenders.
ws = book.add_worksheet("Sizes")
ws.set_row(1, 40)
ws.write_rich_string("B2", book.add_format({"bold": True, "font_color": "#FF0000", "font_size": 11}), "RRR",
                     book.add_format({"bold": True, "font_color": "#0000FF", "font_size": 24}), "BBB")
# Runs and plain text of the same letters turned up and down, in tall rows.
ws = book.add_worksheet("Turned")
for row, rotation in ((1, 90), (3, -90)):
    ws.set_row(row, 100)
    ws.write_rich_string(row, 0, red, "MMM", red, "MMM", book.add_format({"rotation": rotation}))
    ws.write(row, 2, "MMMMMM", book.add_format(dict(green, rotation=rotation)))
book.close()
import re, zipfile
emu = 9525
with zipfile.ZipFile(folder + "/pictures-raw.xlsx") as raw, \
        zipfile.ZipFile(folder + "/pictures.xlsx", "w", zipfile.ZIP_DEFLATED) as out:
    for item in raw.infolist():
        data = raw.read(item.filename)
        if item.filename == "xl/drawings/drawing1.xml":
            text = data.decode()
            text = re.sub(r'<xdr:twoCellAnchor[^>]*>.*?</xdr:to>',
                          '<xdr:absoluteAnchor><xdr:pos x="%d" y="%d"/><xdr:ext cx="%d" cy="%d"/>'
                          % (192 * emu, 96 * emu, 100 * emu, 50 * emu), text, flags=re.S)
            text = text.replace("</xdr:twoCellAnchor>", "</xdr:absoluteAnchor>")
            data = text.encode()
        elif item.filename == "xl/drawings/drawing2.xml":
            data = data.replace(b"<a:stretch>", b'<a:srcRect r="50000"/><a:stretch>')
        elif item.filename in ("xl/drawings/drawing3.xml", "xl/drawings/drawing4.xml"):
            x, y = (-50, 96) if item.filename.endswith("3.xml") else (96, -25)
            text = re.sub(r'<xdr:twoCellAnchor[^>]*>.*?</xdr:to>',
                          '<xdr:absoluteAnchor><xdr:pos x="%d" y="%d"/><xdr:ext cx="%d" cy="%d"/>'
                          % (x * emu, y * emu, 100 * emu, 50 * emu), data.decode(), flags=re.S)
            data = text.replace("</xdr:twoCellAnchor>", "</xdr:absoluteAnchor>").encode()
        out.writestr(item, data)
)PY",
                                                                      "'" + where + "'");
        return ran ? where : std::string();
    }();
    return folder;
}

// Pages are rendered at this resolution: a pixel is ten units.
constexpr int kPeerPrintDpi = 100;

// The reference pages of the looks drawn as LibreOffice draws them.
std::string PeerPrintGoldenFolder()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    return std::string(data ? data : "proxies/tests/data") + "/golden";
}

// Text and chart edges are antialiased a level or two differently from run
// to run; a moved mark or a changed colour is far more.
const Platform::GoldenTolerance kPeerPrintTolerance{8, 0.002};

// The print preview of a sheet, shown at the screen's resolution.
struct CPeerPrintPreview {
    explicit CPeerPrintPreview(Spreadsheet::Sheet* sheet)
        : source(sheet), preview(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>())
    {
        preview->SetOptions(&options);
        preview->SetSize(12000, 14000);
        preview->SetSource(&source);
        shown = std::make_unique<PrintLib::CPreviewControl>(
            preview.Get(),
            CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(std::vector<PrintLib::CPrinterInfo>{})));
        shown->OnAttach();
    }

    Spreadsheet::Print::Options options;
    Spreadsheet::Print::Source::Sheet source;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview> preview;
    std::unique_ptr<PrintLib::CPreviewControl> shown;
};

class PeerPrint : public ::testing::Test, public grid_test::CGridFixture {
protected:
    PeerPrint() : CGridFixture(720, 420)
    {
        app->SetFactory(
            Spreadsheet::MakeShared<ChartLib::CFactory<SpreadsheetControls::CFactory<WbLib::CFactory>>>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        Xlsm::Register(*app);
        folder = std::filesystem::temp_directory_path() /
                 ("brindle-peer-print-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~PeerPrint() override
    {
        form.Detach();
        model = nullptr;
        loaded = nullptr;
        std::filesystem::remove_all(folder);
    }
    void SetUp() override
    {
        if (!PeerPrintHasTool("pdftotext") || !PeerPrintHasTool("pdftoppm"))
            BRINDLE_PEER_MISSING("poppler-utils");
    }

    // The named sheet of a written book.
    Spreadsheet::Datasheet* Open(const char* name, const char16_t* sheetName)
    {
        if (PeerPrintBooks().empty())
            return nullptr;
        loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        if (!loaded->LoadFromPath(Utils::DecodeUtf8(PeerPrintBooks() + "/" + name)))
            return nullptr;
        loaded->Open();
        return dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(std::u16string(sheetName)));
    }

    // Prints the sheet to a PDF file through the print job; its path, or
    // empty after a reported failure.
    std::string PrintToPdf(Spreadsheet::Sheet& target)
    {
        Spreadsheet::Print::Options options;
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{{PrintLib::kPrintToFile}});
        job.SetOptions(&options);
        Spreadsheet::Print::Source::Sheet source(&target);
        PrintLib::Utils::AddSource(job, &source);
        const std::string file = (folder / "printed.pdf").string();
        options.fileName = Platform::DecodeCodePage(file, Platform::kUtf8CodePage);
        const std::u16string error = job.Print(PrintLib::kPrintToFile);
        EXPECT_EQ(Utils::ToUtf8(error), "");
        return error.empty() ? file : std::string();
    }

    std::string PageText(const std::string& pdf, int page)
    {
        const std::string k = std::to_string(page);
        return PeerTool::CommandOutput("pdftotext -layout -f " + k + " -l " + k + " '" + pdf + "' -");
    }

    // A page of the PDF file rendered, or only its top when a height in
    // inches is given; kept beside the PDF file.
    std::optional<Platform::ImageSurface> RenderPage(const std::string& pdf, int dpi = kPeerPrintDpi,
                                                     double topInches = 0, int number = 1)
    {
        const std::string png = (folder / "page").string();
        const std::string top =
            topInches > 0 ? " -x 0 -y 0 -W " + std::to_string(9 * dpi) + " -H " + std::to_string(int(topInches * dpi))
                          : std::string();
        const std::string k = std::to_string(number);
        const std::string command = "pdftoppm -r " + std::to_string(dpi) + top + " -f " + k + " -l " + k +
                                    " -png -singlefile '" + pdf + "' '" + png + "'";
        if (std::system(command.c_str()) != 0)
            return std::nullopt;
        return Platform::ImageSurface::ReadPng(png + ".png");
    }

    // The named sheet of a written book, printed and page 1 rendered;
    // nothing after a reported failure. The sheet stays in printed.
    std::optional<Platform::ImageSurface> PrintedPage(const char* name, const char16_t* sheetName,
                                                      int dpi = kPeerPrintDpi, double topInches = 0)
    {
        printed = Open(name, sheetName);
        if (!printed) {
            ADD_FAILURE() << name << " did not open";
            return std::nullopt;
        }
        const std::string pdf = PrintToPdf(*printed);
        std::optional<Platform::ImageSurface> page;
        if (!pdf.empty())
            page = RenderPage(pdf, dpi, topInches);
        EXPECT_TRUE(page) << "no page rendered";
        return page;
    }

    // Where a cell of the printed sheet lies on page 1 rendered at the
    // resolution, in its pixels.
    CRect PageCellBox(const PrintLib::CAreaDatasheet& area, std::int32_t row, std::int32_t column, int dpi) const
    {
        const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
        const CRect box = area.RangeRect(_st_range({row, column}, {row, column}));
        const auto pixels = [dpi](int units) { return units * dpi / 1000; };
        return {pixels(margins.left + box.left), pixels(margins.top - box.top), pixels(margins.left + box.right),
                pixels(margins.top - box.bottom)};
    }

    // Where a cell lies in pixels: on page 1 rendered at twice the usual
    // resolution, or on the grid.
    CRect CellBoxIn(const PrintLib::CAreaDatasheet& area, std::int32_t row, std::int32_t column, bool onPaper)
    {
        if (onPaper)
            return PageCellBox(area, row, column, 2 * kPeerPrintDpi);
        const CRect units = view->RangeToRect(_st_range({row, column}, {row, column}));
        const Platform::IntPoint a = At({units.left, units.top}), b = At({units.right, units.bottom});
        return {a.x, a.y, b.x, b.y};
    }

    // The printed sheet as the grid draws it; null, reported, when it drew nothing.
    const Platform::ImageSurface* OnScreen()
    {
        Show(printed);
        window.Paint();
        EXPECT_NE(window.LastPaint(), nullptr) << "the grid drew nothing";
        return window.LastPaint();
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
    Spreadsheet::Datasheet* printed = nullptr;
    std::filesystem::path folder;
};

} // namespace

TEST_F(PeerPrint, AOneCellChartPrintsOnPageOneAndAFootersDoubledAmpersandIsOne)
{
    printed = Open("chart-footer.xlsx", u"Print");
    ASSERT_NE(printed, nullptr);
    const std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    const std::string text = PageText(pdf, 1);
    EXPECT_NE(text.find("Chart on paper"), std::string::npos) << text;
    EXPECT_NE(text.find("Left 1+1 & co"), std::string::npos) << text;
}

namespace {

// Within tolerance of a colour 0xRRGGBB on every channel.
bool PeerPrintNear(std::uint32_t pixel, std::uint32_t colour, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The longest run along a row of the box of pixels near the colour.
int PeerPrintLongestRun(const Platform::ImageSurface& page, const CRect& box, std::uint32_t colour, int tolerance)
{
    int longest = 0;
    for (int y = box.top; y < box.bottom && y < page.Height(); ++y) {
        int run = 0;
        for (int x = box.left; x < box.right && x < page.Width(); ++x) {
            run = PeerPrintNear(page.Pixel(x, y), colour, tolerance) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace

TEST_F(PeerPrint, DataBarsPrint)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("looks.xlsx", u"Looks");
    ASSERT_TRUE(page);
    // Column A starts at the left margin, 0.7 inch in, and is about 0.65
    // inch wide; the bar of 5 fills it less its insets, in the bar's
    // colour at its left end.
    const int bar = PeerPrintLongestRun(*page, {70, 70, 140, 300}, 0x638EC6, 40);
    EXPECT_GT(bar, 10) << "no data bar on the page";
}

namespace {

struct PeerPrintBar {
    int left, right, top, bottom;
};

// The bars in xlsxwriter's first series colour, each a run of neighbouring
// page columns (page rows for horizontal bars) that hold the colour, with
// the box the colour covers there; left to right, or top to bottom. The
// legend's key, a small square, is left out.
std::vector<PeerPrintBar> PeerPrintBars(const Platform::ImageSurface& page, bool horizontal,
                                        std::uint32_t colour = 0x4F81BD)
{
    const int across = horizontal ? page.Height() : page.Width();
    const int along = horizontal ? page.Width() : page.Height();
    std::vector<PeerPrintBar> bars;
    int previous = -2;
    for (int k = 0; k < across; ++k) {
        int from = -1, to = -1;
        for (int v = 0; v < along; ++v)
            if (PeerPrintNear(horizontal ? page.Pixel(v, k) : page.Pixel(k, v), colour, 24)) {
                from = from < 0 ? v : from;
                to = v;
            }
        if (from < 0)
            continue;
        const PeerPrintBar line = horizontal ? PeerPrintBar{from, to, k, k} : PeerPrintBar{k, k, from, to};
        if (previous == k - 1) {
            PeerPrintBar& b = bars.back();
            b = {std::min(b.left, line.left), std::max(b.right, line.right), std::min(b.top, line.top),
                 std::max(b.bottom, line.bottom)};
        } else {
            bars.push_back(line);
        }
        previous = k;
    }
    std::erase_if(bars, [horizontal](const PeerPrintBar& b) {
        return (horizontal ? b.bottom - b.top : b.right - b.left) < 20;
    });
    return bars;
}

} // namespace

TEST_F(PeerPrint, BarsAcrossZeroMeetAtTheZeroLine)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Zero");
    ASSERT_TRUE(page);
    // The columns of -2, 0 and 3 in the series' colour, left to right.
    const std::vector<PeerPrintBar> columns = PeerPrintBars(*page, false);
    ASSERT_EQ(columns.size(), 2u) << "a bar of 0 has no height";
    const PeerPrintBar& negative = columns[0];
    const PeerPrintBar& positive = columns[1];
    EXPECT_LE(std::abs(positive.bottom - negative.top), 2) << "the bars meet at zero";
    // The zero line runs under the empty place of 0, between the bars.
    const int middle = (negative.right + positive.left) / 2;
    const int zero = (positive.bottom + negative.top) / 2;
    int line = -1;
    for (int y = zero - 6; y <= zero + 6; ++y)
        if ((page->Pixel(middle, y) & 0xFF) < 200)
            line = y;
    EXPECT_GE(line, 0) << "no zero line near the bars' meeting at y " << zero;
    // Three units below zero take the positive bar's height two thirds.
    EXPECT_NEAR((negative.bottom - negative.top) * 3.0 / 2, positive.bottom - positive.top, 2.5);
}

TEST_F(PeerPrint, BarsOfValuesCloseTogetherOrOfOneValueStandOnZero)
{
    const struct {
        const char16_t* sheet;
        bool horizontal;
        std::size_t values;
    } cases[] = {{u"Close", false, 2}, {u"One", false, 1}, {u"CloseBars", true, 2}, {u"OneBar", true, 1}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        printed = Open("xlsxwriter-charts.xlsx", c.sheet);
        ASSERT_NE(printed, nullptr);
        const std::string pdf = PrintToPdf(*printed);
        ASSERT_FALSE(pdf.empty());
        // The value axis has a stop at 0, not only the values' own.
        std::istringstream words(PageText(pdf, 1));
        bool zero = false;
        for (std::string word; words >> word;)
            zero = zero || word == "0";
        EXPECT_TRUE(zero) << "no 0 on the value axis";
        const std::optional<Platform::ImageSurface> page = RenderPage(pdf);
        ASSERT_TRUE(page);
        const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, c.horizontal);
        ASSERT_EQ(bars.size(), c.values) << "a bar for each value";
        const auto length = [&c](const PeerPrintBar& b) { return c.horizontal ? b.right - b.left : b.bottom - b.top; };
        // A bar of 5 on an axis from 0 to 5 and one interval more.
        EXPECT_GT(length(bars[0]), 100);
        if (c.values == 2) {
            // Bars of 3 and 4 from one base, as long as their values.
            const double shorter = std::min(length(bars[0]), length(bars[1]));
            const double longer = std::max(length(bars[0]), length(bars[1]));
            EXPECT_NEAR(shorter / longer, 0.75, 0.03);
            if (c.horizontal)
                EXPECT_LE(std::abs(bars[0].left - bars[1].left), 1);
            else
                EXPECT_LE(std::abs(bars[0].bottom - bars[1].bottom), 1);
        }
    }();
}

TEST_F(PeerPrint, MarkersWithoutASizeAreDrawnAtFivePoints)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Markers");
    ASSERT_TRUE(page);
    // The markers are squares in the first automatic colour; the line
    // between them is switched off. Runs of page columns holding it.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < page->Width(); ++x) {
        int count = 0;
        for (int y = 0; y < page->Height(); ++y)
            count += PeerPrintNear(page->Pixel(x, y), 0x4F81BD, 40);
        if (count == 0)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    // The legend's key comes last, at its right.
    ASSERT_GE(runs.size(), 3u) << "no markers";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(runs[i].second - runs[i].first + 1, 5 * kPeerPrintDpi / 72.0, 2.5) << "five points wide";
}

TEST_F(PeerPrint, TextIsReadableOverGradientAndPatternFills)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("looks.xlsx", u"Looks");
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    // On paper and on screen: the gradient runs from white at its left to
    // its blue at its right, where the text (black) stands on white; the
    // pattern's red checks lie over its yellow.
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
    } drawn[] = {{"paper", *page}, {"screen", *screen}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        const Platform::ImageSurface& image = d.image;
        int top = -1, bottom = -1, right = -1, red = 0, yellow = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const std::uint32_t pixel = image.Pixel(x, y);
                if (PeerPrintNear(pixel, 0x4472C4, 24)) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    right = std::max(right, x);
                }
                red += PeerPrintNear(pixel, 0xFF0000, 40);
                yellow += PeerPrintNear(pixel, 0xFFFF00, 40);
            }
        EXPECT_GT(red, 50) << "the pattern's marks";
        EXPECT_GT(yellow, 50) << "the pattern's background";
        ASSERT_GE(top, 0) << "no gradient";
        // The cell is 20 characters wide, about 1.4 inch: its left end is
        // white, and the text at the left is dark on it.
        const int left = right - 130;
        EXPECT_TRUE(PeerPrintNear(image.Pixel(left, top + 2), 0xFFFFFF, 40)) << std::hex << image.Pixel(left, top + 2);
        int dark = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x < left + 60; ++x)
                dark += PeerPrintNear(image.Pixel(x, y), 0x000000, 90);
        EXPECT_GT(dark, 10) << "no text";
    }
}

TEST_F(PeerPrint, ThreeDPieSlicesAreAsWideAsTheirShares)
{
    // Finer than the other pages, so that the edges between the slices
    // give their angles to a degree or two.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pie3d.xlsx", u"Pie", 2 * kPeerPrintDpi, 4.5);
    ASSERT_TRUE(page);
    // The top faces of the slices a, b and c in the first three automatic
    // colours; the walls below are darker. The faces together are the
    // ellipse the pie's circle is seen as.
    const std::uint32_t faces[] = {0x4F81BD, 0xC0504D, 0x9BBB59};
    const auto face = [&](int x, int y) {
        if (x < 0 || x >= page->Width())
            return false;
        for (const std::uint32_t colour : faces)
            if (PeerPrintNear(page->Pixel(x, y), colour, 16))
                return true;
        return false;
    };
    // The legend's keys in the same colours are too narrow to have a face
    // pixel a dozen pixels away on the same row.
    int left = page->Width(), right = -1, top = page->Height(), bottom = -1;
    for (int y = 0; y < page->Height(); ++y)
        for (int x = 0; x < page->Width(); ++x)
            if (face(x, y) && (face(x - 24, y) || face(x + 24, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    EXPECT_NEAR(ry / rx, 0.5, 0.2) << "a pie seen from 30 degrees above is flattened";
    // Each slice's angles on the circle: from twelve o'clock clockwise, a
    // takes 30 % of the turn, b the next 20 % and c the rest.
    const double shares[] = {108, 72, 180};
    double start = -90;
    for (int k = 0; k < 3; ++k) {
        double low = 1e9, high = -1e9;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const double u = (x - cx) / rx, v = (y - cy) / ry;
                const double radius = std::hypot(u, v);
                if (radius < 0.4 || radius > 0.9 || !PeerPrintNear(page->Pixel(x, y), faces[k], 16))
                    continue;
                double angle = std::atan2(v, u) * 180 / 3.14159265358979;
                while (angle < start - 45)
                    angle += 360;
                low = std::min(low, angle);
                high = std::max(high, angle);
            }
        SCOPED_TRACE(k);
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        EXPECT_NEAR(low, start, 5);
        EXPECT_NEAR(high - low, shares[k], 5);
        start += shares[k];
    }
    // Under c's face its side wall, a darker green, then white down to the
    // chart's frame: the whole pie is inside the plot.
    const int x = static_cast<int>(cx) - 20;
    const auto darkGreen = [&](int at) {
        const std::uint32_t pixel = page->Pixel(x, at);
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return g > r && g > b && g < 0x90;
    };
    int y = static_cast<int>(cy);
    while (y < page->Height() && !darkGreen(y))
        ++y;
    int wall = 0;
    for (; y < page->Height() && darkGreen(y); ++y)
        ++wall;
    EXPECT_GT(wall, 10) << "no side wall under the faces";
    int white = 0;
    for (int below = y; below < y + 40 && below < page->Height(); ++below)
        white += PeerPrintNear(page->Pixel(x, below), 0xFFFFFF, 8);
    EXPECT_GT(white, 10) << "the wall runs into the chart's frame";
}

namespace {

// The box of the pixels near the colour inside the region of the page, its
// right and bottom one past; empty (right -1) when there are none.
CRect PeerPrintBoxIn(const Platform::ImageSurface& page, const CRect& region, std::uint32_t colour, int tolerance)
{
    CRect box{page.Width(), page.Height(), -1, -1};
    for (int y = std::max(region.top, 0); y < std::min(region.bottom, page.Height()); ++y)
        for (int x = std::max(region.left, 0); x < std::min(region.right, page.Width()); ++x)
            if (PeerPrintNear(page.Pixel(x, y), colour, tolerance))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
}

// The box of the whole page's pixels near the colour.
CRect PeerPrintBoxOf(const Platform::ImageSurface& page, std::uint32_t colour, int tolerance)
{
    return PeerPrintBoxIn(page, {0, 0, page.Width(), page.Height()}, colour, tolerance);
}

} // namespace

TEST_F(PeerPrint, AChartAcrossPageCutsIsDrawnInPiecesOnEveryPageItCovers)
{
    printed = Open("wide-chart.xlsx", u"Wide");
    ASSERT_NE(printed, nullptr);
    const std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    // Where the first page column and the first page row end on paper.
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    ASSERT_FALSE(area.PageColumns().empty());
    ASSERT_FALSE(area.PageRows().empty());
    const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
    const int cutX = margins.left + area.PageColumns()[0].size, cutY = margins.top + area.PageRows()[0].size;
    // The bar on each page, down then over: the pieces left of the column
    // cut above and below the row cut, then those right of it. Each piece
    // ends at a cut and its neighbour goes on from the page's margin, in
    // line with it.
    const auto expectPieces = [&](const std::vector<CRect>& pieces, const std::function<double(int)>& toPixels) {
        ASSERT_EQ(pieces.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_GE(pieces[k].right, 0) << "no piece of the bar on page " << k + 1;
        const CRect &upperLeft = pieces[0], &lowerLeft = pieces[1], &upperRight = pieces[2], &lowerRight = pieces[3];
        for (const CRect* p : {&upperLeft, &lowerLeft})
            EXPECT_NEAR(p->right, toPixels(cutX), 1.5) << "cut at the last column of the page";
        for (const CRect* p : {&upperRight, &lowerRight})
            EXPECT_NEAR(p->left, toPixels(margins.left), 1.5) << "goes on at the first column of the page";
        for (const CRect* p : {&upperLeft, &upperRight})
            EXPECT_NEAR(p->bottom, toPixels(cutY), 1.5) << "cut at the last row of the page";
        for (const CRect* p : {&lowerLeft, &lowerRight})
            EXPECT_NEAR(p->top, toPixels(margins.top), 1.5) << "goes on at the first row of the page";
        EXPECT_EQ(upperLeft.left, lowerLeft.left);
        EXPECT_EQ(upperRight.right, lowerRight.right);
        EXPECT_EQ(upperLeft.top, upperRight.top);
        EXPECT_EQ(lowerLeft.bottom, lowerRight.bottom);
    };
    const std::uint32_t bar = 0xD02090;
    {
        SCOPED_TRACE("on paper");
        std::vector<CRect> pieces;
        for (int k = 1; k <= 4; ++k) {
            const std::optional<Platform::ImageSurface> page = RenderPage(pdf, kPeerPrintDpi, 0, k);
            ASSERT_TRUE(page) << "no page " << k;
            pieces.push_back(PeerPrintBoxOf(*page, bar, 24));
        }
        expectPieces(pieces, [](int units) { return units * kPeerPrintDpi / 1000.0; });
    }
    {
        SCOPED_TRACE("in the preview");
        Spreadsheet::Print::Options options;
        Spreadsheet::Print::Source::Sheet source(printed);
        auto preview = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>();
        preview->SetOptions(&options);
        preview->SetSize(12000, 14000);
        preview->SetSource(&source);
        PrintLib::CPreviewControl shown(preview.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(
                                                           std::vector<PrintLib::CPrinterInfo>{})));
        shown.OnAttach();
        ASSERT_EQ(shown.PageCount(), 4u);
        std::vector<CRect> pieces;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::unique_ptr<Platform::ImageSurface> page = shown.RenderPage(k);
            ASSERT_TRUE(page);
            pieces.push_back(PeerPrintBoxOf(*page, bar, 24));
        }
        // The preview draws at the screen's resolution.
        expectPieces(pieces, [](int units) { return ::Utils::HiEnglishToPixelsX(units); });
    }
}

TEST_F(PeerPrint, FormatsOfThousandsOfPlacesShowEveryPlaceByEveryRoute)
{
    // Each route drawn on screen and printed; under the sanitizers a fixed
    // buffer of digits overflows at once on any of them. A number too wide
    // for its column shows as "#" marks, a text runs on.
    const struct {
        const char16_t* sheet;
        const char* onPaper;
    } routes[] = {{u"Cell", "####"}, {u"Text", "1.5000000000"}, {u"Rule", "####"}, {u"Chart", "5.0000000000"}};
    for (const auto& route : routes) [&] {
        SCOPED_TRACE(Utils::ToUtf8(route.sheet));
        form.Detach();
        form.roots.clear();
        const std::string name = "long-" + Utils::ToUtf8(route.sheet) + ".xlsx";
        printed = Open(name.c_str(), route.sheet);
        ASSERT_NE(printed, nullptr);
        if (const Spreadsheet::Cell* cell = printed->FindCell(0, 0); cell && cell->Value().IsString())
            EXPECT_EQ(Utils::ToUtf8(cell->Value().ToString()), "1.5" + std::string(1999, '0'))
                << "TEXT calculated at open";
        OnScreen();
        const std::string pdf = PrintToPdf(*printed);
        ASSERT_FALSE(pdf.empty());
        const std::string text = PageText(pdf, 1);
        EXPECT_NE(text.find(route.onPaper), std::string::npos) << text.substr(0, 600);
    }();
}

TEST_F(PeerPrint, UnderlinesAndStrikesPrintAsThinLinesThatHideNoRow)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("lines.xlsx", u"Lines");
    ASSERT_TRUE(page);
    // Every row below a decorated one prints.
    std::string text = PageText(PrintToPdf(*printed), 1);
    for (const char* below : {"Below 1", "Below 2", "Below 3", "Below 4", "Below 5", "Below 6", "Below link"})
        EXPECT_NE(text.find(below), std::string::npos) << below << " is hidden:\n" << text;
    // A line is a long horizontal run of the text's colour, a point or two
    // thick: count the page rows that hold such a run, in bands of rows.
    int rows = 0, bands = 0, thickest = 0, band = 0;
    for (int y = 0; y < page->Height(); ++y) {
        const bool line = PeerPrintLongestRun(*page, {0, y, page->Width() / 2, y + 1}, 0x0000FF, 90) > 30 ||
                          PeerPrintLongestRun(*page, {0, y, page->Width() / 2, y + 1}, 0x0563C1, 60) > 30;
        if (line) {
            ++rows;
            band = band + 1;
            bands += band == 1;
            thickest = std::max(thickest, band);
        } else {
            band = 0;
        }
    }
    EXPECT_GE(bands, 7) << "a line under or through each decorated text";
    EXPECT_LE(thickest, 3) << "a line a point thick is about one pixel at 100 dpi";
}

namespace {

// The bands of pixel rows of the box that hold a run of the colour longer
// than the length, top to bottom: each a line drawn under or through a
// text, as the longest run of its rows.
std::vector<int> PeerPrintLineBands(const Platform::ImageSurface& image, const CRect& box, std::uint32_t colour,
                                    int tolerance, int length)
{
    std::vector<int> bands;
    bool inBand = false;
    for (int y = std::max(box.top, 0); y < box.bottom && y < image.Height(); ++y) {
        const int run = PeerPrintLongestRun(image, {box.left, y, box.right, y + 1}, colour, tolerance);
        if (run > length && !inBand)
            bands.push_back(run);
        else if (run > length)
            bands.back() = std::max(bands.back(), run);
        inBand = run > length;
    }
    return bands;
}

} // namespace

TEST_F(PeerPrint, DoubleAndAccountingUnderlinesDrawAsTheirKindOnPaperAndOnScreen)
{
    // Single, double, single accounting and double accounting, one line or
    // two under each, as LibreOffice draws them: six lines in all under the
    // cells' blue texts and six under the red runs, where one each would
    // give four. A cell's accounting lines run across the cell less its
    // insets, well past the text the single line underlines (LibreOffice
    // draws them under the text alone, as their plain kinds).
    const std::optional<Platform::ImageSurface> page =
        PrintedPage("underlines.xlsx", u"Kinds", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
        int length;
    } drawn[] = {{"paper", *page, 60}, {"screen", *screen, 30}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        for (const auto& [colour, what] : {std::pair{0x0000FFu, "cells"}, std::pair{0xFF0000u, "runs"}}) {
            const CRect box = PeerPrintBoxOf(d.image, colour, 60);
            ASSERT_GE(box.right, 0) << "no " << what;
            const std::vector<int> bands = PeerPrintLineBands(d.image, box, colour, 120, d.length);
            EXPECT_EQ(bands.size(), 6u) << what;
            if (bands.size() != 6u)
                continue;
            if (colour == 0x0000FFu)
                for (std::size_t k = 3; k < 6; ++k)
                    EXPECT_GT(bands[k], 2 * bands[0]) << "accounting line " << k << " as long as the text's";
        }
    }
    // The header's "&E" underlines twice, not once nor as a letter.
    const std::string text = PageText((folder / "printed.pdf").string(), 1);
    EXPECT_NE(text.find("doubled"), std::string::npos) << text;
    const CRect header = PeerPrintBoxOf(*page, 0x008000, 60);
    ASSERT_GE(header.right, 0) << "no header";
    EXPECT_EQ(PeerPrintLineBands(*page, header, 0x008000, 120, 40).size(), 2u) << "the header's lines";
}

TEST_F(PeerPrint, UnderlinedTextOfTextBoxesAndChartTitlesDrawsItsKindOfLine)
{
    // Drawings write the underline's kind, not a Boolean: the red box's
    // "sng" and the chart's green title draw one line under the text, the
    // blue box's "dbl" two, as LibreOffice draws them; none, as a Boolean
    // reading left them, is the fault.
    const std::optional<Platform::ImageSurface> page = PrintedPage("textboxes.xlsx", u"Boxes", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
    } drawn[] = {{"paper", *page}, {"screen", *screen}};
    const struct {
        std::uint32_t colour;
        const char* what;
        std::size_t lines;
    } texts[] = {{0xFF0000, "single box", 1}, {0x0000FF, "double box", 2}, {0x008000, "title", 1}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        for (const auto& t : texts) {
            const CRect box = PeerPrintBoxOf(d.image, t.colour, 60);
            ASSERT_GE(box.right, 0) << "no " << t.what;
            // A line runs under the whole text; no letter's stroke is
            // half as long.
            const std::vector<int> bands =
                PeerPrintLineBands(d.image, box, t.colour, 120, (box.right - box.left) * 8 / 10);
            EXPECT_EQ(bands.size(), t.lines) << t.what;
        }
    }
}

TEST_F(PeerPrint, ConditionalFillsOfEmptyPositionsPrintAsTheGridShowsThem)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("blanks.xlsx", u"Blanks");
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    // The positions a fill covers, as the share of its box they fill and
    // the box's shape: ten of A1:D3's twelve, all four of F1:G2.
    struct CCover {
        double share, aspect;
    };
    const auto cover = [](const Platform::ImageSurface& image, std::uint32_t colour) {
        const CRect box = PeerPrintBoxOf(image, colour, 40);
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += PeerPrintNear(image.Pixel(x, y), colour, 40);
        const double area = double(box.right - box.left) * (box.bottom - box.top);
        return CCover{area > 0 ? count / area : 0, box.bottom > box.top ? double(box.right - box.left) / (box.bottom - box.top) : 0};
    };
    for (const auto& [colour, share] : {std::pair{0x00B050u, 10.0 / 12}, std::pair{0xFFC000u, 1.0}}) {
        SCOPED_TRACE(colour);
        const CCover paper = cover(*page, colour), shown = cover(*screen, colour);
        EXPECT_NEAR(shown.share, share, 0.05) << "on screen";
        EXPECT_NEAR(paper.share, share, 0.05) << "on paper";
        EXPECT_NEAR(paper.aspect, shown.aspect, shown.aspect * 0.1) << "the same positions on paper as on screen";
    }
}

TEST_F(PeerPrint, NumberFormatsShowTheSignsTextsAndValuesThePeersShow)
{
    printed = Open("codes.xlsx", u"Codes");
    ASSERT_NE(printed, nullptr);
    const std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    // Each row's texts on paper before and after its label.
    const auto trimmed = [](std::string text) {
        const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    std::istringstream lines(PageText(pdf, 1));
    std::map<std::string, std::pair<std::string, std::string>> shown;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t label = line.find("row ");
        if (label == std::string::npos)
            continue;
        const std::size_t end = std::min(line.find(' ', label + 4), line.size());
        shown[line.substr(label, end - label)] = {trimmed(line.substr(0, label)), trimmed(line.substr(end))};
    }
    // As gnumeric shows them.
    const std::pair<const char*, const char*> wide[] = {
        {"row 1", "-1235"}, {"row 2", "abc x"},   {"row 3", ""},                 {"row 4", ""},
        {"row 5", "1E-07"}, {"row 6", "1.5E-06"}, {"row 7", "1,234.50 \u20ac"}, {"row 8", "1/1"},
        {"row 9", "5000%%"}, {"row 10", "18:00"}, {"row 11", "1"},              {"row 12", "1E-07"},
    };
    for (const auto& [row, text] : wide)
        EXPECT_EQ(shown[row].first, text) << row;
    EXPECT_EQ(shown["row 13"].second, "1E-07") << "a narrow column shows the exponent form, never 0";
}

TEST_F(PeerPrint, StacksGrowBothWaysFromZeroOnAnAxisThatHoldsThem)
{
    const std::pair<const char16_t*, bool> charts[] = {
        {u"StackCol", false}, {u"PctCol", false}, {u"StackBar", true}, {u"PctBar", true}};
    for (const auto& chart : charts) [&, sheet = chart.first, horizontal = chart.second] {
        SCOPED_TRACE(Utils::ToUtf8(sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", sheet);
        ASSERT_TRUE(page);
        // The first series (3, -4, 2) and the second (2, -5, -1), category
        // by category (bars from the bottom up).
        std::vector<PeerPrintBar> first = PeerPrintBars(*page, horizontal);
        std::vector<PeerPrintBar> second = PeerPrintBars(*page, horizontal, 0xC0504D);
        ASSERT_EQ(first.size(), 3u);
        ASSERT_EQ(second.size(), 3u);
        if (horizontal) {
            std::reverse(first.begin(), first.end());
            std::reverse(second.begin(), second.end());
        }
        // Positions along the values, growing with them.
        const auto low = [&](const PeerPrintBar& b) { return horizontal ? b.left : -b.bottom; };
        const auto high = [&](const PeerPrintBar& b) { return horizontal ? b.right : -b.top; };
        const auto length = [&](const PeerPrintBar& b) { return high(b) - low(b); };
        const int zero = low(first[0]);
        EXPECT_NEAR(high(first[1]), zero, 2) << "-4 hangs from zero";
        EXPECT_NEAR(low(first[2]), zero, 2) << "2 stands on zero";
        EXPECT_NEAR(low(second[0]), high(first[0]), 2) << "2 on 3";
        EXPECT_NEAR(high(second[1]), low(first[1]), 2) << "-5 below -4";
        EXPECT_NEAR(high(second[2]), zero, 2) << "-1 below zero beside 2 above it";
        // -5 is five quarters of -4 and 3 half as long again as 2: the axis
        // holds the stack of -9 and cuts none.
        EXPECT_NEAR(double(length(second[1])) / length(first[1]), 5.0 / 4, 0.08);
        EXPECT_NEAR(double(length(first[0])) / length(second[0]), 3.0 / 2, 0.1);
    }();
}

TEST_F(PeerPrint, AFixedMajorUnitFinerThanTheAxisHoldsKeepsTheDataOnTheAxis)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"FineUnit");
    ASSERT_TRUE(page);
    // Columns of 10, 500 and 900 as tall as their values.
    const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, false);
    ASSERT_EQ(bars.size(), 3u);
    const auto height = [](const PeerPrintBar& b) { return double(b.bottom - b.top); };
    EXPECT_NEAR(height(bars[2]) / height(bars[1]), 900.0 / 500, 0.05);
    EXPECT_LT(height(bars[0]), height(bars[2]) / 20);
}

TEST_F(PeerPrint, APictureIsDrawnAtTheSizeItsAnchorGives)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Picture");
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    // 100 x 50 pixels of the sheet: on paper at 100 dpi and on the screen.
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
        double scale;
    } drawn[] = {{"paper", *page, kPeerPrintDpi / 96.0}, {"screen", *screen, 1.0}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        const CRect box = PeerPrintBoxOf(d.image, 0xFF0000, 40);
        EXPECT_NEAR(box.right - box.left, 100 * d.scale, 3);
        EXPECT_NEAR(box.bottom - box.top, 50 * d.scale, 3);
    }
}

TEST_F(PeerPrint, AChartOfVisibleCellsLeavesOutWhatHiddenRowsHold)
{
    for (const auto& [sheet, columns] : {std::pair{u"Visible", 3u}, std::pair{u"Hidden", 4u}}) {
        SCOPED_TRACE(Utils::ToUtf8(sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("filtered.xlsx", sheet);
        ASSERT_TRUE(page);
        const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, false);
        ASSERT_EQ(bars.size(), columns);
        if (columns == 3u) {
            // 3, 2 and 1 fill the axis: the hidden 100 does not set its range.
            EXPECT_NEAR(double(bars[1].bottom - bars[1].top) / (bars[0].bottom - bars[0].top), 2.0 / 3, 0.05);
        }
    }
}

TEST_F(PeerPrint, BrokenBordersPrintBroken)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("borders.xlsx", u"Borders", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    // The page rows with dark pixels come in one band for each border, top
    // to bottom; along the darkest row of a band, a broken line breaks
    // again and again, a solid one not at all.
    struct CBand {
        int darkest = 0, breaks = 0;
    };
    std::vector<CBand> bands;
    int previous = -2;
    for (int y = 0; y < page->Height(); ++y) {
        int count = 0, breaks = 0;
        bool dark = false;
        for (int x = 0; x < page->Width(); ++x) {
            const bool now = PeerPrintNear(page->Pixel(x, y), 0x000000, 110);
            count += now;
            breaks += dark && !now;
            dark = now;
        }
        if (count == 0)
            continue;
        if (previous != y - 1)
            bands.emplace_back();
        previous = y;
        if (count > bands.back().darkest)
            bands.back() = {count, breaks};
    }
    ASSERT_EQ(bands.size(), 5u) << "a band for each border";
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_GT(bands[k].breaks, 10) << "broken border " << k;
    EXPECT_LE(bands[4].breaks, 1) << "the thin border is solid";
}

TEST_F(PeerPrint, ALineOverColumnsTakesTheColourItsLegendGivesIt)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Combined");
    ASSERT_TRUE(page);
    // The second automatic colour along the line across the plot, not only
    // in the legend's key; the first colour in the columns alone.
    int second = 0;
    for (int y = 0; y < page->Height(); ++y)
        for (int x = 0; x < page->Width(); ++x)
            second += PeerPrintNear(page->Pixel(x, y), 0xC0504D, 40);
    EXPECT_GT(second, 200) << "the line is drawn in the colour of its legend key";
    EXPECT_EQ(PeerPrintBars(*page, false).size(), 3u) << "three columns in the first colour";
}

TEST_F(PeerPrint, AChartSheetPrintsWholeOnOnePage)
{
    ASSERT_NE(Open("xlsxwriter-charts.xlsx", u"ChartData"), nullptr);
    Spreadsheet::Sheet* chartSheet = loaded->GetSheets().Item(std::u16string(u"ChartSheet"));
    ASSERT_NE(chartSheet, nullptr);
    const std::string pdf = PrintToPdf(*chartSheet);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PeerTool::CommandOutput("pdfinfo '" + pdf + "' | grep -c '^Pages: *1$'"), "1\n") << "one page";
    // All three columns on it, as tall as their values.
    const std::optional<Platform::ImageSurface> page = RenderPage(pdf);
    ASSERT_TRUE(page);
    const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, false);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_NEAR(double(bars[1].bottom - bars[1].top) / (bars[0].bottom - bars[0].top), 5.0 / 3, 0.05);
}

TEST_F(PeerPrint, AChartRunningPastThePrintAreaPrintsWholeOnThePagesItCovers)
{
    printed = Open("area-chart.xlsx", u"Area");
    ASSERT_NE(printed, nullptr);
    const std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    // Its bar crosses both first cuts: a piece on each of the four pages,
    // the pieces past the cuts going on from the margins.
    EXPECT_EQ(PeerTool::CommandOutput("pdfinfo '" + pdf + "' | grep -c '^Pages: *4$'"), "1\n") << "four pages";
    const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
    for (int k = 1; k <= 4; ++k) {
        const std::optional<Platform::ImageSurface> page = RenderPage(pdf, kPeerPrintDpi, 0, k);
        ASSERT_TRUE(page) << "no page " << k;
        const CRect piece = PeerPrintBoxOf(*page, 0xD02090, 24);
        ASSERT_GE(piece.right, 0) << "no piece of the bar on page " << k;
        if (k >= 3)
            EXPECT_NEAR(piece.left, margins.left * kPeerPrintDpi / 1000.0, 1.5) << "page " << k;
        if (k % 2 == 0)
            EXPECT_NEAR(piece.top, margins.top * kPeerPrintDpi / 1000.0, 1.5) << "page " << k;
    }
}

TEST_F(PeerPrint, EachRangeOfATwoRangePrintAreaPrintsOnItsOwnPages)
{
    printed = Open("two-areas.xlsx", u"Two");
    ASSERT_NE(printed, nullptr);
    const std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PeerTool::CommandOutput("pdfinfo '" + pdf + "' | grep -c '^Pages: *2$'"), "1\n") << "two pages";
    const std::vector<std::vector<std::string>> expected{{"in22", "in23", "in32", "in33"},
                                                         {"in65", "in66", "in75", "in76"}};
    for (int k = 1; k <= 2; ++k) {
        const std::string text = PageText(pdf, k);
        for (const std::string& cell : expected[static_cast<std::size_t>(k - 1)])
            EXPECT_NE(text.find(cell), std::string::npos) << "page " << k << ": " << text;
        EXPECT_EQ(text.find("out"), std::string::npos) << "page " << k << " prints cells outside: " << text;
        EXPECT_EQ(text.find(k == 1 ? "in6" : "in2"), std::string::npos) << "the other range on page " << k;
        const std::optional<Platform::ImageSurface> page = RenderPage(pdf, kPeerPrintDpi, 0, k);
        ASSERT_TRUE(page) << "no page " << k;
        EXPECT_LT(PeerPrintBoxOf(*page, 0xD02090, 24).right, 0) << "the chart outside both ranges on page " << k;
    }
    // The preview shows the same pages.
    Spreadsheet::Print::Options options;
    Spreadsheet::Print::Source::Sheet source(printed);
    auto preview = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>();
    preview->SetOptions(&options);
    preview->SetSize(12000, 14000);
    preview->SetSource(&source);
    PrintLib::CPreviewControl shown(preview.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(
                                                       std::vector<PrintLib::CPrinterInfo>{})));
    shown.OnAttach();
    EXPECT_EQ(shown.PageCount(), 2u);
}

namespace {

struct PeerPrintWord {
    std::string text;
    double left, top, right, bottom; // in pixels of kPeerPrintDpi
    double MiddleX() const { return (left + right) / 2; }
    double MiddleY() const { return (top + bottom) / 2; }
};

// The words of a page of the PDF file with their boxes, by pdftotext.
std::vector<PeerPrintWord> PeerPrintWords(const std::string& pdf, int page)
{
    const std::string k = std::to_string(page);
    const std::string xml = PeerTool::CommandOutput("pdftotext -bbox -f " + k + " -l " + k + " '" + pdf + "' -");
    std::vector<PeerPrintWord> words;
    for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
        PeerPrintWord word;
        if (std::sscanf(xml.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &word.left,
                        &word.top, &word.right, &word.bottom) != 4)
            continue;
        const std::size_t from = xml.find('>', at) + 1, to = xml.find("</word>", from);
        word.text = xml.substr(from, to - from);
        for (double* v : {&word.left, &word.top, &word.right, &word.bottom})
            *v *= kPeerPrintDpi / 72.0;
        words.push_back(word);
    }
    return words;
}

} // namespace

TEST_F(PeerPrint, ABarChartWithBothAxesReversedGrowsItsBarsFromTheRightBesideWholeLabels)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Reversed");
    ASSERT_TRUE(page);
    // The reversed categories run down from alpha; the reversed values put
    // zero on the right, where every bar starts.
    const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, true);
    ASSERT_EQ(bars.size(), 3u);
    for (const PeerPrintBar& bar : bars)
        EXPECT_NEAR(bar.right, bars[0].right, 1.5) << "the bars share their zero end";
    const auto length = [](const PeerPrintBar& bar) { return double(bar.right - bar.left); };
    EXPECT_NEAR(length(bars[1]) / length(bars[0]), 4.0 / 3, 0.05);
    EXPECT_NEAR(length(bars[2]) / length(bars[0]), 5.0 / 3, 0.05);
    // Each category label whole on the page, right of the zero line, level
    // with its bar: the chart's label is the second word of its text, after
    // the cell's.
    std::map<std::string, std::vector<PeerPrintWord>> byText;
    for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1))
        byText[word.text].push_back(word);
    const char* names[] = {"alpha", "beta", "gamma"};
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(byText[names[k]].size(), 2u) << names[k] << " has no whole label";
        const PeerPrintWord& label = byText[names[k]][1];
        EXPECT_GT(label.left, bars[k].right) << names[k];
        EXPECT_LT(label.right, page->Width()) << names[k];
        EXPECT_GT(label.MiddleY(), bars[k].top - 2) << names[k];
        EXPECT_LT(label.MiddleY(), bars[k].bottom + 2) << names[k];
    }
}

TEST_F(PeerPrint, AScatterChartsAxesCrossAtZero)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Scatter");
    ASSERT_TRUE(page);
    const std::vector<PeerPrintWord> words = PeerPrintWords((folder / "printed.pdf").string(), 1);
    // The chart's labels: below the cell that says so. The X labels are
    // tens, the Y labels single digits.
    double chartTop = -1;
    for (const PeerPrintWord& word : words)
        if (word.text == "below")
            chartTop = word.bottom;
    ASSERT_GT(chartTop, 0) << "no cell above the chart";
    std::map<std::string, PeerPrintWord> labels;
    for (const PeerPrintWord& word : words)
        if (word.top > chartTop)
            labels.emplace(word.text, word);
    for (const char* text : {"-20", "20", "40", "1", "-1", "4", "-3"})
        ASSERT_TRUE(labels.count(text)) << "no label " << text;
    // The X axis' labels just below Y's zero, between its 1 and -1; the Y
    // axis' labels just left of X's zero, between its -20 and 20.
    EXPECT_GT(labels.at("40").MiddleY(), labels.at("1").MiddleY());
    EXPECT_LT(labels.at("40").MiddleY(), labels.at("-1").MiddleY());
    EXPECT_GT(labels.at("4").MiddleX(), labels.at("-20").MiddleX());
    EXPECT_LT(labels.at("-3").MiddleX(), labels.at("20").MiddleX());
}

TEST_F(PeerPrint, EachClassOfAnIconSetPrintsItsOwnIcon)
{
    constexpr int dpi = 2 * kPeerPrintDpi;
    const std::optional<Platform::ImageSurface> page = PrintedPage("icons.xlsx", u"Icons", dpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const auto boxOf = [&](std::int32_t row, std::int32_t column) { return PageCellBox(area, row, column, dpi); };
    // What a cell shows: the pixels of the box around what is not white in
    // it; the same icon a pixel lower gives the same picture.
    struct Shown {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    const auto iconOf = [&](std::int32_t row, std::int32_t column) {
        const CRect cell = boxOf(row, column);
        CRect ink{cell.right, cell.bottom, cell.left, cell.top};
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (!PeerPrintNear(page->Pixel(x, y), 0xFFFFFF, 40))
                    ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                           std::max(ink.bottom, y + 1)};
        Shown shown;
        shown.width = std::max(0, ink.right - ink.left);
        shown.height = std::max(0, ink.bottom - ink.top);
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x) {
                const std::uint32_t pixel = page->Pixel(x, y) & 0xFFFFFF;
                shown.pixels.push_back(pixel);
            }
        return shown;
    };
    // Pictures differ when, however one is moved by a pixel against the
    // other, over a twentieth of their places differ clearly in colour.
    const auto differ = [](const Shown& a, const Shown& b) {
        if (std::abs(a.width - b.width) > 2 || std::abs(a.height - b.height) > 2)
            return true;
        const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
        double least = 1;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int differing = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int bx = x + dx, by = y + dy;
                        const std::uint32_t other = bx >= 0 && by >= 0 && bx < b.width && by < b.height
                                                        ? b.pixels[std::size_t(by * b.width + bx)]
                                                        : 0xFFFFFF;
                        differing += !PeerPrintNear(a.pixels[std::size_t(y * a.width + x)], other, 80);
                    }
                least = std::min(least, double(differing) / (width * height));
            }
        return least > 0.05;
    };
    const auto shows = [&](std::int32_t row, std::int32_t column, std::uint32_t colour) {
        return PeerPrintLongestRun(*page, boxOf(row, column), colour, 60) >= 3;
    };
    const struct {
        const char* name;
        int classes;
        bool redLowGreenHigh;
    } sets[] = {{"3TrafficLights1", 3, true}, {"3Flags", 3, true},   {"4Arrows", 4, true},
                {"4TrafficLights", 4, false}, {"5Arrows", 5, true},  {"5Quarters", 5, false}};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(sets[c].name);
        std::vector<Shown> icons;
        for (int k = 0; k < sets[c].classes; ++k) {
            icons.push_back(iconOf(3 * k, c));
            EXPECT_GT(icons.back().width * icons.back().height, 50) << "no icon in class " << k;
        }
        for (int k = 0; k < sets[c].classes; ++k)
            for (int j = 0; j < k; ++j)
                EXPECT_TRUE(differ(icons[k], icons[j])) << "classes " << j << " and " << k << " show the same icon";
        const int top = 3 * (sets[c].classes - 1);
        if (sets[c].redLowGreenHigh)
            EXPECT_TRUE(shows(0, c, 0xCC2020) && shows(top, c, 0x30A030)) << "red lowest, green highest";
        if (c == 3)
            EXPECT_TRUE(shows(3, c, 0xCC2020) && shows(top, c, 0x30A030)) << "red over black, green highest";
    }
}

TEST_F(PeerPrint, DashedAndDottedChartLinesPrintBroken)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("xlsxwriter-charts.xlsx", u"Dashed");
    ASSERT_TRUE(page);
    // Along the page row where a flat line (or the chart area's top edge)
    // holds its colour most, the number of gaps between its pieces.
    const auto breaksOf = [&](std::uint32_t colour) {
        int best = 0, breaks = 0;
        for (int y = 0; y < page->Height(); ++y) {
            int count = 0, pieces = 0;
            bool inside = false;
            for (int x = 0; x < page->Width(); ++x) {
                const bool on = PeerPrintNear(page->Pixel(x, y), colour, 48);
                count += on;
                pieces += on && !inside;
                inside = on;
            }
            if (count > best) {
                best = count;
                breaks = pieces - 1;
            }
        }
        EXPECT_GT(best, 100) << std::hex << colour << " is not drawn";
        return breaks;
    };
    EXPECT_GT(breaksOf(0xFF00FF), 10) << "the dashed line";
    EXPECT_GT(breaksOf(0x00C0C0), 10) << "the dotted line";
    EXPECT_GT(breaksOf(0xFF8000), 10) << "the dashed chart area border";
    EXPECT_LE(breaksOf(0x008000), 1) << "the solid line";
}

TEST_F(PeerPrint, ALineNamingNoCategoriesAddsNoneToTheColumnsAxis)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("combo.xlsx", u"Combo");
    ASSERT_TRUE(page);
    // Below the chart's top only its labels print: x, y and z along the
    // category axis and nothing else on their line.
    std::vector<PeerPrintWord> words = PeerPrintWords((folder / "printed.pdf").string(), 1);
    const auto last = std::find_if(words.rbegin(), words.rend(), [](const PeerPrintWord& w) { return w.text == "z"; });
    ASSERT_NE(last, words.rend()) << "no category label z";
    std::vector<std::string> onAxis;
    for (const PeerPrintWord& word : words)
        if (std::abs(word.MiddleY() - last->MiddleY()) < 3)
            onAxis.push_back(word.text);
    EXPECT_EQ(onAxis, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(PeerPrintBars(*page, false).size(), 3u) << "three columns";
}

TEST_F(PeerPrint, APrintAreaPrintsItsEmptyCellsAsFarAsItsChartReaches)
{
    // The table and the whole chart beside it on page 1, as LibreOffice
    // prints the report.
    printed = Open("report.xlsx", u"Report");
    ASSERT_NE(printed, nullptr);
    std::string pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PeerTool::CommandOutput("pdfinfo '" + pdf + "' | grep -c '^Pages: *1$'"), "1\n") << "one page";
    const std::string text = PageText(pdf, 1);
    EXPECT_NE(text.find("Kind"), std::string::npos) << text;
    EXPECT_NE(text.find("Beside the table"), std::string::npos) << text;
    std::optional<Platform::ImageSurface> page = RenderPage(pdf);
    ASSERT_TRUE(page);
    const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, false, 0xD02090);
    ASSERT_EQ(bars.size(), 3u) << "the chart's three columns";
    EXPECT_NEAR(double(bars[1].bottom - bars[1].top) / (bars[0].bottom - bars[0].top), 5.0 / 3, 0.05);

    // A range of no cell and no shape adds no page, nor the chart outside
    // the table's range.
    printed = Open("report.xlsx", u"EmptyRange");
    ASSERT_NE(printed, nullptr);
    pdf = PrintToPdf(*printed);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PeerTool::CommandOutput("pdfinfo '" + pdf + "' | grep -c '^Pages: *1$'"), "1\n") << "one page";
    EXPECT_NE(PageText(pdf, 1).find("Kind"), std::string::npos);
    page = RenderPage(pdf);
    ASSERT_TRUE(page);
    EXPECT_LT(PeerPrintBoxOf(*page, 0xD02090, 24).right, 0) << "the chart lies outside both ranges";
}

TEST_F(PeerPrint, ASheetThatYieldsNoPageSaysSoAndWritesNoFile)
{
    printed = Open("report.xlsx", u"Nothing");
    ASSERT_NE(printed, nullptr);
    Spreadsheet::Print::Options options;
    PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{{PrintLib::kPrintToFile}});
    job.SetOptions(&options);
    Spreadsheet::Print::Source::Sheet source(printed);
    PrintLib::Utils::AddSource(job, &source);
    const std::string file = (folder / "printed.pdf").string();
    options.fileName = Platform::DecodeCodePage(file, Platform::kUtf8CodePage);
    EXPECT_EQ(Utils::ToUtf8(job.Print(PrintLib::kPrintToFile)), "there is nothing to print");
    EXPECT_FALSE(std::filesystem::exists(file));
}

namespace {

// The runs of page columns that hold the colour, left to right.
std::vector<std::pair<int, int>> PeerPrintColumnRuns(const Platform::ImageSurface& page, std::uint32_t colour,
                                                    int tolerance)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < page.Width(); ++x) {
        bool any = false;
        for (int y = 0; y < page.Height() && !any; ++y)
            any = PeerPrintNear(page.Pixel(x, y), colour, tolerance);
        if (!any)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

} // namespace

TEST_F(PeerPrint, ALineBreaksAtCellsWithoutANumberAsTheChartSays)
{
    // A blank and a text cell among 4 to 6 on an axis from 0 to 8, and
    // weekly points on a date axis of days: as LibreOffice draws them, a
    // line from e to f only, one from a to f, one dipping to zero; no point
    // falls to the axis' floor unless the chart says zero, and the last
    // week keeps its point. The same values over x from 1 to 6 on scatter
    // lines, the zeros also on an axis of their own making.
    const struct {
        const char16_t* sheet;
        const char* from; // the category label where the line starts
        const char* to;
        bool reachesFloor;
    } cases[] = {{u"Gaps", "e", "f", false},       {u"Span", "a", "f", false},         {u"Zero", "a", "f", true},
                 {u"Weekly", nullptr, "f", false}, {u"ScatterGaps", "5", "6", false},  {u"ScatterZero", "1", "6", true},
                 {u"ScatterZeroAuto", "1", "6", true}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", c.sheet);
        ASSERT_TRUE(page);
        const CRect line = PeerPrintBoxOf(*page, 0x4F81BD, 40);
        ASSERT_GE(line.right, 0) << "no line";
        // The value axis' lowest label at the plot's floor, left of the
        // line and right of the cells; the category labels below it.
        double floor = -1;
        std::map<std::string, PeerPrintWord> labels;
        for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1)) {
            if (word.right < line.left && word.left > 2.3 * kPeerPrintDpi && !word.text.empty() &&
                std::isdigit(static_cast<unsigned char>(word.text[0])))
                floor = std::max(floor, word.MiddleY());
            if (word.top > line.bottom)
                labels[word.text] = word;
        }
        ASSERT_GT(floor, 0) << "no value axis";
        EXPECT_EQ(std::abs(line.bottom - floor) < 6, c.reachesFloor) << line.bottom << " against the floor " << floor;
        if (c.sheet == std::u16string_view(u"Gaps"))
            EXPECT_EQ(Platform::CompareWithGolden(*page, PeerPrintGoldenFolder(), "peer_print_line_gaps",
                                                  kPeerPrintTolerance),
                      "");
        if (c.from) {
            ASSERT_TRUE(labels.count(c.from) && labels.count(c.to)) << "no category labels";
            EXPECT_NEAR(line.left, labels.at(c.from).MiddleX(), 6) << "starts at " << c.from;
            EXPECT_NEAR(line.right, labels.at(c.to).MiddleX(), 6) << "ends at " << c.to;
        } else {
            // Six weeks from 10 January: the last point, 14 February, lies
            // past the 1 February label by two thirds of its distance from
            // the first.
            ASSERT_TRUE(labels.count("2024-01-10") && labels.count("2024-02-01")) << "no date labels";
            const double first = labels.at("2024-01-10").MiddleX(), february = labels.at("2024-02-01").MiddleX();
            EXPECT_NEAR(line.right - first, (february - first) * 35 / 22, 8) << "the last week is lost";
        }
    }();
}

TEST_F(PeerPrint, ADateAxisInMonthsOrYearsKeepsAllItsPoints)
{
    // Square markers without a line, one for each date: four inside one
    // month, five over three months, four over two years.
    const struct {
        const char16_t* sheet;
        std::size_t points;
    } cases[] = {{u"InAMonth", 4}, {u"Months", 5}, {u"Years", 4}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", c.sheet);
        ASSERT_TRUE(page);
        EXPECT_EQ(PeerPrintColumnRuns(*page, 0x4F81BD, 40).size(), c.points);
    }();
}

TEST_F(PeerPrint, AChartBesideOrBelowThePrintAreaIsNotPrinted)
{
    // The chart starts on the column or row after the print area's last:
    // it touches the area's edge but lies outside it, and LibreOffice
    // prints the table alone.
    for (const char16_t* sheet : {u"BesideArea", u"BelowArea"}) [&] {
        SCOPED_TRACE(Utils::ToUtf8(sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", sheet);
        ASSERT_TRUE(page);
        EXPECT_NE(PageText((folder / "printed.pdf").string(), 1).find('5'), std::string::npos) << "no table";
        EXPECT_LT(PeerPrintBoxOf(*page, 0x4F81BD, 40).right, 0) << "the chart prints";
    }();
}

TEST_F(PeerPrint, ADateAxisOfOneDateStaysAtItAndAReversedOneRunsBack)
{
    // One date on an axis in months or days: its marker, and labels of its
    // year alone, not an axis spread over centuries.
    for (const char16_t* sheet : {u"OneDate", u"OneDay"}) [&] {
        SCOPED_TRACE(Utils::ToUtf8(sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", sheet);
        ASSERT_TRUE(page);
        EXPECT_EQ(PeerPrintColumnRuns(*page, 0x4F81BD, 40).size(), 1u);
        int dates = 0;
        for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1))
            if (word.text.size() == 10 && word.text[4] == '-' && word.text[7] == '-') {
                ++dates;
                EXPECT_EQ(word.text.substr(0, 4), "2024");
            }
        EXPECT_GE(dates, 1) << "no date label";
    }();
    // 3, 4 and 5 a month apart on a reversed axis: the first date on the
    // right, so the markers fall from left to right, as LibreOffice draws them.
    const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", u"ReversedDates");
    ASSERT_TRUE(page);
    const std::vector<std::pair<int, int>> markers = PeerPrintColumnRuns(*page, 0x4F81BD, 40);
    ASSERT_EQ(markers.size(), 3u);
    std::vector<int> tops;
    for (const auto& [left, right] : markers) {
        int top = page->Height();
        for (int x = left; x <= right; ++x)
            for (int y = 0; y < top; ++y)
                if (PeerPrintNear(page->Pixel(x, y), 0x4F81BD, 40))
                    top = y;
        tops.push_back(top);
    }
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
}

TEST_F(PeerPrint, PercentStackedColumnsOfANegativeFirstSeriesStayWithinAHundredPercent)
{
    // -3 beside 3.001 and -2 beside 6: the negative shares are about -50 %
    // and -25 % of the magnitudes, stacked below zero.
    const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", u"PctNegative");
    ASSERT_TRUE(page);
    int labels = 0;
    for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1))
        if (word.text.size() > 1 && word.text.back() == '%') {
            ++labels;
            EXPECT_LE(std::abs(std::atof(word.text.c_str())), 100) << word.text;
        }
    EXPECT_GE(labels, 3) << "no percent axis";
    const std::vector<PeerPrintBar> below = PeerPrintBars(*page, false);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_NEAR(double(below[0].bottom - below[0].top) / (below[1].bottom - below[1].top), 2.0, 0.1);
}

TEST_F(PeerPrint, PercentStacksOfNegativeValuesAloneOrOfOneSeriesRunTheirAxisToTheirStacks)
{
    // Negative values alone stack from 0 % down to -100 %, on an axis
    // ending at both; one series of -3, 0 and 1 is -100 %, nothing and
    // 100 %, both of its columns inside the axis. The first series' columns
    // of each are counted.
    const struct {
        const char16_t* sheet;
        const char *lowest, *highest;
        std::size_t columns;
    } cases[] = {{u"PctAllNegative", "-100%", "0%", 2}, {u"PctOneSeries", "-100%", "100%", 2}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", c.sheet);
        ASSERT_TRUE(page);
        std::optional<PeerPrintWord> lowest, highest;
        for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1))
            if (word.text.size() > 1 && word.text.back() == '%') {
                if (!lowest || word.MiddleY() > lowest->MiddleY())
                    lowest = word;
                if (!highest || word.MiddleY() < highest->MiddleY())
                    highest = word;
            }
        ASSERT_TRUE(lowest && highest) << "no axis labels";
        EXPECT_EQ(lowest->text, c.lowest);
        EXPECT_EQ(highest->text, c.highest);
        const std::vector<PeerPrintBar> columns = PeerPrintBars(*page, false);
        ASSERT_EQ(columns.size(), c.columns);
        if (c.highest == std::string_view("100%"))
            EXPECT_NEAR(columns[0].bottom - columns[0].top, columns[1].bottom - columns[1].top, 3) << "-100 % and 100 %";
    }();
}

TEST_F(PeerPrint, AChartShowingHiddenDataPlotsItAndATitlePlacedByHandIsDrawnThere)
{
    // xlsxwriter leaves plotVisOnly out to show the hidden row's 100; the
    // title's corner is 60 % across the chart.
    const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", u"ShowHidden");
    ASSERT_TRUE(page);
    const std::vector<PeerPrintBar> bars = PeerPrintBars(*page, false);
    ASSERT_EQ(bars.size(), 4u) << "the hidden row's column too";
    EXPECT_GT(bars[3].bottom - bars[3].top, 20 * (bars[0].bottom - bars[0].top)) << "100 against 3";
    const std::vector<PeerPrintWord> words = PeerPrintWords((folder / "printed.pdf").string(), 1);
    const auto title =
        std::find_if(words.begin(), words.end(), [](const PeerPrintWord& w) { return w.text == "Placed"; });
    ASSERT_NE(title, words.end()) << "no title";
    EXPECT_GT(title->left, (bars[1].right + bars[2].left) / 2.0) << "right of the chart's middle";
}

TEST_F(PeerPrint, IconSetsTakeTheDefaultSetTheirOrderAndShowTheirValuesAsWritten)
{
    constexpr int dpi = 2 * kPeerPrintDpi;
    const std::optional<Platform::ImageSurface> page = PrintedPage("icon-looks.xlsx", u"IconLooks", dpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const auto boxOf = [&](std::int32_t row, std::int32_t column) { return PageCellBox(area, row, column, dpi); };
    // The pixels of a cell that are not white, and those of the light's red
    // and green, as LibreOffice draws the three traffic lights.
    const auto count = [&](std::int32_t row, std::int32_t column, std::optional<std::uint32_t> colour) {
        const CRect cell = boxOf(row, column);
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += colour ? PeerPrintNear(page->Pixel(x, y), *colour, 60)
                            : !PeerPrintNear(page->Pixel(x, y), 0xFFFFFF, 40);
        return n;
    };
    constexpr std::uint32_t red = 0xCC2020, green = 0x30A030;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int unnamed = count(3 * k, 0, std::nullopt), named = count(3 * k, 1, std::nullopt);
        ASSERT_GT(named, 20) << "no icon";
        EXPECT_NEAR(unnamed, named, named / 10) << "a set without its name is the three traffic lights";
    }
    EXPECT_GT(count(0, 1, red), 10) << "1 is red in the set";
    EXPECT_GT(count(6, 1, green), 10) << "3 is green in the set";
    EXPECT_GT(count(0, 2, green), 10) << "1 is green in the reversed set";
    EXPECT_GT(count(6, 2, red), 10) << "3 is red in the reversed set";
    // The icons alone: no value beside them.
    const std::string text = PageText((folder / "printed.pdf").string(), 1);
    for (const char* value : {"111", "222", "333"})
        EXPECT_EQ(text.find(value), std::string::npos) << value << " shows:\n" << text;
    EXPECT_GT(count(0, 3, red), 10) << "an icon without its value";
    EXPECT_EQ(Platform::CompareWithGolden(*page, PeerPrintGoldenFolder(), "peer_print_icon_looks", kPeerPrintTolerance),
              "");
}

TEST_F(PeerPrint, IconsAloneHideTheirValuesWithoutGivingTheSavedBookANumberFormat)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("icon-alone.xlsx", u"IconAlone");
    ASSERT_TRUE(page);
    const std::string text = PageText((folder / "printed.pdf").string(), 1);
    for (const char* value : {"111", "222", "333"})
        EXPECT_EQ(text.find(value), std::string::npos) << value << " shows:\n" << text;
    // Saved after drawing, the book has the formats it was written with:
    // none, read back by openpyxl and from the package's styles.
    const std::string saved = (folder / "saved.xlsx").string();
    CXlsmFormatStorage storage;
    storage.Save(Utils::DecodeUtf8(saved), *loaded);
    const std::optional<std::string> formats = PeerTool::RunPython(PEER_PYTHON, folder.string(), "formats", R"PY(
import re, sys, zipfile
from openpyxl import load_workbook
sheet = load_workbook(sys.argv[1]).active
print([cell.number_format for row in sheet.iter_rows() for cell in row])
print(re.findall(r'formatCode="([^"]*)"', zipfile.ZipFile(sys.argv[1]).read("xl/styles.xml").decode()))
)PY",
                                                                   "'" + saved + "'");
    ASSERT_TRUE(formats);
    EXPECT_EQ(*formats, "['General', 'General', 'General']\n[]\n");
}

TEST_F(PeerPrint, APictureAtADistanceFromTheCornerPrintsThereAndACroppedOneShowsItsPart)
{
    // 100 by 50 pixels of red, two inches right and one down of the
    // sheet's corner; and the left, red half of a red and blue picture
    // over a frame of that size.
    const struct {
        const char16_t* sheet;
        double left, top; // inches from the printed cells' corner; negative: not checked
    } cases[] = {{u"Absolute", 2.0, 1.0}, {u"Cropped", -1, -1}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", c.sheet);
        ASSERT_TRUE(page);
        const CRect red = PeerPrintBoxOf(*page, 0xFF0000, 40);
        ASSERT_GE(red.right, 0) << "no picture on paper";
        EXPECT_NEAR(red.right - red.left, 100 * kPeerPrintDpi / 96.0, 3) << "its frame's width";
        EXPECT_NEAR(red.bottom - red.top, 50 * kPeerPrintDpi / 96.0, 3) << "its frame's height";
        EXPECT_LT(PeerPrintBoxOf(*page, 0x0000FF, 40).right, 0) << "the part cut off shows";
        if (c.left < 0)
            return;
        const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
        EXPECT_NEAR(red.left, (margins.left / 1000.0 + c.left) * kPeerPrintDpi, 3);
        EXPECT_NEAR(red.top, (margins.top / 1000.0 + c.top) * kPeerPrintDpi, 3);
        // The preview shows it too.
        CPeerPrintPreview preview(printed);
        ASSERT_EQ(preview.shown->PageCount(), 1u);
        const std::unique_ptr<Platform::ImageSurface> previewed = preview.shown->RenderPage(0);
        ASSERT_TRUE(previewed);
        EXPECT_GE(PeerPrintBoxOf(*previewed, 0xFF0000, 40).right, 0) << "not in the preview";
    }();
}

TEST_F(PeerPrint, APictureHalfBeforeTheSheetsCornerPrintsTheHalfOnTheSheet)
{
    // A red and blue picture 100 pixels wide placed 50 left of the corner:
    // the grid shows its blue half from column A's edge, and so does the
    // paper, from the left margin, one inch down; the red half is off the
    // sheet on both (not moved onto it).
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Negative");
    ASSERT_TRUE(page);
    const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
    const CRect blue = PeerPrintBoxOf(*page, 0x0000FF, 40);
    ASSERT_GE(blue.right, 0) << "no picture on paper";
    EXPECT_LT(PeerPrintBoxOf(*page, 0xFF0000, 40).right, 0) << "the half off the sheet prints";
    EXPECT_NEAR(blue.left, margins.left / 1000.0 * kPeerPrintDpi, 2) << "not cut at the sheet's edge";
    EXPECT_NEAR(blue.right - blue.left, 50 * kPeerPrintDpi / 96.0, 3);
    EXPECT_NEAR(blue.top, (margins.top / 1000.0 + 1) * kPeerPrintDpi, 3);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const CRect shown = PeerPrintBoxOf(*screen, 0x0000FF, 40);
    ASSERT_GE(shown.right, 0) << "no picture on the grid";
    EXPECT_NEAR(shown.right - shown.left, 50, 3);
    EXPECT_LT(PeerPrintBoxOf(*screen, 0xFF0000, 40).right, 0);
}

TEST_F(PeerPrint, APictureHalfAboveTheSheetsCornerPrintsItsLowerHalf)
{
    // 50 pixels tall, 25 above the corner and one inch right of it: its
    // lower half from the top margin, on paper as on the grid.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Above");
    ASSERT_TRUE(page);
    const Spreadsheet::Print::Margins margins = printed->GetPageSettings().margins;
    const CRect red = PeerPrintBoxOf(*page, 0xFF0000, 40), blue = PeerPrintBoxOf(*page, 0x0000FF, 40);
    ASSERT_GE(red.right, 0) << "no picture on paper";
    ASSERT_GE(blue.right, 0) << "no picture on paper";
    EXPECT_NEAR(blue.right - red.left, 100 * kPeerPrintDpi / 96.0, 3) << "its whole width";
    EXPECT_NEAR(red.left, (margins.left / 1000.0 + 1) * kPeerPrintDpi, 3);
    EXPECT_NEAR(red.top, margins.top / 1000.0 * kPeerPrintDpi, 2) << "not cut at the sheet's edge";
    EXPECT_NEAR(red.bottom - red.top, 25 * kPeerPrintDpi / 96.0, 3) << "the half above the sheet prints";
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const CRect shown = PeerPrintBoxOf(*screen, 0xFF0000, 40);
    ASSERT_GE(shown.right, 0) << "no picture on the grid";
    EXPECT_NEAR(shown.bottom - shown.top, 25, 3);
}

TEST_F(PeerPrint, HeadersUnderlineAndStrikeTheirTextsAndRichRunsPrintWithTheirLooks)
{
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Runs", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    const std::string text = PageText((folder / "printed.pdf").string(), 1);
    EXPECT_NE(text.find("underlined and struck"), std::string::npos) << "&U and &S print as letters:\n" << text;
    // In the header's green, a line under "underlined" and one through
    // "struck": runs far longer than any letter's stroke.
    const CRect header = PeerPrintBoxOf(*page, 0x008000, 60);
    ASSERT_GE(header.right, 0) << "no header";
    int lines = 0;
    for (int y = header.top; y < header.bottom; ++y)
        lines += PeerPrintLongestRun(*page, {header.left, y, header.right, y + 1}, 0x008000, 60) > 40;
    EXPECT_GE(lines, 2) << "no underline and strike";
    EXPECT_EQ(Platform::CompareWithGolden(*page, PeerPrintGoldenFolder(), "peer_print_runs", kPeerPrintTolerance), "");
    // The run without looks of its own prints in the face and size of a
    // cell's plain text, as LibreOffice prints it; not in the smaller
    // interface font (another face).
    std::optional<PeerPrintWord> plain, cell;
    for (const PeerPrintWord& word : PeerPrintWords((folder / "printed.pdf").string(), 1)) {
        if (word.text == "plain")
            plain = word;
        else if (word.text == "cell")
            cell = word;
    }
    ASSERT_TRUE(plain && cell);
    EXPECT_NEAR(plain->bottom - plain->top, cell->bottom - cell->top, 0.3) << "the plain run's size";
    const std::string fonts = PeerTool::CommandOutput("pdffonts '" + (folder / "printed.pdf").string() + "'");
    EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << "the plain run's face:\n" << fonts;
    // The cell's runs, on paper and on the grid: bold red, and blue struck
    // through.
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
    } drawn[] = {{"paper", *page}, {"screen", *screen}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        const CRect red = PeerPrintBoxOf(d.image, 0xFF0000, 60), blue = PeerPrintBoxOf(d.image, 0x0000FF, 60);
        ASSERT_GE(red.right, 0) << "the red run shows black";
        ASSERT_GE(blue.right, 0) << "the blue run shows black";
        // The screen's thin line is antialiased into a paler blue.
        EXPECT_GT(PeerPrintLongestRun(d.image, blue, 0x0000FF, 120), (blue.right - blue.left) * 8 / 10) << "not struck";
    }
}

TEST_F(PeerPrint, TextInARowLowerThanItsLineShowsItsFirstLineCutAtTheRow)
{
    // A row of 5 points under runs and plain text of 11: their first line
    // shows from the row's top, cut at its bottom, on paper as on the grid,
    // as LibreOffice prints it; not dropped for want of room, nor drawn
    // over the rows below.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"LowRow", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const CRect row = PageCellBox(area, 1, 0, 2 * kPeerPrintDpi);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    for (const std::uint32_t colour : {0xFF0000u, 0x008000u}) {
        SCOPED_TRACE(colour == 0xFF0000u ? "runs" : "plain");
        const CRect ink = PeerPrintBoxOf(*page, colour, 60);
        ASSERT_GE(ink.right, 0) << "nothing printed";
        EXPECT_GE(ink.top, row.top - 1) << "printed above its row";
        EXPECT_LE(ink.bottom, row.bottom + 1) << "printed over the row below";
        // 5 points are 7 pixels on the grid.
        const CRect shown = PeerPrintBoxOf(*screen, colour, 60);
        ASSERT_GE(shown.right, 0) << "nothing on the grid";
        EXPECT_LE(shown.bottom - shown.top, 8) << "drawn over the row below";
    }
}

TEST_F(PeerPrint, RunsInARowTallerThanTheirLineStandWhereTheCellsAlignmentPutsPlainText)
{
    // Rows of 60 points: the bold red runs stand level with the green
    // plain text beside them at the top, in the middle and at the bottom,
    // on paper and on the grid, as LibreOffice draws them; not always in
    // the middle, nor a few pixels lower than plain text.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"TallRows", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    for (const auto& [row, where] : {std::pair{1, "top"}, std::pair{3, "middle"}, std::pair{5, "bottom"}}) {
        SCOPED_TRACE(where);
        const CRect onPaper = PageCellBox(area, row, 0, 2 * kPeerPrintDpi);
        const CRect cell = view->RangeToRect(_st_range({row, 0}, {row, 0}));
        const Platform::IntPoint top = At({cell.left, cell.top}), bottom = At({cell.right, cell.bottom});
        const struct {
            const char* what;
            const Platform::ImageSurface& image;
            CRect row;
        } drawn[] = {{"paper", *page, {0, onPaper.top, page->Width(), onPaper.bottom}},
                     {"screen", *screen, {0, top.y, screen->Width(), bottom.y}}};
        for (const auto& d : drawn) {
            SCOPED_TRACE(d.what);
            const CRect runs = PeerPrintBoxIn(d.image, d.row, 0xFF0000, 60);
            const CRect plain = PeerPrintBoxIn(d.image, d.row, 0x008000, 60);
            ASSERT_GE(runs.right, 0) << "no runs in the row";
            ASSERT_GE(plain.right, 0) << "no plain text in the row";
            EXPECT_NEAR(runs.top, plain.top, 2);
            EXPECT_NEAR(runs.bottom, plain.bottom, 2);
        }
    }
}

TEST_F(PeerPrint, RunsWiderThanTheirCellTakeTheRoomPlainTextTakes)
{
    // The red runs and the green plain text are the same bold letters:
    // each pair spans the same pixels, on paper and on the grid. Runs not
    // wrapped run over the empty cells beside them, as LibreOffice prints
    // them, not cut at the cell's edge, as far as a cell with a value;
    // wrapped runs stay in their column however empty its neighbour.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Beside", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const struct {
        std::int32_t row, column;
        const char* what;
        bool wrapped;
    } pairs[] = {{1, 0, "left, as far as a value", false}, {5, 5, "right", false}, {9, 0, "wrapped", true}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.what);
        const auto band = [&](std::int32_t row, bool onPaper) {
            if (onPaper) {
                const CRect cell = PageCellBox(area, row, p.column, 2 * kPeerPrintDpi);
                return std::pair{CRect{0, cell.top, page->Width(), cell.bottom}, cell};
            }
            const CRect units = view->RangeToRect(_st_range({row, p.column}, {row, p.column}));
            const Platform::IntPoint a = At({units.left, units.top}), b = At({units.right, units.bottom});
            return std::pair{CRect{0, a.y, screen->Width(), b.y}, CRect{a.x, a.y, b.x, b.y}};
        };
        for (const bool onPaper : {true, false}) {
            SCOPED_TRACE(onPaper ? "paper" : "screen");
            const Platform::ImageSurface& image = onPaper ? *page : *screen;
            const auto [runsBand, cell] = band(p.row, onPaper);
            const CRect runs = PeerPrintBoxIn(image, runsBand, 0xFF0000, 60);
            const CRect plain = PeerPrintBoxIn(image, band(p.row + 2, onPaper).first, 0x008000, 60);
            ASSERT_GE(runs.right, 0) << "no runs";
            ASSERT_GE(plain.right, 0) << "no plain text";
            // A pixel or two a run where each run's width is rounded.
            EXPECT_NEAR(runs.left, plain.left, 4);
            EXPECT_NEAR(runs.right, plain.right, 4);
            if (p.wrapped)
                EXPECT_LE(runs.right, cell.right) << "wrapped runs stay in their column";
            else
                EXPECT_GT(runs.right - runs.left, cell.right - cell.left) << "wider than the cell";
        }
    }
}

TEST_F(PeerPrint, RunsOfSeveralSizesStandOnOneBaseline)
{
    // A red run of 11 points before a blue one of 24, letters without
    // descenders: their bottoms lie level on the line's baseline, on paper
    // and on the grid, as LibreOffice draws them; the small run does not
    // hang from the top of the line, half the big letters higher.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Sizes", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    const struct {
        const char* where;
        const Platform::ImageSurface& image;
        int tolerance; // a pixel where the baseline is measured, more on paper's finer pixels
    } drawn[] = {{"paper", *page, 3}, {"screen", *screen, 1}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.where);
        const CRect small = PeerPrintBoxOf(d.image, 0xFF0000, 60);
        const CRect big = PeerPrintBoxOf(d.image, 0x0000FF, 60);
        ASSERT_GE(small.right, 0) << "no small run";
        ASSERT_GE(big.right, 0) << "no big run";
        EXPECT_GT(big.bottom - big.top, (small.bottom - small.top) * 3 / 2) << "the sizes differ";
        EXPECT_NEAR(small.bottom, big.bottom, d.tolerance);
    }
}

TEST_F(PeerPrint, IndentAndShrinkToFitMoveAndShrinkPlainTextAsLibreOfficeDrawsThem)
{
    // Left-aligned text indented 2 and 5 levels starts 15 and 37.5 points
    // right of the same text without indent, and a line shrunk to fit its
    // narrow cell stands whole inside it in small letters, on paper and on
    // the grid, as LibreOffice draws them (7.5 points a level; its shrunk
    // line spans four fifths of the cell); the same line not shrunk keeps
    // its size and is cut at the cell beside it.
    const std::optional<Platform::ImageSurface> page = PrintedPage("indent.xlsx", u"Indent", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    for (const bool onPaper : {true, false}) {
        SCOPED_TRACE(onPaper ? "paper" : "screen");
        const Platform::ImageSurface& image = onPaper ? *page : *screen;
        const double pixelsPerPoint = (onPaper ? 2 * kPeerPrintDpi : 96) / 72.0;
        const auto cellBox = [&](std::int32_t row, std::int32_t column) {
            return CellBoxIn(area, row, column, onPaper);
        };
        const CRect flush = PeerPrintBoxIn(image, cellBox(0, 0), 0x008000, 60);
        ASSERT_GE(flush.right, 0) << "no text without indent";
        for (const auto& [row, level] : {std::pair{1, 2}, std::pair{2, 5}}) {
            SCOPED_TRACE(level);
            const CRect indented = PeerPrintBoxIn(image, cellBox(row, 0), 0x008000, 60);
            ASSERT_GE(indented.right, 0) << "no indented text";
            EXPECT_NEAR((indented.left - flush.left) / pixelsPerPoint, 7.5 * level, 1.5);
        }
        const CRect narrow = cellBox(4, 2);
        // Letters two pixels high on the grid are pale with smoothing.
        const CRect shrunk = PeerPrintBoxIn(image, narrow, 0xFF0000, 150);
        const CRect cut = PeerPrintBoxIn(image, cellBox(5, 2), 0x0000FF, 60);
        ASSERT_GE(shrunk.right, 0) << "no shrunk text";
        ASSERT_GE(cut.right, 0) << "no text that is not shrunk";
        EXPECT_GE(shrunk.left, narrow.left);
        EXPECT_LE(shrunk.right, narrow.right) << "not shrunk to its cell";
        EXPECT_GT(shrunk.right - shrunk.left, (narrow.right - narrow.left) / 2) << "shrunk far more than it needs";
        EXPECT_LT(2 * (shrunk.bottom - shrunk.top), cut.bottom - cut.top) << "the letters keep their size";
        // The cut line ends at its last whole letter, an M of 11 points
        // short of the cell's edge at most.
        EXPECT_GT(cut.right - cut.left, (narrow.right - narrow.left) / 2) << "the line not shrunk fills its cell";
    }
}

TEST_F(PeerPrint, TurnedRunsTurnAndStandInTheirCellAsTurnedPlainTextDoes)
{
    // Bold red runs and bold green plain text of the same letters, turned
    // up and turned down in rows of 100 points: the runs' ink has the
    // plain text's size and place in its cell, on paper and on the grid;
    // not a level line.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"Turned", 2 * kPeerPrintDpi);
    ASSERT_TRUE(page);
    PrintLib::CAreaDatasheet area(*printed);
    area.Compile();
    const Platform::ImageSurface* screen = OnScreen();
    ASSERT_NE(screen, nullptr);
    for (const auto& turned : {std::pair{1, "up"}, std::pair{3, "down"}}) {
        SCOPED_TRACE(turned.second);
        const std::int32_t row = turned.first;
        for (const bool onPaper : {true, false}) {
            SCOPED_TRACE(onPaper ? "paper" : "screen");
            const Platform::ImageSurface& image = onPaper ? *page : *screen;
            const CRect runsCell = CellBoxIn(area, row, 0, onPaper), plainCell = CellBoxIn(area, row, 2, onPaper);
            const CRect runs = PeerPrintBoxIn(image, runsCell, 0xFF0000, 60);
            const CRect plain = PeerPrintBoxIn(image, plainCell, 0x008000, 60);
            ASSERT_GE(runs.right, 0) << "no runs in the cell";
            ASSERT_GE(plain.right, 0) << "no plain text in the cell";
            EXPECT_GT(plain.bottom - plain.top, 2 * (plain.right - plain.left)) << "the plain text is not turned";
            const int tolerance = onPaper ? 6 : 3;
            EXPECT_NEAR(runs.bottom - runs.top, plain.bottom - plain.top, tolerance) << "not turned as plain text";
            EXPECT_NEAR(runs.right - runs.left, plain.right - plain.left, tolerance);
            EXPECT_NEAR(runs.left - runsCell.left, plain.left - plainCell.left, tolerance);
            EXPECT_NEAR(runs.top - runsCell.top, plain.top - plainCell.top, tolerance);
        }
    }
}

TEST_F(PeerPrint, AHeadersFontCodesTakeTheStyleTheyNameAndSizesAllTheirDigits)
{
    // "Bold Italic" after the font's name: the header's text prints in that
    // face, as LibreOffice prints it; "Regular" after "-" turns it off. A
    // size of eleven digits is no size and none of its digits print.
    const std::optional<Platform::ImageSurface> page = PrintedPage("pictures.xlsx", u"FontStyle");
    ASSERT_TRUE(page);
    const std::string fonts = PeerTool::CommandOutput("pdffonts '" + (folder / "printed.pdf").string() + "'");
    EXPECT_NE(fonts.find("Carlito-BoldItalic"), std::string::npos) << fonts;
    const std::string text = PageText((folder / "printed.pdf").string(), 1);
    EXPECT_NE(text.find("styled"), std::string::npos) << text;
    EXPECT_NE(text.find("nine"), std::string::npos) << text;
    EXPECT_EQ(text.find("99"), std::string::npos) << text;
}

TEST_F(PeerPrint, SeriesCombinedWithColumnsStandOverThemAndColumnsShowTheirValues)
{
    // A line on a secondary axis and a scatter series over the columns a,
    // b and c: their points stand over the columns' middles, inside the
    // plot, as LibreOffice draws them.
    for (const char16_t* sheet : {u"Secondary", u"WithScatter"}) [&] {
        SCOPED_TRACE(Utils::ToUtf8(sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", sheet);
        ASSERT_TRUE(page);
        const std::vector<PeerPrintBar> columns = PeerPrintBars(*page, false);
        ASSERT_EQ(columns.size(), 3u);
        const CRect other = PeerPrintBoxOf(*page, 0xC0504D, 40);
        ASSERT_GE(other.right, 0) << "the other series is not drawn";
        EXPECT_NEAR((other.left + other.right) / 2.0, (columns[0].left + columns[2].right) / 2.0, 6)
            << "centred over the columns";
        EXPECT_LT(other.right - other.left, columns[2].right - columns[0].left) << "spread past the columns";
        EXPECT_GT(other.right - other.left, (columns[2].left - columns[0].right) / 2) << "one point only";
        EXPECT_LE(other.bottom, columns[0].bottom + 6) << "below the plot's floor";
    }();
    // Labels of 10, 20 and 30 over their columns, right of the cells.
    const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", u"ValueLabels");
    ASSERT_TRUE(page);
    const std::vector<PeerPrintBar> columns = PeerPrintBars(*page, false);
    ASSERT_EQ(columns.size(), 3u);
    const std::vector<PeerPrintWord> words = PeerPrintWords((folder / "printed.pdf").string(), 1);
    const char* labels[] = {"10", "20", "30"};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto label = std::find_if(words.begin(), words.end(), [&](const PeerPrintWord& w) {
            return w.text == labels[k] && w.MiddleX() > columns[k].left && w.MiddleX() < columns[k].right;
        });
        ASSERT_NE(label, words.end()) << "no label " << labels[k] << " over its column";
        EXPECT_NEAR(label->MiddleY(), columns[k].top, 25) << "at the column's end";
    }
}

// The numeric words whose middles lie within 60 pixels left of x (or 150
// right of it with right set), top to bottom: the value labels of an axis
// on that side of a plot, and no cell's.
std::vector<PeerPrintWord> PeerPrintNumbersBeside(const std::vector<PeerPrintWord>& words, double x, bool right)
{
    std::vector<PeerPrintWord> found;
    for (const PeerPrintWord& word : words)
        if (!word.text.empty() && word.text.find_first_not_of("-0123456789.") == std::string::npos &&
            (right ? word.MiddleX() > x && word.MiddleX() < x + 150 : word.MiddleX() < x && word.MiddleX() > x - 60))
            found.push_back(word);
    std::sort(found.begin(), found.end(), [](const PeerPrintWord& a, const PeerPrintWord& b) {
        return a.MiddleY() < b.MiddleY();
    });
    return found;
}

TEST_F(PeerPrint, LineValueAxesStartAtZeroAsColumnsDoAndAxesOfZerosRunToOne)
{
    // 1000, 3000 and 2000 on a secondary axis beside columns, and beside
    // bars, of 10, 20 and 30: LibreOffice runs that axis from 0, its zero
    // level with the floor the columns stand on (the plot's bottom edge
    // beside bars), its stops level with the first axis' stops; the
    // line's lowest point level with its 1000. (This program keeps a line
    // beside bars running across the plot over its own categories, as the
    // line's axes in the file say; LibreOffice turns it along the bars.)
    for (const bool bars : {false, true}) [&] {
        SCOPED_TRACE(bars ? "beside bars" : "over columns");
        const std::optional<Platform::ImageSurface> page =
            PrintedPage("lines-and-axes.xlsx", bars ? u"BarsAndLine" : u"Secondary");
        ASSERT_TRUE(page);
        const std::vector<PeerPrintBar> blue = PeerPrintBars(*page, bars);
        ASSERT_EQ(blue.size(), 3u);
        const std::vector<PeerPrintWord> words = PeerPrintWords((folder / "printed.pdf").string(), 1);
        const int plotRight = bars ? std::max({blue[0].right, blue[1].right, blue[2].right}) : blue[2].right;
        const std::vector<PeerPrintWord> right = PeerPrintNumbersBeside(words, plotRight, true);
        ASSERT_GE(right.size(), 3u);
        EXPECT_EQ(right.back().text, "0") << "the secondary axis starts above zero";
        const double floor = right.back().MiddleY(), top = right.front().MiddleY();
        const double topValue = std::atof(right.front().text.c_str());
        if (!bars) {
            const std::vector<PeerPrintWord> left = PeerPrintNumbersBeside(words, blue[0].left, false);
            ASSERT_GE(left.size(), 3u);
            EXPECT_NEAR(floor, left.back().MiddleY(), 2) << "the floors differ";
            EXPECT_NEAR(top, left.front().MiddleY(), 2) << "the stops differ";
            EXPECT_NEAR(floor, blue[0].bottom, 8) << "zero is not on the columns' floor";
        } else {
            // The lowest bar's bottom is a half gap above the plot's floor.
            const int lowest = std::max({blue[0].bottom, blue[1].bottom, blue[2].bottom});
            EXPECT_GT(floor, lowest) << "zero is not on the plot's floor";
            EXPECT_LT(floor - lowest, 30) << "zero is not on the plot's floor";
        }
        // The line's lowest point, 1000, where the axis puts 1000; its
        // markers over columns reach a few pixels below it.
        const CRect line = PeerPrintBoxOf(*page, 0xC0504D, 40);
        ASSERT_GE(line.right, 0) << "no line";
        EXPECT_NEAR(line.bottom - (bars ? 0 : 5), floor - (floor - top) * 1000 / topValue, 4);
    }();
    // A line alone: 1000 to 3000 from 0 too; zeros alone on an axis from
    // 0 to 1, not one label (their line lies under the category axis).
    const struct {
        const char16_t* sheet;
        const char* highest;
    } cases[] = {{u"Thousands", nullptr}, {u"Zeros", "1"}};
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(Utils::ToUtf8(c.sheet));
        const std::optional<Platform::ImageSurface> page = PrintedPage("lines-and-axes.xlsx", c.sheet);
        ASSERT_TRUE(page);
        // The value axis' labels lie within 60 pixels of the chart's left
        // edge, column C's; the cells' values left of it.
        PrintLib::CAreaDatasheet area(*printed);
        area.Compile();
        const std::vector<PeerPrintWord> labels = PeerPrintNumbersBeside(
            PeerPrintWords((folder / "printed.pdf").string(), 1), PageCellBox(area, 1, 2, kPeerPrintDpi).left + 60, false);
        ASSERT_GE(labels.size(), 3u) << "one label";
        EXPECT_EQ(labels.back().text, "0");
        if (c.highest) {
            EXPECT_EQ(labels.front().text, c.highest);
            return;
        }
        const double floor = labels.back().MiddleY(), top = labels.front().MiddleY();
        const CRect line = PeerPrintBoxOf(*page, 0xC0504D, 40);
        ASSERT_GE(line.right, 0) << "no line";
        EXPECT_NEAR(line.bottom, floor - (floor - top) * 1000 / std::atof(labels.front().text.c_str()), 3);
    }();
}
