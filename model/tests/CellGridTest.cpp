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
