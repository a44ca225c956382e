// Geometry of the worksheet view: row heights, column widths and header
// sizes, the layout pass that places the visible rows and columns, ranges
// to rectangles, hit tests, scrolling and the scroll extents.

#include "views/DatasheetView.h"

#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Columns.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Font.h"
#include "model/Rows.h"
#include "model/Style.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VirtualControls {

namespace datasheet_geometry_detail {

// The used range's last row and column, or -1 without one.
_st_point UsedEnd(const Spreadsheet::Datasheet& sheet)
{
    const _st_range& used = sheet.UsedRange().range;
    // The -1 suits the callers: adding 1 gives a count of 0, and every column of an empty sheet
    // lies past the last used one.
    return used.IsValid() ? used.last : _st_point(-1, -1);
}

// A row height or column width in units, truncated. Sizes a damaged file
// gives are held to 1000 inches, so that sums of a few stay in range.
int Length(double units)
{
    // Written as a negated test so that NaN, which compares false with everything, also ends as 0.
    if (!(units > 0))
        return 0;
    // The limit is applied before the cast, because converting a double that does not fit an int
    // is undefined.
    return static_cast<int>(std::min(units, 1e6));
}

// Bottom edge of a row span, right edge of a column span.
int SpanEnd(const CDatasheetView::CSpan& s, bool rows) { return rows ? s.pos - s.size : s.pos + s.size; }

} // namespace datasheet_geometry_detail

namespace gd = datasheet_geometry_detail;

int CDatasheetView::OnePixel() { return Utils::PixelsToHiEnglishX(1) + 1; }
int CDatasheetView::TwoPixels() { return Utils::PixelsToHiEnglishX(2) + 1; }

double CDatasheetView::GetZoom()
{
    // A zoom read from a file is taken into the range the view can draw.
    const double zoom = controlModel ? controlModel->Zoom() : 1.0;
    // This must come before the clamp: NaN would pass through std::clamp unchanged and spoil every
    // size multiplied by it.
    if (!std::isfinite(zoom))
        return 1.0;
    return std::clamp(zoom, 0.1, 4.0);
}

std::int32_t CDatasheetView::GetFrozenRows()
{
    // A negative count becomes 0, and the upper bound leaves at least one position that can still
    // scroll. LayoutView and SetTopRow use the result as the lowest top row.
    return std::clamp<std::int32_t>(controlModel ? controlModel->FrozenRows() : 0, 0, kRowLimit - 1);
}

std::int32_t CDatasheetView::GetFrozenColumns()
{
    return std::clamp<std::int32_t>(controlModel ? controlModel->FrozenColumns() : 0, 0, kColumnLimit - 1);
}

// The result can be null, and the callers here test it before use.
Spreadsheet::Vba::Controls::DatasheetLayout* CDatasheetView::Layout()
{
    return controlModel ? Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(controlModel->Layout())
                        : nullptr;
}

bool CDatasheetView::AreHeadersVisible() { return controlModel && controlModel->HeadingsShown(); }

// Takes a position among the visible rows, not a sheet row number, and translates it through
// VisibleRows. A negative position asks for the default height; a hidden row or a position without
// a row gives 0.
int CDatasheetView::GetRowHeight(std::int32_t row)
{
    const double zoom = GetZoom();
    if (row < 0)
        return gd::Length(static_cast<int>(m_defaultRowHeight * m_fontRatio) * zoom);
    if (!worksheet)
        return 0;
    const std::int32_t n = worksheet->VisibleRows().Item(row);
    if (n < 0 || n >= kRowLimit)
        return 0;
    Spreadsheet::Rows& rows = worksheet->GetRows();
    if (rows.IsHidden(n))
        return 0;
    // A row's own height is scaled by the zoom alone. The font ratio applies to the default height
    // and to column widths.
    return gd::Length(rows.Height(n) * zoom);
}

// Takes a position among the visible columns, as GetRowHeight does for rows, and a negative one
// again means the default.
int CDatasheetView::GetColumnWidth(std::int32_t column)
{
    int w = m_defaultColumnWidth;
    if (column >= 0) {
        if (!worksheet)
            return 0;
        const std::int32_t n = worksheet->VisibleColumns().Item(column);
        if (n < 0 || n >= kColumnLimit)
            return 0;
        Spreadsheet::Columns& columns = worksheet->GetColumns();
        if (columns.IsHidden(n))
            return 0;
        w = columns.Width(n);
        // A stored width of 0 stands for the default width here; columns hidden by flag have
        // already returned 0 above.
        if (w == 0)
            w = m_defaultColumnWidth;
    }
    // For example, a width of 667 with a font ratio of 1.1 at zoom 1.5 is 1100.55, truncated to
    // 1100.
    return gd::Length(w * m_fontRatio * GetZoom());
}

// Finds how much wider the workbook's Normal font is than Calibri 10 by measuring the same text in
// both. If they measure 300 and 240 the ratio is 1.25, and default row heights and column widths
// grow by that factor.
void CDatasheetView::ComputeFontRatio()
{
    // Set first, so that each early return and a failed measurement leave sizes unscaled.
    m_fontRatio = 1.0;
    Spreadsheet::Style* normal = book ? SpreadsheetExtractors::NormalStyle(book) : nullptr;
    const Spreadsheet::Font* font = normal ? SpreadsheetExtractors::Font(book, normal->font) : nullptr;
    if (!font || (font->size <= 11 && font->name == u"Calibri"))
        return;
    // A copy of the Normal font with another name and size keeps its remaining attributes, so that
    // the two measurements differ by face and size alone.
    Spreadsheet::Font reference(*font);
    reference.SetName(u"Calibri");
    reference.size = 10;
    int own = 0;
    int calibri = 0;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        for (auto [model, width] : {std::pair{font, &own}, std::pair{static_cast<const Spreadsheet::Font*>(&reference), &calibri}}) {
            auto made = TextDrawingUtils::CreateFont(TextDrawingUtils::MakeLogFont(model, 1.0), dc);
            DrawingLib::CFontSelector selected(dc, made.get());
            *width = dc.GetTextExtent(u"xxx").cx;
        }
    });
    // A zero extent would make the ratio zero or divide by zero.
    if (own > 0 && calibri > 0)
        m_fontRatio = static_cast<double>(own) / calibri;
}

void CDatasheetView::MeasureHeaders(DrawingLib::IDeviceContext& dc)
{
    char text[32];
    // The gutter is sized for a number 30 rows below the top, so it widens as the digits grow:
    // with topRow 980 the sample is 1010, already four digits. topRow must therefore be current
    // before this runs.
    std::snprintf(text, sizeof text, "  %ld  ", static_cast<long>(topRow + 30));
    DrawingLib::CFontSelector selected(dc, HeaderFont(dc));
    // The text is plain ASCII, so widening each char gives valid UTF-16.
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    const CSize size = dc.GetTextExtent(wide);
    m_rowHeaderWidth = size.cx + 80;
    m_columnHeaderHeight = size.cy + 80;
}

// Rebuilds the span lists from the model's scroll position. The order matters: the scroll position
// sets the header width, the headers set where the first spans start, and the records and
// scrollbars need the finished spans and the last visible row and column.
void CDatasheetView::LayoutView()
{
    CSheetView::LayoutView();
    // Without a sheet the lists are emptied, so that no spans of a former sheet remain for hit
    // tests to find.
    if (!worksheet) {
        m_records.clear();
        m_hyperlinks.clear();
        m_rows.clear();
        m_columns.clear();
        m_frozenRows.clear();
        m_frozenColumns.clear();
        return;
    }
    const CRect client = GetClientRect();
    if (!m_defaultsSet) {
        // A size of 0 means none was given. The flag makes this choice once, so later passes keep
        // the defaults.
        if (m_defaultRowHeight == 0)
            m_defaultRowHeight = 177;
        if (m_defaultColumnWidth == 0)
            m_defaultColumnWidth = 667;
        m_defaultsSet = true;
    }
    if (auto* layout = Layout()) {
        // Scrolling never shows a frozen row or column a second time.
        topRow = std::clamp(std::max(layout->TopRow(), GetFrozenRows()), 0, kRowLimit - 1);
        leftColumn = std::clamp(std::max(layout->LeftColumn(), GetFrozenColumns()), 0, kColumnLimit - 1);
    }
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        MeasureHeaders(dc);
        m_rows.clear();
        m_columns.clear();
        m_frozenRows.clear();
        m_frozenColumns.clear();
        const bool headers = AreHeadersVisible();
        // Positions are relative to the client's top left corner. Rows go downwards into negative
        // y, so with a header 250 high the first row starts at -250.
        int y = headers ? -m_columnHeaderHeight : 0;
        int x = headers ? m_rowHeaderWidth : 0;
        const std::int32_t frozenRows = GetFrozenRows();
        const std::int32_t frozenColumns = GetFrozenColumns();
        // Frozen rows and columns past the client's edge show nothing: a
        // file may freeze a million of them.
        const int bottom = client.bottom - client.top;
        for (std::int32_t i = 0; i < frozenRows && y > bottom; ++i) {
            const int h = GetRowHeight(i);
            // A frozen row of no height still gets a span, which keeps the index in this list
            // equal to the row's position.
            m_frozenRows.push_back({y, h});
            y -= h;
        }
        // Rows of no height (a damaged file may give every row 0) end the
        // list after as many as a sheet has columns, not a million later.
        constexpr std::size_t kMostScrollingRows = kColumnLimit;
        for (std::int32_t r = topRow; y > bottom && r < kRowLimit && m_rows.size() < kMostScrollingRows; ++r) {
            const std::int32_t n = worksheet->VisibleRows().Item(r);
            if (n < 0)
                break; // no row takes this position: every row after it is hidden
            if (worksheet->GetRows().IsHidden(n))
                continue;
            const int h = GetRowHeight(r);
            m_rows.push_back({y, h});
            y -= h;
        }
        // An empty list gives topRow - 1. With topRow 20 and 35 spans the last row is 54, which
        // may be cut off by the client's bottom edge, since a row is listed as soon as its top is
        // inside.
        bottomRow = topRow + static_cast<std::int32_t>(m_rows.size()) - 1;
        for (std::int32_t i = 0; i < frozenColumns && x < client.right; ++i) {
            const int w = GetColumnWidth(i);
            m_frozenColumns.push_back({x, w});
            x += w;
        }
        const std::int32_t lastUsed = gd::UsedEnd(*worksheet).column;
        for (std::int32_t c = leftColumn; c < kColumnLimit && x < client.right; ++c) {
            const std::int32_t n = worksheet->VisibleColumns().Item(c);
            // A hidden column past the used range ends the list. One inside it goes on as a span
            // of width 0, so that leftColumn plus the index still names the position.
            if (n < 0 || (n > lastUsed && worksheet->GetColumns().IsHidden(n)))
                break;
            const int w = GetColumnWidth(c);
            m_columns.push_back({x, w});
            x += w;
        }
        // Trailing spans of no width are dropped, so that rightColumn names a column that can be
        // seen.
        while (!m_columns.empty() && m_columns.back().size == 0)
            m_columns.pop_back();
        rightColumn = leftColumn + static_cast<std::int32_t>(m_columns.size()) - 1;
        // Runs after both span lists and their last positions are set, while the measuring context
        // is still at hand.
        BuildRecords(dc);
    });
    UpdateHorizontalScrollbar();
    UpdateVerticalScrollbar();
}

// Turns sheet numbers into positions that skip hidden rows and columns: with rows 2 and 3 hidden,
// row 5 has position 3. The edge functions and the scroll position work in these positions.
_st_range CDatasheetView::ToVisibleRange(const _st_range& range)
{
    if (!worksheet)
        return range;
    const auto& rows = worksheet->VisibleRows();
    const auto& columns = worksheet->VisibleColumns();
    // A number at or past the limit is passed on unchanged, and a negative position is raised to
    // 0.
    auto row = [&](std::int32_t n) { return n >= kRowLimit ? n : std::max(rows.Position(n), 0); };
    auto column = [&](std::int32_t n) { return n >= kColumnLimit ? n : std::max(columns.Position(n), 0); };
    return {{row(range.first.row), column(range.first.column)}, {row(range.last.row), column(range.last.column)}};
}

// Gives the y of the top edge of a visible position, whether it is frozen, scrolled out above,
// listed, or below the pane. The bottom edge of row r is asked for as RowEdge(r + 1).
int CDatasheetView::RowEdge(std::int32_t r)
{
    const auto frozen = static_cast<std::int32_t>(m_frozenRows.size());
    if (r < frozen)
        return m_frozenRows[static_cast<std::size_t>(r)].pos;
    // The pane starts at its first row, or else below the last frozen row, or else below the
    // header.
    const int firstScrolling = !m_rows.empty()          ? m_rows.front().pos
                               : !m_frozenRows.empty() ? gd::SpanEnd(m_frozenRows.back(), true)
                               : (AreHeadersVisible() ? -m_columnHeaderHeight : 0);
    if (r < topRow) {
        // Above the pane: the rows scrolled out stack upwards from it.
        int y = firstScrolling;
        // At most ten heights are added, so a distant row gets an approximate edge instead of a
        // long walk. With topRow 50 and r 5, rows 5 to 14 are summed and not all 45.
        for (std::int32_t i = r; i < topRow && i < r + 10; ++i)
            y += GetRowHeight(i);
        return y;
    }
    const std::int32_t index = r - topRow;
    if (index < static_cast<std::int32_t>(m_rows.size()))
        return m_rows[static_cast<std::size_t>(index)].pos;
    int y = !m_rows.empty() ? gd::SpanEnd(m_rows.back(), true) : firstScrolling;
    // For bottomRow + 1 the loop does not run and the result is the bottom edge of the last row.
    // Farther down, again, at most ten heights count.
    for (std::int32_t i = bottomRow + 1, n = 0; i < r && n < 10; ++i, ++n)
        y -= GetRowHeight(i);
    return y;
}

// The counterpart of RowEdge for left edges. Since x grows to the right, the signs are reversed:
// columns scrolled out are subtracted and those past the pane are added.
int CDatasheetView::ColumnEdge(std::int32_t c)
{
    const auto frozen = static_cast<std::int32_t>(m_frozenColumns.size());
    if (c < frozen)
        return m_frozenColumns[static_cast<std::size_t>(c)].pos;
    const int firstScrolling = !m_columns.empty()          ? m_columns.front().pos
                               : !m_frozenColumns.empty() ? gd::SpanEnd(m_frozenColumns.back(), false)
                               : (AreHeadersVisible() ? m_rowHeaderWidth : 0);
    if (c < leftColumn) {
        int x = firstScrolling;
        for (std::int32_t i = c; i < leftColumn && i < c + 10; ++i)
            x -= GetColumnWidth(i);
        return x;
    }
    const std::int32_t index = c - leftColumn;
    if (index < static_cast<std::int32_t>(m_columns.size()))
        return m_columns[static_cast<std::size_t>(index)].pos;
    int x = !m_columns.empty() ? gd::SpanEnd(m_columns.back(), false) : firstScrolling;
    // Past the last listed column the walk takes at most ten widths, so distant edges are
    // approximate here too.
    for (std::int32_t i = rightColumn + 1, n = 0; i < c && n < 10; ++i, ++n)
        x += GetColumnWidth(i);
    return x;
}

// Takes sheet numbers, not positions. Parts that lie outside the client are not cut off, and an
// invalid range gives an empty rectangle.
CRect CDatasheetView::RangeToRect(const _st_range& range)
{
    if (!range.IsValid())
        return {};
    const CRect client = GetClientRect();
    const _st_range v = ToVisibleRange(range);
    CRect r;
    // An entire column takes the client's height, which avoids asking for edges at the ends of the
    // sheet.
    if (range.IsEntireColumn()) {
        r.top = client.top;
        r.bottom = client.bottom;
    } else {
        r.top = RowEdge(v.first.row);
        std::int32_t end = v.last.row + 1;
        const std::int32_t frozen = GetFrozenRows();
        // A range that ends with the last frozen row must end where the pane begins. With 2 frozen
        // rows and topRow 20, RowEdge(2) would be a scrolled-out edge above the pane, while
        // RowEdge(20) is the lower edge of the frozen band.
        if (frozen > 0 && end == frozen)
            end = topRow;
        r.bottom = RowEdge(end);
    }
    if (range.IsEntireRow()) {
        r.left = client.left;
        r.right = client.right;
    } else {
        r.left = ColumnEdge(v.first.column);
        std::int32_t end = v.last.column + 1;
        const std::int32_t frozen = GetFrozenColumns();
        // The same for the last frozen column, whose right edge is the left edge of the pane.
        if (frozen > 0 && end == frozen)
            end = leftColumn;
        r.right = ColumnEdge(end);
    }
    return r;
}

// Like RangeToRect, but allows for the rows and columns scrolled out behind the frozen ones, which
// would otherwise give edges lying over the frozen band. An empty rectangle means there is nothing
// to draw.
CRect CDatasheetView::SelectionRangeToRect(const _st_range& range, bool includeHeaders)
{
    auto* layout = Layout();
    if (!layout || !range.IsValid())
        return {};
    const std::int32_t frozenRows = GetFrozenRows();
    const std::int32_t frozenColumns = GetFrozenColumns();
    _st_range r = range;
    if (frozenRows > 0 || frozenColumns > 0) {
        const _st_range v = ToVisibleRange(range);
        // With 2 frozen rows and topRow 20, positions 2 to 19 are in the band and out of sight.
        auto rowInBand = [&](std::int32_t p) { return frozenRows > 0 && p >= frozenRows && p < topRow; };
        auto columnInBand = [&](std::int32_t p) { return frozenColumns > 0 && p >= frozenColumns && p < leftColumn; };
        // The active cell is not trimmed: if its first corner is in a band on either axis it has
        // no rectangle at all.
        if (range == layout->activeCell) {
            if (rowInBand(v.first.row) || columnInBand(v.first.column))
                return {};
        } else {
            // With both ends in the same band, no part of the range can be seen.
            if ((rowInBand(v.first.row) && rowInBand(v.last.row)) ||
                (columnInBand(v.first.column) && columnInBand(v.last.column)))
                return {};
            const auto& rows = worksheet->VisibleRows();
            const auto& columns = worksheet->VisibleColumns();
            // An end inside the band moves to the pane's border. Item turns the position back into
            // a sheet number, because RangeToRect expects those.
            if (rowInBand(v.first.row))
                r.first.row = std::max(rows.Item(topRow), 0);
            // Ending at topRow - 1 makes RangeToRect ask for the edge of topRow, so the rectangle
            // stops exactly at the pane's top.
            if (rowInBand(v.last.row))
                r.last.row = std::max(rows.Item(topRow - 1), 0);
            if (columnInBand(v.first.column))
                r.first.column = std::max(columns.Item(leftColumn), 0);
            if (columnInBand(v.last.column))
                r.last.column = std::max(columns.Item(leftColumn - 1), 0);
        }
    }
    CRect rect = RangeToRect(r);
    // The header is added only for a single selected range, and the test looks at the selection
    // itself, not at the range passed in. The top is raised by adding, as y grows upwards.
    if (includeHeaders && layout->Selection().ranges.size() == 1) {
        const _st_range& only = layout->Selection().ranges.front();
        if (only.IsEntireRow())
            rect.left -= m_rowHeaderWidth;
        else if (only.IsEntireColumn())
            rect.top += m_columnHeaderHeight;
    }
    return rect;
}

// Returns a sheet row number, or -1 when the point is over no listed row.
std::int32_t CDatasheetView::RowAt(int y)
{
    if (!worksheet)
        return -1;
    // The top edge belongs to the row and the bottom edge to the next one, so neighbours never
    // both match. A span at -200 of height 150 takes y from -200 to -349; a span of no height
    // matches nothing.
    for (std::size_t i = 0; i < m_frozenRows.size(); ++i)
        if (y <= m_frozenRows[i].pos && y > m_frozenRows[i].pos - m_frozenRows[i].size)
            return worksheet->VisibleRows().Item(static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (y <= m_rows[i].pos && y > m_rows[i].pos - m_rows[i].size)
            return worksheet->VisibleRows().Item(topRow + static_cast<std::int32_t>(i));
    return -1;
}

std::int32_t CDatasheetView::ColumnAt(int x)
{
    if (!worksheet)
        return -1;
    for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
        if (x >= m_frozenColumns[i].pos && x < m_frozenColumns[i].pos + m_frozenColumns[i].size)
            return worksheet->VisibleColumns().Item(static_cast<std::int32_t>(i));
    // The left edge is included and the right edge is not. The index is offset by leftColumn to
    // give the position, which Item turns into a sheet number.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (x >= m_columns[i].pos && x < m_columns[i].pos + m_columns[i].size)
            return worksheet->VisibleColumns().Item(leftColumn + static_cast<std::int32_t>(i));
    return -1;
}

_st_range CDatasheetView::CellAt(CPoint point)
{
    const std::int32_t row = RowAt(point.y);
    const std::int32_t column = ColumnAt(point.x);
    // Over the headers or beyond the last row or column there is no cell, and the result is
    // invalid.
    if (row < 0 || column < 0)
        return {};
    _st_range cell(_st_point(row, column));
    if (const _st_range* merged = worksheet->MergedRangeAt(row, column))
        cell = *merged;
    return cell;
}

// Finds the column whose right edge is within 30 units, 0.03 inch, of x. Unlike ColumnAt it
// returns a visible position, not a sheet number. When several edges are that close, the first in
// the list wins, frozen columns before scrolling ones.
std::int32_t CDatasheetView::ColumnBorderAt(int x)
{
    for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
        if (std::abs(gd::SpanEnd(m_frozenColumns[i], false) - x) <= 30)
            return static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (std::abs(gd::SpanEnd(m_columns[i], false) - x) <= 30)
            return leftColumn + static_cast<std::int32_t>(i);
    return -1;
}

// The same for the bottom edges of rows, also returning a visible position or -1.
std::int32_t CDatasheetView::RowBorderAt(int y)
{
    for (std::size_t i = 0; i < m_frozenRows.size(); ++i)
        if (std::abs(gd::SpanEnd(m_frozenRows[i], true) - y) <= 30)
            return static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (std::abs(gd::SpanEnd(m_rows[i], true) - y) <= 30)
            return topRow + static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t CDatasheetView::GetRowCount()
{
    // The count is kept once it is at least 1. An empty sheet gives 0 and is looked up again on
    // each call, so rows added later are noticed.
    if (m_rowCount < 1) {
        Utils::Assert(worksheet != nullptr, u"GetRowCount: Invalid sheet");
        m_rowCount = gd::UsedEnd(*worksheet).row + 1;
    }
    return m_rowCount;
}

std::int32_t CDatasheetView::GetColumnCount()
{
    // Cached on the same terms as the row count: 0 is never taken as final.
    if (m_columnCount < 1) {
        Utils::Assert(worksheet != nullptr, u"GetColumnCount: Invalid sheet");
        m_columnCount = gd::UsedEnd(*worksheet).column + 1;
    }
    return m_columnCount;
}

// Writes the new top row to the layout object; the member topRow takes it over in LayoutView.
void CDatasheetView::SetTopRow(std::int32_t row)
{
    auto* layout = Layout();
    if (!layout || row == topRow)
        return;
    // The same bounds as in LayoutView, so the stored value is one that the layout pass will not
    // alter.
    layout->SetTopRow(std::clamp(std::max(row, GetFrozenRows()), 0, kRowLimit - 1));
}

void CDatasheetView::SetLeftColumn(std::int32_t column)
{
    auto* layout = Layout();
    if (!layout || column == leftColumn)
        return;
    // Held between the frozen columns and the last column, as LayoutView does when it reads the
    // value back.
    layout->SetLeftColumn(std::clamp(std::max(column, GetFrozenColumns()), 0, kColumnLimit - 1));
}

// Sets how far the scrollbars reach: the used range, or the part now in view if that goes farther,
// plus a tenth so that there is room to scroll on.
void CDatasheetView::UpdateScrollExtents()
{
    if (!worksheet) {
        m_rowExtent = m_columnExtent = 0;
        return;
    }
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    const _st_range& used = worksheet->UsedRange().range;
    if (used.IsValid()) {
        // Hidden rows take no position, so they are taken off the count.
        rows = used.last.row - worksheet->VisibleRows().HiddenCount() + 1;
        columns = used.last.column - worksheet->VisibleColumns().HiddenCount() + 1;
    }
    rows = std::max({rows, 100, bottomRow});
    // With 500 rows the extent is 550. Near the end of the sheet the added tenth would pass the
    // limit, and the limit is used instead.
    m_rowExtent = rows / 10 >= kRowLimit - rows ? kRowLimit : rows + rows / 10;
    // At least 40 columns are offered, and 44 with the added tenth, however small the used range
    // is.
    columns = std::max({columns, leftColumn, 40, rightColumn});
    m_columnExtent = columns / 10 >= kColumnLimit - columns ? kColumnLimit : columns + columns / 10;
}

void CDatasheetView::UpdateVerticalScrollbar()
{
    auto* bar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(GetVerticalScrollbar());
    if (!bar || !worksheet)
        return;
    bar->SetEnabled(IsVisible() && IsEnabled());
    const _st_range& area = worksheet->ScrollArea();
    // A valid scroll area sets both ends of the bar. Otherwise it starts after the frozen rows,
    // which cannot be scrolled to.
    const std::int32_t low = area.IsValid() ? area.first.row : GetFrozenRows();
    // More frozen rows than the extent holds would put the maximum below the minimum, so it is
    // raised to low.
    const std::int32_t high = area.IsValid() ? area.last.row : std::max(m_rowExtent - 1, low);
    bar->SetMin(static_cast<std::uint32_t>(low));
    bar->SetMax(static_cast<std::uint32_t>(high));
    // One less than the number of rows listed, so that a page keeps one row in view: with rows 20
    // to 54 the step is 34 and row 54 becomes the top. It is never less than 1.
    bar->SetLargeChange(std::max(bottomRow - topRow, 1));
    bar->SetScrollValue(static_cast<std::uint32_t>(topRow));
}

void CDatasheetView::UpdateHorizontalScrollbar()
{
    auto* bar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(GetHorizontalScrollbar());
    if (!bar || !worksheet)
        return;
    bar->SetEnabled(IsVisible() && IsEnabled());
    const _st_range& area = worksheet->ScrollArea();
    const std::int32_t low = area.IsValid() ? area.first.column : GetFrozenColumns();
    // The maximum is kept from falling below the minimum, as for the vertical bar.
    const std::int32_t high = area.IsValid() ? area.last.column : std::max(m_columnExtent - 1, low);
    bar->SetMin(static_cast<std::uint32_t>(low));
    bar->SetMax(static_cast<std::uint32_t>(high));
    bar->SetLargeChange(std::max(rightColumn - leftColumn, 1));
    bar->SetScrollValue(static_cast<std::uint32_t>(leftColumn));
}

void CDatasheetView::OnVerticalScroll(std::uint32_t position)
{
    // The limit is applied while the value is still unsigned, so a huge position cannot turn
    // negative in the cast.
    SetTopRow(static_cast<std::int32_t>(std::min<std::uint32_t>(position, kRowLimit - 1)));
    const auto p = static_cast<std::int32_t>(position);
    // Within the last tenth of the extent the range is computed again, so the bar grows as the
    // user goes on. With an extent of 550, position 500 leaves 50, less than 55; if bottomRow is
    // then 530, the new extent is 583.
    if (m_rowExtent != kRowLimit && m_rowExtent - p < m_rowExtent / 10) {
        UpdateScrollExtents();
        UpdateVerticalScrollbar();
    }
    Invalidate();
}

void CDatasheetView::OnHorizontalScroll(std::uint32_t position)
{
    SetLeftColumn(static_cast<std::int32_t>(std::min<std::uint32_t>(position, kColumnLimit - 1)));
    const auto p = static_cast<std::int32_t>(position);
    // The same growth for columns, which stops once the extent has reached kColumnLimit.
    if (m_columnExtent != kColumnLimit && m_columnExtent - p < m_columnExtent / 10) {
        UpdateScrollExtents();
        UpdateHorizontalScrollbar();
    }
    Invalidate();
}

// Chooses the top row and left column for the range, each axis by itself, and leaves an axis alone
// if the range already lies inside the view there.
void CDatasheetView::ScrollIntoView(const _st_range& range)
{
    if (!worksheet || !range.IsValid())
        return;
    const _st_range v = ToVisibleRange(range);
    const CRect client = GetClientRect();
    const bool headers = AreHeadersVisible();
    const bool haveBoth = !m_rows.empty() && !m_columns.empty();
    // The height left for scrolling rows. The first scrolling row's position is negative and
    // covers both the header and the frozen rows: a client height of 5000 with that row at -400
    // leaves 4600.
    const int height = (client.top - client.bottom) -
                       (haveBoth ? -m_rows.front().pos : (headers ? m_columnHeaderHeight : 0));
    const int width =
        (client.right - client.left) - (haveBoth ? m_columns.front().pos : (headers ? m_rowHeaderWidth : 0));
    const std::int32_t frozenRows = GetFrozenRows();
    const std::int32_t frozenColumns = GetFrozenColumns();

    // An entire column has no row to scroll to, and a range that starts in the frozen rows is
    // already in view.
    if (!range.IsEntireColumn() && v.first.row >= frozenRows) {
        std::int32_t top = topRow;
        const std::int32_t visibleRows = static_cast<std::int32_t>(m_rows.size());
        if (v.first.row < topRow) {
            top = v.first.row;
        } else if (v.first.row < bottomRow && v.last.row > bottomRow && v.last.row - v.first.row + 1 < visibleRows) {
            // The range starts in view but runs past the bottom, and it would fit. The top moves
            // down by the overhang: with rows 20 to 54 in view and a range from 50 to 58, it
            // becomes 24.
            top = v.last.row + topRow - bottomRow;
        } else if (v.first.row >= bottomRow) {
            // Rows of no height would make both walks run to the sheet's
            // ends: neither goes further than a view can list.
            int sum = 0;
            // Row bottomRow itself comes here too, as it may be cut off. The range's own height is
            // summed first, up to the height of the pane.
            for (std::int32_t r = v.first.row; r <= v.last.row && r < v.first.row + kColumnLimit && sum < height; ++r)
                sum += GetRowHeight(r);
            top = v.first.row;
            // Rows above the range are then added as long as everything fits, which places the
            // range at the lower end of the pane. A range taller than the pane keeps its first row
            // at the top.
            while (top > frozenRows && top > v.first.row - kColumnLimit && sum + GetRowHeight(top - 1) <= height) {
                sum += GetRowHeight(top - 1);
                --top;
            }
        }
        SetTopRow(top);
    }
    if (!range.IsEntireRow() && v.first.column >= frozenColumns) {
        std::int32_t left = leftColumn;
        const std::int32_t visibleColumns = static_cast<std::int32_t>(m_columns.size());
        if (v.first.column < leftColumn) {
            left = v.first.column;
        } else if (v.first.column < rightColumn && v.last.column > rightColumn &&
                   v.last.column - v.first.column + 1 < visibleColumns) {
            // The horizontal overhang is made up in the same way, with positions instead of
            // widths.
            left = v.last.column + leftColumn - rightColumn;
        } else if (v.first.column >= rightColumn) {
            int sum = 0;
            for (std::int32_t c = v.first.column; c <= v.last.column && sum < width; ++c)
                sum += GetColumnWidth(c);
            left = v.first.column;
            // Steps left while another column still fits, and stops at the frozen columns, which
            // are not part of the pane.
            while (left > frozenColumns && sum + GetColumnWidth(left - 1) <= width) {
                sum += GetColumnWidth(left - 1);
                --left;
            }
        }
        SetLeftColumn(left);
    }
}

void CDatasheetView::Refresh()
{
    // The extents come first, because the layout pass ends by setting the scrollbars from them.
    UpdateScrollExtents();
    LayoutWhenAllowed();
    Invalidate();
}

// Covers the scrolling pane in sheet numbers and leaves out the frozen rows and columns.
_st_range CDatasheetView::GetVisibleRange()
{
    if (!worksheet)
        return {};
    const auto& rows = worksheet->VisibleRows();
    const auto& columns = worksheet->VisibleColumns();
    // Empty span lists put bottomRow and rightColumn one before the first position; the maximum
    // keeps the range from running backwards.
    return {{rows.Item(topRow), columns.Item(leftColumn)},
            {rows.Item(std::max(bottomRow, topRow)), columns.Item(std::max(rightColumn, leftColumn))}};
}

// Partial overlap is enough, but it must hold on both axes.
bool CDatasheetView::IsRangeVisible(const _st_range& range)
{
    if (!worksheet || !range.IsValid())
        return false;
    const _st_range v = ToVisibleRange(range);
    // A range that starts in the frozen rows counts as visible on this axis. With 2 frozen rows
    // and rows 20 to 54 in the pane, positions 10 to 19 are out of view and 10 to 20 are not.
    const bool rows = v.first.row < GetFrozenRows() || (v.last.row >= topRow && v.first.row <= bottomRow);
    const bool columns =
        v.first.column < GetFrozenColumns() || (v.last.column >= leftColumn && v.first.column <= rightColumn);
    return rows && columns;
}

// Of a selection with several ranges, the first alone is returned, together with the sheet's
// index.
_st_ref CDatasheetView::GetSelectionRef()
{
    auto* layout = Layout();
    if (!worksheet || !layout || layout->Selection().ranges.empty())
        return Spreadsheet::Clipboard::EmptyReference();
    return _st_ref(worksheet->SheetIndex(), layout->Selection().ranges.front());
}

} // namespace VirtualControls
