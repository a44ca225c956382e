// Mouse and keyboard through the headless window's events.

#include "GridTestSupport.h"

#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Hyperlink.h"
#include "model/MenuControl.h"
#include "model/ProtectionOptions.h"
#include "model/Rows.h"
#include "model/Style.h"

using grid_test::CGridFixture;
using VirtualControls::CDatasheetView;

namespace {

// Sends mouse and key events to a headless window and checks what the grid view does with them:
// selection, active cell, scroll position, column width, menus, cell text and clipboard. Helpers
// turn a cell name into a window point, or send a press together with its release. Each test calls
// Show before its first event, and the events then act on the shared sheet, model and view. Cell
// names are one-based, while the row and column indices checked against them are zero-based, so B2
// is row 1, column 1.
enum Vk : unsigned {
    VkEnter = 13,
    VkEscape = 27,
    VkPageUp = 33,
    VkPageDown = 34,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkDelete = 46,
    VkA = 65,
    VkC = 67,
    VkV = 86,
    VkX = 88,
};

// The first flag is Ctrl and the second is Shift.
constexpr Platform::HeadlessKeys kShift{false, true};
constexpr Platform::HeadlessKeys kCtrl{true, false};

class GridInput : public ::testing::Test, public CGridFixture {
protected:
    // Press and release share one point with no move between them, so this is a click and not a
    // drag. The same modifier keys are held for both halves.
    void Click(const char* a1, Platform::HeadlessKeys keys = {})
    {
        const Platform::IntPoint p = Middle(Cell(a1));
        window.LButtonDown(p, keys);
        window.LButtonUp(p, keys);
    }
    void Key(unsigned key, Platform::HeadlessKeys keys = {})
    {
        window.KeyDown(key, keys);
        window.KeyUp(key, keys);
    }
    // A point in the column header band above the cell's column.
    Platform::IntPoint ColumnHeader(const char* a1, int dx = 0)
    {
        const CRect r = view->RangeToRect(Cell(a1));
        // View coordinates start at the top left with y growing upward, so everything below the
        // top edge has a negative y. Half the header height, negated, is the middle of the band.
        return At({(r.left + r.right) / 2 + dx, -view->ColumnHeaderHeight() / 2});
    }
    Platform::IntPoint RowHeader(const char* a1)
    {
        const CRect r = view->RangeToRect(Cell(a1));
        return At({view->RowHeaderWidth() / 2, (r.top + r.bottom) / 2});
    }
    void Protect(std::uint32_t flags)
    {
        // The options are built anew on each call, so the flags replace those of an earlier call
        // instead of adding to them.
        auto options = Spreadsheet::MakeShared<Spreadsheet::Protection::Options>();
        options->SetFlags(flags);
        sheet->SetProtection(options);
    }
    void Unlock(const char* a1)
    {
        // The style starts from the defaults and differs only in the lock. Cells count as locked
        // unless told otherwise, which is why tests unlock cells but never lock one.
        Spreadsheet::Style format;
        format.SetLocked(false);
        const _st_range r = Cell(a1);
        sheet->GetCell(r.first.row, r.first.column, true)->SetStyle(book->Styles().FindOrAdd(format), false);
    }
    std::u16string Text(const char* a1)
    {
        const _st_range r = Cell(a1);
        const Spreadsheet::Cell* cell = sheet->FindCell(r.first.row, r.first.column);
        // A cell that does not exist reads as an empty string, so callers need no null check.
        return cell ? cell->Value().ToString() : u"";
    }
};

} // namespace

TEST_F(GridInput, TheCursorTellsTheZoneUnderTheMouse)
{
    // Index 4, 4 is E5. Its link is what makes the last check expect the hand where a plain cell
    // gives the cross.
    Spreadsheet::Cell* linked = sheet->GetCell(4, 4, true);
    sheet->GetHyperlinks().Add(Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(linked));
    auto& grid = Show();
    const CRect b2 = grid.RangeToRect(Cell("B2"));
    // The points are in view units. On B2's right or bottom edge a header offers resizing; in the
    // middle of its band it offers selecting the column or row.
    const struct {
        CPoint at;
        std::uint32_t cursor;
    } cases[] = {
        {{b2.right, -grid.ColumnHeaderHeight() / 2}, CDatasheetView::kCursorSizeWE},
        {{(b2.left + b2.right) / 2, -grid.ColumnHeaderHeight() / 2}, CDatasheetView::kCursorDownArrow},
        {{grid.RowHeaderWidth() / 2, b2.bottom}, CDatasheetView::kCursorSizeNS},
        {{grid.RowHeaderWidth() / 2, (b2.top + b2.bottom) / 2}, CDatasheetView::kCursorRightArrow},
        {{(b2.left + b2.right) / 2, (b2.top + b2.bottom) / 2}, CDatasheetView::kCursorCross},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.GetCursor(c.at), c.cursor) << c.at.x << "," << c.at.y;
        window.MouseMove(At(c.at));
    }
    const CRect e5 = grid.RangeToRect(Cell("E5"));
    EXPECT_EQ(grid.GetCursor({(e5.left + e5.right) / 2, (e5.top + e5.bottom) / 2}), CDatasheetView::kCursorHand);
}

TEST_F(GridInput, ClickAndShiftClickSelectCellsAndRows)
{
    Show();
    Click("B3");
    EXPECT_EQ(Selected(), Cell("B3"));
    Click("D5", kShift);
    // Shift extends from the active cell, B3, which stays active; a plain click would have made D5
    // active.
    EXPECT_EQ(Selected(), Cell("B3:D5"));
    EXPECT_EQ(Layout().activeCell, Cell("B3"));

    window.LButtonDown(RowHeader("A4"));
    window.LButtonUp(RowHeader("A4"));
    // Row 4 is index 3, and 0x3FFF is 16383, the last of 16384 columns. A header click selects the
    // full row but activates only its first cell.
    EXPECT_EQ(Selected(), _st_range({3, 0}, {3, 0x3FFF}));
    EXPECT_EQ(Layout().activeCell, Cell("A4"));
    window.LButtonDown(RowHeader("A7"), kShift);
    window.LButtonUp(RowHeader("A7"), kShift);
    EXPECT_EQ(Selected(), _st_range({3, 0}, {6, 0x3FFF}));

    window.LButtonDown(ColumnHeader("C1"));
    window.LButtonUp(ColumnHeader("C1"));
    // 0xFFFFF is 1048575, the last row index, so this is the whole of column C.
    EXPECT_EQ(Selected(), _st_range({0, 2}, {0xFFFFF, 2}));
}

TEST_F(GridInput, DraggingAColumnBorderResizesOnlyPastFortyUnits)
{
    auto& grid = Show();
    const CRect a1 = grid.RangeToRect(Cell("A1"));
    const int y = -grid.ColumnHeaderHeight() / 2;
    const std::int32_t before = sheet->GetColumns().Width(0);
    window.LButtonDown(At({a1.right, y}));
    EXPECT_EQ(grid.ResizedColumn(), 0);
    // The new width is measured from the column's left edge, so the pointer must be near that
    // edge, not near the border it grabbed, to ask for a width under the limit.
    window.MouseMove(At({a1.left + grid_test::Px(3), y}));
    EXPECT_EQ(sheet->GetColumns().Width(0), before) << "under 41 units nothing changes";
    window.MouseMove(At({a1.left + 1000, y}));
    // The width already changes during the drag, before the button is released. The pointer
    // travels in whole pixels, so 1000 units may come back slightly rounded.
    EXPECT_NEAR(sheet->GetColumns().Width(0), 1000, 11);
    window.LButtonUp(At({a1.left + 1000, y}));
    EXPECT_EQ(grid.ResizedColumn(), -1);
    EXPECT_NEAR(grid.GetColumnWidth(0), 1000, 11);
}

TEST_F(GridInput, RightClickInsideTheSelectionKeepsItAndOpensTheCellMenu)
{
    Show();
    Click("B2");
    Click("D4", kShift);
    window.RButtonDown(Middle(Cell("C3")));
    EXPECT_EQ(Selected(), Cell("B2:D4"));
    ASSERT_EQ(form.menus.size(), 1u);
    EXPECT_EQ(form.menus[0].name, u"Cell");
    // F8 lies outside B2:D4, so here the right click moves the selection first.
    window.RButtonDown(Middle(Cell("F8")));
    EXPECT_EQ(Selected(), Cell("F8"));
}

TEST_F(GridInput, AWheelNotchScrollsThreeRows)
{
    Put("A200", 1.0);
    auto& grid = Show();
    const Platform::IntPoint over{200, 150};
    // One notch is a delta of 120, and a negative delta scrolls down. The top row goes from 0 to
    // 3, two notches add 6 to make 9, and one notch back gives 6.
    window.MouseWheel(-120, over);
    EXPECT_EQ(grid.topRow, 3);
    window.MouseWheel(-240, over);
    EXPECT_EQ(grid.topRow, 9);
    window.MouseWheel(120, over);
    EXPECT_EQ(grid.topRow, 6);
}

// The page keys move the view by the page they move the active cell, so the
// cell stays where it was on the screen; at the top the view stops and the
// cell goes on to row 1.
TEST_F(GridInput, PageKeysScrollTheViewWithTheActiveCell)
{
    Put("A500", 1.0);
    auto& grid = Show();
    Click("A3");
    ASSERT_EQ(grid.topRow, 0);
    Key(VkPageDown);
    // The page size depends on the window, so it is measured: the cell began at index 2, and
    // whatever it moved beyond that is one page.
    const std::int32_t page = Selected().first.row - 2;
    ASSERT_GT(page, 2);
    EXPECT_EQ(grid.topRow, page);
    Key(VkPageDown);
    EXPECT_EQ(Selected().first.row, 2 + 2 * page);
    EXPECT_EQ(grid.topRow, 2 * page);
    Key(VkPageUp);
    EXPECT_EQ(Selected().first.row, 2 + page);
    EXPECT_EQ(grid.topRow, page);
    // Three Ups take the cell from index 2 + page to page - 1. That is less than a page from the
    // top, so the last PageUp has to stop at 0 rather than reach -1.
    Key(VkUp);
    Key(VkUp);
    Key(VkUp);
    Key(VkPageUp);
    EXPECT_EQ(grid.topRow, 0);
    EXPECT_EQ(Selected().first.row, 0);
}

TEST_F(GridInput, ProtectionWithLockedCellsUnselectableRefusesHeadersAndStopsArrowsAtUnlockedCells)
{
    Unlock("B2");
    Unlock("B5");
    Unlock("E2");
    Show();
    Click("B2");
    // Protection comes after the click, so B2 is already active when the refusals are tested and
    // must stay so.
    Protect(0x4 | 0x10000);
    window.LButtonDown(RowHeader("A6"));
    window.LButtonUp(RowHeader("A6"));
    window.LButtonDown(ColumnHeader("C1"));
    window.LButtonUp(ColumnHeader("C1"));
    EXPECT_EQ(Selected(), Cell("B2"));
    Click("C3");
    EXPECT_EQ(Selected(), Cell("B2")) << "a locked cell is not selectable";
    // C2 and D2 are locked, so Right passes over both and lands on E2; Left makes the same jump
    // back.
    Key(VkRight);
    EXPECT_EQ(Layout().activeCell, Cell("E2"));
    Key(VkLeft);
    EXPECT_EQ(Layout().activeCell, Cell("B2"));
}

TEST_F(GridInput, CtrlAKeepsTheActiveCell)
{
    Show();
    Click("C4");
    Key(VkA, kCtrl);
    EXPECT_EQ(Selected(), _st_range({0, 0}, {0xFFFFF, 0x3FFF}));
    EXPECT_EQ(Layout().activeCell, Cell("C4"));
}

TEST_F(GridInput, EnterAfterCopyPastesAndEndsTheMarquee)
{
    Put("A1", 42.0);
    auto& grid = Show();
    Click("A1");
    Key(VkC, kCtrl);
    EXPECT_TRUE(grid.CopyMarqueeOn());
    Click("C2");
    // With the marquee on, Enter pastes into C2 instead of just moving on.
    Key(VkEnter);
    EXPECT_EQ(Text("C2"), u"42");
    EXPECT_FALSE(grid.CopyMarqueeOn());
    Click("A1");
    // The paste ended the first marquee, so a second copy is needed to give Esc one to end.
    Key(VkC, kCtrl);
    Key(VkEscape);
    EXPECT_FALSE(grid.CopyMarqueeOn());
    EXPECT_EQ(Layout().activeCell, Cell("A1")) << "Esc does not move";
}

TEST_F(GridInput, ArrowsLandOnTheFirstCellOfAMergeAndSkipItsCoveredCellsGoingDown)
{
    sheet->Merge(Cell("B2:B4"));
    Show();
    Click("B1");
    Key(VkDown);
    EXPECT_EQ(Layout().activeCell, Cell("B2:B4"));
    // The active cell is the whole merge, so Down leaves from its last row and reaches B5, not the
    // covered B3.
    Key(VkDown);
    EXPECT_EQ(Layout().activeCell, Cell("B5"));
    Click("C3");
    Key(VkLeft);
    EXPECT_EQ(Layout().activeCell.first.column, 1) << "Left does not skip covered cells";
    EXPECT_EQ(Layout().activeCell, Cell("B2:B4"));
    // The selection starts as the merge B2:B4, and one step down adds row 5.
    Key(VkDown, kShift);
    EXPECT_EQ(Selected(), Cell("B2:B5"));
}

TEST_F(GridInput, DeleteClearsValuesButKeepsFormulas)
{
    Put("A1", 5.0);
    sheet->GetCell(1, 0, true)->SetFormula(u"=A1*2");
    Show();
    Click("A1");
    Click("A2", kShift);
    Key(VkDelete);
    // Clearing may either remove the cell or leave it empty; both count as cleared.
    EXPECT_TRUE(sheet->FindCell(0, 0) == nullptr || sheet->FindCell(0, 0)->Value().IsEmpty());
    ASSERT_NE(sheet->FindCell(1, 0), nullptr);
    EXPECT_TRUE(sheet->FindCell(1, 0)->HasFormula());
}

TEST_F(GridInput, ALockedViewRefusesChangesAndItsCutOnlyCopies)
{
    Put("A1", 7.0);
    Put("B1", 8.0);
    auto& grid = Show();
    // The lock goes on after the values are in place, so there is something for the refused
    // commands to change.
    model->SetLocked(true);
    Click("A1");
    Key(VkDelete);
    EXPECT_EQ(Text("A1"), u"7");
    grid.OnCommand(u"qvrCmd.Cell.ClearContents");
    grid.OnCommand(u"qvrCmd.Cell.ClearBackground");
    EXPECT_EQ(Text("A1"), u"7");

    // Ctrl+X copies: a paste elsewhere leaves the locked view's cell.
    Key(VkX, kCtrl);
    EXPECT_FALSE(app->GetClipboard().IsCut());
    grid.OnCommand(u"qvrCmd.Cell.Cut");
    EXPECT_FALSE(app->GetClipboard().IsCut());
    Click("B1");
    Key(VkV, kCtrl);
    grid.OnCommand(u"qvrCmd.Cell.Paste");
    EXPECT_EQ(Text("B1"), u"8");
    EXPECT_EQ(Text("A1"), u"7");

    Spreadsheet::Menu::Control cut(1);
    cut.SetTag(u"qvrCmd.Cell.Cut");
    grid.UpdateCommand(&cut);
    EXPECT_FALSE(cut.Enabled());
    Spreadsheet::Menu::Control copy(1);
    copy.SetTag(u"qvrCmd.Cell.Copy");
    grid.UpdateCommand(&copy);
    EXPECT_TRUE(copy.Enabled());

    model->SetLocked(false);
    // The selection is still B1 and the clipboard still holds A1's 7, so the paste now works. This
    // shows that the lock, not an empty clipboard, stopped the earlier ones.
    grid.OnCommand(u"qvrCmd.Cell.Paste");
    EXPECT_EQ(Text("B1"), u"7");
}
