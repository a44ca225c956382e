/*
 * Computes where the title, the legend and the legend's entries go in a chart area, with no state
 * of its own: each result comes from the arguments alone. PlaceItem cuts the available rectangle
 * down as it places an item, so the order of calls decides which item gets the space first.
 * LayoutLegend gives a size fit for PlaceItem, and entry rectangles still to be shifted to the
 * legend's corner. Throughout, y grows upward, so a rectangle's top is greater than its bottom.
 */
#include "charts/AreaLayout.h"

#include "model/ChartLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ChartUI {

namespace {

// A product of a fraction and a length, truncated and held to a range no
// sum of two lengths can overflow.
int Scaled(double fraction, int length)
{
    const double value = fraction * length;
    // Converting a NaN or an infinity to int is undefined, so those become 0.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

int Width(const CRect& r) { return r.right - r.left; }
int Height(const CRect& r) { return r.top - r.bottom; }

} // namespace

CRect ManualRect(const Spreadsheet::Charts::ManualLayout& layout, const CRect& box)
{
    // The box's bottom minus its top is negative, so top and height lead downward. In {0, 0, 1000,
    // -600}, left and top of 0.25 with width and height of 0.5 give {250, -150, 750, -450}.
    CRect r;
    r.left = box.left + Scaled(layout.left, box.right - box.left);
    r.top = box.top + Scaled(layout.top, box.bottom - box.top);
    r.bottom = r.top + Scaled(layout.height, box.bottom - box.top);
    r.right = r.left + Scaled(layout.width, box.right - box.left);
    return r;
}

CRect PlaceItem(CRect& a, const CRect& size, std::int32_t layout)
{
    const int w = Width(size);
    const int h = Height(size);
    CRect item = size;
    switch (layout) {
    case 1:
        // Centred across the top: a 200 by 50 item in {40, -40, 960, -560} lands at {400, -40,
        // 600, -90}, and the available top drops to -130.
        item = {a.left + (Width(a) - w) / 2, a.top, a.left + (Width(a) - w) / 2 + w, a.top - h};
        a.top -= h + ChartGap;
        break;
    case 2:
        item = {a.left + (Width(a) - w) / 2, a.bottom + h, a.left + (Width(a) - w) / 2 + w, a.bottom};
        a.bottom += h + ChartGap;
        break;
    case 3:
        item = {a.left, a.top - (Height(a) - h) / 2, a.left + w, a.top - (Height(a) - h) / 2 - h};
        a.left += w + ChartGap;
        break;
    case 4:
        item = {a.right - w, a.top - (Height(a) - h) / 2, a.right, a.top - (Height(a) - h) / 2 - h};
        a.right -= w + ChartGap;
        break;
    // The item stays put, and the available edge farthest from its matching edge shows which side
    // remains free. In {40, -40, 960, -560}, an item {700, -100, 900, -500} is 660 from the left
    // and 60 from the other edges, so the available right becomes 700. Ties prefer the vertical
    // direction.
    case 5: {
        const long long top = std::llabs(static_cast<long long>(a.top) - item.top);
        const long long bottom = std::llabs(static_cast<long long>(a.bottom) - item.bottom);
        const long long left = std::llabs(static_cast<long long>(a.left) - item.left);
        const long long right = std::llabs(static_cast<long long>(a.right) - item.right);
        const long long vertical = std::max(top, bottom);
        const long long horizontal = std::max(left, right);
        if (vertical >= horizontal) {
            if (top >= bottom)
                a.bottom = item.top;
            else
                a.top = item.bottom;
        } else if (left >= right) {
            a.right = item.left;
        } else {
            a.left = item.right;
        }
        break;
    }
    default: break;
    }
    return item;
}

LegendLayout LayoutLegend(const std::vector<CSize>& texts, std::int32_t layout, const CRect& client,
                          const CRect& manual, double zoom)
{
    LegendLayout result;
    const bool column = layout == 3 || layout == 4 || (layout == 5 && Width(manual) < Height(manual));
    result.keyWidth = column ? 100 : 350;
    if (zoom != 1.0)
        result.keyWidth = static_cast<int>(result.keyWidth * zoom);
    const std::size_t count = texts.size();
    result.entries.resize(count);
    CRect size;
    if (count != 0) {
        int widest = 0;
        int tallest = 0;
        long long row = 0;
        std::vector<int> widths(count);
        for (std::size_t k = 0; k < count; ++k) {
            widths[k] = result.keyWidth + static_cast<int>(texts[k].cx) + ChartGap;
            widest = std::max(widest, widths[k]);
            tallest = std::max(tallest, static_cast<int>(texts[k].cy));
            row += widths[k] + (k ? ChartGap : 0);
        }
        if (layout == 3 || layout == 4) {
            for (std::size_t k = 0; k < count; ++k) {
                const int i = static_cast<int>(k);
                result.entries[k] = {0, -i * (tallest + ChartGap), widest, -(i + 1) * (tallest + ChartGap)};
            }
            size = {0, 0, widest, -static_cast<int>(count) * (tallest + ChartGap)};
        } else {
            const int fit = layout == 5 ? Width(manual) : Width(client);
            if (row < fit) {
                int x = 0;
                for (std::size_t k = 0; k < count; ++k) {
                    // Each rectangle takes in the gap after it, while row counts only the gaps
                    // between entries. Two widths of 690 give a row of 1420 and a last right edge
                    // of 1460.
                    result.entries[k] = {x, 0, x + widths[k] + ChartGap, -tallest};
                    x += widths[k] + ChartGap;
                }
                size = {0, 0, static_cast<int>(row), -tallest};
            } else {
                // At least one column, or the division below would be by zero. With a fit of 2000
                // and a widest entry of 690, 1920 / 730 gives 2 columns, and 5 entries take 3
                // rows.
                const int columns = std::max(1, (fit - 80) / (widest + ChartGap));
                const int rows = static_cast<int>((count + columns - 1) / columns);
                for (std::size_t k = 0; k < count; ++k) {
                    const int c = static_cast<int>(k) % columns;
                    const int r = static_cast<int>(k) / columns;
                    result.entries[k] = {c * (widest + ChartGap), -r * tallest, (c + 1) * (widest + ChartGap),
                                         -(r + 1) * tallest};
                }
                size = {0, 0, columns * (widest + ChartGap), -rows * tallest};
            }
        }
    }
    if (layout == 5)
        size = manual;
    result.size = {size.left - ChartGap, size.top + ChartGap, size.right + ChartGap, size.bottom - ChartGap};
    return result;
}

} // namespace ChartUI
