// The layout records of the visible cells: where each cell lies, which
// fill, edges and text it shows, merged ranges drawn once, text that
// overflows into the view from the left, and the areas of hyperlinks.

#include "views/DatasheetView.h"

#include "controls/Form.h"
#include "drawing/CellText.h"
#include "drawing/ModelColour.h"
#include "drawing/CellRichText.h"
#include "drawing/RichText.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/FormattedValue.h"
#include "model/Hyperlink.h"
#include "model/IncrementalStyle.h"
#include "model/RichText.h"
#include "model/Row.h"
#include "model/Style.h"
#include "model/vba/SheetViews.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>

namespace VirtualControls {

namespace datasheet_records_detail {

// Gives null for a missing book, an unset index or a format without a fill, which BuildRecord
// reads as a sign to try its next source. The fill belongs to the book's format, not to the
// caller.
const Spreadsheet::Fill* PartialFill(Spreadsheet::Book* book, std::uint16_t index)
{
    if (!book || index == Spreadsheet::Cell::NoIndex)
        return nullptr;
    const Spreadsheet::IncrementalStyle* partial = book->IncrementalStyles().Item(index);
    return partial ? partial->fill.Get() : nullptr;
}

// Like PartialFill, but for a full format, which names its fill by an index that is looked up in
// the book.
const Spreadsheet::Fill* FormatFill(Spreadsheet::Book* book, std::uint16_t index)
{
    const Spreadsheet::Style* format = book ? SpreadsheetExtractors::Style(book, index) : nullptr;
    return format ? SpreadsheetExtractors::Fill(book, format->fill) : nullptr;
}

// Each edge the border sets replaces the record's; the diagonals only when
// the border's cell owns the record's corners (a merge's first cell).
void TakeEdges(CDatasheetView::CDrawInfo& info, const Spreadsheet::Border* border, bool diagonals = true)
{
    if (!border)
        return;
    // An edge that is missing or has style 0 leaves the target as it was. This lets two borders be
    // taken one after the other, the second replacing just the edges it really sets.
    auto take = [](const Spreadsheet::BorderElement*& target, const Spreadsheet::Border::Edge& edge) {
        if (edge && edge->Style() != 0)
            target = edge.Get();
    };
    take(info.bottom, border->Bottom());
    take(info.left, border->Left());
    take(info.top, border->Top());
    take(info.right, border->Right());
    if (diagonals) {
        take(info.diagonalUp, border->DiagonalUp());
        take(info.diagonalDown, border->DiagonalDown());
    }
}

// The cell's own border record: its partial format's, else its format's,
// else the normal style's. Records of the book, so they outlive the pass.
const Spreadsheet::Border* OwnBorder(Spreadsheet::Book* book, const Spreadsheet::Cell& cell)
{
    if (!book)
        return nullptr;
    // A partial format that has a border replaces the cell's border as a whole; its unset edges
    // are not filled in from the full format.
    if (const auto* partial = cell.Overlay(); partial && partial->border)
        return partial->border.Get();
    const Spreadsheet::Style* format = SpreadsheetExtractors::Style(book, cell.StyleIndex());
    // The normal style steps in when the cell's format cannot be found, not when that format
    // merely has no lines.
    if (!format)
        format = SpreadsheetExtractors::NormalStyle(book);
    return format ? SpreadsheetExtractors::Border(book, format->border) : nullptr;
}

bool IsEmptyValue(const Spreadsheet::Cell& cell) { return cell.Value().IsEmpty(); }

} // namespace datasheet_records_detail

namespace rd = datasheet_records_detail;

CstSharedPtr<CDatasheetView::CDrawInfo> CDatasheetView::CreateDrawInfo()
{
    return CstSharedPtr<CDrawInfo>(new CDrawInfo);
}

// BuildRecord uses this to choose between the two kinds of layout. Extra data holding something
// other than rich text gives false, and the cell is then laid out as plain text.
bool CDatasheetView::HasRichText(const Spreadsheet::Cell& cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    return extra && extra->richText && Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get());
}

// Needs the row and column spans of the current layout and builds the records from scratch. They
// are stored row by row, each row starting with the cell whose text runs in from the left, and
// Paint draws them in that order.
void CDatasheetView::BuildRecords(DrawingLib::IDeviceContext& dc)
{
    m_records.clear();
    m_hyperlinks.clear();
    if (!worksheet)
        return;
    const auto& visibleRows = worksheet->VisibleRows();
    const auto& visibleColumns = worksheet->VisibleColumns();
    // Rows are collected as sheet numbers. With two frozen rows and topRow 10 the positions read
    // are 0, 1, 10, 11 and onwards, so the rows scrolled away between the panes get no records.
    std::vector<std::pair<std::int32_t, int>> rows; // number, height
    for (std::size_t i = 0; i < m_frozenRows.size(); ++i)
        rows.emplace_back(visibleRows.Item(static_cast<std::int32_t>(i)), m_frozenRows[i].size);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        rows.emplace_back(visibleRows.Item(topRow + static_cast<std::int32_t>(i)), m_rows[i].size);
    std::vector<std::pair<std::int32_t, int>> columns;
    for (std::size_t i = 0; i < m_frozenColumns.size(); ++i)
        columns.emplace_back(visibleColumns.Item(static_cast<std::int32_t>(i)), m_frozenColumns[i].size);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        columns.emplace_back(visibleColumns.Item(leftColumn + static_cast<std::int32_t>(i)), m_columns[i].size);

    // With headers shown, text that ends under the row header would be covered anyway, so it has
    // to reach past the header's right edge to count.
    const int leftLimit = AreHeadersVisible() ? m_rowHeaderWidth : 0;
    Spreadsheet::Columns& columnTable = worksheet->GetColumns();
    for (const auto& [row, height] : rows) {
        if (row < 0 || height <= 0 || worksheet->GetRows().IsHidden(row))
            continue;
        if (!columns.empty()) {
            // Only the nearest filled cell to the left can run into the view.
            const Spreadsheet::Row* rowObject = worksheet->FindRow(row);
            // The scan starts at the row's widest column ever used, not at
            // a view scrolled far to the right of it.
            const std::int32_t start =
                rowObject ? std::min(columns.front().first - 1, rowObject->LastUsedColumn()) : -1;
            // With the first column at 50 and the row used up to column 3, the scan starts at 3.
            // Where columns are frozen, the first entry is the first visible column and just
            // hidden ones lie before it, so nothing runs in. A row without an object gives -1 and
            // skips the loop.
            for (std::int32_t c = start; c >= 0; --c) {
                if (columnTable.IsHidden(c))
                    continue;
                const Spreadsheet::Cell* cell = worksheet->FindCell(rowObject, c);
                // Empty cells let text pass over them, so the search goes on to the left.
                if (!cell || rd::IsEmptyValue(*cell))
                    continue;
                CstSharedPtr<CDrawInfo> info = BuildRecord(dc, row, c);
                // The record is kept only when its text reaches the view. The search ends here
                // either way, because a filled cell blocks the text of those farther left.
                if (info && info->textRect.right > leftLimit) {
                    OnDrawInfoAdded(*info);
                    m_records.push_back(info);
                }
                break;
            }
        }
        for (const auto& [column, width] : columns) {
            if (column < 0 || width <= 0)
                continue;
            // An empty result is normal: the position has nothing to draw, or it belongs to a
            // merged range that another position draws.
            if (CstSharedPtr<CDrawInfo> info = BuildRecord(dc, row, column)) {
                OnDrawInfoAdded(*info);
                m_records.push_back(info);
            }
        }
    }
    RebuildChildViews();
}

// Takes sheet numbers, not visible positions. The result is empty for a position with neither cell
// nor fill, and for the parts of a merged range that do not draw it. Text layouts come from
// textCache and richTextCache and are added there when absent.
CstSharedPtr<CDatasheetView::CDrawInfo> CDatasheetView::BuildRecord(DrawingLib::IDeviceContext& dc, std::int32_t row,
                                                                    std::int32_t column)
{
    Spreadsheet::Cell* cell = worksheet->FindCell(row, column);
    // Cells inside a merged range exist only where something was written;
    // an empty position draws as part of its range through the top-left cell.
    if (!cell)
        if (const _st_range* merged = worksheet->MergedRangeAt(row, column))
            cell = worksheet->FindCell(merged->first.row, merged->first.column);
    const Spreadsheet::Row* rowObject = worksheet->FindRow(row);
    const std::uint16_t rowPartial = rowObject ? rowObject->IncrementalStyleIndex() : Spreadsheet::Cell::NoIndex;
    const std::uint16_t rowFormat = rowObject ? rowObject->StyleIndex() : Spreadsheet::Cell::NoIndex;
    const std::uint16_t columnFormat = worksheet->GetColumns().StyleIndex(column);
    const _st_range single(_st_point(row, column));

    if (!cell) {
        // Without a cell the first source that gives a fill wins: the row's partial format,
        // conditional formats, the row's format, then the column's. Conditional formats are
        // evaluated only when the sheet has any, as this runs for each empty position in view.
        const Spreadsheet::Fill* fill = rd::PartialFill(book, rowPartial);
        if (!fill && worksheet->GetConditionalFormats().Count() != 0)
            fill = rd::PartialFill(book, WbLib::ConditionalFormatting::EmptyPositionOverlay(*worksheet, {row, column}));
        if (!fill)
            fill = rd::FormatFill(book, rowFormat);
        if (!fill)
            fill = rd::FormatFill(book, columnFormat);
        // Without a fill no record is made, and the position shows what Paint drew beneath it.
        if (!fill)
            return {};
        // The record has no cell, which DrawContent and DrawCellBackground allow for by testing
        // it; code that reads records has to do the same.
        CstSharedPtr<CDrawInfo> info = CreateDrawInfo();
        info->range = single;
        info->cellRect = info->textRect = RangeToRect(single);
        info->fill = fill;
        return info;
    }

    CstSharedPtr<CDrawInfo> info = CreateDrawInfo();
    info->range = single;
    info->cellRect = info->textRect = RangeToRect(single);
    info->cell = cell;
    // The order of precedence runs from the row's partial format through the cell's own partial
    // format and format to the formats of row and column. Each step is taken only while no fill
    // has been found, so moving one changes which colour wins.
    const Spreadsheet::Fill* fill = rd::PartialFill(book, rowPartial);
    if (!fill)
        if (const auto* partial = cell->Overlay())
            fill = partial->fill.Get();
    if (!fill)
        fill = rd::FormatFill(book, cell->StyleIndex());
    if (!fill)
        fill = rd::FormatFill(book, rowFormat);
    if (!fill)
        fill = rd::FormatFill(book, columnFormat);
    info->fill = fill;

    // From here on the record may stand for a whole merged range. One visible position, the
    // anchor, has to produce it, or the range would be drawn several times.
    const _st_range* merged = cell->IsMerged() ? worksheet->MergedRange(cell->MergedIndex()) : nullptr;
    if (merged && merged->IsValid()) {
        info->range = *merged;
        std::int32_t anchorRow = merged->first.row;
        std::int32_t anchorColumn = merged->first.column;
        const _st_range v = ToVisibleRange(*merged);
        const auto& visibleRows = worksheet->VisibleRows();
        const auto& visibleColumns = worksheet->VisibleColumns();
        // If the range's first row has scrolled away, the top row of the view takes its place. For
        // a range over positions 3 to 12 with one frozen row and topRow 5, the record is made at
        // position 5. A range that starts in the frozen pane keeps its own first row.
        if (v.first.row >= GetFrozenRows() && v.first.row < topRow)
            anchorRow = visibleRows.Item(topRow);
        if (v.first.column >= GetFrozenColumns() && v.first.column < leftColumn)
            anchorColumn = visibleColumns.Item(leftColumn);
        if (row != anchorRow || column != anchorColumn)
            return {};
        Spreadsheet::Cell* first = worksheet->FindCell(merged->first.row, merged->first.column);
        // The first cell holds the value and style of the range. It may not exist; the record then
        // keeps its fill and the edges of the last cell, and the method returns before the value
        // is read.
        info->cell = first;
        info->cellRect = info->textRect = RangeToRect(*merged);
        if (first)
            rd::TakeEdges(*info, rd::OwnBorder(book, *first));
        // The first cell usually brings the left and top edges and the last cell the right and
        // bottom ones. An edge set by both is taken from the last cell, while the diagonals stay
        // with the first.
        if (const Spreadsheet::Cell* last = worksheet->FindCell(merged->last.row, merged->last.column))
            rd::TakeEdges(*info, rd::OwnBorder(book, *last), false);
        if (!first)
            return info;
        // The text, the cache key and the hyperlink below are all taken from the first cell,
        // whichever position drew the range.
        cell = first;
    } else {
        rd::TakeEdges(*info, rd::OwnBorder(book, *cell));
    }

    const _st_variant& value = cell->Value();
    // A hidden zero loses its text but keeps its fill, borders and hyperlink. Without a control
    // model zeros are shown.
    const bool hiddenZero = value.IsNumber() && value.ToDouble() == 0 && controlModel && !controlModel->ZerosShown();
    // The key is the cell's own place and not the position asked for, so a merged range drawn from
    // a moved anchor finds the same entry.
    const std::pair<std::int32_t, std::int32_t> key(cell->RowIndex(), cell->ColumnIndex());
    if (!hiddenZero && HasRichText(*cell)) {
        // An entry is used as it stands, with no check against the cell's present value, width or
        // zoom. Whoever changes one of these has to drop the entry. An empty layout is stored too,
        // so a cell that gives none is not tried again on each pass.
        auto found = richTextCache.find(key);
        std::shared_ptr<TextDrawingUtils::CRichTextLayout> layout;
        if (found != richTextCache.end()) {
            layout = found->second;
        } else {
            layout = LayoutRichText(dc, *info, *cell);
            richTextCache[key] = layout;
        }
        info->richText = layout;
        if (layout) {
            // The layout's box is the cell less 40 units a side; it lines
            // its runs up on the left, so centred and right-aligned cells
            // move the text over here (painting draws it from here too).
            const CSize extent = layout->GetExtent();
            const int width = info->cellRect.right - info->cellRect.left - 80;
            const std::uint32_t alignment = SpreadsheetExtractors::HorizontalAlignment(cell);
            int shift = 0;
            // With a width of 800 and an extent of 300, centred text moves by 250 and
            // right-aligned text by 500. Other alignments stay at 0.
            if (alignment & Spreadsheet::Alignment::Center)
                shift = (width - extent.cx) / 2;
            else if (alignment & Spreadsheet::Alignment::Right)
                shift = width - extent.cx;
            // Text wider than its cell stays over the empty cells its layout
            // ran into on either side.
            if (extent.cx > width) {
                const bool toTheLeft = alignment & (Spreadsheet::Alignment::Center | Spreadsheet::Alignment::Right);
                const bool toTheRight = alignment & (Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Center);
                const int left = toTheLeft ? RichTextRoomOnTheLeft(*cell, info->range) : 0;
                const int right = toTheRight ? RichTextRoomOnTheRight(*cell, info->range) : 0;
                // Take a width of 800, centred text of 1200, 100 units of room on the left and 500
                // on the right. The shift is -200, the right limit is 100, and the left limit
                // raises it to -100: the text starts 100 before the box and ends 300 after it. The
                // left limit is applied last, so when room is short on both sides the start of the
                // text stays within its room.
                shift = std::max(-left, std::min(shift, width + right - extent.cx));
            }
            // DrawContent takes this offset off again before it draws, so both have to get it from
            // the same method.
            const CPoint first = RichTextFirstLine(*layout);
            const int left = info->cellRect.left + 40 + shift + first.x;
            const int top = info->cellRect.top + first.y;
            info->textRect = {left, top, left + extent.cx, top - extent.cy};
        }
    } else if (!hiddenZero && !value.IsEmpty()) {
        // The same rule as for rich text applies: the entry is not checked against the cell.
        // LayoutCellText also fills the record's formattedValue, so a record served from the cache
        // is left without one.
        auto found = textCache.find(key);
        CstSharedPtr<TextDrawingUtils::CText> text;
        if (found != textCache.end()) {
            text = found->second;
        } else {
            text = CstSharedPtr<TextDrawingUtils::CText>(new TextDrawingUtils::CText);
            LayoutCellText(dc, *info, info->cellRect, *text);
            textCache[key] = text;
        }
        // Text without lines leaves info->text null, and textRect stays the whole cell.
        if (!text->Lines().empty()) {
            const CRect bounds = text->GetBounds();
            // The bounds are measured from the cell's corner. For a cell at (1000, -500) and
            // bounds {0, 0, 300, -150} the rectangle is {1040, -540, 1340, -690}.
            info->textRect = {info->cellRect.left + bounds.left + 40, info->cellRect.top + bounds.top - 40,
                              info->cellRect.left + bounds.right + 40, info->cellRect.top + bounds.bottom - 40};
            info->text = text;
        }
    }
    // The link's area is the text's rectangle, so beside short text the rest of the cell is not
    // part of it. A cell without text offers its whole rectangle.
    if (Spreadsheet::SharedPtr<Spreadsheet::Hyperlink> link = worksheet->GetHyperlinks().Item(cell))
        m_hyperlinks.push_back(std::make_shared<DatasheetView::CHyperlinkArea>(
            DatasheetView::CHyperlinkArea{info->textRect, link.Get()}));
    return info;
}

// Lays the text out in a box whose corner is at zero. Nothing in the result depends on where the
// cell stands, so a cached text stays usable after scrolling, and BuildRecord adds the cell's
// position.
void CDatasheetView::LayoutCellText(DrawingLib::IDeviceContext& dc, CDrawInfo& info, const CRect& cellRect,
                                    TextDrawingUtils::CText& text)
{
    if (!info.cell || !book)
        return;
    CRect box{0, 0, cellRect.right - cellRect.left, cellRect.bottom - cellRect.top};
    AdjustTextBox(box);
    const double zoom = GetZoom();
    const std::uint32_t alignment = SpreadsheetExtractors::HorizontalAlignment(info.cell);
    // Left and right alignment give up 80 units scaled by the zoom: at 0.5 a box 1000 wide becomes
    // 960. Centred text keeps the full width, so its middle is the cell's middle.
    if (alignment & (Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Right))
        box.right -= static_cast<int>(80 * zoom);
    info.formattedValue = std::make_unique<Spreadsheet::FormattedValue>();
    book->FormatValue(*info.formattedValue, SpreadsheetExtractors::NumberFormatId(info.cell), info.cell->Value());
    TextDrawingUtils::BuildCellText(*info.cell, dc, info.formattedValue.get(), box, text, zoom);
}

// Returns an empty pointer when the cell has no rich text or there is no book; BuildRecord then
// leaves the text rectangle at the cell.
std::shared_ptr<TextDrawingUtils::CRichTextLayout> CDatasheetView::LayoutRichText(DrawingLib::IDeviceContext& dc,
                                                                            CDrawInfo& info, Spreadsheet::Cell& cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    auto* rich = extra ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get()) : nullptr;
    if (!rich || !book)
        return {};
    CRect rect = info.cellRect;
    const std::uint32_t alignment = SpreadsheetExtractors::HorizontalAlignment(&cell);
    // The box grows to the side the text can run to: right for left-aligned text, left for
    // right-aligned, both for centred. A left-aligned cell from 1000 to 1800 with 600 units of
    // room becomes 1000 to 2400 and, after the insets, 1040 to 2360. BuildRecord measures the same
    // rooms again when it places the text.
    if (alignment & (Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Center))
        rect.right += RichTextRoomOnTheRight(cell, info.range);
    if (alignment & (Spreadsheet::Alignment::Center | Spreadsheet::Alignment::Right))
        rect.left -= RichTextRoomOnTheLeft(cell, info.range);
    // The grid's insets at the sides; up and down the whole cell, where its
    // vertical alignment places the runs as it places plain text.
    rect = {rect.left + 40, rect.top, rect.right - 40, rect.bottom};
    Spreadsheet::Font font;
    SpreadsheetExtractors::BuildFont(&cell, font);
    // The height passed here is negative, because the bottom lies below the top and y falls going
    // down.
    const TextDrawingUtils::CTextFormat format = TextDrawingUtils::CellRichTextFormat(
        *book, cell, font, rect.right - rect.left, rect.bottom - rect.top, GetZoom());
    auto layout = std::make_shared<TextDrawingUtils::CRichTextLayout>(&font);
    layout->Layout(dc, format, *rich);
    return layout;
}

int CDatasheetView::RichTextRoomOnTheRight(const Spreadsheet::Cell& cell, const _st_range& range)
{
    // Over the empty cells to the right, up to the right column; a merged
    // range met is stepped over whole. Wrapped text stays inside its
    // cell's width.
    const Spreadsheet::Style* style = book ? SpreadsheetExtractors::Style(book, cell.StyleIndex()) : nullptr;
    if (style && style->wrap)
        return 0;
    int room = 0;
    // The loop works in sheet numbers while rightColumn is a position, hence Item. The limit
    // itself is not counted, and max keeps a negative position from being looked up.
    const std::int32_t rightLimit = worksheet->VisibleColumns().Item(std::max(rightColumn, 0));
    for (std::int32_t c = range.last.column + 1; c < rightLimit; ++c) {
        const Spreadsheet::Cell* next = worksheet->FindCell(cell.RowIndex(), c);
        if (next && !next->Value().IsEmpty())
            break;
        // Setting c to the range's last column lets the loop's own increment carry on just after
        // it. The merged columns add nothing to the room.
        if (const _st_range* m = worksheet->MergedRangeAt(cell.RowIndex(), c)) {
            c = m->last.column;
            continue;
        }
        // GetColumnWidth takes a position, so the sheet number is converted back. With columns 3
        // and 4 empty at 500 each and column 5 filled, a cell in column 2 has 1000 units of room.
        room += GetColumnWidth(worksheet->VisibleColumns().Position(c));
    }
    return room;
}

int CDatasheetView::RichTextRoomOnTheLeft(const Spreadsheet::Cell& cell, const _st_range& range)
{
    // Wrapped text stays inside its cell's width.
    const Spreadsheet::Style* style = book ? SpreadsheetExtractors::Style(book, cell.StyleIndex()) : nullptr;
    if (style && style->wrap)
        return 0;
    const auto& visibleColumns = worksheet->VisibleColumns();
    // Up to the left column of the cell's pane: the frozen pane starts at
    // the first column. Hidden columns add nothing; a merged cell ends
    // the room, as a filled one does.
    const std::int32_t limit = visibleColumns.Position(range.first.column) >= GetFrozenColumns()
                                   ? visibleColumns.Item(std::max(leftColumn, 0))
                                   : 0;
    int room = 0;
    // Walks left from the range's first column. For a range starting at column 6 with the limit at
    // 4, empty columns 5 and 4 of 300 and 500 units give 800, and column 3 is not looked at
    // because it is scrolled out of view.
    for (std::int32_t c = range.first.column - 1; c >= limit && c >= 0; --c) {
        if (worksheet->GetColumns().IsHidden(c))
            continue;
        const Spreadsheet::Cell* next = worksheet->FindCell(cell.RowIndex(), c);
        if ((next && !next->Value().IsEmpty()) || worksheet->MergedRangeAt(cell.RowIndex(), c))
            break;
        room += GetColumnWidth(visibleColumns.Position(c));
    }
    return room;
}

// Gives the corner of the first run inside the layout's box. A layout without lines or runs gives
// a zero point, so callers can add or subtract the result without testing for one.
CPoint CDatasheetView::RichTextFirstLine(const TextDrawingUtils::CRichTextLayout& layout)
{
    const auto& lines = layout.GetLines();
    if (!lines || lines->empty() || lines->front().empty() || !lines->front().front())
        return {};
    const CRect& box = lines->front().front()->format.rect;
    return {box.left, box.top};
}

} // namespace VirtualControls
