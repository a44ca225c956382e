/*
 * Tests the visitors that turn a shape's anchor into a rectangle or into a yes or no on its
 * visibility, and the mapping between item numbers and positions among visible items. The visitors
 * are templates over the grid, so a small stand-alone grid with fixed cell sizes replaces a real
 * view. An anchor accepts the visitor first, and the result is read from the visitor afterwards.
 * The grid also logs the ranges it is asked about, which shows how an anchor was translated into
 * cells.
 */
#include "controls/ShapeAnchors.h"

#include <gtest/gtest.h>

#include <vector>

namespace DV = VirtualControls::DatasheetViewUtils;

namespace {

// A grid of 1000-wide columns and 200-high rows at zoom 1, with a scrolled
// pane and frozen rows and columns as the test sets.
class CFixedGrid {
public:
    explicit CFixedGrid(double zoom) : m_zoom(zoom) {}
    int GetColumnWidth(std::int32_t) const { return static_cast<int>(1000 * m_zoom); }
    int GetRowHeight(std::int32_t) const { return static_cast<int>(200 * m_zoom); }
    double GetZoom() const { return m_zoom; }
    CRect RangeToRect(const _st_range& range) const
    {
        // The last cell belongs to the range, hence the + 1: row 0 alone spans 0 to -200 at zoom
        // 1. Rows go down into negative y.
        return {range.first.column * GetColumnWidth(0), -range.first.row * GetRowHeight(0),
                (range.last.column + 1) * GetColumnWidth(0), -(range.last.row + 1) * GetRowHeight(0)};
    }
    std::int32_t GetFrozenRows() const { return frozenRows; }
    std::int32_t GetFrozenColumns() const { return frozenColumns; }
    _st_range GetVisibleRange() const { return pane; }
    bool IsRangeVisible(const _st_range& range)
    {
        // Logged before the answer, so tests can check the range itself. The answer is a plain
        // overlap with the pane, both ends included, and knows nothing of frozen cells.
        asked.push_back(range);
        return range.first.row <= pane.last.row && range.last.row >= pane.first.row &&
               range.first.column <= pane.last.column && range.last.column >= pane.first.column;
    }

    std::int32_t frozenRows = 0;
    std::int32_t frozenColumns = 0;
    // Points are given as row, then column: the pane shows rows 10 to 40 and columns 5 to 12.
    _st_range pane{_st_point(10, 5), _st_point(40, 12)};
    std::vector<_st_range> asked;

private:
    double m_zoom;
};

CRect RectOf(Spreadsheet::Anchors::Anchor& anchor, CFixedGrid& grid, std::int64_t cx = 0, std::int64_t cy = 0)
{
    // The extra size matters for the one-cell anchor, which has a position but no second corner;
    // the other callers leave it at zero.
    DV::CShapeRectGetter<CFixedGrid> getter(grid, cx, cy);
    anchor.Accept(getter);
    return getter.Rect();
}

bool VisibleOn(Spreadsheet::Anchors::Anchor& anchor, CFixedGrid& grid)
{
    DV::CIsShapeVisible<CFixedGrid> visible(grid);
    anchor.Accept(visible);
    return visible.Visible();
}

} // namespace

TEST(ShapeAnchors, RectanglesAtFullAndHalfZoom)
{
    for (double z : {1.0, 0.5}) {
        CFixedGrid grid(z);
        const int w = int(1000 * z), h = int(200 * z);
        // Rows 2..4 and columns 1..3 with offsets.
        Spreadsheet::Anchors::TwoCells forward(2, 50, 1, 100, 4, 20, 3, 10);
        // At zoom 1 this is left 1100, top -450, right 3010 and bottom -820. Offsets scale with
        // the zoom just as the cells do.
        EXPECT_EQ(RectOf(forward, grid),
                  (CRect{w + int(100 * z), -2 * h - int(50 * z), w + 2 * w + int(10 * z), -2 * h - 2 * h - int(20 * z)}))
            << z;
        // The second cell above the first: still top above bottom.
        Spreadsheet::Anchors::TwoCells upward(4, 0, 1, 0, 2, 0, 1, 0);
        // The anchor runs from row 4 back to row 2, so the two edges are swapped to give top -400
        // and bottom -800 at zoom 1.
        EXPECT_EQ(RectOf(upward, grid), (CRect{w, -2 * h, w, -4 * h})) << z;

        Spreadsheet::Anchors::OneCell hanging(1, 10, 2, 20);
        // 914400 by 457200 becomes 1000 by 500 at zoom 1, so the shape runs from 2020, -210 to
        // 3020, -710. Position and size are truncated separately and then added.
        EXPECT_EQ(RectOf(hanging, grid, 914400, 457200),
                  (CRect{2 * w + int(20 * z), -h - int(10 * z), 2 * w + int(20 * z) + int(1000 * z),
                         -h - int(10 * z) - int(500 * z)}))
            << z;

        Spreadsheet::Anchors::Absolute fixed(300, 400, 600, 800);
        EXPECT_EQ(RectOf(fixed, grid), (CRect{int(300 * z), -int(400 * z), int(300 * z) + int(600 * z),
                                              -int(400 * z) - int(800 * z)}))
            << z;
    }
}

TEST(ShapeAnchors, AbsoluteVisibilityWalksRowsAndColumnsUpToALimit)
{
    for (double z : {1.0, 0.5}) {
        CFixedGrid grid(z);
        // y 2100 + 400 ends in row 13 at any zoom; x 5100 + 2000 in column 8.
        Spreadsheet::Anchors::Absolute near(5100, 2100, 2000, 400);
        EXPECT_TRUE(VisibleOn(near, grid));
        // The same cells are expected at both zooms, because the anchor's coordinates shrink
        // together with the rows and columns.
        EXPECT_EQ(grid.asked.back(), _st_range(_st_point(11, 6), _st_point(13, 8))) << z;
    }
    CFixedGrid grid(1.0);
    Spreadsheet::Anchors::Absolute far(0, 200 * 5000, 100, 100);
    EXPECT_FALSE(VisibleOn(far, grid));
    // At 200 per row the shape would start around row 5000, but the walk stops at 1000 for both
    // ends. That is beyond the pane's last row 40, so the shape counts as not visible.
    EXPECT_EQ(grid.asked.back().first.row, 1000);
    EXPECT_EQ(grid.asked.back().last.row, 1000);
}

TEST(ShapeAnchors, OneCellVisibilityInTheFourFrozenQuarters)
{
    CFixedGrid grid(1.0);
    grid.frozenRows = 3;
    grid.frozenColumns = 2;
    struct Case {
        std::int32_t row, column;
        bool visible;
    };
    const std::vector<Case> cases = {
        {0, 0, true},   {2, 1, true}, // the frozen corner, whatever the pane
        {1, 6, true},   {1, 30, false}, // frozen rows: the pane's columns decide
        {20, 1, true},  {60, 1, false}, // frozen columns: the pane's rows decide
        {20, 6, true},  {20, 30, false}, {60, 6, false},
    };
    // Rows 0 to 2 and columns 0 to 1 are frozen. A frozen row is on screen wherever the pane is
    // scrolled, so for row 1 only the column matters: 6 lies within 5 to 12, 30 does not.
    for (const Case& c : cases) {
        Spreadsheet::Anchors::OneCell anchor(c.row, 0, c.column, 0);
        EXPECT_EQ(VisibleOn(anchor, grid), c.visible) << c.row << "," << c.column;
    }
    Spreadsheet::Anchors::TwoCells spanning(0, 0, 0, 0, 12, 0, 6, 0);
    EXPECT_TRUE(VisibleOn(spanning, grid));
    // A shape that starts in the frozen corner and reaches into the pane is asked about as a
    // whole, without being cut at the frozen edge.
    EXPECT_EQ(grid.asked.back(), _st_range(_st_point(0, 0), _st_point(12, 6)));
}

TEST(ShapeAnchors, VisiblePositionsSkipHiddenRows)
{
    Spreadsheet::VisibleItemsMap plain(1000);
    for (std::int32_t i : {0, 5, 999})
        EXPECT_EQ(DV::VisibleNumber(plain, DV::VisiblePosition(plain, i)), i);
    EXPECT_EQ(DV::VisiblePosition(plain, DV::kNoItem), DV::kNoItem);
    EXPECT_EQ(DV::VisibleNumber(plain, DV::kNoItem), DV::kNoItem);

    Spreadsheet::VisibleItemsMap rows(1000);
    // Both ends are included, so rows 3, 4 and 5 vanish and row 6 moves up to position 3. A hidden
    // row such as 4 gets the position of the last visible row before it, here 2.
    rows.SetHidden(3, 5, true);
    EXPECT_EQ(DV::VisiblePosition(rows, 6), 3);
    EXPECT_EQ(DV::VisibleNumber(rows, 3), 6);
    EXPECT_EQ(DV::VisiblePosition(rows, 4), 2);
    EXPECT_EQ(DV::VisiblePosition(rows, 2), 2);

    Spreadsheet::VisibleItemsMap first(1000);
    first.SetHidden(0, 1, true);
    // No visible row comes before row 1 here, so the position stops at 0 and does not become
    // negative.
    EXPECT_EQ(DV::VisiblePosition(first, 1), 0);
}
