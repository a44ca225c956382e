// Geometry, scrolling and the events the view follows.

#include "GridTestSupport.h"

#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "foundation/UserInterfaceDefaults.h"
#include "model/Columns.h"
#include "model/DataView.h"
#include "model/Font.h"
#include "model/Rows.h"
#include "model/Style.h"
#include "model/vba/OtherControls.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "workbook/extractors/Styles.h"

using grid_test::CGridFixture;
using grid_test::Px;

namespace {

// Shows a grid on a small book and compares its measurements, scroll positions and cached layouts
// with the model behind it. Fonts and frozen panes are set up before Show; later changes go
// through the sheet, the layout, the scroll bars or the window, and the view has to follow them.
// The helpers here give access to the book's normal font, freeze panes and measure text as a
// second source for the expected widths. Rows and columns count from zero and y runs downwards as
// negative numbers, so a row's lower edge is its pos minus its size.
class GridGeometry : public ::testing::Test, public CGridFixture {
protected:
    // The normal style's font, made when the book has none.
    Spreadsheet::Font& NormalFont()
    {
        SpreadsheetExtractors::BuildBuiltinStyles(*book);
        Spreadsheet::Style* normal = SpreadsheetExtractors::NormalStyle(book.Get());
        // ASSERT_ cannot be used here, as it returns without a value and this function returns a
        // reference.
        EXPECT_NE(normal, nullptr);
        Spreadsheet::Font* font = SpreadsheetExtractors::Font(book.Get(), normal->font);
        EXPECT_NE(font, nullptr);
        return *font;
    }
    void Freeze(std::int32_t rows, std::int32_t columns)
    {
        auto settings = Spreadsheet::MakeShared<Spreadsheet::DataView>();
        settings->SetFrozenRows(rows);
        settings->SetFrozenColumns(columns);
        model->SetViewModel(settings.Get());
        // Keeps a reference to the settings for the rest of the test, which also lets a test
        // change them later through views.back().
        views.push_back(settings);
    }
    static int TextWidth(const Spreadsheet::Font& font, const std::u16string& text)
    {
        int width = 0;
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            auto made = TextDrawingUtils::CreateFont(TextDrawingUtils::MakeLogFont(&font, 1.0), dc);
            // Declared after the font and so destroyed before it: the font is no longer selected
            // when it is freed.
            DrawingLib::CFontSelector selected(dc, made.get());
            width = dc.GetTextExtent(text).cx;
        });
        return width;
    }
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::DataView>> views;
};

} // namespace

TEST_F(GridGeometry, DefaultSizesFollowTheBookFontAndTheHeightMap)
{
    Spreadsheet::Font& font = NormalFont();
    font.SetName(u"Calibri");
    font.size = 11;
    auto& grid = Show();
    EXPECT_DOUBLE_EQ(grid.FontRatio(), 1.0);
    // 667 is the width of a column the sheet gives no size of its own, at a font ratio of 1.
    EXPECT_EQ(grid.GetColumnWidth(0), 667);
    EXPECT_EQ(grid.GetColumnWidth(5), 667);
    EXPECT_EQ(grid.GetRowHeight(0), sheet->GetRows().Height(0));
    sheet->GetRows().SetHeight(2, 2, 400);
    EXPECT_EQ(grid.GetRowHeight(2), 400);
    sheet->GetColumns().SetWidth(1, 1, 1000);
    EXPECT_EQ(grid.GetColumnWidth(1), 1000);
    // A damaged file's sizes are held to 1000 inches.
    sheet->GetColumns().SetWidth(3, 3, 0x7FFFFFF0);
    // Sizes are in thousandths of an inch, so 1000 inches are 1,000,000.
    EXPECT_EQ(grid.GetColumnWidth(3), 1000000);
    // F1 still lies to the right of D1. With the stored width, close to the largest int, the
    // positions after D would overflow.
    EXPECT_GT(grid.RangeToRect(Cell("F1")).left, grid.RangeToRect(Cell("D1")).left);
    // Hidden rows take no entry; the rows shown keep their numbers.
    sheet->GetRows().SetHidden(1, 1, true);
    // Row 1 is hidden, so the second entry is row 2, and 10 units below its upper edge is inside
    // it.
    EXPECT_EQ(grid.RowAt(grid.ScrollingRows()[1].pos - 10), 2);
}

TEST_F(GridGeometry, AnotherDefaultFaceScalesColumnsByTheWidthOfXxx)
{
    Spreadsheet::Font& font = NormalFont();
    font.SetName(u"Arial");
    font.size = 10;
    // The copy keeps the size and differs in the face alone, so the ratio compares nothing but the
    // two faces.
    Spreadsheet::Font calibri(font);
    calibri.SetName(u"Calibri");
    const double ratio = static_cast<double>(TextWidth(font, u"xxx")) / TextWidth(calibri, u"xxx");
    auto& grid = Show();
    EXPECT_DOUBLE_EQ(grid.FontRatio(), ratio);
    // The fraction is dropped, not rounded: a ratio of 1.1 would give 733.7 and so 733.
    EXPECT_EQ(grid.GetColumnWidth(0), static_cast<int>(667 * ratio));
    EXPECT_EQ(grid.GetRowHeight(0), sheet->GetRows().Height(0)) << "rows stay";
}

TEST_F(GridGeometry, HeadersAreSizedByTheRowNumberThirtyBelowTheTop)
{
    Spreadsheet::Font& font = NormalFont();
    auto& grid = Show();
    Spreadsheet::Font header(font);
    int textHeight = 0;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        auto made = TextDrawingUtils::CreateFont(TextDrawingUtils::MakeLogFont(&header, 1.0), dc);
        DrawingLib::CFontSelector selected(dc, made.get());
        textHeight = dc.GetTextExtent(u"  30  ").cy;
    });
    // The view starts at row index 0, so the number measured is 30, with two spaces on either side
    // and 80 units added.
    EXPECT_EQ(grid.RowHeaderWidth(), TextWidth(header, u"  30  ") + 80);
    EXPECT_EQ(grid.ColumnHeaderHeight(), textHeight + 80);
    grid.SetTopRow(9970);
    // 9970 + 30 is 10000. The header is widened for five digits before such a number comes into
    // view.
    EXPECT_EQ(grid.RowHeaderWidth(), TextWidth(header, u"  10000  ") + 80);
}

// A book whose normal font gives no size (an .xls font of height 0) draws
// its headers at the interface's size, not at one point.
TEST_F(GridGeometry, HeadersOfANormalFontWithoutASizeTakeTheInterfaceSize)
{
    Spreadsheet::Font& font = NormalFont();
    font.size = 0;
    auto& grid = Show();
    Spreadsheet::Font header(font);
    header.size = Spreadsheet::Defaults::UserInterface::Instance().FontSize();
    // If the interface size were 1, this test could not tell it from a font drawn at one point.
    ASSERT_GT(header.size, 1);
    EXPECT_EQ(grid.RowHeaderWidth(), TextWidth(header, u"  30  ") + 80);
}

TEST_F(GridGeometry, FrozenPanesBoundTheTopRowAndEndRangesAtTheScrollingEdge)
{
    Freeze(3, 2);
    auto& grid = Show();
    grid.SetTopRow(1);
    // Rows 0 to 2 are frozen, so the scrolling part cannot start before row 3; a request for row 1
    // is raised to 3, and column 0 to 2 in the same way.
    EXPECT_EQ(grid.topRow, 3);
    EXPECT_EQ(Layout().TopRow(), 3);
    grid.SetLeftColumn(0);
    EXPECT_EQ(grid.leftColumn, 2);
    grid.SetTopRow(20);
    ASSERT_EQ(grid.FrozenRowSpans().size(), 3u);
    const CRect frozen = grid.RangeToRect(Cell("A1:B3"));
    EXPECT_EQ(frozen.top, grid.FrozenRowSpans()[0].pos);
    // With the view scrolled to row index 20, the rows after the frozen ones are out of sight, and
    // the frozen range meets the first scrolling row directly.
    EXPECT_EQ(frozen.bottom, grid.ScrollingRows().front().pos) << "ends at the first scrolling row";
    const CRect scrolled = grid.RangeToRect(Cell("C21"));
    EXPECT_EQ(scrolled.top, grid.ScrollingRows().front().pos);
    EXPECT_EQ(scrolled.left, grid.ScrollingColumns().front().pos);
}

TEST_F(GridGeometry, HeadersOffPutTheFirstFrozenRowAtTheTop)
{
    Freeze(2, 1);
    auto& grid = Show();
    // With headings on, the column header takes the space at the top, so the first row starts
    // below 0.
    EXPECT_LT(grid.FrozenRowSpans()[0].pos, 0);
    auto settings = views.back();
    settings->SetDisplayHeadings(false);
    // The changed setting is put into effect by a refresh before the positions are read.
    grid.Refresh();
    EXPECT_EQ(grid.FrozenRowSpans()[0].pos, 0);
    EXPECT_EQ(grid.FrozenColumnSpans()[0].pos, 0);
}

TEST_F(GridGeometry, HitTestsFindCellsMergesAndBorders)
{
    sheet->Merge(Cell("B2:C4"));
    auto& grid = Show();
    const CRect b2 = grid.RangeToRect(Cell("B2"));
    // A point in a merged cell gives the whole merge, while RowAt and ColumnAt still give the
    // single row and column under it.
    EXPECT_EQ(grid.CellAt({b2.left + 10, b2.top - 10}), Cell("B2:C4"));
    EXPECT_EQ(grid.RowAt(b2.top - 10), 1);
    EXPECT_EQ(grid.ColumnAt(b2.left + 10), 1);
    EXPECT_EQ(grid.ColumnAt(-100), -1);
    // Within 30 units of a column's right edge is its border.
    const struct {
        int offset;
        std::int32_t border;
    } cases[] = {{0, 1}, {30, 1}, {-30, 1}, {31, -1}, {-31, -1}};
    // The limit is included: 30 units to either side of the edge still count, 31 give -1.
    for (const auto& c : cases)
        EXPECT_EQ(grid.ColumnBorderAt(b2.right + c.offset), c.border) << c.offset;
    // Subtracting 20 goes downwards, into the next row, yet the border found is that of row index
    // 1 above it.
    EXPECT_EQ(grid.RowBorderAt(b2.bottom - 20), 1);
}

TEST_F(GridGeometry, FarRangesEndAboutTenRowsBelowTheView)
{
    auto& grid = Show();
    const CRect far = grid.RangeToRect(Cell("A5000"));
    const int lastBottom = grid.ScrollingRows().back().pos - grid.ScrollingRows().back().size;
    // At its true place row 5000 would be thousands of row heights further down. The bound of 11
    // heights leaves one row of play around the ten.
    EXPECT_GE(far.top, lastBottom - 11 * grid.GetRowHeight(0));
    EXPECT_LT(far.top, lastBottom);
}

TEST(GridScrolling, ExtentsGrowNearTheEndUpToTheSheetLimit)
{
    CGridFixture f(1000, 600);
    f.Put("A50", 1.0);
    auto& grid = f.Show();
    // 110 is 100 rows and a tenth more. The last used row, 50, is below 100 and does not raise it.
    EXPECT_EQ(grid.RowExtent(), 110);
    EXPECT_EQ(grid.ColumnExtent(), 44);
    grid.OnVerticalScroll(105);
    EXPECT_EQ(grid.topRow, 105);
    EXPECT_GT(grid.RowExtent(), 110);
    const std::int32_t rows = std::max(100, grid.bottomRow);
    // A tenth is added in whole rows: a bottom row of 125 gives 125 + 12 = 137.
    EXPECT_EQ(grid.RowExtent(), rows + rows / 10);
    grid.OnVerticalScroll(0xFFFF0);
    // Near the end, the added tenth would pass the sheet's 1,048,576 rows, so the extent stops
    // there; columns stop at 16,384 below.
    EXPECT_EQ(grid.RowExtent(), 0x100000);
    grid.OnHorizontalScroll(0x3FF0);
    EXPECT_EQ(grid.ColumnExtent(), 0x4000);
}

TEST(GridScrolling, TheScrollBarsFollowTheExtentsAndMoveTheView)
{
    CGridFixture f(1000, 600);
    f.Put("A50", 1.0);
    auto vertical = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::Scrollbar>();
    auto horizontal = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::Scrollbar>();
    // The bars are attached before Show, so the first layout already gives them their ranges.
    f.model->SetVerticalScrollbar(vertical.Get());
    f.model->SetHorizontalScrollbar(horizontal.Get());
    auto& grid = f.Show();
    // Max is the last index and not a count: an extent of 110 rows gives 109, one of 44 columns
    // gives 43.
    EXPECT_EQ(vertical->Max(), 109u);
    EXPECT_EQ(horizontal->Max(), 43u);
    EXPECT_EQ(vertical->LargeChange(), grid.bottomRow - grid.topRow);
    vertical->SetScrollValue(105);
    EXPECT_EQ(grid.topRow, 105);
    EXPECT_GT(vertical->Max(), 109u) << "the bar grows near its end";
    horizontal->SetScrollValue(5);
    EXPECT_EQ(grid.leftColumn, 5);
    f.window.MouseWheel(-120, {300, 300});
    // One wheel step of -120 moves three rows, from 105 to 108, and the bar has to be moved along
    // with the view.
    EXPECT_EQ(grid.topRow, 108);
    EXPECT_EQ(vertical->ScrollValue(), 108u);
}

TEST(GridScrolling, AScrollAreaClampsTheTopRowAndTheSelection)
{
    CGridFixture f;
    auto& grid = f.Show();
    f.sheet->SetScrollArea(CGridFixture::Cell("C5:F30"));
    // The view starts at row 0, outside the area, and moves to row 5, index 4, as soon as the area
    // is set.
    EXPECT_EQ(grid.topRow, 4);
    // The range reaches past the area on all sides. The selection is cut to C5:F30, and the active
    // cell, A1, moves to the nearest corner, C5.
    grid.Select(CGridFixture::Cell("A1"), CGridFixture::Cell("H40"), 0);
    EXPECT_EQ(f.Layout().activeCell, CGridFixture::Cell("C5"));
    EXPECT_EQ(f.Selected(), CGridFixture::Cell("C5:F30"));
}

TEST(GridEvents, AnAttachedLayoutsSelectionGrowsToTheMergesItCuts)
{
    auto layout = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetLayout>::Adopt(
        new Spreadsheet::Vba::Controls::DatasheetLayout);
    CGridFixture f;
    f.Put("B2", u"merged");
    f.sheet->Merge(CGridFixture::Cell("B2:C3"));
    f.Show();
    Spreadsheet::Vba::Controls::RangeList selection;
    selection.ranges = {CGridFixture::Cell("B2"), CGridFixture::Cell("E5:F6")};
    layout->activeCell = layout->focusCell = CGridFixture::Cell("B2");
    layout->SetSelection(selection);
    // Attaching the layout is the step under test: the selection was made without the sheet's
    // merges in view, and B2 has to grow to B2:C3. E5:F6 cuts no merge and stays.
    f.model->SetLayout(layout.Get());
    EXPECT_EQ(layout->activeCell, CGridFixture::Cell("B2:C3"));
    const std::deque<_st_range> expected = {CGridFixture::Cell("B2:C3"), CGridFixture::Cell("E5:F6")};
    EXPECT_EQ(layout->Selection().ranges, expected);
    f.model->SetLayout(nullptr);
}

TEST(GridEvents, AChangedCellDropsOnlyItsOwnLayouts)
{
    CGridFixture f;
    f.Put("A1", u"one");
    f.Put("B1", u"two");
    auto& grid = f.Show();
    ASSERT_EQ(grid.textCache.count({0, 0}), 1u);
    // The addresses of the layouts tell a new one from one that was kept. Keys are row, then
    // column, so {0, 1} is B1.
    const auto* a1 = grid.textCache.at({0, 0}).Get();
    const auto* b1 = grid.textCache.at({0, 1}).Get();
    f.Put("A1", u"changed");
    ASSERT_EQ(grid.textCache.count({0, 0}), 1u) << "laid out again";
    EXPECT_NE(grid.textCache.at({0, 0}).Get(), a1);
    EXPECT_EQ(grid.textCache.at({0, 1}).Get(), b1);
}

TEST(GridEvents, SizeChangesWhileScreenUpdatingIsOffOnlyMarkARefresh)
{
    CGridFixture f;
    auto& grid = f.Show();
    const int before = grid.ScrollingRows()[1].pos;
    f.app->SetScreenUpdating(false);
    f.sheet->GetRows().SetHeight(0, 0, 900);
    EXPECT_TRUE(grid.refreshPending);
    // The old position still holds, as the rows are not laid out again while updating is off.
    EXPECT_EQ(grid.ScrollingRows()[1].pos, before);
    f.app->SetScreenUpdating(true);
    // Switching updating on does the waiting refresh at once, without a paint.
    EXPECT_FALSE(grid.refreshPending);
    EXPECT_EQ(grid.ScrollingRows()[1].pos, grid.ScrollingRows()[0].pos - 900);
}

TEST(GridEvents, CountsWithoutAWorksheetFailTheirCheck)
{
    CGridFixture f;
    auto& grid = f.Show();
    f.model->SetSheet(nullptr);
    EXPECT_EQ(grid.worksheet, nullptr);
    try {
        grid.GetRowCount();
        // Reached when GetRowCount returns normally. The try block is there for the message, which
        // EXPECT_THROW does not look at.
        FAIL() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"GetRowCount: Invalid sheet");
    }
    EXPECT_THROW(grid.GetColumnCount(), CAssertException);
}

// Zoom reaches the view from files of several formats and from macros; the
// XML format refuses a zoom outside its range, and whatever another source
// leaves in the model, the grid holds to 0.1-4 (NaN to 1).
TEST(GridEvents, ZoomFromAFileIsTakenIntoItsRange)
{
    const struct {
        double stored;
        double used;
    } cases[] = {{0, 0.1}, {-2, 0.1}, {std::nan(""), 1.0}, {9, 4.0}, {0.85, 0.85}};
    for (const auto& c : cases) {
        CGridFixture f;
        f.book->GetWindows().Add(f.app->GetFactory().CreateWindow(*f.book));
        // Gives the written text a known zoom="0.5" to look for, so the value can be replaced by
        // one the model might not write itself.
        f.book->GetWindows().Item(0u)->View(f.sheet.Get())->SetZoom(0.5);
        const std::vector<std::uint8_t> written = XmlStorage::CStorage::Write(*f.book, false);
        std::string text(written.begin(), written.end());
        const std::size_t at = text.find("zoom=\"0.5\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string("zoom=\"0.5\"").size(), "zoom=\"" + std::to_string(c.stored) + "\"");
        auto loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(f.app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        // 0.85 alone is in range. NaN fails both comparisons and so counts as outside, without a
        // case of its own.
        const bool inRange = c.stored >= 0.1 && c.stored <= 4;
        EXPECT_EQ(loaded->LoadFromStream(stream, u".xml", u"Packed"), inRange) << c.stored;

        auto* view = f.book->GetWindows().Item(0u)->View(f.sheet.Get());
        // Puts the value into the model directly, past the file's check, so that the grid's own
        // limit is tested.
        view->SetZoom(c.stored);
        f.model->SetViewModel(view);
        auto& grid = f.Show(f.sheet.Get());
        EXPECT_DOUBLE_EQ(grid.GetZoom(), c.used) << c.stored;
        // At the smallest zoom, 0.1, a column of 667 units shrinks to 66.7, which is 66 in whole
        // units.
        EXPECT_GE(grid.GetColumnWidth(0), 66);
        f.app->GetClipboard().Clear();
        f.form.Detach();
        f.model->SetSheet(nullptr);
        f.model->SetViewModel(nullptr);
    }
}

TEST(GridEvents, RowsRemovedWhileScreenUpdatingIsOffLeaveNoRecordsOfTheirCells)
{
    CGridFixture f;
    for (const char* a1 : {"A1", "A2", "A3", "B2"})
        f.Put(a1, u"text");
    auto& grid = f.Show();
    ASSERT_FALSE(grid.Records().empty());
    f.app->SetScreenUpdating(false);
    f.sheet->GetRows().RemoveRange(0, 3);
    // The records outlast the removal while updating is off, so their pointers to the removed
    // cells must be cleared. The paint that follows goes over such records.
    for (const auto& info : grid.Records())
        EXPECT_EQ(info->cell, nullptr) << "a record of a removed cell";
    f.window.Paint();
    f.app->SetScreenUpdating(true);
    f.window.Paint();
    EXPECT_TRUE(grid.Records().empty());
}

TEST_F(GridGeometry, AMillionFrozenRowsListOnlyThoseInTheView)
{
    // 20000 is more than the 16,384 columns of a sheet, so a frozen count beyond the sheet is
    // covered as well.
    Freeze(1000000, 20000);
    auto& grid = Show();
    EXPECT_LT(grid.FrozenRowSpans().size(), 100u);
    EXPECT_LT(grid.FrozenColumnSpans().size(), 100u);
    // The frozen rows fill the view before they end, and no room is left for scrolling rows.
    EXPECT_TRUE(grid.ScrollingRows().empty());
    window.Paint();
    EXPECT_EQ(grid.RowAt(grid.FrozenRowSpans()[2].pos - 10), 2);
}

TEST_F(GridGeometry, RowsOfNoHeightDoNotListTheWholeSheet)
{
    sheet->GetRows().SetHeight(0, 0xFFFFF, 0);
    auto& grid = Show();
    // Rows without height never fill the view, so a list ended by the view's height alone would
    // run through all 1,048,576; it stops at 16,384 entries or fewer.
    EXPECT_LE(grid.ScrollingRows().size(), 0x4000u);
    window.Paint();
    // The bottom row is the last one listed, so after the list is cut short it does not claim the
    // rest of the sheet.
    EXPECT_EQ(grid.bottomRow, grid.topRow + static_cast<std::int32_t>(grid.ScrollingRows().size()) - 1);
}
