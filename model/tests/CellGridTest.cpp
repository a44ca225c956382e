#include "model/CellGrid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Spreadsheet::Cell;
using Spreadsheet::CellGrid;

namespace {
// The grid never looks inside a cell, so any distinct addresses will do.
Cell* Fake(uintptr_t n) { return reinterpret_cast<Cell*>(n * 64); }
} // namespace

TEST(CellGrid, PlacesAndFindsByStorageIndex)
{
    CellGrid grid;
    EXPECT_EQ(grid.Find(5, 5), nullptr);
    EXPECT_EQ(grid.LeafBlockCount(), 0u) << "a lookup creates nothing";

    grid.Slot(5, 5) = Fake(1);
    EXPECT_EQ(grid.Find(5, 5), Fake(1));
    EXPECT_EQ(grid.Find(5, 6), nullptr);
    EXPECT_EQ(grid.Find(-1, 5), nullptr);
    EXPECT_EQ(grid.Find(CellGrid::kRowCapacity, 5), nullptr);
    EXPECT_EQ(grid.Find(5, CellGrid::kColumnCapacity), nullptr);

    EXPECT_EQ(grid.Take(5, 5), Fake(1));
    EXPECT_EQ(grid.Find(5, 5), nullptr);
    EXPECT_EQ(grid.Take(7, 7), nullptr);
}

TEST(CellGrid, TopEntriesSplitAtBlockBoundaries)
{
    CellGrid grid;
    grid.Slot(8191, 0) = Fake(1);
    grid.Slot(8192, 0) = Fake(2);
    EXPECT_EQ(grid.MiddleBlockCount(), 2u);
    grid.Slot(0, 511) = Fake(3); // shares the top entry of (8191, 0)
    EXPECT_EQ(grid.MiddleBlockCount(), 2u);
    grid.Slot(0, 512) = Fake(4);
    EXPECT_EQ(grid.MiddleBlockCount(), 3u);
    grid.Slot(CellGrid::kRowCapacity - 1, CellGrid::kColumnCapacity - 1) = Fake(5);
    EXPECT_EQ(grid.Find(CellGrid::kRowCapacity - 1, CellGrid::kColumnCapacity - 1), Fake(5));
    EXPECT_EQ(grid.Find(8191, 0), Fake(1));
    EXPECT_EQ(grid.Find(0, 512), Fake(4));
}

TEST(CellGrid, WalksARowOrAColumnInOrder)
{
    CellGrid grid;
    grid.Slot(3, 9000) = Fake(1);
    grid.Slot(3, 2) = Fake(2);
    grid.Slot(4, 2) = Fake(3);
    grid.Slot(100000, 2) = Fake(4);

    std::vector<std::pair<Cell*, int32_t>> seen;
    grid.ForEachInRow(3, [&](Cell* cell, int32_t column) { seen.push_back({cell, column}); });
    EXPECT_EQ(seen, (std::vector<std::pair<Cell*, int32_t>>{{Fake(2), 2}, {Fake(1), 9000}}));

    seen.clear();
    grid.ForEachInColumn(2, [&](Cell* cell, int32_t row) { seen.push_back({cell, row}); });
    EXPECT_EQ(seen, (std::vector<std::pair<Cell*, int32_t>>{{Fake(2), 3}, {Fake(3), 4}, {Fake(4), 100000}}));
}

TEST(CellGrid, ColumnsOfALeafAreMadeOnlyWhereFilled)
{
    CellGrid grid;
    for (int32_t row = 0; row < 1000; ++row)
        grid.Slot(row, 3) = Fake(uintptr_t(row) + 1);
    // 1,000 rows of one column: eight leaves, one column each.
    EXPECT_EQ(grid.LeafBlockCount(), 8u);
    EXPECT_EQ(grid.StripCount(), 8u);
    // Part of a middle block and 8 KB of columns, where whole leaves would
    // take 64 KB more.
    EXPECT_LT(grid.BlockBytes() - CellGrid().BlockBytes(), 48u * 1024);
    EXPECT_EQ(grid.Find(999, 3), Fake(1000));
    EXPECT_EQ(grid.Find(999, 2), nullptr) << "a neighbour column of the same leaf stays empty";
    EXPECT_EQ(grid.Find(999, 4), nullptr);

    // A second column of the same leaves adds strips, not leaves.
    grid.Slot(5, 4) = Fake(5000);
    EXPECT_EQ(grid.LeafBlockCount(), 8u);
    EXPECT_EQ(grid.StripCount(), 9u);
    EXPECT_EQ(grid.Find(5, 4), Fake(5000));
    EXPECT_EQ(grid.Find(5, 3), Fake(6));
    EXPECT_EQ(grid.Take(5, 4), Fake(5000));
    EXPECT_EQ(grid.Find(5, 4), nullptr);
}

TEST(CellGrid, WalksReachTheLastRowAndColumn)
{
    const int32_t lastRow = CellGrid::kRowCapacity - 1;
    const int32_t lastColumn = CellGrid::kColumnCapacity - 1;
    // Each pair sits at an edge of a strip, a leaf or a middle block, or at
    // the end of the grid.
    const std::vector<std::pair<int32_t, int32_t>> places = {
        {0, 0},          {127, 7},    {128, 8},             {8191, 511},
        {8192, 512},     {0, lastColumn}, {lastRow, 0},     {lastRow, lastColumn},
        {lastRow - 128, lastColumn - 8},
    };
    CellGrid grid;
    for (size_t i = 0; i < places.size(); ++i)
        grid.Slot(places[i].first, places[i].second) = Fake(i + 1);

    for (size_t i = 0; i < places.size(); ++i) {
        const auto [row, column] = places[i];
        EXPECT_EQ(grid.Find(row, column), Fake(i + 1)) << row << "," << column;
        std::vector<int32_t> columns, rows;
        grid.ForEachInRow(row, [&](Cell* cell, int32_t c) {
            if (cell == Fake(i + 1))
                columns.push_back(c);
        });
        grid.ForEachInColumn(column, [&](Cell* cell, int32_t r) {
            if (cell == Fake(i + 1))
                rows.push_back(r);
        });
        EXPECT_EQ(columns, std::vector<int32_t>{column}) << row << "," << column;
        EXPECT_EQ(rows, std::vector<int32_t>{row}) << row << "," << column;
    }
    std::vector<int32_t> inLastRow;
    grid.ForEachInRow(lastRow, [&](Cell*, int32_t c) { inLastRow.push_back(c); });
    EXPECT_EQ(inLastRow, (std::vector<int32_t>{0, lastColumn}));
}

// The tables above the leaves grow with the rows that hold cells: a few
// cells cost a few hundred bytes of them, where tables for the whole sheet
// take 64 KB; cells far down and across still land in place.
TEST(CellGrid, TablesGrowWithTheCellsNotTheSheet)
{
    CellGrid grid;
    EXPECT_EQ(grid.BlockBytes(), 0u);
    grid.Slot(2, 2) = Fake(1);
    grid.Slot(100, 7) = Fake(2);
    EXPECT_EQ(grid.StripCount(), 2u);
    EXPECT_LT(grid.BlockBytes() - grid.StripCount() * CellGrid::kLeafHeight * sizeof(Cell*), 2048u);

    // Far down, then back up in a band made short: each band grows to the
    // rows asked for, and what was placed before stays found.
    grid.Slot(900000, 3) = Fake(3);
    grid.Slot(8191, 2) = Fake(4);
    grid.Slot(8191 - 128, 600) = Fake(5);
    EXPECT_EQ(grid.Find(2, 2), Fake(1));
    EXPECT_EQ(grid.Find(100, 7), Fake(2));
    EXPECT_EQ(grid.Find(900000, 3), Fake(3));
    EXPECT_EQ(grid.Find(8191, 2), Fake(4));
    EXPECT_EQ(grid.Find(8191 - 128, 600), Fake(5));
    EXPECT_EQ(grid.Find(899999, 3), nullptr);
    EXPECT_EQ(grid.Find(1000000, 3), nullptr) << "below every band made";
    EXPECT_EQ(grid.Find(8192 + 300, 600), nullptr) << "a band not made";
    EXPECT_EQ(grid.Find(8191, 600), nullptr) << "past the rows of a band made short";
    EXPECT_EQ(grid.Find(-8192, 3), nullptr);

    std::vector<std::pair<Cell*, int32_t>> seen;
    grid.ForEachInColumn(2, [&](Cell* cell, int32_t row) { seen.push_back({cell, row}); });
    EXPECT_EQ(seen, (std::vector<std::pair<Cell*, int32_t>>{{Fake(1), 2}, {Fake(4), 8191}}));
    seen.clear();
    grid.ForEachInRow(1000000, [&](Cell* cell, int32_t column) { seen.push_back({cell, column}); });
    grid.ForEachInRow(8191 + 128 * 3, [&](Cell* cell, int32_t column) { seen.push_back({cell, column}); });
    EXPECT_TRUE(seen.empty());
    grid.ForEachInRow(8191 - 128, [&](Cell* cell, int32_t column) { seen.push_back({cell, column}); });
    EXPECT_EQ(seen, (std::vector<std::pair<Cell*, int32_t>>{{Fake(5), 600}}));
}
