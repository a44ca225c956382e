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
// broken borders.

#include "views/tests/GridTestSupport.h"

#include "charts/ChartFactory.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/vba/BarControls.h"
#include "model/PrintSources.h"
#include "platform/CodePage.h"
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
)PY",
                                                                      "'" + where + "'");
        return ran ? where : std::string();
    }();
    return folder;
}

// Pages are rendered at this resolution: a pixel is ten units.
constexpr int kPeerPrintDpi = 100;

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

// The box of the page's pixels near the colour, its right and bottom one
// past; empty (right -1) when there are none.
CRect PeerPrintBoxOf(const Platform::ImageSurface& page, std::uint32_t colour, int tolerance)
{
    CRect box{page.Width(), page.Height(), -1, -1};
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (PeerPrintNear(page.Pixel(x, y), colour, tolerance))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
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
