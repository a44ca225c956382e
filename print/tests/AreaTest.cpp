// Worksheet areas: the printed range, page breaking and scaling, and the
// pages the compile makes.

#include "print/tests/PrintTestSupport.h"

#include "model/Columns.h"
#include "model/Names.h"
#include "model/PrintSettings.h"
#include "model/Rows.h"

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

TEST_F(AreaTest, ThePrintedRangeStartsAtA1AndTakesInAnchoredShapes)
{
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "#REF!") << "an empty sheet prints nothing";
    EXPECT_EQ(Compiled()->PageCount(), 0u);

    Put("B2", 1.0);
    Put("C3", 2.0);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:C3");
    AddShapeAt(*sheet, "E8", 500, 500);
    EXPECT_EQ(Text(Compiled()->PrintedRange()), "A1:E8");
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

TEST_F(AreaTest, AScaleTruncatesEachColumn)
{
    sheet->GetColumns().SetWidth(0, 0, 1000);
    sheet->GetColumns().SetWidth(1, 1, 333);
    Put("B1", 1.0);
    sheet->GetPageSetup().scale = 75;
    auto area = Compiled();
    EXPECT_EQ(area->RangeRect(_st_range::FromText("A1")).right, 750);
    const CRect b = area->RangeRect(_st_range::FromText("B1"));
    EXPECT_EQ(b.right - b.left, 249);
}

TEST_F(AreaTest, PagesExistWhereSomethingIsDrawnInTheOrderOfFirstDrawing)
{
    sheet->GetColumns().SetWidth(0, 40, 1000); // seven columns a page
    sheet->GetRows().SetHeight(0, 80, 500);    // nineteen rows a page
    Put("A60", 1.0); // page row 3
    Put("V2", 2.0);  // page column 3
    Put("A1", 3.0);
    auto area = Compiled();
    ASSERT_EQ(area->PageCount(), 3u) << "the empty pages between do not exist";
    EXPECT_EQ(area->GetPage(0).rect.left, 0);
    EXPECT_EQ(area->GetPage(0).rect.top, 0);
    EXPECT_EQ(area->GetPage(1).rect.left, 21000);
    EXPECT_EQ(area->GetPage(2).rect.top, -3 * 9500);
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
    sheet->GetPageSetup().scale = 50;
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
    group->SetWidth(2000);
    group->SetHeight(1000);
    auto& t = group->GetTransformation();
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
