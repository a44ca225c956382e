// The area of a worksheet: which cells print, how they fall into pages,
// and drawing them onto the pages.

#include "print/Area.h"

#include "controls/ShapeAnchors.h"
#include "drawing/BorderPen.h"
#include "drawing/CellLooks.h"
#include "drawing/CellText.h"
#include "drawing/DeviceContext.h"
#include "drawing/CellRichText.h"
#include "drawing/RichText.h"
#include "drawing/ModelColour.h"
#include "formula/AreaList.h"
#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "foundation/VariantArray.h"
#include "model/Anchors.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/FormattedValue.h"
#include "model/IncrementalStyle.h"
#include "model/Names.h"
#include "model/RichText.h"
#include "model/Rows.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
#include "model/Style.h"
#include "print/CmdRecordingDC.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace PrintLib {

namespace area_datasheet_detail {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The empty positions a printout evaluates conditional formats at: some
// twenty thousand pages of cells, far more than any printout holds, yet a
// bound on a format over a whole sheet fitted onto one page.
constexpr std::int64_t kEmptyPositionBudget = std::int64_t{1} << 20;
// Cells of a sheet without a printed range: a column of 667 and a row of
// 177 units.
constexpr int kFallbackColumn = 667;
constexpr int kFallbackRow = 177;

// The distance of a double border's two lines, and the inset of a data
// bar: the grid's two pixels.
int DoubleLineGap() { return ::Utils::PixelsToHiEnglishX(2) + 1; }

// A solid fill's colour, or white for no fill.
std::uint32_t FillColour(Spreadsheet::Book& book, const Spreadsheet::Fill* fill)
{
    if (!fill || fill->GetPattern() != Spreadsheet::Fill::PatternSolid)
        return kWhite;
    return DrawingLib::ResolveModelColour(book, fill->Foreground()) & 0xFFFFFF;
}

// A solid fill as a plain rectangle, a pattern or a gradient from its two
// colours; nothing for no fill.
void DrawFill(CCmdRecordingDC& dc, Spreadsheet::Book& book, const Spreadsheet::Fill* fill, const CRect& rect)
{
    if (!fill)
        return;
    if (fill->GetPattern() == Spreadsheet::Fill::PatternSolid) {
        const std::uint32_t colour = FillColour(book, fill);
        if (colour != kWhite)
            dc.FillRect(rect, colour);
        return;
    }
    dc.FillRectWith(rect, DrawingLib::CellPatternFill(book, *fill));
}

const Spreadsheet::Fill* FormatFill(Spreadsheet::Book& book, std::uint16_t index)
{
    if (index == Spreadsheet::Cell::NoIndex)
        return nullptr;
    const Spreadsheet::Style* format = SpreadsheetExtractors::Style(&book, index);
    return format ? SpreadsheetExtractors::Fill(&book, format->fill) : nullptr;
}

// The last of the items from first on that a length starting offset into
// item first reaches; hidden items take no room. The walk stops at the
// sheet's last item, and after a thousand items, as the grid's walks do: a
// sheet of hidden rows would otherwise be walked whole for every shape.
std::int32_t ReachedItem(std::int32_t first, std::int64_t offset, std::int64_t length, std::int32_t lastItem,
                         const std::function<int(std::int32_t)>& size)
{
    constexpr std::int32_t kWalkLimit = 1000;
    std::int64_t end = offset + length;
    std::int32_t item = first;
    const std::int32_t stop = first + std::min(kWalkLimit, lastItem - first);
    while (item < stop) {
        const int taken = size(item);
        if (end <= taken)
            break;
        end -= taken;
        ++item;
    }
    return item;
}

// The item a distance from the start of the first item lies in, and the
// distance left into it; hidden items take no room. The walk is bounded as
// ReachedItem's.
std::pair<std::int32_t, std::int64_t> ItemAt(std::int64_t distance, std::int32_t lastItem,
                                             const std::function<int(std::int32_t)>& size)
{
    const std::int32_t item = ReachedItem(0, 0, distance, lastItem, size);
    std::int64_t before = 0;
    for (std::int32_t i = 0; i < item; ++i)
        before += size(i);
    return {item, distance - before};
}

// Widens the range by the cells a shape covers: from the cell it is
// anchored to, through the cell its far corner lies in.
class CAnchorCells : public Spreadsheet::Visitors::Anchors::Anchor {
public:
    CAnchorCells(_st_range& range, Spreadsheet::Datasheet& sheet) : m_range(range), m_sheet(sheet) {}
    // The size a one-cell anchor gives its shape, in units.
    void SetExtent(CSize extent) { m_extent = extent; }
    void Visit(const Spreadsheet::Anchors::OneCell& a) override
    {
        Take(a.top, a.left);
        if (a.top < 0 || a.left < 0)
            return;
        const Spreadsheet::Columns& columns = m_sheet.GetColumns();
        const Spreadsheet::Rows& rows = m_sheet.GetRows();
        const std::int32_t right =
            ReachedItem(a.left, a.leftOffset, m_extent.cx, _st_range::LastColumn,
                        [&](std::int32_t c) { return columns.IsHidden(c) ? 0 : columns.Width(c); });
        const std::int32_t bottom =
            ReachedItem(a.top, a.topOffset, m_extent.cy, _st_range::LastRow,
                        [&](std::int32_t r) { return rows.IsHidden(r) ? 0 : rows.Height(r); });
        Take(bottom, right);
    }
    void Visit(const Spreadsheet::Anchors::TwoCells& a) override
    {
        Take(a.top, a.left);
        Take(a.bottom, a.right);
    }
    // A shape placed at a distance from the sheet's corner.
    void Visit(const Spreadsheet::Anchors::Absolute& a) override
    {
        const Spreadsheet::Columns& columns = m_sheet.GetColumns();
        const Spreadsheet::Rows& rows = m_sheet.GetRows();
        const std::int64_t right = std::int64_t{a.x} + std::max(a.width, 0);
        const std::int64_t bottom = std::int64_t{a.y} + std::max(a.height, 0);
        Take(ItemAt(std::max<std::int64_t>(bottom, 0), _st_range::LastRow,
                    [&](std::int32_t r) { return rows.IsHidden(r) ? 0 : rows.Height(r); })
                 .first,
             ItemAt(std::max<std::int64_t>(right, 0), _st_range::LastColumn,
                    [&](std::int32_t c) { return columns.IsHidden(c) ? 0 : columns.Width(c); })
                 .first);
    }
    // Whether a shape's cells were taken.
    bool Took() const { return m_took; }

private:
    void Take(std::int32_t row, std::int32_t column)
    {
        if (row < 0 || column < 0)
            return;
        m_took = true;
        m_range.last.row = std::max(m_range.last.row, row);
        m_range.last.column = std::max(m_range.last.column, column);
    }
    _st_range& m_range;
    Spreadsheet::Datasheet& m_sheet;
    CSize m_extent;
    bool m_took = false;
};

// The size a one-cell anchor gives its shape: the shape's extent, as the
// grid reads it.
CSize OneCellExtent(const Spreadsheet::Shapes::Shape& shape)
{
    const Spreadsheet::Shapes::Transformation& t = shape.GetTransformation();
    return {VirtualControls::DatasheetViewUtils::EmuToUnits(t.extentWidth),
            VirtualControls::DatasheetViewUtils::EmuToUnits(t.extentHeight)};
}

// A cell's text of runs, each with its own look, laid out and drawn as the
// grid draws it inside the cell; false for a cell of plain text. A line
// wider than the cell runs over the empty cells beside it, as on the grid:
// room(right, need) is the width of those on the side, as far as the need
// goes.
bool DrawRichText(CCmdRecordingDC& dc, Spreadsheet::Book& book, const Spreadsheet::Cell& cell, const CRect& rect,
                  double scale, const std::function<int(bool right, int need)>& room)
{
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    const auto* rich = extra ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get()) : nullptr;
    if (!rich)
        return false;
    if (TextDrawingUtils::DrawTurnedCellRichText(dc, book, cell, rect, scale))
        return true;
    Spreadsheet::Font font;
    SpreadsheetExtractors::BuildFont(&cell, font);
    const int inset = static_cast<int>(40 * scale);
    const int width = rect.right - rect.left - 2 * inset;
    const int height = rect.bottom - rect.top;
    const std::uint32_t alignment = SpreadsheetExtractors::HorizontalAlignment(&cell);
    int left = 0, right = 0;
    const Spreadsheet::Style* style = SpreadsheetExtractors::Style(&book, cell.StyleIndex());
    if (!(style && style->wrap)) {
        // Measured on a line no cell cuts, then given the room it needs.
        constexpr int kUncut = 1 << 28;
        TextDrawingUtils::CRichTextLayout whole(&font);
        whole.Layout(dc, TextDrawingUtils::CellRichTextFormat(book, cell, font, kUncut, height, scale), *rich);
        const int over = static_cast<int>(whole.GetExtent().cx) - width;
        if (over > 0) {
            if (alignment & (Spreadsheet::Alignment::Center | Spreadsheet::Alignment::Right))
                left = room(false, over);
            if (alignment & (Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Center))
                right = room(true, over);
        }
    }
    const TextDrawingUtils::CTextFormat format =
        TextDrawingUtils::CellRichTextFormat(book, cell, font, width + left + right, height, scale);
    TextDrawingUtils::CRichTextLayout layout(&font);
    layout.Layout(dc, format, *rich);
    const int extent = static_cast<int>(layout.GetExtent().cx);
    int shift = 0;
    if (alignment & Spreadsheet::Alignment::Center)
        shift = (width - extent) / 2;
    else if (alignment & Spreadsheet::Alignment::Right)
        shift = width - extent;
    // Text wider than its cell stays over the room it was given on either
    // side; narrower text never starts left of the cell.
    shift = extent > width ? std::max(-left, std::min(shift, width + right - extent)) : std::max(shift, 0);
    layout.Draw({rect.left + inset + shift, rect.top}, nullptr, dc);
    return true;
}

// Sizes packed greedily into bands no longer than the limit; a band also
// ends before each item listed in starts (ascending), a manual break. A
// lone item longer than the limit is cut into bands of the limit, so that
// what it holds continues on the next page instead of running off the
// paper.
std::vector<CAreaDatasheet::Band> Pack(std::vector<CAreaDatasheet::Span>& items, int limit,
                                       const std::vector<std::int32_t>& starts = {})
{
    std::vector<CAreaDatasheet::Band> bands;
    CAreaDatasheet::Band current;
    bool open = false;
    int position = 0;
    auto nextStart = starts.begin();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        items[i].start = position;
        position += items[i].size;
        while (nextStart != starts.end() && *nextStart < index)
            ++nextStart;
        if (open && nextStart != starts.end() && *nextStart == index) {
            bands.push_back(current);
            open = false;
        }
        if (!open) {
            current = {index, index, items[i].start, 0};
            open = true;
        }
        current.last = index;
        current.size += items[i].size;
        if (current.size <= limit)
            continue;
        if (current.first < index) {
            current.size -= items[i].size;
            current.last = index - 1;
            bands.push_back(current);
            current = {index, index, items[i].start, items[i].size};
        }
        while (current.size > limit) {
            const int rest = current.size - limit;
            bands.push_back({current.first, current.last, current.start, limit});
            current = {index, index, current.start + limit, rest};
        }
    }
    return bands;
}

// The number of pages the sizes fill at the scale when packed as above,
// without breaks; the last, partly filled page counts.
long long PagesAt(const std::vector<int>& sizes, double scale, int limit)
{
    long long pages = 0;
    long long used = 0;
    bool open = false;
    for (const int unscaled : sizes) {
        const long long size = static_cast<long long>(std::trunc(unscaled * scale));
        if (open && used + size <= limit) {
            used += size;
            continue;
        }
        if (open)
            ++pages;
        // An item longer than a page fills whole pages of its own.
        pages += size > limit ? (size - 1) / limit : 0;
        used = size > limit ? size - (size - 1) / limit * limit : size;
        open = true;
    }
    return pages + (open ? 1 : 0);
}

// Fitting never prints below a tenth, the smallest scale a page setup
// takes, nor enlarges.
constexpr int kSmallestFitPercent = 10;
// The largest scale a page setup takes. A book may hold any number there (a
// file's own page setup): beyond it one cell would fill thousands of pages.
constexpr int kLargestPercent = 400;

// The largest whole percent at which the columns take at most wide pages
// across and the rows at most tall pages down; a count of 0 leaves that
// direction free.
int FitPercent(const std::vector<int>& widths, const std::vector<int>& heights, CSize printable, int wide, int tall)
{
    long long totalWidth = 0;
    long long totalHeight = 0;
    for (const int width : widths)
        totalWidth += width;
    for (const int height : heights)
        totalHeight += height;
    // Whole pages of content bound the scale from above; each scaled size
    // is truncated, which gains less than one unit per column (row).
    double bound = 100;
    if (wide > 0 && totalWidth > 0)
        bound = std::min(bound, 100.0 * (static_cast<double>(wide) * printable.cx + static_cast<double>(widths.size())) /
                                    static_cast<double>(totalWidth));
    if (tall > 0 && totalHeight > 0)
        bound = std::min(bound, 100.0 * (static_cast<double>(tall) * printable.cy + static_cast<double>(heights.size())) /
                                    static_cast<double>(totalHeight));
    int percent = std::max(kSmallestFitPercent, static_cast<int>(std::floor(bound)));
    auto fits = [&](int p) {
        const double scale = p / 100.0;
        return (wide <= 0 || PagesAt(widths, scale, printable.cx) <= wide) &&
               (tall <= 0 || PagesAt(heights, scale, printable.cy) <= tall);
    };
    while (percent > kSmallestFitPercent && !fits(percent))
        --percent;
    return percent;
}

} // namespace area_datasheet_detail

namespace ad = area_datasheet_detail;

std::vector<_st_range> PrintAreaRanges(Spreadsheet::Datasheet& sheet)
{
    // Office packages name the sheet's print area without the prefix.
    const Spreadsheet::DefinedName* name = sheet.GetNames().Find(u"_xlnm.Print_Area");
    if (!name)
        name = sheet.GetNames().Find(u"Print_Area");
    std::vector<_st_range> ranges;
    if (!name)
        return ranges;
    // Several ranges are a list of areas, as their union evaluates to.
    std::vector<const _st_variant*> members{&name->Value()};
    if (FunctionFactory::IsAreaList(name->Value())) {
        members.clear();
        for (const _st_variant& element : name->Value().GetArray()->elements)
            members.push_back(&element);
    }
    for (const _st_variant* member : members)
        if (const _st_ref* area = member->GetRef(); area && area->IsArea() && area->range.IsValid())
            ranges.push_back(area->range);
    return ranges;
}

CAreaDatasheet::CAreaDatasheet(Spreadsheet::Datasheet& sheet, std::optional<_st_range> printArea)
    : CAreaSheet(sheet), m_printArea(printArea)
{
}

Spreadsheet::Datasheet& CAreaDatasheet::Datasheet() const
{
    return static_cast<Spreadsheet::Datasheet&>(*m_sheet);
}

int CAreaDatasheet::PageColumnWidth(int column)
{
    return column < static_cast<int>(m_pageColumns.size()) ? m_pageColumns[static_cast<std::size_t>(column)].size
                                                            : PrintableSize().cx;
}

int CAreaDatasheet::PageRowHeight(int row)
{
    return row < static_cast<int>(m_pageRows.size()) ? m_pageRows[static_cast<std::size_t>(row)].size
                                                      : PrintableSize().cy;
}

void CAreaDatasheet::CalculatePrintedRange()
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    const _st_ref& used = sheet.UsedRange();
    const bool hasCells = used.IsValid() && used.range.IsValid();
    std::optional<_st_range> area = m_printArea;
    if (!area)
        if (const std::vector<_st_range> ranges = PrintAreaRanges(sheet); !ranges.empty())
            area = ranges.front();
    if (!area && !hasCells)
        return;
    // Everything from A1 to the last cell, and the cells shapes reach: a
    // print area prints its empty cells as far as a chart beside its table
    // lies, but no empty pages past everything.
    _st_range reach = hasCells ? used.range : _st_range(_st_point(0, 0));
    reach.first = {0, 0};
    ad::CAnchorCells widen(reach, sheet);
    Spreadsheet::ShapeList& shapes = sheet.GetShapes();
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (const Spreadsheet::Shapes::Shape* shape = shapes.Item(i).Get(); shape && shape->GetAnchor()) {
            widen.SetExtent(ad::OneCellExtent(*shape));
            static_cast<const Spreadsheet::Anchors::Anchor*>(shape->GetAnchor())->Accept(widen);
        }
    if (area) {
        // A print area away from every cell and shape prints nothing, not
        // even the shapes elsewhere.
        m_printsNothing = !(hasCells || widen.Took()) || !area->Intersects(reach);
        if (m_printsNothing)
            return;
        reach = area->Intersection(reach);
    }
    m_printed = _st_ref(sheet.SheetIndex(), reach);
}

void CAreaDatasheet::BreakPages()
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    const _st_range& r = m_printed.range;
    m_columns.clear();
    m_rows.clear();
    for (std::int32_t c = r.first.column; c <= r.last.column; ++c)
        m_columns.push_back({0, sheet.GetColumns().IsHidden(c) ? 0 : sheet.GetColumns().Width(c)});
    for (std::int32_t row = r.first.row; row <= r.last.row; ++row)
        m_rows.push_back({0, sheet.GetRows().IsHidden(row) ? 0 : sheet.GetRows().Height(row)});
    const CSize printable = PrintableSize();
    m_scale = 1.0;
    const Spreadsheet::PageSetup* setup = GetPageSetup();
    const bool fit = setup && setup->FitToPage();
    if (fit) {
        // A count left unset fits that direction on one page, as the fit
        // switch alone always did; 0 leaves it free.
        auto count = [](std::int32_t pages) { return pages < 0 ? 1 : pages; };
        std::vector<int> widths;
        std::vector<int> heights;
        for (const Span& column : m_columns)
            widths.push_back(column.size);
        for (const Span& row : m_rows)
            heights.push_back(row.size);
        m_scale = ad::FitPercent(widths, heights, printable, count(setup->FitToPagesWide()),
                                 count(setup->FitToPagesTall())) /
                  100.0;
    } else if (setup && setup->Scale() != 100 && setup->Scale() > 0) {
        m_scale = std::clamp(setup->Scale(), ad::kSmallestFitPercent, ad::kLargestPercent) / 100.0;
    }
    if (m_scale != 1.0) {
        for (Span& column : m_columns)
            column.size = static_cast<int>(std::trunc(column.size * m_scale));
        for (Span& row : m_rows)
            row.size = static_cast<int>(std::trunc(row.size * m_scale));
    }
    // Fitting to a number of pages decides the pages itself: manual breaks
    // would only add pages past the count asked for.
    std::vector<std::int32_t> rowStarts;
    std::vector<std::int32_t> columnStarts;
    if (setup && !fit) {
        for (const std::int32_t row : setup->RowBreaks())
            if (row > r.first.row && row <= r.last.row)
                rowStarts.push_back(row - r.first.row);
        for (const std::int32_t column : setup->ColumnBreaks())
            if (column > r.first.column && column <= r.last.column)
                columnStarts.push_back(column - r.first.column);
    }
    m_pageColumns = ad::Pack(m_columns, printable.cx, columnStarts);
    m_pageRows = ad::Pack(m_rows, printable.cy, rowStarts);
    for (Span& row : m_rows)
        row.start = -row.start;
    for (Band& band : m_pageRows)
        band.start = -band.start;
}

int CAreaDatasheet::ColumnX(std::int32_t column) const
{
    const std::int32_t offset = column - m_printed.range.first.column;
    const int standard = Datasheet().StandardWidth();
    if (offset < 0)
        return offset * standard;
    if (offset < static_cast<std::int32_t>(m_columns.size()))
        return m_columns[static_cast<std::size_t>(offset)].start;
    const Span& last = m_columns.back();
    return last.start + last.size + (offset - static_cast<std::int32_t>(m_columns.size())) * standard;
}

int CAreaDatasheet::RowY(std::int32_t row) const
{
    const std::int32_t offset = row - m_printed.range.first.row;
    const int standard = Datasheet().StandardHeight();
    if (offset < 0)
        return -offset * standard;
    if (offset < static_cast<std::int32_t>(m_rows.size()))
        return m_rows[static_cast<std::size_t>(offset)].start;
    const Span& last = m_rows.back();
    return last.start - last.size - (offset - static_cast<std::int32_t>(m_rows.size())) * standard;
}

CRect CAreaDatasheet::RangeRect(const _st_range& range) const
{
    if (!m_printed.IsValid() || m_columns.empty() || m_rows.empty())
        return {range.first.column * ad::kFallbackColumn, range.first.row * -ad::kFallbackRow,
                (range.last.column + 1) * ad::kFallbackColumn, (range.last.row + 1) * -ad::kFallbackRow};
    auto width = [&](std::int32_t column) {
        const std::int32_t offset = column - m_printed.range.first.column;
        return offset >= 0 && offset < static_cast<std::int32_t>(m_columns.size())
                   ? m_columns[static_cast<std::size_t>(offset)].size
                   : Datasheet().StandardWidth();
    };
    auto height = [&](std::int32_t row) {
        const std::int32_t offset = row - m_printed.range.first.row;
        return offset >= 0 && offset < static_cast<std::int32_t>(m_rows.size())
                   ? m_rows[static_cast<std::size_t>(offset)].size
                   : Datasheet().StandardHeight();
    };
    return {ColumnX(range.first.column), RowY(range.first.row), ColumnX(range.last.column) + width(range.last.column),
            RowY(range.last.row) - height(range.last.row)};
}

// The printed cells: a shape reaching into them is printed in pieces on
// every page it covers, even past a print area's last cell; a shape away
// from them is not printed.
std::optional<CRect> CAreaDatasheet::ShapePagesBounds()
{
    if (!m_printed.IsValid())
        return std::nullopt;
    return RangeRect(m_printed.range);
}

std::optional<CPoint> CAreaDatasheet::SheetCorner()
{
    const CRect first = RangeRect(_st_range(_st_point(0, 0)));
    return CPoint{first.left, first.top};
}

void CAreaDatasheet::Compile()
{
    CArea::Compile();
    if (!m_printed.IsValid()) {
        CalculatePrintedRange();
        if (m_printed.IsValid())
            BreakPages();
    }
    CCmdRecordingDC dc(*this);
    if (m_printed.IsValid()) {
        ::Utils::Assert(m_sheet->GetBook() != nullptr, u"PrintAreaDatasheet: Invalid workbook pointer");
        DrawRowFills(dc);
        DrawEmptyPositionFills(dc);
        DrawCells(dc);
        for (std::size_t i = 0; i < PageCount(); ++i)
            GetPage(i).commands->SortByKind();
    }
    if (!m_printsNothing)
        CompileShapes(dc, m_sheet->GetShapes(), m_scale);
    const Spreadsheet::PageSetup* setup = GetPageSetup();
    OrderPages(setup && setup->Order() == Spreadsheet::PageSetup::OverThenDown);
}

void CAreaDatasheet::DrawRowFills(CCmdRecordingDC& dc)
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    Spreadsheet::Book& book = *sheet.GetBook();
    const _st_range& r = m_printed.range;
    const int left = ColumnX(r.first.column);
    const int width = PrintableSize().cx;
    for (std::int32_t row = r.first.row; row <= r.last.row; ++row) {
        const Spreadsheet::Row* object = sheet.FindRow(row);
        const Span& span = m_rows[static_cast<std::size_t>(row - r.first.row)];
        if (!object || span.size == 0)
            continue;
        ad::DrawFill(dc, book, ad::FormatFill(book, object->StyleIndex()),
                     {left, span.start, left + width, span.start - span.size});
    }
}

// A conditional format gives an empty position its fill where it is drawn:
// no cell is made for it (merged positions draw with their range).
void CAreaDatasheet::PrintEmptyPositionFill(CCmdRecordingDC& dc, std::int32_t row, std::int32_t column)
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    if (sheet.GetConditionalFormats().Count() == 0 || sheet.MergedRangeAt(row, column))
        return;
    Spreadsheet::Book& book = *sheet.GetBook();
    const auto* partial =
        book.IncrementalStyles().Item(WbLib::ConditionalFormatting::EmptyPositionOverlay(sheet, {row, column}));
    if (!partial || !partial->fill)
        return;
    const std::uint32_t fillColour = ad::FillColour(book, partial->fill.Get());
    if (fillColour != ad::kWhite)
        dc.FillRect(RangeRect(_st_range(_st_point(row, column))), fillColour);
}

// The conditional fills of the printed positions that hold no cell, as the
// grid draws them at every position it shows: every position of the
// formats' ranges on the pages, not only those of rows that exist or left
// of a row's last cell. The ranges are clipped to the printed range and
// walked as their union, band of rows by band of rows with the column
// intervals of each band merged, so each position is evaluated once however
// many ranges cover it. Every position and every range a band holds spends
// one budget, so that neither a format over a whole sheet nor one of very
// many ranges can run without end.
void CAreaDatasheet::DrawEmptyPositionFills(CCmdRecordingDC& dc)
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    auto& items = sheet.GetConditionalFormats();
    std::int64_t budget = ad::kEmptyPositionBudget;
    m_emptyPositionSpend = 0;
    const auto spend = [&](std::int64_t amount) {
        budget -= amount;
        m_emptyPositionSpend += amount;
        return budget >= 0;
    };
    std::vector<_st_range> areas;
    for (unsigned i = 0; i < items.Count(); ++i) {
        const auto* item = items.Item(i).Get();
        if (!item)
            continue;
        for (const _st_range& range : item->Ranges())
            if (range.IsValid() && range.Intersects(m_printed.range))
                areas.push_back(range.Intersection(m_printed.range));
    }
    if (!spend(static_cast<std::int64_t>(areas.size())))
        return;
    std::sort(areas.begin(), areas.end(),
              [](const _st_range& a, const _st_range& b) { return a.first.row < b.first.row; });
    // The rows where the set of ranges covering a row changes.
    std::vector<std::int32_t> cuts;
    cuts.reserve(areas.size() * 2);
    for (const _st_range& area : areas) {
        cuts.push_back(area.first.row);
        cuts.push_back(area.last.row + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<const _st_range*> active;
    std::vector<std::pair<std::int32_t, std::int32_t>> columns;
    std::size_t next = 0;
    for (std::size_t band = 0; band + 1 < cuts.size(); ++band) {
        const std::int32_t top = cuts[band], bottom = cuts[band + 1] - 1;
        while (next < areas.size() && areas[next].first.row == top)
            active.push_back(&areas[next++]);
        std::erase_if(active, [&](const _st_range* area) { return area->last.row < top; });
        if (active.empty())
            continue;
        if (!spend(static_cast<std::int64_t>(active.size())))
            return;
        columns.clear();
        for (const _st_range* area : active)
            columns.emplace_back(area->first.column, area->last.column);
        std::sort(columns.begin(), columns.end());
        std::size_t merged = 0;
        for (const auto& interval : columns) {
            if (merged > 0 && interval.first <= columns[merged - 1].second + 1)
                columns[merged - 1].second = std::max(columns[merged - 1].second, interval.second);
            else
                columns[merged++] = interval;
        }
        columns.resize(merged);
        for (std::int32_t row = top; row <= bottom; ++row) {
            if (sheet.GetRows().IsHidden(row))
                continue;
            const Spreadsheet::Row* rowObject = sheet.FindRow(row);
            for (const auto& [first, last] : columns)
                for (std::int32_t column = first; column <= last; ++column) {
                    if (!spend(1))
                        return;
                    if (sheet.GetColumns().IsHidden(column) || (rowObject && sheet.FindCell(rowObject, column)))
                        continue;
                    PrintEmptyPositionFill(dc, row, column);
                }
        }
    }
}

void CAreaDatasheet::DrawCells(CCmdRecordingDC& dc)
{
    Spreadsheet::Datasheet& sheet = Datasheet();
    Spreadsheet::Book& book = *sheet.GetBook();
    if (!sheet.UsedRange().range.Intersects(m_printed.range))
        return;
    const _st_range cells = sheet.UsedRange().range.Intersection(m_printed.range);
    const Spreadsheet::Rows& rows = sheet.GetRows();
    const Spreadsheet::Columns& columns = sheet.GetColumns();
    // Positions without a cell have their conditional fills drawn by
    // DrawEmptyPositionFills.
    sheet.ForEachCellOfArea(cells, [&](Spreadsheet::Cell& existing) {
        const std::int32_t row = existing.RowIndex();
        const std::int32_t column = existing.ColumnIndex();
        if (rows.IsHidden(row) || columns.IsHidden(column))
            return;
        Spreadsheet::Cell* cell = &existing;

        _st_range range(_st_point(row, column));
        if (cell->IsMerged()) {
            const _st_range* merged = sheet.MergedRange(cell->MergedIndex());
            if (merged && merged->IsValid()) {
                if (merged->first != range.first)
                    return;
                range = *merged;
            }
        }
        const CRect rect = RangeRect(range);

        // The fill first, so that the text and the borders lie on it.
        const Spreadsheet::Fill* fill = nullptr;
        if (const auto* partial = cell->Overlay())
            fill = partial->fill.Get();
        if (!fill)
            fill = ad::FormatFill(book, cell->StyleIndex());
        ad::DrawFill(dc, book, fill, rect);

        // The looks of conditional formats, under the text as on the grid.
        DrawingLib::DrawCellDataBar(dc, book, *cell, rect, ad::DoubleLineGap());
        if (const std::int32_t icon = DrawingLib::CellIcon(*cell); icon != Spreadsheet::IncrementalStyle::NoIcon)
            dc.DrawIcon({rect.left + 40, rect.top, rect.right + 40, rect.bottom}, static_cast<std::uint32_t>(icon),
                        0x21);

        Spreadsheet::FormattedValue value;
        book.FormatValue(value, SpreadsheetExtractors::NumberFormatId(cell), cell->Value());
        // The grid's insets, so that the printout shows what the grid
        // shows.
        CRect box{0, 0, rect.right - rect.left, rect.bottom - rect.top};
        if (SpreadsheetExtractors::HorizontalAlignment(cell) &
            (Spreadsheet::Alignment::Left | Spreadsheet::Alignment::Right))
            box.right -= static_cast<int>(80 * m_scale);
        // Text higher than its rows shows cut at their edges, as on the grid.
        dc.SetTextBand(std::pair{rect.top, rect.bottom});
        // Room over the empty cells beside the cell, as plain text takes
        // it: a cell with a value or a merged one ends it, and past the
        // row's last cell there is all the room the text needs.
        const auto room = [&](bool right, int need) {
            const std::int32_t step = right ? 1 : -1;
            const std::int32_t end = right ? Spreadsheet::Datasheet::LastColumn + 1 : -1;
            const Spreadsheet::Row* cells = cell->GetRow();
            const std::int32_t lastUsed = cells ? cells->LastUsedColumn() : sheet.UsedRange().range.last.column;
            int found = 0;
            for (std::int32_t c = (right ? range.last.column : range.first.column) + step; c != end && found < need;
                 c += step) {
                if (right && c > lastUsed)
                    return need;
                if (columns.IsHidden(c))
                    continue;
                const Spreadsheet::Cell* next = sheet.FindCell(row, c);
                if ((next && !next->Value().IsEmpty()) || sheet.MergedRangeAt(row, c))
                    break;
                const CRect beside = RangeRect(_st_range(_st_point(row, c)));
                found += beside.right - beside.left;
            }
            return found;
        };
        if (!ad::DrawRichText(dc, book, *cell, rect, m_scale, room)) {
            TextDrawingUtils::CText text;
            TextDrawingUtils::BuildCellText(*cell, dc, &value, box, text, m_scale);
            TextDrawingUtils::DrawText(text, dc, {rect.left + 40, rect.top, rect.right + 40, rect.bottom}, m_scale);
        }
        dc.SetTextBand(std::nullopt);

        const Spreadsheet::SharedPtr<Spreadsheet::Border> border = SpreadsheetExtractors::Border(cell);
        if (!border)
            return;
        // inward: the way to the cell's inside, where a double edge
        // draws its second line, so that both stay on the cell's page.
        auto edge = [&](const Spreadsheet::Border::Edge& e, CPoint a, CPoint b, CPoint inward) {
            if (!e || e->Style() == 0)
                return;
            const std::uint32_t colour = DrawingLib::ResolveModelColour(book, e->GetColor()) & 0xFFFFFF;
            const int width = DrawingLib::BorderLineWidth(*e);
            dc.DrawLine(a, b, width, colour, DrawingLib::BorderPenStyle(*e));
            if (e->Style() != Spreadsheet::BorderElement::Double)
                return;
            // Two thin lines two pixels apart, as the grid draws them.
            const int gap = ad::DoubleLineGap();
            const CPoint shift{inward.x * gap, inward.y * gap};
            dc.DrawLine({a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}, width, colour, 0);
        };
        edge(border->Top(), {rect.left, rect.top}, {rect.right, rect.top}, {0, -1});
        edge(border->Right(), {rect.right, rect.top}, {rect.right, rect.bottom}, {-1, 0});
        edge(border->Bottom(), {rect.left, rect.bottom}, {rect.right, rect.bottom}, {0, 1});
        edge(border->Left(), {rect.left, rect.top}, {rect.left, rect.bottom}, {1, 0});
        edge(border->DiagonalUp(), {rect.left, rect.bottom}, {rect.right, rect.top}, {0, -1});
        edge(border->DiagonalDown(), {rect.left, rect.top}, {rect.right, rect.bottom}, {0, -1});
    });
}

int CAreaDatasheet::Scaled(int length) const
{
    return m_scale == 1.0 ? length : static_cast<int>(std::trunc(length * m_scale));
}

CRect CAreaDatasheet::GetShapeRect(const Spreadsheet::Shapes::Shape& shape)
{
    const Spreadsheet::Anchors::Anchor* anchor = shape.GetAnchor();
    if (const auto* one = Spreadsheet::Cast::To<Spreadsheet::Anchors::OneCell>(anchor)) {
        const CRect cell = RangeRect(_st_range(_st_point(one->top, one->left)));
        // The offsets and the size shrink with the cells they sit on.
        const int left = cell.left + Scaled(one->leftOffset);
        const int top = cell.top - Scaled(one->topOffset);
        const CSize extent = ad::OneCellExtent(shape);
        return {left, top, left + Scaled(extent.cx), top - Scaled(extent.cy)};
    }
    if (const auto* two = Spreadsheet::Cast::To<Spreadsheet::Anchors::TwoCells>(anchor)) {
        const CRect from = RangeRect(_st_range(_st_point(two->top, two->left)));
        const CRect to = RangeRect(_st_range(_st_point(two->bottom, two->right)));
        CRect r{from.left + Scaled(two->leftOffset), from.top - Scaled(two->topOffset), to.left + Scaled(two->rightOffset),
                to.top - Scaled(two->bottomOffset)};
        if (r.top < r.bottom)
            std::swap(r.top, r.bottom);
        return r;
    }
    if (const auto* absolute = Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(anchor)) {
        // Its distances from the sheet's corner run through the columns and
        // rows from A1 to the cell its corner lies in; a negative one puts
        // the corner before A1, and the page cuts what lies there.
        Spreadsheet::Datasheet& sheet = Datasheet();
        const auto [column, x] =
            ad::ItemAt(std::max(absolute->x, 0), _st_range::LastColumn, [&](std::int32_t c) {
                return sheet.GetColumns().IsHidden(c) ? 0 : sheet.GetColumns().Width(c);
            });
        const auto [row, y] = ad::ItemAt(std::max(absolute->y, 0), _st_range::LastRow, [&](std::int32_t r) {
            return sheet.GetRows().IsHidden(r) ? 0 : sheet.GetRows().Height(r);
        });
        const CRect cell = RangeRect(_st_range(_st_point(row, column)));
        const int left = cell.left + Scaled(static_cast<int>(x) + std::min(absolute->x, 0));
        const int top = cell.top - Scaled(static_cast<int>(y) + std::min(absolute->y, 0));
        return {left, top, left + Scaled(std::max(absolute->width, 0)), top - Scaled(std::max(absolute->height, 0))};
    }
    if (!anchor && shape.GetGroup())
        return MemberRect(shape, GetShapeRect(*shape.GetGroup()));
    return {};
}

// A member of a group sits in the group's rectangle where its offset and
// extent lie in the group's own child space.
CRect CAreaDatasheet::MemberRect(const Spreadsheet::Shapes::Shape& shape, const CRect& group)
{
    const Spreadsheet::Shapes::Transformation& g = shape.GetGroup()->GetTransformation();
    const Spreadsheet::Shapes::Transformation& c = shape.GetTransformation();
    // A group without a child space has no room for its members.
    if (g.childExtentWidth == 0 || g.childExtentHeight == 0)
        return {};
    const double width = group.right - group.left;
    const double height = group.top - group.bottom;
    auto part = [](double span, double value, double whole) { return static_cast<int>(std::trunc(span * value / whole)); };
    CRect r;
    r.left = group.left + part(width, double(c.offsetX) - g.childOffsetX, g.childExtentWidth);
    r.right = r.left + part(width, c.extentWidth, g.childExtentWidth);
    r.top = group.top - part(height, double(c.offsetY) - g.childOffsetY, g.childExtentHeight);
    r.bottom = r.top - part(height, c.extentHeight, g.childExtentHeight);
    // A flat straight line still needs room for its stroke.
    constexpr std::int32_t kStraightLine = 11;
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    if (Spreadsheet::Cast::To<Spreadsheet::Shapes::Text>(&shape) && shape.GetStyle().Geometry() == kStraightLine &&
        line && line->GetColor().Type != Spreadsheet::Color::Automatic) {
        const int stroke = line->width > 0 ? line->width : Spreadsheet::Defaults::LineWidth(1);
        if (r.right == r.left)
            r.right = r.left + 2 * stroke;
        else if (r.top == r.bottom)
            r.bottom = r.top - 2 * stroke;
    }
    return r;
}

} // namespace PrintLib
