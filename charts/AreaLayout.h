#pragma once
// The arithmetic of the chart area's layout: manual rectangles, the
// placement of the title and legend around the plot, and the legend's
// size with the places of its entries.

#include "foundation/Geometry.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet::Charts {
struct ManualLayout;
}

namespace ChartUI {

// Space between the parts of a chart, and around it.
inline constexpr int ChartGap = 40;

// The item's manual fractions of the box {L, T, R, B}, each product
// truncated; huge fractions from a file are held to the int range.
CRect ManualRect(const Spreadsheet::Charts::ManualLayout& layout, const CRect& box);

// Places an item of the size (from {0, 0} to {width, -height}, or its
// manual rectangle for layout 5) in the available rectangle by its layout:
// 1 top, 2 bottom, 3 left, 4 right, 5 manual; the available rectangle
// shrinks by what the item takes. Any other layout leaves both.
CRect PlaceItem(CRect& available, const CRect& size, std::int32_t layout);

struct LegendLayout {
    int keyWidth = 0;
    // The legend's size rectangle (grown by 40 each side), and each
    // entry's rectangle relative to the legend's top-left corner.
    CRect size;
    std::vector<CRect> entries;
};

// The legend of entries with those text extents; manual is the legend's
// manual rectangle in the client rectangle (layout 5 only).
LegendLayout LayoutLegend(const std::vector<CSize>& texts, std::int32_t layout, const CRect& client,
                          const CRect& manual, double zoom);

} // namespace ChartUI
