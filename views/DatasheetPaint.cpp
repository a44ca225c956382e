// Painting of the worksheet view from the last layout pass: background,
// selection, grid lines, fills, comment marks, borders, reference
// highlights, cell contents with data bars and icons, headers, selection
// frames, the copy marquee and the frozen-pane lines.

#include "views/DatasheetView.h"

#include "drawing/BorderPen.h"
#include "drawing/CellLooks.h"
#include "drawing/CellRichText.h"
#include "drawing/CellText.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "drawing/ModelColour.h"
#include "drawing/RichText.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "foundation/UserInterfaceDefaults.h"
#include "model/Application.h"
#include "model/Border.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/Style.h"
#include "model/vba/SheetViews.h"
#include "platform/Font.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>

namespace VirtualControls {

namespace datasheet_paint_detail {

constexpr std::uint32_t kGridLine = 0xDDDCDA;
constexpr std::uint32_t kSelectionFill = 0xE6E6E6;
constexpr std::uint32_t kHeaderBand = 0xF0F0F0;
constexpr std::uint32_t kHeaderSelected = 0xD2D2D2;
constexpr std::uint32_t kHeaderLine = 0xA5A3A1;
constexpr std::uint32_t kHeaderText = 0x555351;
constexpr std::uint32_t kHeaderTextSelected = 0x000000;
constexpr std::uint32_t kFrameFocused = 0xBF6408;
constexpr std::uint32_t kFrameUnfocused = 0x7F7F7F;
constexpr std::uint32_t kCommentMark = 0x0000FF;

// A rectangle that reaches into the client from the top-left corner.
bool Visible(const CRect& r) { return r.bottom < 0 && r.right > 0; }

} // namespace datasheet_paint_detail

namespace pd = datasheet_paint_detail;

// The font is made on the first call and kept in m_headerFont, which owns the pointer handed back.
// Once it exists neither the zoom nor the book's normal font is looked at again, so a change of
// either shows in the headers only after m_headerFont has been reset.
Platform::Font* CDatasheetView::HeaderFont(DrawingLib::IDeviceContext& dc)
{
    if (m_headerFont)
        return m_headerFont.get();
    const double zoom = GetZoom();
    const auto& ui = Spreadsheet::Defaults::UserInterface::Instance();
    Spreadsheet::Font font;
    font.SetName(ui.FontName());
    // Zoomed sizes are truncated; at 100% a half point (10.5) stays.
    const auto zoomed = [zoom](double size) { return zoom == 1.0 ? size : std::trunc(size * zoom); };
    // At a zoom of 0.75 a size of 11 becomes 8.25 and is cut to 8.
    font.size = zoomed(ui.FontSize());
    // The normal font's look; its size only where it gives one (a damaged
    // book's font of no height would make the headers one point tall).
    if (Spreadsheet::Style* normal = book ? SpreadsheetExtractors::NormalStyle(book) : nullptr)
        if (const Spreadsheet::Font* own = SpreadsheetExtractors::Font(book, normal->font)) {
            // The assignment below overwrites the whole font, size included, so the size worked
            // out from the interface font is kept aside for a normal font that gives none.
            const double interfaceSize = font.size;
            font = *own;
            font.size = own->size > 0 ? zoomed(own->size) : interfaceSize;
        }
    // Truncation can reach zero: a size of 8 at a zoom of 0.1 gives 0.8 and then 0. The negated
    // test also catches a size that is not a number.
    if (!(font.size > 0))
        font.size = 1;
    // The size already carries the zoom, so the factor here stays 1.0; passing the zoom again
    // would scale the headers twice.
    m_headerFont = TextDrawingUtils::CreateFont(TextDrawingUtils::MakeLogFont(&font, 1.0), dc);
    return m_headerFont.get();
}

// Tells the background painting whether to shade a fill. The record's whole range has to lie
// within a single selected range, so a merged cell that is only partly selected does not count.
bool CDatasheetView::IsSelected(const CDrawInfo& info)
{
    auto* layout = Layout();
    if (!layout)
        return false;
    // The active cell stays unshaded inside the selection. Only the top-left corners are compared,
    // because a merged record covers more than one cell and still has to match when the active
    // cell starts at its corner.
    if (info.range.first == layout->activeCell.first)
        return false;
    for (const _st_range& r : layout->Selection().ranges)
        if (r.Contains(info.range))
            return true;
    return false;
}

// Draws back to front, so the order of the calls decides what covers what. It works from the spans
// and records already built and lays nothing out itself; a change in the sheet shows only after
// those have been rebuilt.
void CDatasheetView::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    dc.FillRect(client, backgroundColour);
    if (m_sheetPicture)
        DrawSheetPicture(dc, client);
    dc.SetBkMode(1);
    auto* layout = Layout();
    // Without a sheet or layout the background and picture are the whole painting. The code below,
    // DrawOverlay included, uses both pointers without testing them again, so this return has to
    // stay ahead of it.
    if (!worksheet || !layout)
        return;

    for (const _st_range& range : layout->Selection().ranges) {
        const CRect r = SelectionRangeToRect(range, false);
        if (pd::Visible(r))
            dc.FillRect(r, pd::kSelectionFill);
        // The active cell is cleared again after each range, not once before the loop, because a
        // later range that overlaps it would otherwise leave it grey.
        const CRect active = RangeToRect(layout->activeCell);
        if (pd::Visible(active))
            dc.FillRect(active, backgroundColour);
    }

    const int one = OnePixel();
    if (controlModel && controlModel->GridLinesShown()) {
        // Grid lines end at the last laid out row and column, not at the client edge. Y falls
        // going down, so a row's lower edge is its position less its size: a last row at -300 with
        // a size of 200 gives -500. The frozen spans stand in when no scrolled ones exist.
        const int lowest = !m_rows.empty()         ? m_rows.back().pos - m_rows.back().size
                           : !m_frozenRows.empty() ? m_frozenRows.back().pos - m_frozenRows.back().size
                                                   : 0;
        const int rightmost = !m_columns.empty()         ? m_columns.back().pos + m_columns.back().size
                              : !m_frozenColumns.empty() ? m_frozenColumns.back().pos + m_frozenColumns.back().size
                                                         : 0;
        for (const auto* list : {&m_frozenColumns, &m_columns})
            for (const CSpan& c : *list)
                dc.DrawLine({c.pos + c.size, 0}, {c.pos + c.size, lowest}, one, pd::kGridLine, 0);
        for (const auto* list : {&m_frozenRows, &m_rows})
            for (const CSpan& r : *list)
                dc.DrawLine({0, r.pos - r.size}, {rightmost, r.pos - r.size}, one, pd::kGridLine, 0);
        // No grid line crosses a merged cell.
        for (const auto& info : m_records)
            if (info && info->cell && info->cell->IsMerged() && info->range.first != info->range.last) {
                // The rectangle is drawn in by one pixel on each side, so the grid lines around
                // the merged cell survive and just those inside it are painted over. As y falls
                // going down, top less one pixel is inside the cell.
                const CRect& c = info->cellRect;
                dc.FillRect({c.left + one, c.top - one, c.right - one, c.bottom + one}, windowColour);
            }
    }

    // Fills, borders and contents each get a pass of their own over the records. Text may run on
    // over an empty neighbour, and in one joint pass that neighbour's fill, drawn later, would
    // cover it.
    for (const auto& info : m_records)
        DrawCellBackground(dc, info.Get());
    for (const auto& info : m_records)
        DrawBorders(dc, *info);
    // Highlights go between the borders and the contents, so their fill tints the cell without
    // lying over its text.
    DrawHighlights(dc);
    for (const auto& info : m_records)
        DrawContent(dc, *info);
    if (!m_rows.empty() && !m_columns.empty()) {
        DrawChildren(dc);
        DrawComments(dc);
    }
    // The headers come after the cells because cell rectangles and overflowing text can reach
    // under the header bands; the bands then cover them. The selection frames follow, since they
    // also draw on the bands.
    if (AreHeadersVisible())
        DrawOverlay(dc, client);

    const Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    // When the copied range is the selection itself, a solid frame of the same width would lie
    // along the same edges as the marquee and fill the gaps between its dashes. The marquee is
    // then drawn alone.
    const bool marqueeStandsIn = m_copyMarquee && clipboard.SourceReference() == GetSelectionRef();
    if (controlModel && !controlModel->SelectionHidden() && !marqueeStandsIn)
        for (const _st_range& range : layout->Selection().ranges)
            DrawSelectionFrame(dc, range);
    if (m_copyMarquee)
        DrawCopyMarquee(dc);

    // The line stands where the first scrolled row begins. Both lists are tested: with no frozen
    // rows there is nothing to divide, and front() on an empty list of scrolled rows would be
    // undefined.
    if (!m_frozenRows.empty() && !m_rows.empty())
        dc.DrawLine({client.left, m_rows.front().pos}, {client.right, m_rows.front().pos}, one, pd::kHeaderLine, 0);
    if (!m_frozenColumns.empty() && !m_columns.empty())
        dc.DrawLine({m_columns.front().pos, client.top}, {m_columns.front().pos, client.bottom}, one, pd::kHeaderLine,
                    0);
}

void CDatasheetView::DrawSheetPicture(DrawingLib::IDeviceContext& dc, const CRect& client)
{
    // Tiles down each column, then the next column; neighbours overlap by
    // one pixel.
    const int width = Utils::PixelsToHiEnglishX(m_sheetPicture->GetWidth());
    const int height = Utils::PixelsToHiEnglishY(m_sheetPicture->GetHeight());
    const int one = OnePixel();
    // The loops below advance by the picture's size less one pixel. A picture of one pixel or less
    // would give a step of zero or below, and the loops would never end.
    if (width <= one || height <= one)
        return;
    // With a width of 500 and a pixel of 10 the tiles start at 0, 490 and 980 from the client's
    // left. The y loop counts downwards because lower positions have smaller values, and the last
    // tiles may run past the client's edges.
    for (int x = client.left; x < client.right; x += width - one)
        for (int y = client.top; y > client.bottom; y -= height - one)
            dc.DrawImage(m_sheetPicture, {x, y, x + width, y - height});
}

// Paints the fill of one record and then its comment mark, which does not depend on there being a
// fill. Theme or palette lookups need the book, so without one neither fill branch draws.
void CDatasheetView::DrawCellBackground(DrawingLib::IDeviceContext& dc, const CDrawInfo* info)
{
    Utils::Assert(info != nullptr, u"DrawCellBackground: invalid cell data");
    if (info->fill && info->fill->GetPattern() == Spreadsheet::Fill::PatternSolid && book) {
        std::uint32_t colour = DrawingLib::ResolveModelColour(*book, info->fill->Foreground());
        // A selected solid fill is painted once with a changed top byte instead of being shaded by
        // a second rectangle as pattern fills are. The OR can only set bits; the lower three bytes
        // keep the cell's own colour.
        if (IsSelected(*info))
            colour |= 0x32000000;
        dc.FillRect(info->cellRect, colour);
    } else if (info->fill && book) {
        // A pattern that yields no fill paints nothing, and what Paint has already drawn there,
        // such as the selection grey, stays visible.
        if (auto fill = DrawingLib::CellPatternFill(*book, *info->fill)) {
            CstSharedPtr<DrawingLib::GraphicShape::CShape> shape(new DrawingLib::GraphicShape::CRectShape);
            shape->SetFill(fill);
            dc.DrawShape(shape, info->cellRect);
            // A selected cell is shaded over its fill, as a solid one is.
            if (IsSelected(*info))
                dc.FillRect(info->cellRect, pd::kSelectionFill | 0xB4000000);
        }
    }
    // The mark is a triangle in the top right corner with sides of 50 units at any zoom. For a
    // cell with right 1000 and top -200 its points are (950, -200), (1000, -200) and (1000, -250).
    if (info->cell && (info->cell->GetFlags() & Spreadsheet::Cell::HasComment)) {
        const CRect& c = info->cellRect;
        auto mark = new DrawingLib::GraphicShape::CPoligon;
        mark->AddPoint(c.right - 50, c.top);
        mark->AddPoint(c.right, c.top);
        mark->AddPoint(c.right, c.top - 50);
        // The shared pointer takes over the polygon created above; nothing else releases it.
        CstSharedPtr<DrawingLib::GraphicShape::CShape> shape(mark);
        shape->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(new DrawingLib::Fill::CSolid(pd::kCommentMark)));
        dc.DrawShape(shape, {c.right - 50, c.top, c.right, c.top - 50});
    }
}

// Draws the edges that TakeEdges left in the record, with a null edge meaning no line. Two
// neighbours can each hold a border for the edge they share; both are drawn, and the record later
// in m_records ends up on top.
void CDatasheetView::DrawBorders(DrawingLib::IDeviceContext& dc, const CDrawInfo& info)
{
    // Below 90% the wider lines are all reduced to one pixel, so they do not crowd the small
    // cells.
    const bool zoomedOut = GetZoom() < 0.9;
    const CRect& r = info.cellRect;
    const int one = OnePixel();
    auto draw = [&](const Spreadsheet::BorderElement* edge, CPoint a, CPoint b, bool vertical) {
        if (!edge || edge->Style() == 0)
            return;
        const std::uint32_t colour = book ? DrawingLib::ResolveModelColour(*book, edge->GetColor()) : 0;
        int width = one;
        if (!zoomedOut)
            switch (edge->Style()) {
            case 2: width = TwoPixels(); break;
            case 3: width = Utils::PixelsToHiEnglishX(3) + 1; break;
            case 5: width = 1; break;
            default: width = one; break;
            }
        // The zoom affects the width alone; the pen style is still taken from the edge, so a
        // broken line stays broken when zoomed out.
        dc.DrawLine(a, b, width, colour, DrawingLib::BorderPenStyle(*edge));
        // This style is drawn as two lines, the second two pixels to the right of a vertical edge
        // and two pixels above any other. With two pixels being 20 units, a bottom edge at -500
        // gets its second line at -480. Diagonals are passed as not vertical, so they too are
        // shifted upwards.
        if (edge->Style() == 4) {
            const int two = TwoPixels();
            const CPoint shift = vertical ? CPoint{two, 0} : CPoint{0, two};
            dc.DrawLine({a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}, one, colour, 0);
        }
    };
    draw(info.left, {r.left, r.top}, {r.left, r.bottom}, true);
    draw(info.right, {r.right, r.top}, {r.right, r.bottom}, true);
    draw(info.top, {r.left, r.top}, {r.right, r.top}, false);
    draw(info.bottom, {r.left, r.bottom}, {r.right, r.bottom}, false);
    draw(info.diagonalUp, {r.left, r.bottom}, {r.right, r.top}, false);
    draw(info.diagonalDown, {r.left, r.top}, {r.right, r.bottom}, false);
}

// A square of 80 units centred on the point, with a one pixel rim in the background colour that
// sets it off from the frame beneath. At (1000, -500) it covers 960 to 1040 across and -460 to
// -540 down.
void CDatasheetView::DrawHandle(DrawingLib::IDeviceContext& dc, CPoint at, std::uint32_t colour)
{
    const CRect square{at.x - 40, at.y + 40, at.x + 40, at.y - 40};
    dc.FillRect(square, colour);
    const int one = OnePixel();
    dc.FrameRect({square.left - one, square.top + one, square.right + one, square.bottom - one}, one,
                 backgroundColour);
}

// Clipping is done in positions among the visible rows and columns, the same measure as topRow and
// leftColumn, so hidden rows do not disturb the comparisons. The result is turned back into sheet
// numbers before RangeToRect is asked for a rectangle.
void CDatasheetView::DrawHighlights(DrawingLib::IDeviceContext& dc)
{
    const int w = TwoPixels();
    const std::int32_t frozenRows = GetFrozenRows();
    const std::int32_t frozenColumns = GetFrozenColumns();
    for (const Highlight& h : referenceHighlights) {
        if (!h.range.IsValid() || !worksheet)
            continue;
        const _st_range v = ToVisibleRange(h.range);
        // A range counts when it touches the frozen rows or the scrolled window. With two frozen
        // rows, topRow 10 and bottomRow 30, a range over positions 4 to 8 lies hidden between the
        // two and is skipped.
        const bool rows = v.first.row < frozenRows || (v.last.row >= topRow && v.first.row <= bottomRow);
        const bool columns =
            v.first.column < frozenColumns || (v.last.column >= leftColumn && v.first.column <= rightColumn);
        if (!rows || !columns)
            continue;
        _st_range clipped = v;
        // Only a range that starts below the frozen rows has its start moved. With topRow 10 and
        // bottomRow 30, positions 5 to 40 become 10 to 30, while a range starting in the frozen
        // pane keeps its first row.
        if (clipped.first.row >= frozenRows)
            clipped.first.row = std::max(clipped.first.row, topRow);
        clipped.last.row = std::min(clipped.last.row, bottomRow);
        if (clipped.first.column >= frozenColumns)
            clipped.first.column = std::max(clipped.first.column, leftColumn);
        clipped.last.column = std::min(clipped.last.column, rightColumn);
        const auto& vr = worksheet->VisibleRows();
        const auto& vc = worksheet->VisibleColumns();
        // Item turns a position into a sheet number. If row 5 alone is hidden, position 5 is row
        // 6, and using the position directly would mark the wrong cells.
        const _st_range numbers{{vr.Item(clipped.first.row), vc.Item(clipped.first.column)},
                                {vr.Item(clipped.last.row), vc.Item(clipped.last.column)}};
        CRect rect = RangeToRect(numbers);
        // The rectangle grows by the frame's width to the right and downwards, as in
        // DrawSelectionFrame and DrawCopyMarquee, so that the three kinds of outline sit alike
        // around a range.
        rect.right += w;
        rect.bottom -= w;
        dc.FillRect(rect, h.colour | 0xE5000000);
        dc.FrameRect(rect, w, h.colour);
        // A side that was clipped is not a real edge of the range. A handle is drawn only where
        // both sides of a corner are real, so a range that starts above topRow shows no handles at
        // its top.
        const bool top = clipped.first.row == v.first.row;
        const bool left = clipped.first.column == v.first.column;
        const bool bottom = clipped.last.row == v.last.row;
        const bool right = clipped.last.column == v.last.column;
        if (top && left)
            DrawHandle(dc, {rect.left, rect.top}, h.colour);
        if (top && right)
            DrawHandle(dc, {rect.right, rect.top}, h.colour);
        if (bottom && right)
            DrawHandle(dc, {rect.right, rect.bottom}, h.colour);
        if (bottom && left)
            DrawHandle(dc, {rect.left, rect.bottom}, h.colour);
    }
}

void CDatasheetView::DrawDataBar(DrawingLib::IDeviceContext& dc, const CDrawInfo& info)
{
    if (info.cell && book)
        DrawingLib::DrawCellDataBar(dc, *book, *info.cell, info.cellRect, TwoPixels());
}

// Lays the text over the data bar and icon. Rich text is tried first, turned and then level, and
// plain text last; at most one of the three is drawn.
void CDatasheetView::DrawContent(DrawingLib::IDeviceContext& dc, CDrawInfo& info)
{
    BeforeDrawContent(dc, info);
    const CRect content{info.cellRect.left + 40, info.cellRect.top, info.cellRect.right + 40, info.cellRect.bottom};
    DrawDataBar(dc, info);
    if (info.cell && book)
        if (const std::int32_t icon = DrawingLib::CellIcon(*info.cell); icon != Spreadsheet::IncrementalStyle::NoIcon)
            dc.DrawIcon(content, static_cast<std::uint32_t>(icon), 0x21);
    // Text higher than its rows shows cut at their edges; it runs on into
    // empty cells beside it, so it is not cut at the sides.
    const int across = std::max(info.cellRect.right - info.cellRect.left, info.textRect.right - info.textRect.left);
    // The scope holds the clip until the method returns; the bar and icon above are drawn before
    // it. For a cell from 1000 to 1600 with text from 900 to 2000, across is 1100 and the clip
    // runs from -200 to 3100, so only the row's top and bottom edges cut.
    const DrawingLib::CClipScope rows(dc, {std::min(info.cellRect.left, info.textRect.left) - across, info.cellRect.top,
                                           std::max(info.cellRect.right, info.textRect.right) + across,
                                           info.cellRect.bottom});
    // Turned runs stand in their cell as turned plain text does.
    if (info.richText && info.cell && book &&
        TextDrawingUtils::DrawTurnedCellRichText(dc, *book, *info.cell, info.cellRect, GetZoom()))
        return;
    if (info.richText && info.richText->GetLines() && !info.richText->GetLines()->empty()) {
        // The text rectangle is where the first run lies; the layout's
        // box starts that far above and to the left of it.
        const CPoint first = RichTextFirstLine(*info.richText);
        // BuildRecord added this same offset when it set textRect, and taking it off again gives
        // the layout's origin. With a first run 100 units down and textRect.top at -600, the
        // layout is drawn from -500.
        info.richText->Draw({info.textRect.left - first.x, info.textRect.top - first.y}, nullptr, dc);
    } else if (info.text) {
        // Plain text carries its own offsets from the cell, so it is placed by the cell's
        // rectangle moved in by 40 and not by textRect, which already contains those offsets.
        TextDrawingUtils::DrawText(*info.text, dc, content, GetZoom());
    }
}

std::u16string CDatasheetView::GetColumnName(std::int32_t column) { return _st_range::ColumnName(column); }

void CDatasheetView::DrawRowLabel(DrawingLib::IDeviceContext& dc, const CRect& rect, std::int32_t row)
{
    // Row numbers count from zero and labels from one. The digits are plain ASCII, so copying them
    // character by character into UTF-16 is enough.
    const std::u16string text = [&] {
        std::string digits = std::to_string(row + 1);
        return std::u16string(digits.begin(), digits.end());
    }();
    const CSize size = dc.GetTextExtent(text);
    // Centres the text in both directions, with y falling. In a row from -200 to -400 a text 100
    // high starts at -200 + (-400 + 100 + 200) / 2 = -250 and ends at -350, leaving 50 on either
    // side.
    dc.TextOut(rect.left + (rect.right - rect.left - size.cx) / 2, rect.top + (rect.bottom + size.cy - rect.top) / 2,
               text);
}

void CDatasheetView::DrawColumnLabel(DrawingLib::IDeviceContext& dc, const CRect& rect, std::int32_t column)
{
    const std::u16string text = GetColumnName(column);
    const CSize size = dc.GetTextExtent(text);
    dc.TextOut(rect.left + (rect.right - rect.left - size.cx) / 2, rect.top + (rect.bottom + size.cy - rect.top) / 2,
               text);
}

// Paints both bands first and then darkens the parts that belong to each selected range. Without a
// layout the bands stay plain.
void CDatasheetView::DrawHeaderBackground(DrawingLib::IDeviceContext& dc, const CRect& client)
{
    dc.FillRect({client.left, client.top, client.right, client.top - m_columnHeaderHeight}, pd::kHeaderBand);
    dc.FillRect({client.left, client.top, client.left + m_rowHeaderWidth, client.bottom}, pd::kHeaderBand);
    auto* layout = Layout();
    if (!layout)
        return;
    for (const _st_range& range : layout->Selection().ranges) {
        // The spans are numbered by visible position, so the range is converted to positions
        // before it is compared with them.
        const _st_range v = ToVisibleRange(range);
        auto columnCell = [&](const CSpan& s, std::int32_t p) {
            if (p >= v.first.column && p <= v.last.column)
                dc.FillRect({s.pos, client.top, s.pos + s.size, client.top - m_columnHeaderHeight}, pd::kHeaderSelected);
        };
        auto rowCell = [&](const CSpan& s, std::int32_t p) {
            if (p >= v.first.row && p <= v.last.row)
                dc.FillRect({client.left, s.pos, client.left + m_rowHeaderWidth, s.pos - s.size}, pd::kHeaderSelected);
        };
        for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
            columnCell(m_frozenColumns[i], static_cast<std::int32_t>(i));
        // The scrolled spans start at position leftColumn: with leftColumn 8 the third span is
        // position 10. The frozen spans above count from zero instead, which is why the two lists
        // need separate loops.
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            columnCell(m_columns[i], leftColumn + static_cast<std::int32_t>(i));
        for (std::size_t i = 0; i < m_frozenRows.size(); ++i)
            rowCell(m_frozenRows[i], static_cast<std::int32_t>(i));
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            rowCell(m_rows[i], topRow + static_cast<std::int32_t>(i));
    }
}

// The bands have to be painted before the lines and labels or they would cover them. The method
// uses worksheet without a test and relies on Paint having returned early when there is none.
void CDatasheetView::DrawOverlay(DrawingLib::IDeviceContext& dc, const CRect& client)
{
    DrawHeaderBackground(dc, client);
    const int one = OnePixel();
    const int band = client.top - m_columnHeaderHeight;
    dc.DrawLine({client.left, client.top}, {client.right, client.top}, one, pd::kHeaderLine, 0);
    dc.DrawLine({client.left, band}, {client.right, band}, one, pd::kHeaderLine, 0);
    // A span without size would put its line exactly on its neighbour's, so it is left out.
    for (const auto* list : {&m_frozenColumns, &m_columns})
        for (const CSpan& c : *list)
            if (c.size > 0)
                dc.DrawLine({c.pos + c.size, client.top}, {c.pos + c.size, band}, one, pd::kHeaderLine, 0);
    dc.DrawLine({client.left, client.top}, {client.left, client.bottom}, one, pd::kHeaderLine, 0);
    dc.DrawLine({client.left + m_rowHeaderWidth, client.top}, {client.left + m_rowHeaderWidth, client.bottom}, one,
                pd::kHeaderLine, 0);
    for (const auto* list : {&m_frozenRows, &m_rows})
        for (const CSpan& r : *list)
            if (r.size > 0)
                dc.DrawLine({client.left, r.pos - r.size}, {client.left + m_rowHeaderWidth, r.pos - r.size}, one,
                            pd::kHeaderLine, 0);

    // The label methods measure and draw with whatever font the context holds, so this selector
    // has to stay in scope until the last label is done.
    DrawingLib::CFontSelector selected(dc, HeaderFont(dc));
    dc.SetBkMode(1);
    auto* layout = Layout();
    const _st_range first = layout && !layout->Selection().ranges.empty() ? ToVisibleRange(layout->Selection().ranges.front())
                                                                           : _st_range();
    const auto& vr = worksheet->VisibleRows();
    const auto& vc = worksheet->VisibleColumns();
    auto column = [&](const CSpan& s, std::int32_t p) {
        if (s.size <= 0)
            return;
        const bool selected = first.IsValid() && p >= first.first.column && p <= first.last.column;
        dc.SetTextColor(selected ? pd::kHeaderTextSelected : pd::kHeaderText);
        // The label gets the sheet number and not the position, so the letters skip hidden
        // columns: with column B hidden, C follows A.
        DrawColumnLabel(dc, {s.pos, 0, s.pos + s.size, -m_columnHeaderHeight}, vc.Item(p));
    };
    auto row = [&](const CSpan& s, std::int32_t p) {
        if (s.size <= 0)
            return;
        const bool selected = first.IsValid() && p >= first.first.row && p <= first.last.row;
        dc.SetTextColor(selected ? pd::kHeaderTextSelected : pd::kHeaderText);
        DrawRowLabel(dc, {0, s.pos, m_rowHeaderWidth, s.pos - s.size}, vr.Item(p));
    };
    for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
        column(m_frozenColumns[i], static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        column(m_columns[i], leftColumn + static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < m_frozenRows.size(); ++i)
        row(m_frozenRows[i], static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        row(m_rows[i], topRow + static_cast<std::int32_t>(i));
}

// Moves the frame's left and top out from under the headers and tells whether anything is left to
// draw. With headers 400 wide and 200 high, {100, -100, 1000, -500} becomes {400, -200, 1000,
// -500}. A frame whose bottom is at -150 gives false; its edges may then be crossed, and callers
// must not draw it.
bool CDatasheetView::ClipToHeaders(CRect& frame)
{
    if (!AreHeadersVisible())
        return true;
    frame.left = std::max(frame.left, m_rowHeaderWidth);
    frame.top = std::min(frame.top, -m_columnHeaderHeight);
    return frame.bottom < -m_columnHeaderHeight && frame.right > m_rowHeaderWidth;
}

void CDatasheetView::DrawSelectionFrame(DrawingLib::IDeviceContext& dc, const _st_range& range)
{
    const int w = TwoPixels();
    const std::uint32_t colour = IsFocused() ? pd::kFrameFocused : pd::kFrameUnfocused;
    const CRect rect = SelectionRangeToRect(range, false);
    // A range whose rows or columns take no space gives a rectangle without area and gets no
    // frame.
    if (!pd::Visible(rect) || rect.right <= rect.left || rect.top <= rect.bottom)
        return;
    CRect frame{rect.left, rect.top, rect.right + w, rect.bottom - w};
    if (!ClipToHeaders(frame))
        return;
    dc.FrameRect(frame, w, colour);
    // The handle marks the range's own corner, so it uses the rectangle from before the frame was
    // widened.
    if (IsFocused())
        DrawHandle(dc, {rect.right, rect.bottom}, colour);
    if (AreHeadersVisible()) {
        const int one = OnePixel();
        // Two thin frames carry the selection onto the header bands. They take the clipped left
        // and top of the main frame, so a range that is partly scrolled away does not spill into
        // the corner where the bands meet.
        dc.FrameRect({frame.left, 0, rect.right + one, -(m_columnHeaderHeight + one)}, one, colour);
        dc.FrameRect({0, frame.top, m_rowHeaderWidth + one, rect.bottom - one}, one, colour);
    }
}

// Besides drawing the marquee this moves its dashes on for the next painting, so it changes the
// view's state each time it draws.
void CDatasheetView::DrawCopyMarquee(DrawingLib::IDeviceContext& dc)
{
    const int w = TwoPixels();
    const std::uint32_t colour = IsFocused() ? pd::kFrameFocused : pd::kFrameUnfocused;
    const Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    CRect rect = RangeToRect(clipboard.SourceReference().range);
    if (!pd::Visible(rect) || rect.right <= rect.left || rect.top <= rect.bottom)
        return;
    rect.right += w;
    rect.bottom -= w;
    if (!ClipToHeaders(rect))
        return;
    // The shape is built on first use and kept; later paintings change its dash offset.
    if (!m_marqueeShape) {
        m_marqueeShape = CstSharedPtr<DrawingLib::GraphicShape::CShape>(new DrawingLib::GraphicShape::CRectShape);
        auto* outline = new DrawingLib::GraphicShape::COutline(colour, w);
        outline->dashStyle = 3;
        m_marqueeShape->SetOutline(CstSharedPtr<DrawingLib::GraphicShape::COutline>(outline));
    }
    // The shape gives out its outline as const. The object was created as non-const above, so
    // writing through the cast is well defined.
    const_cast<DrawingLib::GraphicShape::COutline*>(m_marqueeShape->GetOutline().Get())->dashOffset = m_marqueeDashOffset;
    dc.DrawShape(m_marqueeShape, rect);
    // The offset moves with each painting. Starting from 0 it runs 30, 60 and so on to 180; the
    // next step, 210, is over 200 and goes back to 0, so the cycle takes seven paintings.
    m_marqueeDashOffset += 30;
    if (m_marqueeDashOffset > 200)
        m_marqueeDashOffset = 0;
}

// The timer only asks for a repaint; DrawCopyMarquee then moves the dashes. Without a marquee
// nothing is repainted.
void CDatasheetView::OnTimer(bool firstTimer)
{
    if (!firstTimer && m_copyMarquee)
        Invalidate();
}

} // namespace VirtualControls
