/*
 * Turns an anchor into a sheet rectangle in thousandths of an inch. SheetRectangle hands a
 * RectGetter to the anchor, whose Accept calls back the Visit for its kind, and that fills rect.
 * Cell-based corners come from summing the column widths or row heights before the cell, then
 * adding the offset. The EMU extent matters only to one-cell anchors.
 */
#include "model/Anchors.h"

#include "model/Datasheet.h"

#include <algorithm>

namespace Spreadsheet::Anchors {

namespace {

constexpr std::int64_t EmuPerInch = 914400;

// The sum of the sizes of positions [0, end), run by run.
std::int64_t Distance(const IntervalValues<int32_t>& sizes, std::int32_t end)
{
    std::int64_t total = 0;
    for (const auto& [interval, size] : sizes.GetRuns()) {
        // Stopping here relies on the runs coming in ascending order.
        if (interval.first >= end)
            break;
        // Clips the run that crosses end: with run 0 to 9 of size 20 and end 3, last is 2 and 60
        // is added.
        const std::int64_t last = std::min(interval.last, end - 1);
        total += (last - interval.first + 1) * std::int64_t{size};
    }
    return total;
}

class RectGetter : public Visitors::Anchors::Anchor {
public:
    RectGetter(Datasheet& sheet, std::int64_t cx, std::int64_t cy) : m_sheet(sheet), m_cx(cx), m_cy(cy) {}

    void Visit(const TwoCells& anchor) override
    {
        rect.left = ColumnLeft(anchor.left) + anchor.leftOffset;
        rect.top = RowTop(anchor.top) + anchor.topOffset;
        rect.right = ColumnLeft(anchor.right) + anchor.rightOffset;
        rect.bottom = RowTop(anchor.bottom) + anchor.bottomOffset;
        // Only top and bottom are put in order; left and right stay as computed.
        if (rect.bottom < rect.top)
            std::swap(rect.top, rect.bottom);
    }
    void Visit(const OneCell& anchor) override
    {
        rect.left = ColumnLeft(anchor.left) + anchor.leftOffset;
        rect.top = RowTop(anchor.top) + anchor.topOffset;
        // Multiplying first keeps the fraction: 457200 EMU gives 500, where dividing first would
        // give 0.
        rect.right = rect.left + m_cx * 1000 / EmuPerInch;
        rect.bottom = rect.top + m_cy * 1000 / EmuPerInch;
    }
    void Visit(const Absolute& anchor) override
    {
        rect.left = anchor.x;
        rect.top = anchor.y;
        rect.right = rect.left + anchor.width;
        rect.bottom = rect.top + anchor.height;
    }

    Rect rect;

private:
    std::int64_t ColumnLeft(std::int32_t column) { return Distance(m_sheet.GetColumns().Widths(), column); }
    std::int64_t RowTop(std::int32_t row) { return Distance(m_sheet.GetRows().Heights(), row); }

    Datasheet& m_sheet;
    std::int64_t m_cx;
    std::int64_t m_cy;
};

} // namespace

Rect SheetRectangle(const Anchor& anchor, Datasheet& sheet, std::int64_t extentWidthEmu,
                    std::int64_t extentHeightEmu)
{
    RectGetter getter(sheet, extentWidthEmu, extentHeightEmu);
    anchor.Accept(getter);
    return getter.rect;
}

} // namespace Spreadsheet::Anchors
