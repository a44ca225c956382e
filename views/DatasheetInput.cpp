// Mouse and keyboard input of the worksheet view: selecting cells, rows,
// columns and the sheet, dragging selections, resizing by header borders,
// the navigation keys, the wheel, the clipboard keys and the "Cell" menu,
// with the refusals of sheet protection.

#include "views/DatasheetView.h"

#include "controls/Form.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ClipboardModel.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/ProtectionOptions.h"
#include "model/Rows.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"
#include "platform/Timeouts.h"
#include "workbook/Clipboard.h"
#include "workbook/extractors/Navigation.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>

namespace VirtualControls {

namespace datasheet_input_detail {

// The values are the Windows virtual-key codes that OnKeyDown receives as plain numbers; a letter
// key has the code of its ASCII capital, so KeyA is 65 with or without Shift.
enum Key : unsigned {
    KeyEnter = 13,
    KeyEscape = 27,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeyA = 65,
    KeyC = 67,
    KeyV = 86,
    KeyX = 88,
    KeyApps = 93,
};

// MouseSelect gets one of these to decide about the mouse capture. The numbers are those of the
// matching Windows messages.
enum Message : unsigned { LButtonDown = 513, LButtonUp = 514, RButtonDown = 516 };

constexpr std::uint32_t kProtected = 0x4;
constexpr std::uint32_t kClearContentsKeepFormulas = 0x80000001u;

// Anything but Down, Up and Left comes out as right, so Home, End and the page keys have to be
// handled before a key is passed in.
int Direction(unsigned key)
{
    switch (key) {
    case KeyDown: return SpreadsheetExtractors::DirectionDown;
    case KeyUp: return SpreadsheetExtractors::DirectionUp;
    case KeyLeft: return SpreadsheetExtractors::DirectionLeft;
    default: return SpreadsheetExtractors::DirectionRight;
    }
}

// Gives the way back from a jump, for looking behind the landing cell when that cell may not be
// selected.
int Opposite(int direction)
{
    switch (direction) {
    case SpreadsheetExtractors::DirectionDown: return SpreadsheetExtractors::DirectionUp;
    case SpreadsheetExtractors::DirectionUp: return SpreadsheetExtractors::DirectionDown;
    case SpreadsheetExtractors::DirectionLeft: return SpreadsheetExtractors::DirectionRight;
    default: return SpreadsheetExtractors::DirectionLeft;
    }
}

// True for a cell inside a merged range other than its first one. With rows 2 to 4 of column 1
// merged, (2, 1) is not covered, while (3, 1) and (4, 1) are.
bool IsCovered(const Spreadsheet::Datasheet& sheet, std::int32_t row, std::int32_t column)
{
    const _st_range* merged = sheet.MergedRangeAt(row, column);
    return merged && merged->first != _st_point(row, column);
}

// The whole sheet is both entire rows and entire columns, so it passes neither this test nor the
// next and is treated as an ordinary range by the callers.
bool IsWholeRows(const _st_range& r) { return r.IsEntireRow() && !r.IsEntireColumn(); }
bool IsWholeColumns(const _st_range& r) { return r.IsEntireColumn() && !r.IsEntireRow(); }

} // namespace datasheet_input_detail

namespace gi = datasheet_input_detail;
namespace Cmd = Spreadsheet::Menu::Commands;

// A view without a control model counts as unlocked.
bool CDatasheetView::IsLockedModel() { return controlModel && controlModel->Locked(); }

// The protection flag forbids rather than permits: when it is set on a protected sheet, locked
// cells cannot be selected. The mouse code then also refuses header selection and resizing, and
// the keys go from one unlocked cell to the next.
bool CDatasheetView::IsSelectionRestricted()
{
    if (!worksheet)
        return false;
    const std::uint32_t flags = worksheet->GetProtection().Flags();
    return (flags & gi::kProtected) && (flags & Spreadsheet::Protection::SelectingLockedCells);
}

// Answers for a single cell, where IsSelectionRestricted answers for the sheet. A missing
// worksheet or an unprotected one refuses nothing.
bool CDatasheetView::IsSelectable(std::int32_t row, std::int32_t column)
{
    if (!worksheet)
        return true;
    const std::uint32_t flags = worksheet->GetProtection().Flags();
    if (!(flags & gi::kProtected))
        return true;
    const bool noLocked = flags & Spreadsheet::Protection::SelectingLockedCells;
    const bool noUnlocked = flags & Spreadsheet::Protection::SelectingUnlockedCells;
    if (noLocked && noUnlocked)
        return false;
    // The lock state of the cell matters only when locked cells are forbidden, so the lookup below
    // is left out in the other cases.
    if (!noLocked)
        return true;
    return !SpreadsheetExtractors::IsLocked(*worksheet, row, column);
}

// Heights run downward as negative numbers: with a header 20 high, band is -20, the header has y
// from 0 to -20 and the cells lie below -20. The corner where both headers meet matches neither
// header test and ends with the cross.
std::uint32_t CDatasheetView::GetCursor(CPoint point)
{
    const bool headers = AreHeadersVisible();
    const int band = headers ? -m_columnHeaderHeight : 0;
    const int rowHeader = headers ? m_rowHeaderWidth : 0;
    if (headers && point.y >= band && point.x > rowHeader)
        return ColumnBorderAt(point.x) >= 0 ? kCursorSizeWE : kCursorDownArrow;
    if (headers && point.x <= rowHeader && point.y < band)
        return RowBorderAt(point.y) >= 0 ? kCursorSizeNS : kCursorRightArrow;
    for (const auto& area : m_hyperlinks) {
        const CRect& r = area->rect;
        // In this upward y axis top is the larger number. Left and top belong to the area, right
        // and bottom do not, so two areas that touch cannot both claim a point.
        if (point.x >= r.left && point.x < r.right && point.y <= r.top && point.y > r.bottom)
            return kCursorHand;
    }
    return kCursorCross;
}

// A press is tried as a resize first, then noted as a possible hyperlink click, and last handed to
// MouseSelect. A link is only remembered here; OnLButtonUp follows it if the button comes up over
// the same link.
void CDatasheetView::OnLButtonDown(CPoint point)
{
    CSheetView::OnLButtonDown(point);
    HideComments();
    RequestFocus();
    if (!worksheet)
        return;
    // Drops a link left from an earlier press whose release did not arrive here, since the search
    // below may find nothing or be skipped.
    m_pressedHyperlink = nullptr;
    const bool headers = AreHeadersVisible();
    if (headers && point.y >= -m_columnHeaderHeight && !IsSelectionRestricted())
        m_resizedColumn = ColumnBorderAt(point.x);
    else if (headers && point.x < m_rowHeaderWidth && !IsSelectionRestricted())
        m_resizedRow = RowBorderAt(point.y);
    // Both fields are -1 unless a header border was hit. Returning here keeps the selection as it
    // is while a column or row is resized.
    if (m_resizedColumn >= 0 || m_resizedRow >= 0) {
        SetCapture(true);
        return;
    }
    // With Shift the click extends the selection, so no link is remembered and the release follows
    // none.
    if (!IsShiftDown())
        for (const auto& area : m_hyperlinks) {
            const CRect& r = area->rect;
            if (point.x >= r.left && point.x < r.right && point.y <= r.top && point.y > r.bottom)
                m_pressedHyperlink = area->hyperlink;
        }
    MouseSelect(point, gi::LButtonDown);
}

// Splits the view into cells, row headers, column headers and the corner, and selects accordingly.
// Shift keeps the present active cell as the anchor and moves only the other corner; the corner
// box ignores Shift. A point that hits no row, column or selectable cell leaves the selection
// alone.
void CDatasheetView::MouseSelect(CPoint point, unsigned message)
{
    auto* layout = Layout();
    if (!layout || !worksheet)
        return;
    const bool shift = IsShiftDown();
    const bool headers = AreHeadersVisible();
    const int band = headers ? -m_columnHeaderHeight : 0;
    const int rowHeader = headers ? m_rowHeaderWidth : 0;
    // Has to be read before the first Select call, because it is compared afterwards to learn
    // whether a modal loop began in between.
    const unsigned modalRuns = Platform::ModalRunsBegun();
    bool selected = false;
    if (point.y < band && point.x >= rowHeader) {
        const _st_range cell = CellAt(point);
        const auto& current = layout->Selection().ranges;
        // A cell that is already the whole selection is not selected again, so a second click on
        // it causes no further selection change.
        if (cell.IsValid() && !(current.size() == 1 && current.front() == cell) &&
            IsSelectable(cell.first.row, cell.first.column)) {
            Select(shift ? layout->activeCell : cell, cell, 1);
            selected = true;
        }
    } else if (point.y < band && !IsSelectionRestricted()) {
        const std::int32_t row = RowAt(point.y);
        if (row >= 0) {
            const _st_range active = shift ? layout->activeCell : _st_range(_st_point(row, 0));
            Select(active, _st_range(_st_point(row, _st_range::LastColumn)), 0);
            selected = true;
        }
    } else if (point.y >= band && !IsSelectionRestricted()) {
        if (point.x < rowHeader) {
            // The first cell becomes the active one and the last cell of the sheet the opposite
            // corner.
            Select(_st_range(_st_point(0, 0)), _st_range(_st_point(_st_range::LastRow, _st_range::LastColumn)), 0);
            selected = true;
        } else if (const std::int32_t column = ColumnAt(point.x); column >= 0) {
            const _st_range active = shift ? layout->activeCell : _st_range(_st_point(0, column));
            Select(active, _st_range(_st_point(_st_range::LastRow, column)), 0);
            selected = true;
        }
    }
    // A box that the selection's code showed (a SelectionChange macro's
    // MsgBox) took the release of this press in its own loop: the press is
    // over, and a capture taken now would drag the selection along after a
    // pointer whose button is up.
    if (Platform::ModalRunsBegun() != modalRuns)
        return;
    // A left press takes the capture even if nothing was selected, as when the selected cell is
    // clicked again, so that a drag can start from it. A right press never does, because a menu
    // follows it.
    if ((selected && message != gi::RButtonDown) || (!selected && message == gi::LButtonDown))
        SetCapture(true);
}

// With the capture held, a move resizes a column, resizes a row or extends the selection, in that
// order of precedence. Without it, the move only records which cell is under the pointer.
void CDatasheetView::OnMouseMove(CPoint point)
{
    HideCommentsOnMove(point);
    auto* layout = Layout();
    if (!worksheet || !layout)
        return;
    const double zoom = GetZoom();
    if (IsCaptured() && m_resizedColumn >= 0) {
        // Finds the left edge of the resized column by adding up what is drawn before it: the row
        // header, the frozen columns, then the scrolled ones. With 2 frozen columns, leftColumn 5
        // and column 7 resized, that is columns 0, 1, 5 and 6. A frozen column adds nothing in the
        // second loop.
        int x0 = AreHeadersVisible() ? m_rowHeaderWidth : 0;
        for (std::int32_t c = 0; c < std::min<std::int32_t>(m_resizedColumn, GetFrozenColumns()); ++c)
            x0 += GetColumnWidth(c);
        for (std::int32_t c = std::max(leftColumn, GetFrozenColumns()); c < m_resizedColumn; ++c)
            x0 += GetColumnWidth(c);
        // Distances under 41 are ignored, so a drag towards or past the left edge leaves the last
        // width in place instead of giving a tiny or negative one.
        if (point.x - x0 >= 41) {
            // Takes the zoom and font ratio out of the screen distance. A distance of 120 at zoom
            // 1.5 and ratio 1 is stored as width 80.
            const auto width = static_cast<std::int32_t>((point.x - x0) / (zoom * m_fontRatio));
            // The resized index counts visible columns, so it is translated into the sheet's own
            // column before the width is stored. A negative result means there is no such column.
            // Comparing with the present width avoids a new layout for moves that change nothing.
            const std::int32_t n = worksheet->VisibleColumns().Item(m_resizedColumn);
            if (n >= 0 && width != worksheet->GetColumns().Width(n)) {
                worksheet->GetColumns().SetWidth(n, n, width);
                LayoutWhenAllowed();
                Invalidate();
            }
        }
        return;
    }
    if (IsCaptured() && m_resizedRow >= 0) {
        // The same sum as for columns, but heights are subtracted because y falls going down the
        // view.
        int y0 = AreHeadersVisible() ? -m_columnHeaderHeight : 0;
        for (std::int32_t r = 0; r < std::min<std::int32_t>(m_resizedRow, GetFrozenRows()); ++r)
            y0 -= GetRowHeight(r);
        for (std::int32_t r = std::max(topRow, GetFrozenRows()); r < m_resizedRow; ++r)
            y0 -= GetRowHeight(r);
        if (y0 - point.y > 40) {
            // With the row's top edge at -100, the pointer at -160 and zoom 1.5, the distance 60
            // gives a height of 40. The font ratio plays no part in heights.
            const auto height = static_cast<std::int32_t>((y0 - point.y) / zoom);
            const std::int32_t n = worksheet->VisibleRows().Item(m_resizedRow);
            if (n >= 0 && height != worksheet->GetRows().Height(n)) {
                worksheet->GetRows().SetHeight(n, n, height);
                LayoutWhenAllowed();
                Invalidate();
            }
        }
        return;
    }
    if (IsCaptured()) {
        const auto& ranges = layout->Selection().ranges;
        const bool single = ranges.size() == 1;
        // A drag that began on a row header stays a selection of whole rows, even when the pointer
        // moves over the cells. The active cell is the fixed end: from row 5 up to row 3 the
        // selection is rows 3 to 5, and moving back down shrinks it again.
        if (single && gi::IsWholeRows(ranges.front())) {
            const std::int32_t row = RowAt(point.y);
            if (row >= 0) {
                const std::int32_t anchor = layout->activeCell.first.row;
                Spreadsheet::Vba::Controls::RangeList list;
                list.ranges.push_back(_st_range::EntireRows(std::min(row, anchor), std::max(row, anchor)));
                if (list.ranges != ranges) {
                    layout->SetSelection(list);
                    Invalidate();
                }
            }
        } else if (single && gi::IsWholeColumns(ranges.front())) {
            const std::int32_t column = ColumnAt(point.x);
            if (column >= 0) {
                const std::int32_t anchor = layout->activeCell.first.column;
                Spreadsheet::Vba::Controls::RangeList list;
                list.ranges.push_back(_st_range::EntireColumns(std::min(column, anchor), std::max(column, anchor)));
                // Many moves stay within one column, so the selection is set and repainted only
                // when the range differs.
                if (list.ranges != ranges) {
                    layout->SetSelection(list);
                    Invalidate();
                }
            }
        } else {
            const _st_range cell = CellAt(point);
            // Over a cell that may not be selected the drag pauses, keeping the last corner it
            // could reach.
            if (cell.IsValid() && IsSelectable(cell.first.row, cell.first.column)) {
                layout->focusCell = cell;
                Select(layout->activeCell, cell, 5);
            }
        }
        // No cell counts as pointed at during a drag.
        m_pointerCell = _st_point();
    } else {
        const _st_range cell = CellAt(point);
        m_pointerCell = cell.IsValid() ? cell.first : _st_point();
    }
}

// The capture tells the two cases apart: with it, this release ends a drag, a resize or a link
// click; without it, the press took no capture and a release within the selection is given to
// MouseSelect.
void CDatasheetView::OnLButtonUp(CPoint point)
{
    CSheetView::OnLButtonUp(point);
    if (IsCaptured()) {
        SetCapture(false);
        // The field is emptied before the link is followed, so nothing that happens during the
        // jump finds it still set.
        Spreadsheet::Hyperlink* pressed = std::exchange(m_pressedHyperlink, nullptr);
        if (pressed)
            for (const auto& area : m_hyperlinks) {
                const CRect& r = area->rect;
                // Both the link and the place must match: dragging off the link before letting go
                // cancels the jump.
                if (area->hyperlink == pressed && point.x >= r.left && point.x < r.right && point.y <= r.top &&
                    point.y > r.bottom) {
                    pressed->FollowInBook();
                    break;
                }
            }
        m_resizedColumn = m_resizedRow = -1;
        return;
    }
    auto* layout = Layout();
    if (layout && !layout->Selection().ranges.empty()) {
        const CRect r = SelectionRangeToRect(layout->Selection().ranges.front(), true);
        if (point.x >= r.left && point.x < r.right && point.y <= r.top && point.y > r.bottom)
            MouseSelect(point, gi::LButtonUp);
    }
}

// Ends a resize that is cut short. The width or height reached so far stays, as OnMouseMove stores
// it in the sheet while the pointer moves.
void CDatasheetView::OnCaptureLost()
{
    CSheetView::OnCaptureLost();
    m_resizedColumn = m_resizedRow = -1;
}

void CDatasheetView::OnRButtonDown(CPoint point)
{
    CSheetView::OnRButtonDown(point);
    RequestFocus();
    auto* layout = Layout();
    if (!layout || !worksheet)
        return;
    // A right click within the first selected range keeps the selection, so that the menu's
    // commands act on the whole of it. Elsewhere the clicked cell, row or column is selected
    // first, and only then is the menu shown.
    bool inside = false;
    if (!layout->Selection().ranges.empty()) {
        const CRect r = SelectionRangeToRect(layout->Selection().ranges.front(), true);
        inside = point.x >= r.left && point.x < r.right && point.y <= r.top && point.y > r.bottom;
    }
    if (!inside)
        MouseSelect(point, gi::RButtonDown);
    if (CForm* form = GetForm())
        form->ShowPopupMenu(this, point);
}

void CDatasheetView::OnMouseWheel(unsigned /*keys*/, int delta, CPoint /*point*/)
{
    HideComments();
    if (!worksheet)
        return;
    // One wheel notch is 120 and moves three rows. The cast restores the sign of a 16-bit delta
    // that arrives as a larger positive number.
    const int n = (static_cast<std::int16_t>(delta) / 120) * 3;
    // A positive delta scrolls up and stops at row 0: at topRow 4, two notches give n = 6, which
    // exceeds 4, so top is 0. One notch down gives n = -3 and top 7.
    std::int32_t top = (n < 0 || n <= topRow) ? topRow - n : 0;
    auto* bar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(GetVerticalScrollbar());
    if (bar && bar->Visible()) {
        top = std::max(top, static_cast<std::int32_t>(bar->Min()));
        const auto max = static_cast<std::int32_t>(bar->Max());
        // Close to the end the extents are worked out anew, so the range can grow before the user
        // reaches it. With a maximum of 200, top 185 leaves 15, less than 20, and triggers it.
        if (top <= max && max - top < max / 10) {
            UpdateScrollExtents();
            UpdateVerticalScrollbar();
        }
        // The maximum is read again because the update above may have changed it.
        top = std::min(top, static_cast<std::int32_t>(bar->Max()));
    } else {
        // Without a visible scrollbar the last used row is the limit, or row 0 for a sheet with no
        // valid used range.
        const std::int32_t last = std::max(worksheet->UsedRange().range.IsValid() ? worksheet->UsedRange().range.last.row : 0,
                                           0);
        top = std::clamp(top, 0, last);
        if (last - top < m_rowExtent / 10)
            UpdateScrollExtents();
    }
    if (top != topRow) {
        SetTopRow(top);
        Invalidate();
    }
}

// Moves one cell for an arrow key and returns the landing cell without selecting it. The worksheet
// must exist; the callers check that. At the edge of the sheet p comes back unchanged.
_st_point CDatasheetView::Step(_st_point p, unsigned key)
{
    if (IsSelectionRestricted()) {
        // A negative row means no unlocked cell lies that way, and the position is kept.
        const _st_point next = SpreadsheetExtractors::NextUnlockedCell(*worksheet, p, gi::Direction(key));
        return next.row < 0 ? p : next;
    }
    switch (key) {
    case gi::KeyLeft:
        if (p.column > 0)
            --p.column;
        break;
    case gi::KeyUp:
        if (p.row > 0) {
            --p.row;
            // Goes on to the first cell of a merged range. With rows 2 to 4 merged, Up from row 5
            // passes 4 and 3 and stops at 2.
            while (p.row > 0 && gi::IsCovered(*worksheet, p.row, p.column))
                --p.row;
        }
        break;
    case gi::KeyRight:
        if (p.column < _st_range::LastColumn) {
            ++p.column;
            while (p.column < _st_range::LastColumn && gi::IsCovered(*worksheet, p.row, p.column))
                ++p.column;
        }
        break;
    case gi::KeyDown:
        if (p.row < _st_range::LastRow) {
            ++p.row;
            while (p.row < _st_range::LastRow && gi::IsCovered(*worksheet, p.row, p.column))
                ++p.row;
        }
        break;
    default: break;
    }
    // A second pass in the same direction leaves hidden rows or columns behind. With rows 4 to 6
    // hidden, Down from row 3 first reaches 4 and then goes on to 7.
    Spreadsheet::Rows& rows = worksheet->GetRows();
    Spreadsheet::Columns& columns = worksheet->GetColumns();
    switch (key) {
    case gi::KeyUp:
        while (p.row > 0 && rows.IsHidden(p.row))
            --p.row;
        break;
    case gi::KeyDown:
        while (p.row < _st_range::LastRow && rows.IsHidden(p.row))
            ++p.row;
        break;
    case gi::KeyLeft:
        while (p.column > 0 && columns.IsHidden(p.column))
            --p.column;
        break;
    case gi::KeyRight:
        while (p.column < _st_range::LastColumn && columns.IsHidden(p.column))
            ++p.column;
        break;
    default: break;
    }
    return p;
}

// Works out the new active cell for a navigation key and selects it at the end with one call,
// however often the key repeats. Where whole rows or whole columns are selected, a and b follow
// the active and the focus corner separately; otherwise b simply equals a.
void CDatasheetView::MoveActiveCell(unsigned key, unsigned repeat, bool control)
{
    auto* layout = Layout();
    if (!layout || !worksheet || !layout->activeCell.IsValid())
        return;
    const auto& ranges = layout->Selection().ranges;
    const bool whole = ranges.size() == 1 && (gi::IsWholeRows(ranges.front()) || gi::IsWholeColumns(ranges.front()));
    _st_point a = layout->activeCell.first;
    _st_point b = whole ? layout->focusCell.first : a;
    // Home and End reach their target in one go, so repeating them would add nothing. For other
    // keys a repeat of 0 still counts as one step.
    const bool once = key == gi::KeyHome || key == gi::KeyEnd;
    const unsigned count = once ? 1 : std::max(repeat, 1u);
    const bool restricted = IsSelectionRestricted();
    const bool paging = key == gi::KeyPageUp || key == gi::KeyPageDown;
    // A page key moves the view by the page as well as the active cell, so
    // that the cell keeps its place on the screen.
    std::int32_t top = topRow;
    for (unsigned i = 0; i < count; ++i) {
        int direction = 0;
        if (paging) {
            auto* bar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(GetVerticalScrollbar());
            // A page is at least one row, so the key moves even in a very low view.
            const std::int32_t page = bar ? std::max(bar->LargeChange(), 1) : std::max(bottomRow - topRow, 1);
            const _st_point active = a;
            if (key == gi::KeyPageUp) {
                a = {std::max(0, active.row - page), active.column};
                top = std::max(0, top - page);
            } else {
                // Cell and view advance by the same page: from row 50 with top 40 and a page of
                // 20, the cell goes to 70 and top to 60, still 10 rows apart.
                a = {std::min(active.row + page, _st_range::LastRow), active.column};
                top = std::min(top + page, _st_range::LastRow);
            }
            // If the landing cell is locked, the search runs back towards where the key came from,
            // here and for Home and End. Arrow keys leave direction at 0 because their branches
            // deal with locked cells themselves.
            direction = key == gi::KeyPageUp ? SpreadsheetExtractors::DirectionDown : SpreadsheetExtractors::DirectionUp;
        } else if (key == gi::KeyEnd) {
            a = control ? _st_point(GetRowCount() - 1, GetColumnCount() - 1)
                        : _st_point(layout->activeCell.first.row, GetColumnCount() - 1);
            direction = SpreadsheetExtractors::DirectionUp;
        } else if (key == gi::KeyHome) {
            a = control ? _st_point(0, 0) : _st_point(layout->activeCell.first.row, 0);
            direction = SpreadsheetExtractors::DirectionDown;
        } else if (!control) {
            if (key == gi::KeyRight && whole) {
                a = layout->activeCell.last;
                b = layout->focusCell.last;
            }
            a = Step(a, key);
            b = whole ? Step(b, key) : a;
        } else {
            const int d = gi::Direction(key);
            a = SpreadsheetExtractors::End(*worksheet, a, d);
            b = whole ? SpreadsheetExtractors::End(*worksheet, b, d) : a;
            // The jump ignores protection, so a forbidden landing cell is exchanged for the
            // nearest unlocked one on the way back.
            if (restricted && !IsSelectable(a.row, a.column)) {
                const _st_point next = SpreadsheetExtractors::NextUnlockedCell(*worksheet, a, gi::Opposite(d));
                if (next.row >= 0)
                    a = next;
            }
        }
        if (direction != 0 && restricted && !IsSelectable(a.row, a.column)) {
            const _st_point next = SpreadsheetExtractors::NextUnlockedCell(*worksheet, a, direction);
            if (next.row < 0)
                return; // nothing selectable: keep the selection
            a = next;
        }
        if (!whole)
            b = a;
    }
    // If the active cell would not move, as with Up in row 0, nothing is selected and a larger
    // selection survives the key.
    if (a.row < 0 || a.column < 0 || a == layout->activeCell.first)
        return;
    if (paging && top != topRow)
        SetTopRow(top);
    Select(_st_range(a), _st_range(b), 3);
}

// Within a selected range of several cells, moves the active cell through it row by row and keeps
// the selection. With one cell, several ranges or an active cell outside the range, it acts like
// the Left or Right key.
void CDatasheetView::TabActiveCell(bool back)
{
    auto* layout = Layout();
    if (!layout || !worksheet || !layout->activeCell.IsValid())
        return;
    const auto& ranges = layout->Selection().ranges;
    const _st_range area = ranges.size() == 1 ? ranges.front() : _st_range();
    const _st_range* merged = area.IsValid() ? worksheet->MergedRangeAt(area.first.row, area.first.column) : nullptr;
    // A selection that is exactly one merged range counts as one cell, since there is nowhere to
    // walk inside it.
    const bool oneCell = area.first == area.last || (merged && *merged == area);
    if (!area.IsValid() || oneCell || !area.Contains(layout->activeCell)) {
        MoveActiveCell(back ? gi::KeyLeft : gi::KeyRight, 1, false);
        return;
    }
    // Cells a merged cell covers are passed over; a selection of merged
    // cells alone ends the walk where it started.
    _st_point p = layout->activeCell.first;
    constexpr int kLongestWalk = 1 << 16;
    for (int step = 0; step < kLongestWalk; ++step) {
        // In rows 2 to 3 and columns 1 to 3, going forward from (2, 3) leads to (3, 1), and from
        // (3, 3) round to (2, 1). Going back from (2, 1) leads to (3, 3). Testing back before the
        // increment or decrement makes sure that only one of them runs.
        if (!back && ++p.column > area.last.column) {
            p.column = area.first.column;
            p.row = p.row < area.last.row ? p.row + 1 : area.first.row;
        } else if (back && --p.column < area.first.column) {
            p.column = area.last.column;
            p.row = p.row > area.first.row ? p.row - 1 : area.last.row;
        }
        if (!gi::IsCovered(*worksheet, p.row, p.column))
            break;
    }
    // Should the walk hit its limit on a covered cell, this still makes the entire merged range
    // active and not a hidden part of it.
    const _st_range* cell = worksheet->MergedRangeAt(p.row, p.column);
    // The active cell is set directly so that the selected range stays. Scrolling, the notice of
    // the change and the repaint therefore have to be done here.
    layout->activeCell = cell ? *cell : _st_range(p);
    ScrollIntoView(layout->activeCell);
    SendSelectionChanged();
    Invalidate();
}

// The active cell stays as the anchor while the focus cell moves by the key; the selection is the
// smallest range holding both. Repeats move the focus step by step, and Select runs at most once,
// after the last.
void CDatasheetView::ExtendSelection(unsigned key, unsigned repeat, bool control)
{
    auto* layout = Layout();
    if (!layout || !worksheet || !layout->focusCell.IsValid())
        return;
    const bool once = key == gi::KeyHome || key == gi::KeyEnd;
    const unsigned count = once ? 1 : std::max(repeat, 1u);
    for (unsigned i = 0; i < count; ++i) {
        const _st_range f = layout->focusCell;
        // Stays negative when a key cannot move, such as Left in column 0, and the check at the
        // end of the loop then leaves the focus alone.
        _st_point n(-1, -1);
        if (key == gi::KeyPageUp || key == gi::KeyPageDown) {
            auto* bar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(GetVerticalScrollbar());
            const std::int32_t page = bar ? std::max(bar->LargeChange(), 1) : std::max(bottomRow - topRow, 1);
            // Up and Left count from the near edge of the focus, Down and Right from its far edge.
            // From a merged focus over rows 3 to 5, the Up key goes to row 2 and Down to row 6.
            n = key == gi::KeyPageUp ? _st_point(std::max(0, f.first.row - page), f.first.column)
                                     : _st_point(std::min(f.last.row + page, _st_range::LastRow), f.first.column);
        } else if (key == gi::KeyEnd) {
            n = control ? _st_point(GetRowCount() - 1, GetColumnCount() - 1)
                        : _st_point(f.first.row, GetColumnCount() - 1);
        } else if (key == gi::KeyHome) {
            n = control ? _st_point(0, 0) : _st_point(f.first.row, 0);
        } else if (control) {
            n = SpreadsheetExtractors::End(*worksheet, f.first, gi::Direction(key));
        } else if (key == gi::KeyLeft && f.first.column >= 1) {
            n = {f.first.row, f.first.column - 1};
        } else if (key == gi::KeyUp && f.first.row >= 1) {
            n = {f.first.row - 1, f.first.column};
        } else if (key == gi::KeyRight && f.last.column + 1 < kColumnLimit) {
            n = {f.first.row, f.last.column + 1};
        } else if (key == gi::KeyDown && f.last.row + 1 < kRowLimit) {
            n = {f.last.row + 1, f.first.column};
        }
        // A cell that may not be selected is refused and the focus waits before it; no search for
        // another cell takes place here.
        if (n.row >= 0 && n.column >= 0 && IsSelectable(n.row, n.column))
            layout->focusCell = _st_range(n);
    }
    // With the active cell at (4, 2) and the focus at (2, 5), this gives rows 2 to 4 and columns 2
    // to 5, whichever corner came first.
    _st_range selection = layout->activeCell;
    selection.Extend(layout->focusCell);
    const auto& ranges = layout->Selection().ranges;
    if (ranges.empty() || ranges.front() != selection)
        Select(layout->activeCell, layout->focusCell, 5);
}

void CDatasheetView::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CSheetView::OnKeyDown(key, repeat, flags);
    HideComments();
    auto* layout = Layout();
    if (!worksheet || !layout)
        return;
    const bool shift = IsShiftDown();
    const bool control = IsCtrlDown();
    Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    switch (key) {
    case gi::KeyPageUp:
    case gi::KeyPageDown:
        // With Ctrl the page keys do nothing in this method.
        if (control)
            break;
        [[fallthrough]];
    case gi::KeyLeft:
    case gi::KeyUp:
    case gi::KeyRight:
    case gi::KeyDown:
    case gi::KeyHome:
    case gi::KeyEnd:
        if (shift)
            ExtendSelection(key, repeat, control);
        else
            MoveActiveCell(key, repeat, control);
        break;
    case gi::KeyEnter:
        if (control)
            break;
        // While a copied or cut source is pending, Enter pastes it once and ends the copy instead
        // of moving down. Paste has to come first, as it needs the source that Clear gives up.
        if (clipboard.HasSource() || clipboard.SourceReference().range.IsValid()) {
            Paste();
            clipboard.Clear();
        } else {
            MoveActiveCell(gi::KeyDown, repeat, false);
        }
        break;
    case gi::KeyEscape:
        // Escape touches the clipboard only while this view shows a copy marquee.
        if (m_copyMarquee)
            clipboard.Clear();
        break;
    case gi::KeyDelete: ClearContents(); break;
    case gi::KeyA:
        if (control) {
            Spreadsheet::Vba::Controls::RangeList list;
            list.ranges.push_back({{0, 0}, {_st_range::LastRow, _st_range::LastColumn}});
            layout->SetSelection(list);
        }
        break;
    case gi::KeyC:
        if (control)
            CopyToClipboard(false);
        break;
    case gi::KeyX:
        // A locked view gives a copy: a cut would let a paste elsewhere
        // clear its cells.
        if (control)
            CopyToClipboard(!IsLockedModel());
        break;
    case gi::KeyV:
        if (control)
            Paste();
        break;
    case gi::KeyApps: {
        // The keyboard has no pointer position to offer, so the menu opens at the lower left
        // corner of the active cell.
        const CRect r = SelectionRangeToRect(layout->activeCell, false);
        if (CForm* form = GetForm())
            form->ShowPopupMenu(this, {r.left, r.bottom});
        break;
    }
    default: break;
    }
}

// Hands the clipboard a reference to the selection, not the cell values themselves. Copying is not
// refused for a locked view; keeping it from cutting is up to the callers.
void CDatasheetView::CopyToClipboard(bool cut)
{
    if (!book || !worksheet)
        return;
    Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    clipboard.SetCut(cut);
    clipboard.SetSource(book, GetSelectionRef());
    // Set on both sides of SetSource, so the flag is right during the call and also afterwards,
    // should the call reset it.
    clipboard.SetCut(cut);
}

void CDatasheetView::Paste()
{
    if (IsLockedModel() || !book || !worksheet)
        return;
    Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    if (!clipboard.CanPaste())
        return;
    // This kind of clipboard takes the reference to the entire selection; another kind gets only
    // the first selected range, and nothing happens if there is none.
    if (auto* own = dynamic_cast<ClipboardLib::CClipboard<Spreadsheet::Clipboard>*>(&clipboard))
        own->Paste(*book, GetSelectionRef(), -4104);
    else if (auto* layout = Layout(); layout && !layout->Selection().ranges.empty())
        clipboard.Paste(*worksheet, layout->Selection().ranges.front(), static_cast<std::uint32_t>(-4104));
}

void CDatasheetView::ClearContents()
{
    auto* layout = Layout();
    if (IsLockedModel() || !worksheet || !layout)
        return;
    // A pending copy or cut is given up before the cells change, so Enter afterwards moves down
    // instead of pasting.
    Spreadsheet::Application::Instance().GetClipboard().Clear();
    for (const _st_range& range : layout->Selection().ranges)
        ClipboardLib::ClearRange(*worksheet, range, gi::kClearContentsKeepFormulas);
}

// Enables the menu entries by the same rule that OnCommand applies when one is chosen: copying
// works in a locked view, the changing commands do not. Tags not named here keep their state.
void CDatasheetView::UpdateCommand(Spreadsheet::Menu::Control* control)
{
    if (!control)
        return;
    const std::u16string& tag = control->Tag();
    if (tag == Cmd::CellCut || tag == Cmd::CellPaste || tag == Cmd::CellClearContents ||
        tag == Cmd::CellClearBackground)
        control->SetEnabled(!IsLockedModel());
    else if (tag == Cmd::CellCopy)
        control->SetEnabled(true);
}

void CDatasheetView::OnCommand(const std::u16string& tag)
{
    auto* layout = Layout();
    // Copy is tested before the lock because it alone is allowed in a locked view. Each branch
    // below may rely on the view being unlocked.
    if (tag == Cmd::CellCopy) {
        CopyToClipboard(false);
    } else if (IsLockedModel()) {
        return;
    } else if (tag == Cmd::CellCut) {
        CopyToClipboard(true);
    } else if (tag == Cmd::CellPaste) {
        Paste();
    } else if (tag == Cmd::CellClearContents) {
        ClearContents();
    } else if (tag == Cmd::CellClearBackground && worksheet && layout) {
        for (const _st_range& range : layout->Selection().ranges)
            ClipboardLib::ClearRange(*worksheet, range, 2);
    }
}

// When protection begins to forbid locked cells, the active cell may be one of them. It then moves
// to the next unlocked cell in the downward search; if there is none, the selection remains where
// it is.
void CDatasheetView::OnProtectionChanged()
{
    auto* layout = Layout();
    if (!worksheet || !layout || !layout->activeCell.IsValid() || !IsSelectionRestricted())
        return;
    const _st_point a = layout->activeCell.first;
    if (!SpreadsheetExtractors::IsLocked(*worksheet, a.row, a.column))
        return;
    const _st_point next = SpreadsheetExtractors::NextUnlockedCell(*worksheet, a, SpreadsheetExtractors::DirectionDown);
    if (next.row >= 0)
        Select(_st_range(next), _st_range(next), 0);
}

} // namespace VirtualControls
