// Worksheet areas: the printed range, page breaking, scaling and fitting,
// manual breaks, the page order, and the pages the compile makes.

#include "print/tests/PrintTestSupport.h"

#include "formula/AreaList.h"
#include "foundation/Units.h"
#include "model/Columns.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/IncrementalStyle.h"
#include "model/Names.h"
#include "model/PrintSettings.h"
#include "model/Rows.h"
#include "platform/tests/TestBound.h"
#include "print/Printer.h"
#include "workbook/ConditionalFormatEval.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <tuple>

namespace print_test {

namespace {

class AreaTest : public ::testing::Test, public CBookFixture {
protected:
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    CstSharedPtr<PrintLib::CAreaDatasheet> Compiled()
    {
        CstSharedPtr<PrintLib::CAreaDatasheet> area(new PrintLib::CAreaDatasheet(*sheet));
        area->Compile();
        return area;
    }
    void SetPrintArea(const char* a1)
    {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
        name->SetName(u"_xlnm.Print_Area");
        name->SetValue(_st_ref(0, _st_range::FromText(a1)));
        sheet->GetNames().Add(name);
    }
    static std::string Text(const _st_ref& ref)
    {
        if (!ref.IsValid())
            return "#REF!";
        return Ascii(Column(ref.range.first.column)) + std::to_string(ref.range.first.row + 1) + ":" + Ascii(Column(ref.range.last.column)) +
               std::to_string(ref.range.last.row + 1);
    }
    static std::u16string Column(std::int32_t column) { return _st_range::ColumnName(column); }
    static std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }
};

} // namespace

TEST_F(AreaTest, LetterWithDefaultMarginsPrints7100By9500)
{
    PrintLib::CAreaDatasheet area(*sheet);
    EXPECT_EQ(area.PaperSize(), (CSize{8500, 11000}));
    EXPECT_EQ(area.PrintableSize(), (CSize{7100, 9500}));
    Spreadsheet::Print::PageSettings landscape = sheet->GetPageSettings();
    landscape.orientation = 1;
    sheet->SetPageSettings(landscape);
    PrintLib::CAreaDatasheet turned(*sheet);
    EXPECT_EQ(turned.PaperSize(), (CSize{11000, 8500}));
    EXPECT_EQ(turned.PrintableSize(), (CSize{9600, 7000}));
}

TEST_F(AreaTest, ThePrintedRangeStartsAtA1AndTakesInTheCellsShapesCover)
{
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "#REF!") << "an empty sheet prints nothing";
    EXPECT_EQ(Compiled()->PageCount(), 0u);

    Put("B2", 1.0);
    Put("C3", 2.0);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:C3");
    // Half an inch from E8 reaches into the third row of the standard
    // height, within column E.
    AddShapeAt(*sheet, "E8", 500, 500);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:E10");
    // Hidden rows under it take no room: the same half inch reaches two
    // rows further.
    sheet->GetRows().SetHidden(8, 9, true);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:E12");
    // A shape placed by position reaches as far across: five and a half
    // columns end in F, and with two hidden columns before it, in H.
    const std::int32_t width = sheet->GetColumns().Width(0);
    auto placed = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Text);
    placed->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, 5 * width + width / 2, 10));
    sheet->GetShapes().Add(placed);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:F12");
    sheet->GetColumns().SetHidden(1, 2, true);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:H12");
}

TEST_F(AreaTest, APrintAreaPrintsFromItsOwnFirstCell)
{
    Put("A1", 1.0);
    Put("H20", 2.0);
    SetPrintArea("C5:F10");
    auto area = Compiled();
    EXPECT_EQ(Text(area->PrintedRange()), "C5:F10");
    EXPECT_EQ(area->RangeRect(_st_range::FromText("C5")).left, 0);
    EXPECT_EQ(area->RangeRect(_st_range::FromText("C5")).top, 0);
}

TEST_F(AreaTest, APrintAreaAwayFromTheCellsPrintsNothing)
{
    Put("A1", 1.0);
    SetPrintArea("K50:L60");
    auto area = Compiled();
    EXPECT_FALSE(area->PrintedRange().IsValid());
    EXPECT_EQ(area->PageCount(), 0u);
}

TEST_F(AreaTest, AColumnWiderThanThePageHasAPageColumnOfItsOwnAndItsTextGoesOn)
{
    sheet->GetColumns().SetWidth(0, 0, 3000);
    sheet->GetColumns().SetWidth(1, 1, 9000);
    sheet->GetColumns().SetWidth(2, 2, 1000);
    Put("A1", u"a");
    Put("B1", std::u16string(200, u'W'));
    Put("C1", u"c");
    auto area = Compiled();
    const auto& columns = area->PageColumns();
    ASSERT_GE(columns.size(), 2u);
    EXPECT_EQ(columns[0].first, 0);
    EXPECT_EQ(columns[0].last, 0);
    EXPECT_EQ(columns[1].first, 1) << "column B starts a page column of its own";
    EXPECT_EQ(columns[1].size, 7100);
    // B's text is cut at the page edge and goes on in the next page column.
    bool continued = false;
    for (std::size_t i = 0; i < area->PageCount(); ++i)
        if (area->GetPage(i).rect.left == 3000 + 7100)
            for (const auto& command : area->GetPage(i).commands->Items())
                if (command->GetKind() == PrintLib::Commands::TextKind)
                    continued |= static_cast<const PrintLib::Commands::CText&>(*command).text.find(u'W') != std::u16string::npos;
    EXPECT_TRUE(continued);
}

TEST_F(AreaTest, FitToPageShrinksToOnePageAndNeverEnlarges)
{
    sheet->GetColumns().SetWidth(0, 9, 1420); // 14200, twice the printable width
    sheet->GetRows().SetHeight(0, 9, 475);    // 4750, half the printable height
    Put("A1", 1.0);
    Put("J10", 2.0);
    sheet->GetPageSetup().SetFitToPage(true);
    auto area = Compiled();
    EXPECT_DOUBLE_EQ(area->Scale(), 0.5);
    EXPECT_EQ(area->PageCount(), 1u);

    sheet->GetColumns().SetWidth(0, 9, 100);
    EXPECT_DOUBLE_EQ(Compiled()->Scale(), 1.0);
}

namespace {

// Page columns across the first page row and page rows down the first page
// column: a sheet with a value in every cell of its first row and column
// has a page at each.
std::pair<int, int> PagesAcrossAndDown(PrintLib::CArea& area)
{
    std::pair<int, int> count{0, 0};
    for (std::size_t i = 0; i < area.PageCount(); ++i) {
        count.first += area.GetPage(i).rect.top == 0;
        count.second += area.GetPage(i).rect.left == 0;
    }
    return count;
}

} // namespace

TEST_F(AreaTest, FitToPagesTakesTheLargestWholePercentThatKeepsToTheCounts)
{
    // Letter with the default margins prints 7100 x 9500.
    struct Case {
        const char* what;
        int columns, width, rows, height, wide, tall;
        int percent, across, down;
    };
    const Case cases[] = {
        // 12 x 1000 wide: 59 % makes 12 x 590 = 7080 <= 7100; 60 % does not fit.
        {"one page wide, free down", 12, 1000, 300, 200, 1, 0, 59, 1, 4},
        // 32 % leaves 148 rows of 64 a page, three pages; 31 % fits two.
        {"two pages tall, free across", 12, 1000, 300, 200, 0, 2, 31, 1, 2},
        {"one page both ways", 12, 1000, 300, 200, 1, 1, 15, 1, 1},
        {"both free", 12, 1000, 300, 200, 0, 0, 100, 2, 7},
        {"never enlarged", 3, 1000, 10, 200, 3, 3, 100, 1, 1},
        {"never below a tenth", 200, 1000, 5, 200, 1, 0, 10, 3, 1},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheetOfCase = AddSheet(u"Case" + std::u16string(1, char16_t(u'A' + added++)));
        Spreadsheet::Datasheet& on = *sheetOfCase;
        on.GetColumns().SetWidth(0, c.columns - 1, c.width);
        on.GetRows().SetHeight(0, c.rows - 1, c.height);
        for (int column = 0; column < c.columns; ++column)
            on.GetCell(0, column, true)->SetValue(1.0);
        for (int row = 0; row < c.rows; ++row)
            on.GetCell(row, 0, true)->SetValue(1.0);
        on.GetPageSetup().SetFitToPage(true);
        on.GetPageSetup().SetFitToPagesWide(c.wide);
        on.GetPageSetup().SetFitToPagesTall(c.tall);
        PrintLib::CAreaDatasheet area(on);
        area.Compile();
        EXPECT_DOUBLE_EQ(area.Scale(), c.percent / 100.0);
        EXPECT_EQ(PagesAcrossAndDown(area), std::make_pair(c.across, c.down));
    }
}

TEST_F(AreaTest, ManualBreaksStartPagesUnlessThePrintoutIsFitted)
{
    sheet->GetColumns().SetWidth(0, 9, 500); // fourteen columns a page
    sheet->GetRows().SetHeight(0, 199, 200); // forty-seven rows a page
    for (int column = 0; column < 10; ++column)
        sheet->GetCell(0, column, true)->SetValue(1.0);
    for (int row = 0; row < 200; ++row)
        sheet->GetCell(row, 0, true)->SetValue(1.0);
    // Row 47 starts a page anyway, row 300 lies past the cells, row 0
    // starts the first page.
    sheet->GetPageSetup().SetRowBreaks({20, 47, 60, 300});
    sheet->GetPageSetup().SetColumnBreaks({3});
    auto area = Compiled();
    auto firsts = [](const std::vector<PrintLib::CAreaDatasheet::Band>& bands) {
        std::vector<std::int32_t> found;
        for (const auto& band : bands)
            found.push_back(band.first);
        return found;
    };
    // Rows 20-46 and 47-59 as the breaks say, then 60-106, 107-153 and the
    // last, partly filled page row.
    ASSERT_EQ(firsts(area->PageRows()), (std::vector<std::int32_t>{0, 20, 47, 60, 107}));
    EXPECT_EQ(area->PageRows()[1].size, 27 * 200);
    ASSERT_EQ(firsts(area->PageColumns()), std::vector<std::int32_t>{0});
    EXPECT_EQ(area->PageColumns()[0].size, 3 * 500) << "columns A-C, then D on";
    EXPECT_EQ(PagesAcrossAndDown(*area), std::make_pair(2, 6));

    sheet->GetPageSetup().SetFitToPage(true);
    sheet->GetPageSetup().SetFitToPagesWide(1);
    sheet->GetPageSetup().SetFitToPagesTall(0);
    auto fitted = Compiled();
    EXPECT_DOUBLE_EQ(fitted->Scale(), 1.0);
    EXPECT_EQ(PagesAcrossAndDown(*fitted), std::make_pair(1, 5)) << "forty-seven rows a page, breaks or not";
}

TEST_F(AreaTest, ADoubleBorderIsTwoLinesInsideItsCell)
{
    sheet->GetColumns().SetWidth(1, 1, 1000);
    sheet->GetRows().SetHeight(1, 1, 400);
    Put("B2", 1.0).SetStyle(BorderFormat(Spreadsheet::BorderElement::Double), false);
    Put("B4", 1.0).SetStyle(BorderFormat(Spreadsheet::BorderElement::Thin), false);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);
    const CRect cell = area->RangeRect(_st_range::FromText("B2"));
    std::vector<std::pair<CPoint, CPoint>> lines;
    for (const auto& command : area->GetPage(0).commands->Items())
        if (command->GetKind() == PrintLib::Commands::LineKind) {
            const auto& line = static_cast<const PrintLib::Commands::CLine&>(*command);
            lines.emplace_back(line.from, line.to);
        }
    ASSERT_EQ(lines.size(), 8u + 4u) << "two lines for each double edge, one for each thin one";
    const int gap = ::Utils::PixelsToHiEnglishX(2) + 1;
    auto has = [&](CPoint a, CPoint b) { return std::find(lines.begin(), lines.end(), std::make_pair(a, b)) != lines.end(); };
    EXPECT_TRUE(has({cell.left, cell.top}, {cell.right, cell.top}));
    EXPECT_TRUE(has({cell.left, cell.top - gap}, {cell.right, cell.top - gap}));
    EXPECT_TRUE(has({cell.left, cell.bottom + gap}, {cell.right, cell.bottom + gap}));
    EXPECT_TRUE(has({cell.left + gap, cell.top}, {cell.left + gap, cell.bottom}));
    EXPECT_TRUE(has({cell.right - gap, cell.top}, {cell.right - gap, cell.bottom}));
}

// A diagonal runs from corner to corner of its cell the way it says: up
// from the bottom left, down from the top left.
TEST_F(AreaTest, DiagonalLinesCrossTheirCellsTheWayTheySay)
{
    const auto diagonal = [&](bool up) {
        Spreadsheet::Border border;
        const Spreadsheet::Border::Edge line =
            Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::Thin,
                                                                Spreadsheet::Color::FromRgb(0));
        up ? border.SetDiagonalUp(line) : border.SetDiagonalDown(line);
        Spreadsheet::Style format;
        format.SetBorder(book->Borders().FindOrAdd(border));
        return book->Styles().FindOrAdd(format);
    };
    Put("B2", 1.0).SetStyle(diagonal(true), false);
    Put("D2", 1.0).SetStyle(diagonal(false), false);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);
    std::vector<std::pair<CPoint, CPoint>> lines;
    for (const auto& command : area->GetPage(0).commands->Items())
        if (command->GetKind() == PrintLib::Commands::LineKind) {
            const auto& line = static_cast<const PrintLib::Commands::CLine&>(*command);
            lines.emplace_back(line.from, line.to);
        }
    const CRect b2 = area->RangeRect(_st_range::FromText("B2"));
    const CRect d2 = area->RangeRect(_st_range::FromText("D2"));
    const std::vector<std::pair<CPoint, CPoint>> expected = {{{b2.left, b2.bottom}, {b2.right, b2.top}},
                                                             {{d2.left, d2.top}, {d2.right, d2.bottom}}};
    EXPECT_EQ(lines, expected);
}

// A text at half a point prints at that size: the page records 10.5 points,
// and played on a canvas with the fonts' own metrics it is wider than at
// 10 and narrower than at 11 (rounded, it would match one of them).
TEST_F(AreaTest, HalfPointTextPrintsBetweenTheWholeSizesAroundIt)
{
    Platform::UseFixedTextMetrics(false);
    const double sizes[] = {10, 10.5, 11};
    sheet->GetColumns().SetWidth(0, 0, 6000);
    for (int row = 0; row < 3; ++row) {
        Spreadsheet::Font font;
        font.SetName(u"Arial");
        font.size = sizes[row];
        Spreadsheet::Style format;
        format.SetFont(static_cast<std::uint16_t>(book->Fonts().FindOrAdd(font)));
        const std::string a1 = "A" + std::to_string(row + 1);
        Put(a1.c_str(), _st_variant(u"Measured at every size")).SetStyle(book->Styles().FindOrAdd(format), false);
    }
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);

    class CMeasuringPlay : public DrawingLib::CDeviceContext {
    public:
        explicit CMeasuringPlay(Platform::Canvas* canvas) : CDeviceContext(canvas, 1.0) {}
        bool TextOut(int, int, const char16_t* chars, int length) override
        {
            widths.push_back(GetDC()->TextExtent(std::u16string_view(chars, std::size_t(length))).cx);
            return true;
        }
        using CDeviceContext::TextOut;
        std::vector<int> widths;
    };
    Platform::ImageSurface image(8, 8);
    const std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(image);
    CMeasuringPlay play(canvas.get());
    std::vector<double> recorded;
    for (const auto& command : area->GetPage(0).commands->Items())
        if (command->GetKind() == PrintLib::Commands::TextKind) {
            recorded.push_back(static_cast<const PrintLib::Commands::CText&>(*command).font.height);
            command->Play(play);
        }
    EXPECT_EQ(recorded, (std::vector<double>{10, 10.5, 11}));
    ASSERT_EQ(play.widths.size(), 3u);
    EXPECT_LT(play.widths[0], play.widths[1]);
    EXPECT_LT(play.widths[1], play.widths[2]);
}

TEST_F(AreaTest, AScaleTruncatesEachColumn)
{
    sheet->GetColumns().SetWidth(0, 0, 1000);
    sheet->GetColumns().SetWidth(1, 1, 333);
    Put("B1", 1.0);
    sheet->GetPageSetup().SetScale(75);
    auto area = Compiled();
    EXPECT_EQ(area->RangeRect(_st_range::FromText("A1")).right, 750);
    const CRect b = area->RangeRect(_st_range::FromText("B1"));
    EXPECT_EQ(b.right - b.left, 249);
}

TEST_F(AreaTest, PagesExistWhereSomethingIsDrawnAndCountDownThenAcrossOrAcrossThenDown)
{
    sheet->GetColumns().SetWidth(0, 40, 1000); // seven columns a page
    sheet->GetRows().SetHeight(0, 80, 500);    // nineteen rows a page
    Put("V2", 2.0);  // page column 3
    Put("A60", 1.0); // page row 3
    Put("V60", 4.0);
    Put("A1", 3.0);
    auto corners = [](PrintLib::CArea& area) {
        std::vector<std::pair<int, int>> found;
        for (std::size_t i = 0; i < area.PageCount(); ++i)
            found.emplace_back(area.GetPage(i).rect.left, area.GetPage(i).rect.top);
        return found;
    };
    const std::pair<int, int> a1{0, 0}, a60{0, -3 * 9500}, v2{21000, 0}, v60{21000, -3 * 9500};
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 4u) << "the empty pages between do not exist";
    EXPECT_EQ(corners(*area), (std::vector<std::pair<int, int>>{a1, a60, v2, v60})) << "down, then across";
    sheet->GetPageSetup().SetOrder(Spreadsheet::PageSetup::OverThenDown);
    EXPECT_EQ(corners(*Compiled()), (std::vector<std::pair<int, int>>{a1, v2, a60, v60})) << "across, then down";
}

TEST_F(AreaTest, ACellFillLiesOverItsRowFill)
{
    Spreadsheet::Row* row = sheet->GetRow(0, true);
    row->SetStyleIndex(FillFormat(0x0000FF));
    Put("B1", 1.0).SetStyle(FillFormat(0x00FF00), false);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);
    CKeepingContext dc;
    area->PlayPage(dc, 0);
    ASSERT_GE(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills.front().second, 0x0000FFu) << "the row first";
    EXPECT_EQ(dc.fills.back().second, 0x00FF00u);
}

// A format over nearly the whole sheet makes no cell: the empty positions
// printed between the cells take its fill where they are printed.
TEST_F(AreaTest, AnEmptyPositionPrintsTheFillItsConditionalFormatGivesIt)
{
    Put("A1", 1.0);
    Put("D1", 2.0);
    namespace CF = Spreadsheet::ConditionalFormatting;
    auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
    item->Ranges() = {_st_range::FromText("A1:XFC1048575")};
    sheet->GetConditionalFormats().Add(item);
    Spreadsheet::IncrementalStyle partial;
    partial.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0x00FF00));
    CF::Rules::Rule* blanks = app->GetFactory().CreateContainsBlanks();
    blanks->dxf = book->IncrementalStyles().FindOrAdd(partial);
    item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(blanks));
    WbLib::ConditionalFormatting::ApplyAll(*item);
    EXPECT_EQ(sheet->CellCount(), 2u);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);
    CKeepingContext dc;
    area->PlayPage(dc, 0);
    EXPECT_EQ(std::count_if(dc.fills.begin(), dc.fills.end(), [](const auto& fill) { return fill.second == 0x00FF00u; }),
              2)
        << "B1 and C1";

    // Hidden rows and columns print nothing, their fills neither: of
    // A1:D3 with row 2 and column C hidden, B1, B3 and D3 are left.
    Put("A3", 3.0);
    sheet->GetRows().SetHidden(1, 1, true);
    sheet->GetColumns().SetHidden(2, 2, true);
    WbLib::ConditionalFormatting::ApplyAll(*item);
    auto hiding = Compiled();
    ASSERT_EQ(hiding->PageCount(), 1u);
    CKeepingContext shown;
    hiding->PlayPage(shown, 0);
    EXPECT_EQ(std::count_if(shown.fills.begin(), shown.fills.end(),
                            [](const auto& fill) { return fill.second == 0x00FF00u; }),
              3)
        << "B1, B3 and D3";
}

// A data bar draws with its own item's rule however far down the sheet's
// list the item stands: the cell's side record names the item's place in
// full, never a place cut to fewer bits (here 32,768, cut to 0: the first
// item, whose bar runs over other bounds).
TEST_F(AreaTest, ADataBarOfAnItemFarDownTheListDrawsWithItsOwnBounds)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    struct CBarKeepingContext : CKeepingContext {
        void DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>&, const CRect& rect) override { bars.push_back(rect); }
        std::vector<CRect> bars;
    };
    const auto barItem = [&](const char* a1) {
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
        item->Ranges() = {_st_range::FromText(a1)};
        sheet->GetConditionalFormats().Add(item);
        item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(app->GetFactory().CreateDataBar()));
        return item.Get();
    };
    Put("A1", 10.0);
    Put("A2", 20.0);
    Put("B1", 50.0);
    Put("B2", 100.0);
    Put("B3", 0.0);
    CF::Item* first = barItem("A1:A2");
    for (int i = 1; i < 32768; ++i) {
        auto filler = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
        filler->Ranges() = {_st_range::FromText("Z1")};
        sheet->GetConditionalFormats().Add(filler);
    }
    CF::Item* far = barItem("B1:B3");
    ASSERT_EQ(sheet->GetConditionalFormats().Count(), 32769u);
    WbLib::ConditionalFormatting::ApplyAll(*first);
    WbLib::ConditionalFormatting::ApplyAll(*far);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 1u);
    CBarKeepingContext dc;
    area->PlayPage(dc, 0);
    // Column B's bars start right of column A's.
    int rightmost = std::numeric_limits<int>::min();
    for (const CRect& bar : dc.bars)
        rightmost = std::max(rightmost, bar.left);
    std::vector<int> widths;
    for (const CRect& bar : dc.bars)
        if (bar.left == rightmost)
            widths.push_back(bar.right - bar.left);
    ASSERT_FALSE(widths.empty());
    // Under its own bounds (0 to 100) only B2 runs the whole way; under the
    // first item's (10 to 20) B1 would too.
    const int widest = *std::max_element(widths.begin(), widths.end());
    EXPECT_EQ(std::count(widths.begin(), widths.end(), widest), 1);
}

// The walk over the empty positions costs the positions it covers, not the
// ranges that spell them: many one-row ranges, and ranges repeated across
// formats, cost what one range over the same cells costs.
TEST_F(AreaTest, EmptyPositionFillsCostTheirPositionsHoweverManyRangesSpellThem)
{
    const TestBound::CBound bound("filling empty positions", std::chrono::seconds(60), std::size_t{256} << 20);
    namespace CF = Spreadsheet::ConditionalFormatting;
    constexpr std::int32_t kRows = 2000, kColumns = 50;
    const _st_range block(_st_point(0, 0), _st_point(kRows - 1, kColumns - 1));
    std::vector<_st_range> oneRowRanges;
    for (std::int32_t row = 0; row < kRows; ++row)
        oneRowRanges.emplace_back(_st_point(row, 0), _st_point(row, kColumns - 1));
    const auto spendOf = [&](const std::vector<std::vector<_st_range>>& formats) {
        auto& present = sheet->GetConditionalFormats();
        while (present.Count() > 0)
            present.RemoveAt(0);
        for (const auto& ranges : formats) {
            auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
            item->Ranges() = ranges;
            present.Add(item);
        }
        return Compiled()->EmptyPositionSpend();
    };
    // The printed range: the used range, A1:AX2000.
    Put("A1", 1.0);
    Put("AX2000", 2.0);
    const std::int64_t single = spendOf({{block}});
    EXPECT_GE(single, std::int64_t{kRows} * kColumns) << "every position of the range is walked";
    const struct {
        const char* name;
        std::vector<std::vector<_st_range>> formats;
    } cases[] = {
        {"one-row ranges", {oneRowRanges}},
        {"one-row ranges twice and the block", {oneRowRanges, oneRowRanges, {block}}},
        {"the block in many formats", std::vector<std::vector<_st_range>>(50, {block})},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_LE(spendOf(each.formats), 2 * single);
    }
}

// However the ranges overlap, touch or repeat, each empty position of their
// union is painted once and no position outside it is.
TEST_F(AreaTest, EmptyPositionFillsPaintTheUnionOfTheRangesOnce)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    Put("A1", 1.0);
    Put("H8", 2.0);
    Spreadsheet::IncrementalStyle partial;
    partial.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0x00FF00));
    const unsigned green = book->IncrementalStyles().FindOrAdd(partial);
    const struct {
        std::vector<std::vector<const char*>> formats;
        int painted;
    } cases[] = {
        {{{"B2:D4", "C3:E5"}}, 9 + 9 - 4},
        {{{"B2:C2", "D2:E2", "B3:E3"}}, 8},
        {{{"B2:B5", "B3:D3", "D1:D6"}}, 4 + 2 + 6 - 1},
        {{{"A1:C2"}, {"A1:C2", "B2:D2"}}, 7 - 1},
        {{{"G7:Z99", "A1:A3"}}, 4 - 1 + 2},
        // A range inside another of the same rows: the outer one's width.
        {{{"B2:E2", "C2:C2"}}, 4},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.painted);
        auto& present = sheet->GetConditionalFormats();
        while (present.Count() > 0)
            present.RemoveAt(0);
        for (const auto& texts : each.formats) {
            auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
            for (const char* text : texts)
                item->Ranges().push_back(_st_range::FromText(text));
            CF::Rules::Rule* blanks = app->GetFactory().CreateContainsBlanks();
            blanks->dxf = green;
            item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(blanks));
            present.Add(item);
            WbLib::ConditionalFormatting::ApplyAll(*item);
        }
        auto area = Compiled();
        ASSERT_EQ(area->PageCount(), 1u);
        CKeepingContext dc;
        area->PlayPage(dc, 0);
        std::vector<CRect> rects;
        for (const auto& [rect, colour] : dc.fills)
            if (colour == 0x00FF00u)
                rects.push_back(rect);
        EXPECT_EQ(rects.size(), static_cast<std::size_t>(each.painted));
        std::sort(rects.begin(), rects.end(), [](const CRect& a, const CRect& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        EXPECT_EQ(std::adjacent_find(rects.begin(), rects.end()), rects.end()) << "a position painted twice";
    }
}

TEST_F(AreaTest, AShapeIsDrawnByItsViewAtItsAnchor)
{
    CShapeViews views;
    sheet->GetColumns().SetWidth(0, 10, 1000);
    sheet->GetRows().SetHeight(0, 10, 200);
    Put("A1", 1.0);
    AddShapeAt(*sheet, "C3", 500, 300);
    auto area = Compiled();
    CKeepingContext dc;
    area->PlayPage(dc, 0);
    ASSERT_FALSE(dc.fills.empty());
    EXPECT_EQ(dc.fills.back().first, (CRect{2000, -400, 2500, -700}));
    EXPECT_EQ(dc.fills.back().second, CFilledShapeView::kColour);
    EXPECT_DOUBLE_EQ(CFilledShapeView::paintedZoom, 1.0);

    // Scaled printouts draw shapes at their scale.
    sheet->GetPageSetup().SetScale(50);
    auto half = Compiled();
    EXPECT_DOUBLE_EQ(CFilledShapeView::paintedZoom, 0.5);
    CKeepingContext scaled;
    half->PlayPage(scaled, 0);
    EXPECT_EQ(scaled.fills.back().first, (CRect{1000, -200, 1250, -350}));
}

} // namespace print_test

namespace print_test {

TEST_F(AreaTest, AGroupsMembersAreDrawnWhereItsChildSpacePutsThem)
{
    CShapeViews views;
    sheet->GetColumns().SetWidth(0, 10, 1000);
    sheet->GetRows().SetHeight(0, 10, 200);
    Put("A1", 1.0);
    auto group = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Group>::Adopt(new Spreadsheet::Shapes::Group);
    group->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(2, 0, 2, 0)); // C3
    auto& t = group->GetTransformation();
    t.extentWidth = 2000 * 9144 / 10;
    t.extentHeight = 1000 * 9144 / 10;
    t.childOffsetX = 100;
    t.childOffsetY = 100;
    t.childExtentWidth = 4000; // half scale
    t.childExtentHeight = 2000;
    sheet->GetShapes().Add(group);
    auto member = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Text);
    member->GetTransformation() = {1000, 400, 0, 0, 1100, 300, 0, 0, false, false, 0};
    group->Members().Add(member);
    ASSERT_EQ(member->GetGroup(), group.Get());
    auto area = Compiled();
    EXPECT_EQ(area->GetShapeRect(*member), (CRect{2500, -500, 3000, -700}));
    CKeepingContext dc;
    area->PlayPage(dc, 0);
    ASSERT_GE(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills[dc.fills.size() - 2].first, (CRect{2000, -400, 4000, -1400})) << "the group";
    EXPECT_EQ(dc.fills.back().first, (CRect{2500, -500, 3000, -700})) << "its member";
}

} // namespace print_test

namespace print_test {

// Seven 1000-wide columns fill the first page column (7100 printable) and
// 47 rows of 200 the first page row (9500): the cuts fall before H and
// before row 48. A shape reaching into the printed cells is played by
// every page its rectangle covers, and by no other.
TEST_F(AreaTest, AShapeReachingThePrintedCellsIsPlayedByEveryPageItCovers)
{
    CShapeViews views;
    const struct {
        const char* anchor;
        int width, height;
        const char* printArea;
        std::size_t pages, pieces;
    } cases[] = {
        {"F1", 3000, 300, nullptr, 2, 2},     // over the column cut
        {"A47", 500, 400, nullptr, 2, 2},     // over the row cut
        {"F46", 3000, 600, nullptr, 4, 4},    // over both
        {"H1", 500, 300, nullptr, 2, 1},      // from the column cut on: the page after it only
        {"F1", 3000, 300, "A1:G10", 2, 2},    // whole, past the print area's last column
        {"K1", 500, 300, "A1:G10", 1, 0},     // wholly outside the print area: not printed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.anchor) + (c.printArea ? " in a print area" : ""));
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = AddSheet(u"Sheet1");
        sheet->GetColumns().SetWidth(0, 20, 1000);
        sheet->GetRows().SetHeight(0, 100, 200);
        Put("A1", 1.0);
        Put("G10", 2.0);
        if (c.printArea)
            SetPrintArea(c.printArea);
        AddShapeAt(*sheet, c.anchor, c.width, c.height);
        auto area = Compiled();
        ASSERT_EQ(area->PageCount(), c.pages);
        std::size_t pieces = 0;
        for (std::size_t k = 0; k < area->PageCount(); ++k) {
            CKeepingContext dc;
            area->PlayPage(dc, k);
            pieces += std::count_if(dc.fills.begin(), dc.fills.end(),
                                    [](const auto& fill) { return fill.second == CFilledShapeView::kColour; });
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

// Each range of a print area of several prints the shapes that reach into
// it, a shape over two ranges with both, and leaves the others out.
TEST_F(AreaTest, AShapeIsPrintedWithEachRangeOfAPrintAreaItReaches)
{
    CShapeViews views;
    const std::vector<_st_range> ranges = {_st_range::FromText("A1:C10"), _st_range::FromText("E1:G10"),
                                           _st_range::FromText("J1:J3")};
    const struct {
        const char* anchor;
        int width;
        std::vector<std::size_t> pieces; // the shape's pieces printed with each range
    } cases[] = {
        {"C1", 3000, {1, 1, 0}},  // from the first range into the second
        {"F1", 500, {0, 1, 0}},   // in the second only
        {"A1", 9500, {2, 1, 1}},  // across all three, past the first's last column on a page of its own
        {"I1", 500, {0, 0, 0}},   // between the second and the third
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = AddSheet(u"Sheet1");
        sheet->GetColumns().SetWidth(0, 20, 1000);
        sheet->GetRows().SetHeight(0, 100, 200);
        std::vector<_st_ref> areas;
        for (const _st_range& range : ranges) {
            areas.emplace_back(sheet->SheetIndex(), range);
            sheet->GetCell(range.first.row, range.first.column, true)->SetValue(_st_variant(1.0));
        }
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
        name->SetName(u"_xlnm.Print_Area");
        name->SetValue(FunctionFactory::MakeAreaList(areas));
        sheet->GetNames().Add(name);
        AddShapeAt(*sheet, c.anchor, c.width, 300);
        std::vector<CstSharedPtr<PrintLib::CArea>> compiled;
        PrintLib::CPrintSourceSheet(sheet.Get()).GetAreas(compiled);
        ASSERT_EQ(compiled.size(), ranges.size());
        std::vector<std::size_t> pieces;
        for (const auto& area : compiled) {
            area->Compile();
            pieces.push_back(0);
            for (std::size_t k = 0; k < area->PageCount(); ++k) {
                CKeepingContext dc;
                area->PlayPage(dc, k);
                pieces.back() += std::count_if(dc.fills.begin(), dc.fills.end(), [](const auto& fill) {
                    return fill.second == CFilledShapeView::kColour;
                });
            }
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

} // namespace print_test
