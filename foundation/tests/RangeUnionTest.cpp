// Ranges that overlap, given back as ranges that cover the same cells once.

#include "foundation/RangeUnion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<_st_range> Ranges(const std::vector<std::string>& texts)
{
    std::vector<_st_range> ranges;
    for (const std::string& text : texts)
        ranges.push_back(_st_range::FromText(text));
    return ranges;
}

// Every cell of the ranges, counted once per range that holds it.
std::multiset<std::pair<int, int>> Cells(const std::vector<_st_range>& ranges)
{
    std::multiset<std::pair<int, int>> cells;
    for (const _st_range& range : ranges)
        for (int row = range.first.row; row <= range.last.row; ++row)
            for (int column = range.first.column; column <= range.last.column; ++column)
                cells.emplace(row, column);
    return cells;
}

} // namespace

TEST(RangeUnion, OverlappingRangesCoverTheirCellsOnce)
{
    const struct {
        const char* shape;
        std::vector<std::string> ranges;
        std::size_t pieces; // how many ranges the union comes back as
    } cases[] = {
        {"apart, kept as given", {"C3:D4", "A1:B2", "F1:F9"}, 3},
        {"the same range twice", {"A1:J20", "A1:J20"}, 1},
        {"one inside another", {"A1:J20", "C3:D4"}, 1},
        {"staggered down a column", {"A1:A10", "A5:A15", "A12:A30"}, 1},
        {"side by side once merged", {"A1:B10", "B1:C10", "D1:D10"}, 1},
        {"a cross", {"A5:J5", "E1:E10"}, 3},
        {"two blocks that share a corner", {"A1:C3", "C3:E5"}, 3},
        {"bands that come back", {"A1:A3", "A2:C2", "A5:A6", "A5:A6"}, 4},
        {"one ending where the next starts", {"B1:C4", "B5:C9", "B3:B6"}, 1},
        {"one ending where one over other columns starts", {"A1:B4", "C5:D9", "A2:A6"}, 4},
        {"a corner at the sheet's last row and column", {"XFC1048575:XFD1048576", "XFD1048576", "XFA1048576:XFD1048576"}, 2},
        {"holes left in a grid", {"A1:A5", "C1:C5", "A3:C3"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::vector<_st_range> given = Ranges(c.ranges);
        const std::vector<_st_range> merged = Utils::DisjointRanges(given);
        EXPECT_EQ(merged.size(), c.pieces);
        // Each cell of the ranges given comes back exactly once.
        const std::multiset<std::pair<int, int>> givenCells = Cells(given);
        const std::set<std::pair<int, int>> once(givenCells.begin(), givenCells.end());
        const std::multiset<std::pair<int, int>> wanted(once.begin(), once.end());
        EXPECT_EQ(Cells(merged), wanted);
    }
}

// Asked down the rows, and again from the top, the cover holds exactly the
// cells some valid range holds; the invalid and inverted ones hold none.
TEST(RangeUnion, TheCoverHoldsTheCellsOfTheRanges)
{
    const std::vector<std::vector<std::string>> layouts = {
        {"A1:B2", "B2:C3"}, {"A1:A10", "C1:C10", "B5:D5"}, {"B1:B9", "A3:C3", "A1:A2", "F1:F2", "B9"}, {"D4"}, {}};
    for (const auto& layout : layouts) {
        std::vector<_st_range> ranges = Ranges(layout);
        ranges.push_back(_st_range());
        ranges.push_back(_st_range(_st_point(6, 1), _st_point(2, 1)));
        Utils::CRangeCover cover(ranges);
        for (int pass = 0; pass < 2; ++pass)
            for (int row = -1; row < 12; ++row)
                for (int column = -1; column < 8; ++column) {
                    bool held = false;
                    for (const _st_range& range : ranges)
                        held = held || (range.IsValid() && range.Contains(_st_point(row, column)));
                    EXPECT_EQ(cover.Holds(row, column), held) << row << "," << column;
                }
    }
}

// A grid of lines breaks into a piece between each two crossings: past the
// bound the merge gives none, within it the pieces.
TEST(RangeUnion, AGridPastTheBoundGivesNoPieces)
{
    std::vector<_st_range> grid;
    for (int line = 0; line < 20; line += 2) {
        grid.push_back(_st_range({0, line}, {19, line}));
        grid.push_back(_st_range({line, 0}, {line, 19}));
    }
    const std::size_t pieces = Utils::DisjointRanges(grid).size(); // 10 rows of 1, 10 bands of 10
    EXPECT_EQ(pieces, 110u);
    EXPECT_FALSE(Utils::DisjointRangesUpTo(grid, 100).has_value());
    const auto within = Utils::DisjointRangesUpTo(grid, 200);
    ASSERT_TRUE(within.has_value());
    EXPECT_EQ(within->size(), pieces);
}

// The invalid range and an inverted one hold no cells and come back as none.
TEST(RangeUnion, RangesWithoutCellsAreLeftOut)
{
    const _st_range inverted(_st_point(5, 3), _st_point(1, 4));
    const std::vector<_st_range> merged =
        Utils::DisjointRanges({_st_range(), inverted, _st_range::FromText("B2:C3"), _st_range::FromText("C3:D4")});
    const std::vector<_st_range> wanted = {_st_range::FromText("B2:C2"), _st_range::FromText("B3:D3"),
                                           _st_range::FromText("C4:D4")};
    EXPECT_EQ(merged, wanted);
}

// Ten thousand repeats of one block, as a sqref may list, come back as the
// block itself.
TEST(RangeUnion, ARangeRepeatedManyTimesComesBackOnce)
{
    const std::vector<_st_range> given(10000, _st_range::FromText("A1:J10000"));
    const std::vector<_st_range> merged = Utils::DisjointRanges(given);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged.front(), _st_range::FromText("A1:J10000"));
}
