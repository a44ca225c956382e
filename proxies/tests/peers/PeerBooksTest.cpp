// Books that python3-openpyxl and python3-xlsxwriter write at test time,
// opened by the program's own loader and shown by the worksheet grid through
// the program's view factory: charts at the size their anchors give, standing
// as their bar direction says, with axis labels and a legend of slices for a
// pie; every border style; the colour of a number format's section; General
// numbers shortened to fit their column; the built-in formats other writers
// leave out of their lists. A missing writer fails the test: the peers are
// installed where the tests run.

#include "views/tests/GridTestSupport.h"

#include "charts/AreaView.h"
#include "charts/Axis.h"
#include "charts/ChartFactory.h"
#include "charts/ChartObject.h"
#include "charts/Plot.h"
#include "charts/tests/ChartPaintSupport.h"
#include "drawing/CellText.h"
#include "foundation/Utf.h"
#include "model/Border.h"
#include "model/ChartArea.h"
#include "model/ShapeList.h"
#include "platform/GoldenImage.h"
#include "platform/tests/PeerTool.h"
#include "proxies/ControlProxyFactory.h"
#include "storage/xlsx/Storage.h"
#include "views/CellLinkFactory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes every book once per run; the folder holding them, or empty when a
// writer failed (the failure is reported).
const std::string& PeerBooksFolder()
{
    static const PeerTool::CRunFolder made("brindle-peer-books");
    static const std::string folder = [] {
        if (made.path().empty())
            return std::string();
        const std::string& where = made.path();
        std::ofstream(where + "/make.py") << R"PY(
import sys
folder = sys.argv[1]

from openpyxl import Workbook
from openpyxl.chart import BarChart, LineChart, PieChart, Reference
from openpyxl.drawing.spreadsheet_drawing import AbsoluteAnchor
from openpyxl.drawing.xdr import XDRPoint2D, XDRPositiveSize2D
from openpyxl.styles import Border, Side
from openpyxl.styles.numbers import BUILTIN_FORMATS
from openpyxl.utils.units import cm_to_EMU
import xlsxwriter

ROWS = [("Kind", "Count"), ("a", 3), ("b", 5), ("c", 2)]

def fill(ws):
    for row in ROWS:
        ws.append(row)

def sized(chart):
    chart.width, chart.height = 9, 6
    return chart

def series(chart, ws):
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
    chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=4))
    return chart

# openpyxl: a one-cell anchor (its default) and an absolute anchor.
wb = Workbook()
ws = wb.active
ws.title = "Anchors"
fill(ws)
ws.add_chart(sized(series(BarChart(), ws)), "D2")
absolute = sized(series(LineChart(), ws))
absolute.anchor = AbsoluteAnchor(pos=XDRPoint2D(cm_to_EMU(1), cm_to_EMU(8)),
                                 ext=XDRPositiveSize2D(cm_to_EMU(8), cm_to_EMU(5)))
ws.add_chart(absolute)
wb.save(folder + "/openpyxl-anchors.xlsx")

# Each writer's default column, bar, line and pie charts, one sheet each.
wb = Workbook()
wb.remove(wb.active)
for title, make in (("Column", BarChart), ("Bar", BarChart), ("Line", LineChart), ("Pie", PieChart)):
    ws = wb.create_sheet(title)
    fill(ws)
    chart = sized(series(make(), ws))
    if title == "Bar":
        chart.type = "bar"
    ws.add_chart(chart, "D1")
wb.save(folder + "/openpyxl-charts.xlsx")

book = xlsxwriter.Workbook(folder + "/xlsxwriter-charts.xlsx")
for title, kind in (("Column", "column"), ("Bar", "bar"), ("Line", "line"), ("Pie", "pie")):
    ws = book.add_worksheet(title)
    for r, row in enumerate(ROWS):
        ws.write_row(r, 0, row)
    chart = book.add_chart({"type": kind})
    chart.add_series({"name": "=%s!$B$1" % title, "categories": "=%s!$A$2:$A$4" % title,
                      "values": "=%s!$B$2:$B$4" % title})
    chart.set_size({"width": 340, "height": 227})
    ws.insert_chart("D1", chart)
book.close()

# Every border style, one cell each; the built-in formats 41 to 47.
STYLES = ["thin", "medium", "dashed", "dotted", "thick", "double", "hair", "mediumDashed", "dashDot",
          "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"]
wb = Workbook()
ws = wb.active
ws.title = "Borders"
ws.column_dimensions["B"].width = 6
for i, style in enumerate(STYLES):
    side = Side(style=style, color="FF000000")
    ws.cell(row=i + 2, column=2).border = Border(left=side, right=side, top=side, bottom=side)
ws = wb.create_sheet("Formats")
for number, value in zip(range(41, 48), [-1234, -1234, 1234.5, -1234.5, 15 / 1440, 1.5 + 15 / 1440, 15 / 1440]):
    ws.cell(row=number - 40, column=1, value=value).number_format = BUILTIN_FORMATS[number]
ws.column_dimensions["A"].width = 16
wb.save(folder + "/openpyxl-cells.xlsx")

# Colours of format sections; General numbers in a column of 12.
book = xlsxwriter.Workbook(folder + "/xlsxwriter-cells.xlsx")
ws = book.add_worksheet("Cells")
ws.set_column(0, 0, 12)
ws.write_number(0, 0, -1234, book.add_format({"num_format": "#,##0;[Red]-#,##0"}))
ws.write_number(1, 0, -1234, book.add_format({"num_format": "#,##0;[Color10]-#,##0", "font_color": "#0000FF"}))
ws.write_number(2, 0, 1234, book.add_format({"num_format": "#,##0;[Red]-#,##0"}))
ws.write_number(3, 0, 1234567890123)
ws.write_number(4, 0, 1234567.891234)
ws.write_number(5, 0, 1234567890123, book.add_format({"num_format": "#,##0"}))
book.close()
)PY";
        const std::string command =
            std::string(PEER_PYTHON) + " " + where + "/make.py " + where + " > " + where + "/make.out 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::stringstream output;
            output << std::ifstream(where + "/make.out").rdbuf();
            ADD_FAILURE() << "the peer writers failed: " << output.str();
            return std::string();
        }
        return where;
    }();
    return folder;
}

std::string PeerGoldenFolder()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    return std::string(data ? data : "proxies/tests/data") + "/golden";
}

// The tolerance of the new reference pictures: text and chart edges are
// drawn the same way on every run.
const Platform::GoldenTolerance kPeerTolerance{8, 0.002};

class CPeerBookGrid : public grid_test::CGridFixture {
public:
    CPeerBookGrid() : CGridFixture(720, 420)
    {
        app->SetFactory(
            Spreadsheet::MakeShared<ChartLib::CFactory<SpreadsheetControls::CFactory<WbLib::CFactory>>>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        Xlsm::Register(*app);
    }
    ~CPeerBookGrid() override
    {
        form.Detach();
        model = nullptr;
        loaded = nullptr;
    }

    // The named sheet of a written book, shown and painted.
    Spreadsheet::Datasheet* Open(const char* book, const char16_t* sheetName)
    {
        if (PeerBooksFolder().empty())
            return nullptr;
        loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        if (!loaded->LoadFromPath(Utils::DecodeUtf8(PeerBooksFolder() + "/" + book)))
            return nullptr;
        loaded->Open();
        auto* shown = dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(std::u16string(sheetName)));
        if (!shown)
            return nullptr;
        Show(shown);
        window.Paint();
        return shown;
    }

    std::string MatchesGolden(const std::string& name)
    {
        if (!window.LastPaint())
            return "nothing painted";
        return Platform::CompareWithGolden(*window.LastPaint(), PeerGoldenFolder(), name, kPeerTolerance);
    }

    // The chart views the grid made, in the order of its controls.
    std::vector<ChartUI::CAreaImpl*> Charts()
    {
        std::vector<ChartUI::CAreaImpl*> found;
        Collect(*view, found);
        return found;
    }

    // The texts a cell's record draws, joined, and the colour they take
    // (~0 when the line has none of its own).
    std::u16string CellText(const char* a1, std::uint32_t* colour = nullptr)
    {
        const _st_range at = Cell(a1);
        for (const auto& info : view->Records()) {
            if (!info->range.Contains(at.first) || !info->text)
                continue;
            std::u16string text;
            for (const auto& line : info->text->Lines()) {
                for (const auto& segment : line->segments)
                    text += segment.text;
                if (colour)
                    *colour = line->colourSet ? line->colour : ~0u;
            }
            return text;
        }
        return u"(no text)";
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;

private:
    static void Collect(VirtualControls::CControl& control, std::vector<ChartUI::CAreaImpl*>& found)
    {
        for (const auto& child : control.Children()) {
            auto* child_control = const_cast<VirtualControls::CControl*>(child.Get());
            if (auto* area = dynamic_cast<ChartUI::CAreaImpl*>(child_control))
                found.push_back(area);
            else
                Collect(*child_control, found);
        }
    }
};

// What one chart group view draws: its bars, in drawing order.
std::vector<CRect> DrawnBars(ChartUI::CAreaImpl& area)
{
    std::vector<CRect> bars;
    if (!area.PlotView() || area.PlotView()->ChartViews().empty())
        return bars;
    chart_test::CChartTarget target(400, 300);
    dynamic_cast<VirtualControls::CControl*>(area.PlotView()->ChartViews().front())->Paint(target.dc);
    for (const auto& shape : target.dc.shapes)
        if (dynamic_cast<const DrawingLib::GraphicShape::CRectShape*>(shape.shape.Get()))
            bars.push_back(shape.rect);
    return bars;
}

// The legend's texts in drawing order, and the texts the axes write.
struct CPeerChartTexts {
    std::vector<std::u16string> legend;
    std::vector<std::u16string> other;
};

CPeerChartTexts DrawnTexts(ChartUI::CAreaImpl& area)
{
    chart_test::CChartTarget target(400, 300);
    area.Paint(target.dc);
    CPeerChartTexts texts;
    const CRect& legend = area.LegendRect();
    for (const auto& text : target.dc.texts) {
        const bool inLegend = text.at.x >= legend.left && text.at.x <= legend.right && text.at.y <= legend.top &&
                              text.at.y >= legend.bottom;
        (inLegend ? texts.legend : texts.other).push_back(text.text);
    }
    return texts;
}

TEST(PeerChartAnchors, OneCellAndAbsoluteAnchorsAreDrawnAtTheSizeTheyGive)
{
    CPeerBookGrid f;
    Spreadsheet::Datasheet* sheet = f.Open("openpyxl-anchors.xlsx", u"Anchors");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetShapes().Count(), 2u);
    // 9 x 6 cm from the one-cell anchor's extent, 8 x 5 cm from the
    // absolute anchor's; in thousandths of an inch.
    const struct {
        int width, height;
    } sizes[] = {{3543, 2362}, {3149, 1968}};
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Spreadsheet::Shapes::Shape* chart = sheet->GetShapes().Item(i).Get();
        ASSERT_TRUE(f.view->IsShapeVisible(chart));
        const CRect r = f.view->GetShapeRect(chart);
        EXPECT_NEAR(r.right - r.left, sizes[i].width, 2);
        EXPECT_NEAR(r.top - r.bottom, sizes[i].height, 2);
    }
    EXPECT_EQ(f.Charts().size(), 2u);
    EXPECT_EQ(f.MatchesGolden("peer_openpyxl_anchors"), "");
}

// Values 3, 5, 2 in categories a, b, c under one series "Count".
TEST(PeerChartDirections, ColumnsRiseBarsRunAndLinesAreDrawnAsEachWriterStoresThem)
{
    const struct {
        const char* book;
        const char16_t* sheet;
        bool bars;        // a bar group's rectangles to measure
        bool horizontal;  // bars run to the right
    } cases[] = {
        {"openpyxl-charts.xlsx", u"Column", true, false}, {"openpyxl-charts.xlsx", u"Bar", true, true},
        {"openpyxl-charts.xlsx", u"Line", false, false},  {"xlsxwriter-charts.xlsx", u"Column", true, false},
        {"xlsxwriter-charts.xlsx", u"Bar", true, true},   {"xlsxwriter-charts.xlsx", u"Line", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.book) + " " + Utils::ToUtf8(c.sheet));
        CPeerBookGrid f;
        ASSERT_NE(f.Open(c.book, c.sheet), nullptr);
        const std::vector<ChartUI::CAreaImpl*> charts = f.Charts();
        ASSERT_EQ(charts.size(), 1u);
        ChartUI::CAreaImpl& area = *charts.front();
        const ChartUI::CPlot& plot = *area.PlotView();
        ASSERT_EQ(plot.CategoryAxisViews().size(), 1u);
        ASSERT_EQ(plot.ValueAxisViews().size(), 1u);
        EXPECT_EQ(plot.CategoryAxisViews().front()->IsVertical(), c.horizontal);
        EXPECT_EQ(plot.ValueAxisViews().front()->IsVertical(), !c.horizontal);

        const CPeerChartTexts texts = DrawnTexts(area);
        EXPECT_EQ(texts.legend, std::vector<std::u16string>{u"Count"});
        // The axes carry their labels though neither writer says where.
        for (const char16_t* label : {u"a", u"b", u"c", u"5"})
            EXPECT_NE(std::find(texts.other.begin(), texts.other.end(), label), texts.other.end())
                << Utils::ToUtf8(label);
        if (!c.bars)
            continue;
        const std::vector<CRect> bars = DrawnBars(area);
        ASSERT_EQ(bars.size(), 3u);
        std::vector<int> lengths;
        for (const CRect& bar : bars)
            lengths.push_back(c.horizontal ? bar.right - bar.left : bar.top - bar.bottom);
        // Lengths grow with 3, 5, 2 from one base line, whatever value the
        // axis starts at: b - a is twice a - c.
        EXPECT_GT(lengths[1], lengths[0]);
        EXPECT_GT(lengths[0], lengths[2]);
        EXPECT_NEAR(double(lengths[1] - lengths[0]) / (lengths[0] - lengths[2]), 2.0, 0.05);
        for (const CRect& bar : bars)
            EXPECT_EQ(c.horizontal ? bar.left : bar.bottom, c.horizontal ? bars[0].left : bars[0].bottom);
    }
}

TEST(PeerChartDirections, ReferencePictures)
{
    for (const char* book : {"openpyxl-charts.xlsx", "xlsxwriter-charts.xlsx"})
        for (const char16_t* sheet : {u"Column", u"Bar", u"Line", u"Pie"}) {
            CPeerBookGrid f;
            ASSERT_NE(f.Open(book, sheet), nullptr);
            const std::string writer = std::string(book).substr(0, std::string(book).find('-'));
            EXPECT_EQ(f.MatchesGolden("peer_" + writer + "_" + Utils::ToUtf8(sheet)), "");
        }
}

TEST(PeerChartLegends, APiesLegendListsItsSlicesInTheirColours)
{
    for (const char* book : {"openpyxl-charts.xlsx", "xlsxwriter-charts.xlsx"}) {
        SCOPED_TRACE(book);
        CPeerBookGrid f;
        ASSERT_NE(f.Open(book, u"Pie"), nullptr);
        const std::vector<ChartUI::CAreaImpl*> charts = f.Charts();
        ASSERT_EQ(charts.size(), 1u);
        const CPeerChartTexts texts = DrawnTexts(*charts.front());
        EXPECT_EQ(texts.legend, (std::vector<std::u16string>{u"a", u"b", u"c"}));

        // Each key is filled as its slice: three colours, the pie's own.
        chart_test::CChartTarget target(400, 300);
        charts.front()->Paint(target.dc);
        std::vector<std::uint32_t> keys, slices;
        const CRect& legend = charts.front()->LegendRect();
        for (const auto& shape : target.dc.shapes) {
            const std::uint32_t colour = chart_test::SolidColour(shape.shape->GetFill());
            if (colour == ~0u)
                continue;
            const bool inLegend = shape.rect.left >= legend.left && shape.rect.right <= legend.right &&
                                  shape.rect.top <= legend.top && shape.rect.bottom >= legend.bottom;
            if (inLegend && shape.rect.right - shape.rect.left < 200)
                keys.push_back(colour);
            else if (dynamic_cast<const DrawingLib::GraphicShape::CPie*>(shape.shape.Get()))
                slices.push_back(colour);
        }
        EXPECT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys, slices);
        if (keys.size() == 3u) {
            EXPECT_NE(keys[0], keys[1]);
            EXPECT_NE(keys[1], keys[2]);
        }
    }
}

// The colour a format's section names is the colour of the value's text;
// a section without one leaves the font's.
TEST(PeerCellLook, AFormatSectionsColourIsTheColourOfItsValuesText)
{
    CPeerBookGrid f;
    ASSERT_NE(f.Open("xlsxwriter-cells.xlsx", u"Cells"), nullptr);
    const struct {
        const char* cell;
        const char16_t* text;
        std::uint32_t colour;  // 0x00BBGGRR
    } cases[] = {
        {"A1", u"-1,234", 0x0000FF},  // [Red]
        {"A2", u"-1,234", 0x008000},  // [Color10] over a blue font: the palette's tenth colour
        {"A3", u"1,234", 0x000000},   // the first section names none: the font's, the theme's dark text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        std::uint32_t colour = 0;
        EXPECT_EQ(f.CellText(c.cell, &colour), c.text);
        EXPECT_EQ(colour, c.colour);
    }
    // The glyphs of A1 are red on the painted grid.
    const CRect r = f.view->RangeToRect(f.Cell("A1"));
    const Platform::IntPoint from = f.At({r.left, r.top}), to = f.At({r.right, r.bottom});
    int red = 0;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            const std::uint32_t p = f.window.LastPaint()->Pixel(x, y);
            red += ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
        }
    EXPECT_GT(red, 10);
}

// A General number too wide for its column drops decimals, then takes the
// scientific form; a number under an explicit format that cannot fit shows
// hashes. The book's Normal font is Calibri 11: the grid's hinted digits
// are 8 pixels wide there, so two digits fewer fit the column of 12 than on
// LibreOffice's paper ("1.234568E+12", "1234567.8912"), whose digits are
// 7.4 pixels wide; at the 10 points of a font read as none, two more fit.
TEST(PeerCellLook, GeneralNumbersShortenToFitTheirColumn)
{
    CPeerBookGrid f;
    ASSERT_NE(f.Open("xlsxwriter-cells.xlsx", u"Cells"), nullptr);
    EXPECT_EQ(f.CellText("A4"), u"1.2346E+12");
    EXPECT_EQ(f.CellText("A5"), u"1234567.89");
    const std::u16string hashes = f.CellText("A6");
    EXPECT_FALSE(hashes.empty());
    EXPECT_EQ(hashes.find_first_not_of(u'#'), std::u16string::npos) << Utils::ToUtf8(hashes);
    EXPECT_EQ(f.MatchesGolden("peer_xlsxwriter_cells"), "");
}

// The built-in formats 41 to 47 as the file format lists them: the
// accounting formats, then minutes and seconds, elapsed hours, and minutes
// run into seconds with tenths. The times are the texts gnumeric's
// ssconvert gives the same book.
TEST(PeerCellLook, BuiltInFormatsOfOtherWritersShowAsTheFileFormatDefinesThem)
{
    CPeerBookGrid f;
    ASSERT_NE(f.Open("openpyxl-cells.xlsx", u"Formats"), nullptr);
    const struct {
        const char* cell;
        const char16_t* text;
    } cases[] = {
        {"A1", u"(1,234)"}, {"A2", u"$(1,234)"}, {"A3", u"1,234.50"}, {"A4", u"$(1,234.50)"},
        {"A5", u"15:00"},   {"A6", u"36:15:00"}, {"A7", u"1500.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.CellText(c.cell), c.text) << c.cell;
}

// Every border style is drawn; those the grid has no line for as its
// nearest.
TEST(PeerCellLook, EveryBorderStyleIsDrawn)
{
    CPeerBookGrid f;
    ASSERT_NE(f.Open("openpyxl-cells.xlsx", u"Borders"), nullptr);
    for (int row = 2; row <= 14; ++row) {
        SCOPED_TRACE(row);
        const std::string a1 = "B" + std::to_string(row);
        const VirtualControls::CDatasheetView::CDrawInfo* record = nullptr;
        for (const auto& info : f.view->Records())
            if (info->range.Contains(f.Cell(a1.c_str()).first))
                record = info.Get();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->left, nullptr);
        EXPECT_NE(record->left->Style(), 0);
    }
    EXPECT_EQ(f.MatchesGolden("peer_openpyxl_borders"), "");
}

} // namespace
