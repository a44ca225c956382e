#include "model/CellFill.h"
#include "FakeBook.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Spreadsheet;
using Spreadsheet::Testing::FakeBook;

namespace {

// One cell a file gives: a format and a value, or a format alone.
struct Given {
    int32_t row, column;
    uint16_t style;
    _st_variant value;
    bool styleOnly = false;
};

struct Filled {
    FakeBook book;
    Datasheet* sheet = nullptr;
    explicit Filled(bool opened) : sheet(new Datasheet(&book, 1))
    {
        book.opened = opened;
        book.sheets.Add(sheet);
        sheet->Release();
    }
};

// Records the cells a fill says it loads again, with the value each held
// when heard.
struct HeardAgain final : CellFill::Again {
    std::vector<std::pair<int32_t, int32_t>> cells;
    std::vector<_st_variant> values;
    void GivenAgain(Cell& cell) override
    {
        cells.emplace_back(cell.RowIndex(), cell.ColumnIndex());
        values.push_back(cell.Value());
    }
};

} // namespace

// A fill leaves each sheet as Cell::Load and SetStyle leave it, cell by
// cell: values, formats and their use counts, modified marks, the non-empty
// counts of rows and columns, the used range; an opened book hears of each
// changed cell, one not opened yet hears once that values changed. Its
// listener hears of each load into a cell the sheet held, before the store,
// and of no new cell.
TEST(CellFill, LeavesWhatLoadingEachCellLeaves)
{
    const struct {
        const char* name;
        std::vector<Given> cells;
    } cases[] = {
        {"a row of new cells", {{0, 0, 7, 1.0}, {0, 1, 7, _st_variant(u"a")}, {0, 2, 8, true}, {0, 3, 8, {}, true}}},
        {"runs of formats over rows",
            {{0, 0, 7, 1.0}, {0, 1, 7, 2.0}, {1, 0, 8, 3.0}, {1, 1, 7, 4.0}, {3, 5, Cell::NoIndex, 5.0}}},
        // The same cell again in its row with another format: the release
        // of the first format meets uses still counted in the book's run.
        {"a cell given twice with other formats",
            {{0, 0, 7, 1.0}, {0, 1, 7, 2.0}, {0, 0, 8, 3.0}, {0, 1, 8, {}, true}, {0, 2, 7, 4.0}}},
        {"a cell given twice alike", {{2, 2, 7, 1.0}, {2, 2, 7, 1.0}, {2, 2, 7, _st_variant(u"x")}}},
        {"a value emptied", {{4, 1, 7, _st_variant(u"x")}, {4, 1, 7, _st_variant()}, {4, 2, 9, _st_variant()}}},
        {"a format given before a value", {{5, 0, 9, {}, true}, {5, 0, 9, 6.0}, {5, 0, 7, 6.0}}},
        {"new cells of every kind",
            {{6, 0, 7, _st_variant(40000.0, VariantType::Date)}, {6, 1, 7, _st_variant::Error(7)},
             {6, 2, Cell::NoIndex, false}, {6, 3, Cell::NoIndex, _st_variant()}, {6, 4, 9, _st_variant()},
             {6, 5, Cell::NoIndex, _st_variant(u"")}, {7, 0, Cell::NoIndex, 0.0}}},
        // A file may give a cell by two record kinds: the second is loaded
        // over the first whatever the kinds.
        {"a cell given again by another kind",
            {{8, 0, 7, _st_variant(u"x")}, {8, 0, 7, 2.0}, {8, 1, 7, 3.0}, {8, 1, 9, _st_variant(u"")},
             {8, 2, Cell::NoIndex, _st_variant::Error(7)}, {8, 2, 7, true}, {8, 3, 9, {}, true},
             {8, 3, 9, _st_variant()}, {8, 3, 7, 0.0}, {8, 4, 7, 5.0}, {8, 4, 7, _st_variant()}}},
        // Formats alternate along rows, more of them than the book counts
        // at once, two of them (7 and 11) in one entry; the release of a
        // format whose uses are counted apart from the current one.
        {"more formats alternating than are counted at once",
            {{9, 0, 7, 1.0}, {9, 1, 8, _st_variant(u"a")}, {9, 2, 9, 2.0}, {9, 0, 9, 3.0}, {9, 3, 11, 4.0},
             {9, 4, 7, 5.0}, {9, 5, 12, true}, {9, 6, 10, 6.0}, {10, 0, 11, 7.0}, {10, 1, 8, 8.0},
             {10, 2, 12, {}, true}, {9, 3, 10, 9.0}}},
    };
    // Marks are kept only while changes are tracked.
    struct Tracking {
        const bool was = Object::ChangeTracking();
        Tracking() { Object::SetChangeTracking(true); }
        ~Tracking() { Object::SetChangeTracking(was); }
    } tracking;
    for (const bool opened : {false, true}) {
        for (const auto& c : cases) {
            // Marks cleared: the rows exist already, their sheet unmarked.
            // Taken: the loader gives up the value (Load of a temporary).
            for (const int route : {0, 1, 2, 3}) {
                const bool cleared = route & 1, taken = route & 2;
                SCOPED_TRACE(std::string(c.name) + (opened ? ", opened" : ", not opened") +
                             (cleared ? ", marks cleared" : "") + (taken ? ", taken" : ""));
                Filled each(opened), fill(opened);
                if (cleared) {
                    for (Filled* filled : {&each, &fill}) {
                        for (const Given& g : c.cells) {
                            filled->sheet->GetRow(g.row, true);
                            filled->sheet->GetColumn(g.column, true);
                        }
                        filled->sheet->MarkModified(false);
                    }
                }
                HeardAgain heard;
                std::vector<std::pair<int32_t, int32_t>> again;
                std::vector<_st_variant> againValues;
                {
                    CellFill filler(*fill.sheet, &heard);
                    for (const Given& g : c.cells) {
                        if (const Cell* held = fill.sheet->FindCell(g.row, g.column); held && !g.styleOnly) {
                            again.emplace_back(g.row, g.column);
                            againValues.push_back(held->Value());
                        }
                        Cell* cell = each.sheet->GetCell(g.row, g.column, true);
                        Row& row = *fill.sheet->GetRow(g.row, true);
                        Column& column = *fill.sheet->GetColumn(g.column, true);
                        if (g.styleOnly) {
                            cell->SetStyle(g.style, false);
                            filler.Style(row, column, g.style);
                        } else {
                            cell->Load(g.style, g.value);
                            // Numbers take the loader's own route.
                            if (g.value.Type() == VariantType::Number)
                                filler.LoadNumber(row, column, g.style, g.value.ToDouble());
                            else if (taken)
                                filler.Load(row, column, g.style, _st_variant(g.value));
                            else
                                filler.Load(row, column, g.style, g.value);
                        }
                    }
                }
                EXPECT_EQ(heard.cells, again);
                ASSERT_EQ(heard.values.size(), againValues.size());
                for (std::size_t i = 0; i < againValues.size(); ++i)
                    EXPECT_TRUE(heard.values[i].IsExactlyEqual(againValues[i])) << i;
                EXPECT_EQ(fill.book.styleReferences, each.book.styleReferences);
                EXPECT_GE(fill.book.lowestReference, 0) << "a release met uses still counted";
                EXPECT_EQ(fill.book.modifiedMarks, each.book.modifiedMarks);
                EXPECT_EQ(fill.sheet->Modified(), each.sheet->Modified());
                EXPECT_EQ(fill.sheet->CellCount(), each.sheet->CellCount());
                EXPECT_EQ(fill.sheet->UsedRange().range, each.sheet->UsedRange().range);
                for (const Given& g : c.cells) {
                    const Cell* a = each.sheet->FindCell(g.row, g.column);
                    const Cell* b = fill.sheet->FindCell(g.row, g.column);
                    ASSERT_TRUE(a && b);
                    EXPECT_EQ(b->StyleIndex(), a->StyleIndex());
                    EXPECT_EQ(b->Value().Type(), a->Value().Type());
                    EXPECT_TRUE(b->Value().IsExactlyEqual(a->Value()) ||
                        (a->Value().IsString() && a->Value().GetString() == b->Value().GetString()));
                    EXPECT_EQ(b->IsModified(), a->IsModified());
                    EXPECT_EQ(b->GetRow()->NonEmptyCells(), a->GetRow()->NonEmptyCells());
                    EXPECT_EQ(b->GetRow()->IsModified(), a->GetRow()->IsModified());
                    EXPECT_EQ(b->GetColumn()->NonEmptyCells(), a->GetColumn()->NonEmptyCells());
                    EXPECT_EQ(b->GetRow()->LastUsedColumn(), a->GetRow()->LastUsedColumn());
                }
                std::vector<std::pair<int32_t, int32_t>> heardEach, heardFill;
                for (const Cell* cell : each.book.changedCells)
                    heardEach.emplace_back(cell->RowIndex(), cell->ColumnIndex());
                for (const Cell* cell : fill.book.changedCells)
                    heardFill.emplace_back(cell->RowIndex(), cell->ColumnIndex());
                if (opened) {
                    EXPECT_EQ(heardFill, heardEach);
                    EXPECT_EQ(fill.book.cellsLoadedNotices, 0);
                } else {
                    EXPECT_TRUE(heardFill.empty());
                    EXPECT_EQ(fill.book.cellsLoadedNotices, heardEach.empty() ? 0 : 1);
                }
            }
        }
    }
}
