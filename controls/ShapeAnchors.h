#pragma once
// Where a shape's anchor puts it on a worksheet grid and whether it is in
// the grid's visible part, and the lookups between row or column numbers
// and visible positions.
//
// The grid G answers, with lengths in units already zoomed:
//   CRect RangeToRect(const _st_range&); int GetColumnWidth(int32_t);
//   int GetRowHeight(int32_t); double GetZoom(); int32_t GetFrozenRows();
//   int32_t GetFrozenColumns(); _st_range GetVisibleRange() (the scrolled
//   pane); bool IsRangeVisible(const _st_range&).

#include "foundation/CellRange.h"
#include "foundation/Geometry.h"
#include "model/Anchors.h"
#include "model/VisibleItems.h"

#include <algorithm>
#include <cstdint>

namespace VirtualControls::DatasheetViewUtils {

inline constexpr std::int32_t kNoItem = -1; // all ones

// EMU (914400 to the inch) to units, rounded.
inline int EmuToUnits(std::int64_t emu) { return static_cast<int>((emu * 1000 + (emu >= 0 ? 457200 : -457200)) / 914400); }

template <class G>
class CShapeRectGetter : public Spreadsheet::Visitors::Anchors::Anchor {
public:
    // A one-cell anchor takes its size from the shape's extent in EMU.
    explicit CShapeRectGetter(G& grid, std::int64_t extentCx = 0, std::int64_t extentCy = 0)
        : m_grid(grid), m_cx(extentCx), m_cy(extentCy)
    {
    }
    const CRect& Rect() const { return m_rect; }

    void Visit(Spreadsheet::Anchors::TwoCells& anchor) override
    {
        const double z = m_grid.GetZoom();
        const CRect from = m_grid.RangeToRect(_st_range(_st_point(anchor.top, anchor.left)));
        m_rect.left = from.left + Scale(anchor.leftOffset, z);
        m_rect.top = from.top - Scale(anchor.topOffset, z);
        // Rows and columns between the two cells count backwards when the
        // second cell lies before the first.
        m_rect.right = from.left + Span(anchor.left, anchor.right, [&](std::int32_t c) { return m_grid.GetColumnWidth(c); }) +
                       Scale(anchor.rightOffset, z);
        m_rect.bottom = from.top - Span(anchor.top, anchor.bottom, [&](std::int32_t r) { return m_grid.GetRowHeight(r); }) -
                        Scale(anchor.bottomOffset, z);
        if (m_rect.top < m_rect.bottom)
            std::swap(m_rect.top, m_rect.bottom);
        if (m_rect.right < m_rect.left)
            std::swap(m_rect.left, m_rect.right);
    }
    void Visit(Spreadsheet::Anchors::OneCell& anchor) override
    {
        const double z = m_grid.GetZoom();
        const CRect cell = m_grid.RangeToRect(_st_range(_st_point(anchor.top, anchor.left)));
        m_rect.left = cell.left + Scale(anchor.leftOffset, z);
        m_rect.top = cell.top - Scale(anchor.topOffset, z);
        m_rect.right = m_rect.left + Scale(EmuToUnits(m_cx), z);
        m_rect.bottom = m_rect.top - Scale(EmuToUnits(m_cy), z);
    }
    void Visit(Spreadsheet::Anchors::Absolute& anchor) override
    {
        const double z = m_grid.GetZoom();
        const CRect a1 = m_grid.RangeToRect(_st_range(_st_point(0, 0)));
        m_rect.left = a1.left + Scale(anchor.x, z);
        m_rect.top = a1.top - Scale(anchor.y, z);
        m_rect.right = m_rect.left + Scale(anchor.width, z);
        m_rect.bottom = m_rect.top - Scale(anchor.height, z);
    }

private:
    static int Scale(std::int32_t value, double zoom) { return static_cast<int>(value * zoom); }
    template <class F>
    static int Span(std::int32_t from, std::int32_t to, F size)
    {
        int sum = 0;
        for (std::int32_t i = from; i < to; ++i)
            sum += size(i);
        for (std::int32_t i = to; i < from; ++i)
            sum -= size(i);
        return sum;
    }

    G& m_grid;
    std::int64_t m_cx;
    std::int64_t m_cy;
    CRect m_rect;
};

template <class G>
class CIsShapeVisible : public Spreadsheet::Visitors::Anchors::Anchor {
public:
    // Walks of an absolute anchor stop after this many rows or columns.
    static constexpr std::int32_t kWalkLimit = 1000;

    explicit CIsShapeVisible(G& grid) : m_grid(grid) {}
    bool Visible() const { return m_visible; }

    void Visit(Spreadsheet::Anchors::TwoCells& anchor) override
    {
        m_visible = m_grid.IsRangeVisible(
            _st_range(_st_point(anchor.top, anchor.left), _st_point(anchor.bottom, anchor.right)));
    }
    void Visit(Spreadsheet::Anchors::OneCell& anchor) override
    {
        const std::int32_t r = anchor.top, c = anchor.left;
        const std::int32_t fr = m_grid.GetFrozenRows(), fc = m_grid.GetFrozenColumns();
        const _st_range pane = m_grid.GetVisibleRange();
        const bool rowShown = r >= pane.first.row && r <= pane.last.row;
        const bool columnShown = c >= pane.first.column && c <= pane.last.column;
        if (r < fr && c < fc)
            m_visible = true;
        else if (r < fr)
            m_visible = columnShown;
        else if (c < fc)
            m_visible = rowShown;
        else
            m_visible = rowShown && columnShown;
    }
    void Visit(Spreadsheet::Anchors::Absolute& anchor) override
    {
        // The grid's sizes are zoomed; so are the distances they are
        // compared with.
        const double z = m_grid.GetZoom();
        auto rows = [&](std::int64_t target) { return Walk(target, z, [&](std::int32_t r) { return m_grid.GetRowHeight(r); }); };
        auto columns = [&](std::int64_t target) { return Walk(target, z, [&](std::int32_t c) { return m_grid.GetColumnWidth(c); }); };
        const _st_range range(_st_point(rows(anchor.y), columns(anchor.x)),
                              _st_point(rows(std::int64_t(anchor.y) + anchor.height),
                                        columns(std::int64_t(anchor.x) + anchor.width)));
        m_visible = m_grid.IsRangeVisible(range);
    }

private:
    template <class F>
    static std::int32_t Walk(std::int64_t target, double zoom, F size)
    {
        const std::int64_t zoomed = static_cast<std::int64_t>(target * zoom);
        std::int64_t sum = 0;
        std::int32_t count = 0;
        while (sum < zoomed && count < kWalkLimit)
            sum += size(count++);
        return count;
    }

    G& m_grid;
    bool m_visible = false;
};

// The visible position of a row or column number: none stays none; a
// hidden one takes the position of the nearest visible one before it, 0
// when there is none.
inline std::int32_t VisiblePosition(const Spreadsheet::VisibleItemsMap& map, std::int32_t number)
{
    if (number == kNoItem)
        return kNoItem;
    const std::int32_t position = map.Position(number);
    return position < 0 ? 0 : position;
}

// The number shown at a visible position; none for none and for a position
// no visible item takes.
inline std::int32_t VisibleNumber(const Spreadsheet::VisibleItemsMap& map, std::int32_t position)
{
    if (position == kNoItem)
        return kNoItem;
    const std::int32_t number = map.Item(position);
    return number < 0 ? kNoItem : number;
}

} // namespace VirtualControls::DatasheetViewUtils
