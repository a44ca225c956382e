#include "FakeBook.h"
#include "foundation/CastVisitor.h"
#include "foundation/EventReceiver.h"
#include "model/AppSwitches.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/ModelEventTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

using namespace Spreadsheet;
using Spreadsheet::Testing::FakeBook;

namespace {

class DatasheetEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};

// A datasheet named "Data" with sheet index 1 in a stand-in book.
class SheetFixture : public ::testing::Test {
protected:
    SheetFixture() : sheet(new Datasheet(&book, 1))
    {
        sheet->SetName(u"Data");
        book.sheets.Add(sheet);
        sheet->Release();
    }

    _st_range Range(int32_t r1, int32_t c1, int32_t r2, int32_t c2) { return _st_range({r1, c1}, {r2, c2}); }

    FakeBook book;
    Datasheet* sheet;
};

} // namespace

TEST_F(SheetFixture, GetCellCreatesWhatItNeeds)
{
    EXPECT_EQ(sheet->FindCell(3, 4), nullptr);
    EXPECT_EQ(sheet->GetCell(3, 4, false), nullptr);
    EXPECT_EQ(sheet->FindRow(3), nullptr) << "a lookup creates nothing";
    EXPECT_FALSE(sheet->UsedRange().range.IsValid());

    Cell* cell = sheet->GetCell(3, 4, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(sheet->CellCount(), 1u);
    EXPECT_EQ(sheet->GetCell(3, 4, true), cell);
    EXPECT_EQ(sheet->CellCount(), 1u);
    EXPECT_NE(sheet->FindRow(3), nullptr);
    EXPECT_NE(sheet->FindColumn(4), nullptr);
    EXPECT_EQ(sheet->Grid().LeafBlockCount(), 1u);
    EXPECT_EQ(cell->Address(), _st_address(1, {3, 4}));
    EXPECT_EQ(sheet->FindRow(3)->LastUsedColumn(), 4);
    EXPECT_EQ(sheet->UsedRange(), _st_ref(1, Range(3, 4, 3, 4)));

    sheet->GetCell(1, 7, true);
    EXPECT_EQ(sheet->UsedRange().range, Range(1, 4, 3, 7));
    EXPECT_EQ(sheet->GetCell(Datasheet::LastRow + 1, 0, true), nullptr);
    EXPECT_EQ(sheet->GetCell(0, -1, true), nullptr);
}

TEST_F(SheetFixture, CellsFollowRowAndColumnInserts)
{
    Cell* cell = sheet->GetCell(10, 2, true);
    cell->SetValue(_st_variant(5.0));
    sheet->GetRows().InsertRange(4, 3);
    sheet->GetColumns().InsertRange(0, 1);
    EXPECT_EQ(sheet->FindCell(13, 3), cell);
    EXPECT_EQ(sheet->FindCell(10, 2), nullptr);
    EXPECT_EQ(cell->RowIndex(), 13);
    EXPECT_EQ(cell->ColumnIndex(), 3);
    EXPECT_EQ(sheet->UsedRange().range, Range(4, 0, 13, 3));

    sheet->GetRows().RemoveRange(0, 2);
    EXPECT_EQ(sheet->FindCell(11, 3), cell);
}

// A row's last used column bounds the walks over its cells (the saves write
// each row up to it): columns inserted or removed before it move it with
// its cells, and a removed last column closes it on the columns before.
TEST_F(SheetFixture, LastUsedColumnFollowsColumnInsertsAndRemovals)
{
    sheet->GetCell(2, 1, true);
    sheet->GetCell(2, 4, true);
    const Row* row = sheet->FindRow(2);
    struct Step {
        const char* what;
        bool insert;
        int32_t position, count, last;
    };
    for (const Step& step : {Step{"insert before", true, 0, 3, 7}, Step{"remove before", false, 0, 2, 5},
                             Step{"insert after", true, 6, 1, 5}, Step{"remove the last", false, 5, 1, 4}}) {
        if (step.insert)
            sheet->GetColumns().InsertRange(static_cast<unsigned>(step.position), static_cast<unsigned>(step.count));
        else
            sheet->GetColumns().RemoveRange(static_cast<unsigned>(step.position), static_cast<unsigned>(step.count));
        EXPECT_EQ(row->LastUsedColumn(), step.last) << step.what;
        sheet->ForEachCell([&](const Cell& cell) { EXPECT_LE(cell.ColumnIndex(), row->LastUsedColumn()) << step.what; });
    }
    EXPECT_NE(sheet->FindCell(2, 2), nullptr);
}

// A removed row's or column's cells give back what they hold and are
// destroyed; their memory serves the next new cells.
TEST_F(SheetFixture, RemovedRowsGiveBackTheirCells)
{
    Cell* gone = sheet->GetCell(5, 1, true);
    Cell* kept = sheet->GetCell(6, 1, true);
    gone->SetValue(_st_variant(u"text"));
    kept->SetValue(_st_variant(2.0));
    gone->SetStyle(3, false);
    Column* column = sheet->FindColumn(1);
    EXPECT_EQ(column->NonEmptyCells(), 2);

    sheet->GetRows().RemoveRange(5, 1);
    EXPECT_EQ(book.styleReferences[3], 0) << "the removed cell gave its format reference back";
    EXPECT_EQ(column->NonEmptyCells(), 1);
    EXPECT_EQ(sheet->FindCell(5, 1), kept);
    EXPECT_EQ(sheet->CellCount(), 1u);

    Cell* fresh = sheet->GetCell(40, 3, true);
    EXPECT_EQ(fresh, gone) << "the new cell takes the memory of the removed one";
    EXPECT_TRUE(fresh->Value().IsEmpty());
    EXPECT_EQ(fresh->StyleIndex(), Cell::NoIndex);
    EXPECT_EQ(fresh->Address(), _st_address(1, {40, 3}));

    sheet->GetColumns().RemoveRange(1, 1);
    EXPECT_EQ(sheet->FindRow(5)->NonEmptyCells(), 0);
    EXPECT_EQ(sheet->CellCount(), 1u);
}

TEST_F(SheetFixture, StorageIndexesAreReused)
{
    // More cycles than there are column storage indexes.
    for (int i = 0; i < CellGrid::kColumnCapacity + 100; ++i) {
        Cell* cell = sheet->GetCell(0, 5, true);
        ASSERT_NE(cell, nullptr) << "cycle " << i;
        sheet->GetColumns().RemoveRange(5, 1);
    }
    Cell* fresh = sheet->GetCell(2, 2, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(sheet->FindCell(2, 2), fresh);
    EXPECT_EQ(sheet->FindCell(0, 5), nullptr) << "a reused storage index brings no old cell back";

    sheet->GetCell(100, 0, true);
    const unsigned before = sheet->Grid().LeafBlockCount();
    sheet->Unmerge(Range(0, 0, 100, 3));
    EXPECT_EQ(sheet->FindRow(50), nullptr) << "unmerging creates no rows";
    EXPECT_EQ(sheet->Grid().LeafBlockCount(), before);
}

// A cell finds its column through the column's storage index: the index of
// a removed column, taken again by a new one, must lead to the new column,
// and the cells of columns that moved must still find theirs.
TEST_F(SheetFixture, CellsFindTheirColumnAfterRemovalAndReuse)
{
    Cell* moved = sheet->GetCell(0, 4, true);
    moved->SetValue(_st_variant(1.0));
    sheet->GetCell(0, 2, true)->SetValue(_st_variant(2.0));
    sheet->GetColumns().RemoveRange(2, 1); // frees column C's storage index
    Cell* fresh = sheet->GetCell(3, 9, true); // column J takes it
    fresh->SetValue(_st_variant(3.0));
    sheet->GetColumns().InsertRange(0, 2);

    struct Case {
        Cell* cell;
        int32_t row;
        int32_t column;
    };
    for (const Case& c : {Case{moved, 0, 5}, Case{fresh, 3, 11}}) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.cell->ColumnIndex(), c.column);
        EXPECT_EQ(c.cell->Address(), _st_address(1, {c.row, c.column}));
        EXPECT_EQ(c.cell->MergeArea(), _st_ref(1, c.row, c.column));
        ASSERT_EQ(c.cell->GetColumn(), sheet->FindColumn(c.column));
        EXPECT_EQ(c.cell->GetColumn()->NonEmptyCells(), 1);
        EXPECT_EQ(sheet->FindCell(c.row, c.column), c.cell);
    }
}

TEST_F(SheetFixture, ArrayFormulasRefuseBeingCut)
{
    sheet->GetArrayFormulas().Add(Range(2, 1, 4, 2)); // B3:C5
    try {
        sheet->GetRows().InsertRange(3, 1);
        FAIL() << "inserting inside an array formula must be refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Can't change part of the array Data!B3:C5");
    }
    EXPECT_THROW(sheet->GetRows().RemoveRange(1, 2), Exception) << "removing rows 2-3 cuts the top of the array";
    EXPECT_THROW(sheet->GetColumns().InsertRange(2, 1), Exception);
    EXPECT_EQ(sheet->GetArrayFormulas().Item(0)->Range(), Range(2, 1, 4, 2)) << "nothing changed";

    sheet->GetRows().InsertRange(2, 2);
    EXPECT_EQ(sheet->GetArrayFormulas().Item(0)->Range(), Range(4, 1, 6, 2));
    sheet->GetRows().RemoveRange(0, 1);
    EXPECT_EQ(sheet->GetArrayFormulas().Item(0)->Range(), Range(3, 1, 5, 2));
}

TEST_F(SheetFixture, MergeMarksCellsAndReusesSlots)
{
    sheet->GetCell(0, 0, true);
    sheet->Merge(Range(1, 1, 2, 2)); // slot 0
    sheet->Merge(Range(5, 5, 5, 6)); // slot 1
    // A cell made inside a merged range after the merge belongs to it.
    Cell* inside = sheet->GetCell(2, 2, true);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->MergedIndex(), 0);
    EXPECT_EQ(inside->MergeArea().range, Range(1, 1, 2, 2));
    EXPECT_EQ(sheet->FindCell(0, 0)->MergeArea().range, Range(0, 0, 0, 0));

    // A range meeting the first one dissolves it whole and takes its slot.
    sheet->Merge(Range(2, 2, 3, 3));
    EXPECT_EQ(sheet->FindCell(1, 1)->MergedIndex(), -1);
    EXPECT_EQ(inside->MergedIndex(), 0);
    EXPECT_EQ(*sheet->MergedRange(0), Range(2, 2, 3, 3));
    EXPECT_EQ(sheet->MergedRanges().size(), 2u);

    sheet->Unmerge(_st_range()); // the invalid range meets nothing
    EXPECT_EQ(sheet->MergedRanges().size(), 2u);
    sheet->Unmerge(Range(0, 0, 9, 9));
    EXPECT_TRUE(sheet->MergedRanges().empty());
    EXPECT_EQ(inside->MergedIndex(), -1);
}

// Tall areas are marked and dissolved down their columns: exactly the
// cells inside take the slot, whatever rows lie between them and after rows
// were inserted above (row numbers no longer follow the grid's order).
TEST_F(SheetFixture, TallMergedAreasMarkExactlyTheirCells)
{
    const int32_t rows[] = {0, 99, 100, 5000, 300000, 300001, _st_range::LastRow - 1};
    for (int32_t row : rows)
        for (int32_t column = 0; column < 4; ++column)
            sheet->GetCell(row, column, true);
    sheet->GetRows().InsertRange(50, 1);  // every row from 50 on moves down one
    const struct {
        _st_range area;
    } cases[] = {
        {_st_range::EntireColumns(1, 2)},
        {Range(100, 1, 300001, 1)},
        {Range(101, 0, _st_range::LastRow, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.area.first.row) + ":" + testing::PrintToString(c.area.last.row));
        sheet->Merge(c.area);
        int marked = 0;
        sheet->ForEachCellIn(sheet->UsedRange().range, [&](Cell& cell) {
            const bool inside = c.area.Contains(_st_point(cell.RowIndex(), cell.ColumnIndex()));
            EXPECT_EQ(cell.MergedIndex(), inside ? 0 : -1) << cell.RowIndex() << "," << cell.ColumnIndex();
            marked += inside;
        });
        EXPECT_GT(marked, 0);
        sheet->Unmerge(c.area);
        sheet->ForEachCellIn(sheet->UsedRange().range, [&](Cell& cell) { EXPECT_EQ(cell.MergedIndex(), -1); });
    }
}

// The one walk over an area's cells visits exactly the cells inside, row
// by row and left to right, whatever the area's shape takes: a tall area
// walked down its columns, a wide one along the grid's rows, a narrow one
// cell by cell. The cells are made in another order than their positions
// (the last row and the far column first, then a row inserted above), so
// that the grid's order is not theirs. A visit that answers false ends the
// walk there.
TEST_F(SheetFixture, TheWalkOverAnAreaGoesRowByRowWhateverItsShape)
{
    const int32_t rows[] = {_st_range::LastRow - 1, 300001, 300000, 5000, 100, 99, 0};
    const int32_t columns[] = {70, 3, 2, 1, 0};
    for (int32_t row : rows)
        for (int32_t column : columns)
            sheet->GetCell(row, column, true);
    sheet->GetRows().InsertRange(50, 1);  // every row from 50 on moves down one
    std::vector<_st_point> cells;
    for (int32_t row : rows)
        for (int32_t column : columns)
            cells.emplace_back(row < 50 ? row : row + 1, column);
    std::sort(cells.begin(), cells.end(),
              [](const _st_point& a, const _st_point& b) { return std::pair(a.row, a.column) < std::pair(b.row, b.column); });
    const struct {
        const char* shape;
        _st_range area;
    } cases[] = {
        {"whole columns", _st_range::EntireColumns(1, 70)},
        {"a tall block", Range(100, 0, 300001, 2)},
        {"wide rows", Range(0, 1, 5001, _st_range::LastColumn)},
        {"a narrow block", Range(0, 0, 101, 3)},
        {"the whole sheet", _st_range::EntireColumns(0, _st_range::LastColumn)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::vector<_st_point> expected, visited;
        std::copy_if(cells.begin(), cells.end(), std::back_inserter(expected),
                     [&](const _st_point& at) { return c.area.Contains(at); });
        ASSERT_GT(expected.size(), 3u);
        EXPECT_TRUE(sheet->ForEachCellOfArea(c.area, [&](Cell& cell) { visited.emplace_back(cell.RowIndex(), cell.ColumnIndex()); }));
        EXPECT_EQ(visited, expected);

        visited.clear();
        EXPECT_FALSE(sheet->ForEachCellOfArea(c.area, [&](Cell& cell) {
            visited.emplace_back(cell.RowIndex(), cell.ColumnIndex());
            return visited.size() < 3;
        }));
        EXPECT_EQ(visited, std::vector<_st_point>(expected.begin(), expected.begin() + 3));
    }
}

// Dissolved slots are taken again lowest first, each once, however many
// merges are made again.
TEST_F(SheetFixture, MergesMadeAgainTakeTheLowestFreeSlot)
{
    for (int32_t k = 0; k < 6; ++k)
        sheet->Merge(Range(k * 2, 0, k * 2, 1));  // slots 0..5
    sheet->Unmerge(Range(6, 0, 6, 1));             // frees 3
    sheet->Unmerge(Range(2, 0, 2, 1));             // frees 1
    for (int k = 0; k < 50; ++k)
        sheet->Merge(Range(0, 0, 0, 1));           // dissolves and takes slot 0 again
    EXPECT_EQ(*sheet->MergedRange(0), Range(0, 0, 0, 1));
    sheet->Merge(Range(20, 0, 20, 1));
    sheet->Merge(Range(22, 0, 22, 1));
    sheet->Merge(Range(24, 0, 24, 1));
    EXPECT_EQ(*sheet->MergedRange(1), Range(20, 0, 20, 1));
    EXPECT_EQ(*sheet->MergedRange(3), Range(22, 0, 22, 1));
    EXPECT_EQ(*sheet->MergedRange(6), Range(24, 0, 24, 1));
    EXPECT_EQ(sheet->MergedRanges().size(), 7u);
}

TEST_F(SheetFixture, MergeOfWholeRowsOrColumnsKeepsTheUsedRange)
{
    sheet->GetCell(3, 3, true);
    sheet->GetCell(4, 4, true);
    sheet->Merge(_st_range::EntireColumns(1, 2));
    EXPECT_EQ(sheet->UsedRange().range, Range(3, 1, 4, 4));
    sheet->Merge(_st_range::EntireRows(8, 8));
    EXPECT_EQ(sheet->UsedRange().range, Range(3, 1, 8, 4));
}

TEST_F(SheetFixture, MergedRangesFollowRowChanges)
{
    sheet->Merge(Range(2, 0, 3, 1)); // slot 0, A3:B4
    sheet->Merge(Range(8, 0, 9, 0)); // slot 1, A9:A10
    sheet->GetRows().InsertRange(0, 2);
    EXPECT_EQ(*sheet->MergedRange(0), Range(4, 0, 5, 1));
    EXPECT_EQ(*sheet->MergedRange(1), Range(10, 0, 11, 0));
    EXPECT_EQ(sheet->FindCell(10, 0)->MergeArea().range, Range(10, 0, 11, 0));

    // Inserting inside a merged range widens it.
    sheet->GetRows().InsertRange(5, 1);
    EXPECT_EQ(*sheet->MergedRange(0), Range(4, 0, 6, 1));
    EXPECT_EQ(sheet->GetCell(5, 1, true)->MergedIndex(), 0);

    // Removing a row of the first range shrinks it only.
    sheet->GetRows().RemoveRange(5, 1);
    EXPECT_EQ(*sheet->MergedRange(0), Range(4, 0, 5, 1));
    EXPECT_EQ(sheet->FindCell(4, 0)->MergedIndex(), 0);
    EXPECT_EQ(*sheet->MergedRange(1), Range(10, 0, 11, 0));
    EXPECT_EQ(sheet->GetCell(11, 0, true)->MergedIndex(), 1);
    EXPECT_EQ(sheet->MergedRangeAt(11, 0), sheet->MergedRange(1));

    // Cut down to one cell it dissolves; removed whole it disappears.
    sheet->GetRows().RemoveRange(11, 1);
    EXPECT_FALSE(sheet->MergedRange(1)->IsValid());
    EXPECT_EQ(sheet->FindCell(10, 0)->MergedIndex(), -1);
    sheet->GetRows().RemoveRange(3, 4);
    EXPECT_FALSE(sheet->MergedRange(0)->IsValid());
    EXPECT_EQ(sheet->MergedRangeAt(4, 0), nullptr);
}

// Look-ups at positions that hold no cell, for merges that start well below
// the first rows, tall merges and whole columns: each position answers its own
// range, and a cell made there later joins it.
TEST_F(SheetFixture, MergedRangeLookUpsAtPositionsWithoutACell)
{
    const _st_range merges[] = {Range(100, 2, 101, 3), Range(63, 5, 64, 5), Range(200, 0, 5000, 1),
                                _st_range::EntireColumns(9, 10), Range(130, 20, 130, 16383)};
    for (const _st_range& range : merges)
        sheet->Merge(range);
    struct Case {
        int32_t row, column;
        int slot; // -1: none
    };
    const Case cases[] = {{100, 2, 0}, {101, 3, 0}, {99, 2, -1},   {102, 3, -1},  {100, 4, -1},  {63, 5, 1},
                          {64, 5, 1},  {65, 5, -1}, {62, 5, -1},   {200, 0, 2},   {4321, 1, 2},  {5000, 1, 2},
                          {5001, 1, -1}, {199, 0, -1}, {0, 9, 3},  {1048575, 10, 3}, {777, 11, -1}, {130, 20, 4},
                          {130, 16383, 4}, {131, 20, -1}, {130, 19, -1}};
    for (const Case& c : cases) {
        const _st_range* found = sheet->MergedRangeAt(c.row, c.column);
        if (c.slot < 0) {
            EXPECT_EQ(found, nullptr) << c.row << "," << c.column;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.row << "," << c.column;
        EXPECT_EQ(*found, merges[c.slot]) << c.row << "," << c.column;
        EXPECT_EQ(sheet->GetCell(c.row, c.column, true)->MergedIndex(), c.slot) << c.row << "," << c.column;
    }
    // A merge over one of them replaces it, wherever it lies.
    sheet->Merge(Range(4000, 1, 6000, 2));
    EXPECT_EQ(sheet->MergedRangeAt(300, 0), nullptr);
    EXPECT_EQ(*sheet->MergedRangeAt(5500, 2), Range(4000, 1, 6000, 2));
    EXPECT_EQ(sheet->MergedRangeAt(0, 9), sheet->MergedRange(3));
}

// Rows and columns inserted or removed move merges across the 64-row blocks
// of the grid and across columns: look-ups follow them where they now lie.
TEST_F(SheetFixture, MergedRangeLookUpsFollowRowAndColumnChanges)
{
    struct Case {
        const char* change;
        bool rows, insert;
        int32_t position, count;
        _st_range after;
    };
    const _st_range merge = Range(60, 2, 62, 3);
    const Case cases[] = {
        {"insert 10 rows above", true, true, 0, 10, Range(70, 2, 72, 3)},
        {"insert 64 rows above", true, true, 10, 64, Range(124, 2, 126, 3)},
        {"insert a row inside", true, true, 61, 1, Range(60, 2, 63, 3)},
        {"remove 40 rows above", true, false, 0, 40, Range(20, 2, 22, 3)},
        {"insert 3 columns before", false, true, 0, 3, Range(60, 5, 62, 6)},
        {"remove 2 columns before", false, false, 0, 2, Range(60, 0, 62, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        FakeBook fresh;
        auto* moved = new Datasheet(&fresh, 1);
        fresh.sheets.Add(moved);
        moved->Release();
        moved->Merge(merge);
        if (c.rows && c.insert)
            moved->GetRows().InsertRange(c.position, c.count);
        else if (c.rows)
            moved->GetRows().RemoveRange(c.position, c.count);
        else if (c.insert)
            moved->GetColumns().InsertRange(c.position, c.count);
        else
            moved->GetColumns().RemoveRange(c.position, c.count);
        ASSERT_NE(moved->MergedRangeAt(c.after.first.row, c.after.first.column), nullptr);
        EXPECT_EQ(*moved->MergedRangeAt(c.after.last.row, c.after.last.column), c.after);
        EXPECT_EQ(moved->MergedRangeAt(c.after.last.row + 1, c.after.first.column), nullptr);
        EXPECT_EQ(moved->MergedRangeAt(c.after.first.row, c.after.last.column + 1), nullptr);
        if (!merge.Contains(c.after.first))
            EXPECT_EQ(moved->MergedRangeAt(merge.first.row, merge.first.column), nullptr) << "where it was";
        EXPECT_EQ(moved->GetCell(c.after.last.row, c.after.first.column, true)->MergedIndex(), 0);
        // A merge made where it now lies replaces it.
        moved->Merge(_st_range::EntireRows(c.after.last.row, c.after.last.row));
        EXPECT_EQ(moved->MergedRangeAt(c.after.first.row, c.after.first.column), nullptr);
    }
}

// A merge costs the cells that exist, never its area: positions without a
// cell answer through the merged range, and a cell written later joins it.
TEST_F(SheetFixture, MergeOverTheWholeSheetMakesNoCells)
{
    sheet->GetCell(1, 1, true);
    sheet->GetCell(7, 3, true);
    const _st_range whole = Range(1, 1, Datasheet::LastRow - 1, Datasheet::LastColumn);
    sheet->Merge(whole);
    EXPECT_LE(sheet->CellCount(), 2u);
    EXPECT_EQ(sheet->FindCell(7, 3)->MergedIndex(), 0);
    const struct {
        int32_t row, column;
        bool merged;
    } positions[] = {{1, 1, true},       {900000, 16000, true}, {Datasheet::LastRow - 1, 1, true},
                     {0, 5, false},      {5, 0, false},         {Datasheet::LastRow, 5, false}};
    for (const auto& p : positions) {
        const _st_range* merged = sheet->MergedRangeAt(p.row, p.column);
        EXPECT_EQ(merged != nullptr, p.merged) << p.row << "," << p.column;
        if (merged)
            EXPECT_EQ(*merged, whole);
    }
    EXPECT_EQ(sheet->GetCell(654321, 4321, true)->MergedIndex(), 0);

    // A small merge inside takes the whole one's place; unmerging an area
    // without cells still finds it.
    sheet->Merge(Range(500000, 10, 500001, 11));
    EXPECT_EQ(sheet->MergedRanges().size(), 1u);
    EXPECT_EQ(sheet->MergedRangeAt(900000, 16000), nullptr);
    EXPECT_EQ(sheet->FindCell(7, 3)->MergedIndex(), -1);
    sheet->Unmerge(Range(500001, 11, 500001, 11));
    EXPECT_TRUE(sheet->MergedRanges().empty());
    EXPECT_EQ(sheet->MergedRangeAt(500000, 10), nullptr);
    EXPECT_LE(sheet->CellCount(), 4u);
}

TEST_F(SheetFixture, EnumeratesCellsByPosition)
{
    const std::pair<int32_t, int32_t> created[] = {{7, 1}, {2, 9}, {2, 3}, {7, 0}, {0, 600}};
    for (auto [r, c] : created)
        sheet->GetCell(r, c, true);
    sheet->GetColumns().InsertRange(2, 1); // reorders numbers against storage order
    std::vector<std::pair<int32_t, int32_t>> seen;
    sheet->ForEachCell([&](const Cell& cell) { seen.push_back({cell.RowIndex(), cell.ColumnIndex()}); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 601}, {2, 4}, {2, 10}, {7, 0}, {7, 1}}));
}

TEST_F(SheetFixture, VisibleRowsFollowHiddenRows)
{
    sheet->GetRows().SetHidden(2, 3, true);
    EXPECT_EQ(sheet->VisibleRows().Position(4), 2);
    EXPECT_EQ(sheet->VisibleRows().Position(10000), 9998);
    sheet->GetRows().RemoveRange(2, 2);
    EXPECT_EQ(sheet->VisibleRows().HiddenCount(), 0);
    EXPECT_FALSE(sheet->GetRows().IsHidden(2));

    sheet->GetColumns().SetHidden(40, 40, true); // beyond the used columns
    EXPECT_EQ(sheet->VisibleColumns().Position(41), 40);
}

TEST_F(SheetFixture, FormatChangesWaitForScreenUpdating)
{
    auto& switches = PlainAppSwitches::Default();
    Cell* cell = sheet->GetCell(0, 0, true);
    DatasheetEventLog log;
    log.Subscribe(&sheet->Sender());
    switches.SetScreenUpdating(false);
    cell->SetIncrementalStyle(2);
    cell->SetStyle(4, true);
    EXPECT_TRUE(log.ids.empty());
    switches.SetScreenUpdating(true);
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{EventTypes::Sheet_CellsChanged}));
    cell->SetIncrementalStyle(3);
    EXPECT_EQ(log.Count(EventTypes::Cell_FormatChanged), 1);
}

TEST_F(SheetFixture, AcceptVisitsTheSheetBeforeTheDatasheet)
{
    struct Order : Visitors::Sheet {
        void Visit(Spreadsheet::Sheet&) override { seen += "sheet "; }
        void Visit(Datasheet&) override { seen += "datasheet"; }
        std::string seen;
    } order;
    sheet->Accept(order);
    EXPECT_EQ(order.seen, "sheet datasheet");

    Utils::CCastVisitor<Datasheet, Visitors::Sheet> asDatasheet;
    sheet->Accept(asDatasheet);
    EXPECT_EQ(asDatasheet.Result(), sheet);
    Utils::CCastVisitor<const Datasheet, Visitors::Sheet> constOnly;
    sheet->Accept(constOnly);
    EXPECT_EQ(constOnly.Result(), nullptr) << "a mutable sheet makes mutable visits only";
    EXPECT_EQ(Cast::To<Datasheet>(static_cast<Object*>(sheet)), sheet);
}

// The cells a walk down some columns passes are every cell they hold, a
// cell kept for its format alone as much as one with a value: the count
// follows cells made, emptied, and removed with their row or column, and a
// column made anew on a storage index given back starts from none.
TEST_F(SheetFixture, StoredCellsOfColumnsCountEveryCellTheColumnsHold)
{
    const auto walked = [&](const _st_range& range) {
        int64_t cells = 0;
        sheet->ForEachCellIn(_st_range({0, range.first.column}, {_st_range::LastRow, range.last.column}),
                             [&](Cell&) { ++cells; });
        return cells;
    };
    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    const Step steps[] = {
        {"values and formats", [&] {
             sheet->GetCell(0, 1, true)->SetValue(_st_variant(1.0));
             sheet->GetCell(5000, 1, true)->SetStyle(2, false);
             sheet->GetCell(7, 1, true);
             sheet->GetCell(7, 2, true)->SetValue(_st_variant(u"x"));
             sheet->GetCell(9, 4, true)->SetStyle(2, false);
         }},
        {"a value emptied", [&] { sheet->GetCell(0, 1, false)->SetValue(_st_variant()); }},
        {"a row removed", [&] { sheet->GetRows().RemoveRange(7, 1); }},
        {"a column removed", [&] { sheet->GetColumns().RemoveRange(1, 1); }},
        {"a column made again", [&] {
             sheet->GetColumns().InsertRange(0, 1);
             sheet->GetCell(3, 0, true);
         }},
    };
    const _st_range ranges[] = {Range(0, 0, 10, 0), Range(0, 1, 10, 1), Range(100, 0, 200, 4), Range(0, 2, 0, 3)};
    for (const Step& step : steps) {
        step.edit();
        for (const _st_range& range : ranges)
            EXPECT_EQ(sheet->StoredCellsOfColumns(range), walked(range))
                << step.what << ", columns " << range.first.column << " to " << range.last.column;
    }
    EXPECT_EQ(sheet->StoredCellsOfColumns(Range(0, 0, 0, 4)), int64_t{sheet->CellCount()});
}
