/*
 * These tests drive one cell of a datasheet through its setters and read the effects back from the
 * cell, from its row and column, and from a fake book. The book records a notice in changedCells
 * for a changed value and counts the uses of each format in styleReferences, so a redundant store
 * shows up as an extra entry or count. SetValue and Load are held to different rules: the first
 * may turn text into a number under a number format, the second keeps the type it is given. The
 * later tests check that indexes, flags and rarely used data stay with their own cell while values
 * change and cells are merged, moved or destroyed.
 */
#include "FakeBook.h"
#include "model/Cell.h"
#include "model/Datasheet.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using Spreadsheet::Testing::FakeBook;

namespace {

constexpr uint16_t kNumberStyle = 7;  // a format of number kind
constexpr uint16_t kGeneralStyle = 8; // the general format

// Gives each test a fresh book, one sheet and the cell at row 2, column 3. That cell starts
// without a value or format, so notices and format uses count from zero.
class CellFixture : public ::testing::Test {
protected:
    CellFixture() : sheet(new Datasheet(&book, 1))
    {
        // The book's collection must hold the sheet before the fixture gives up its own reference;
        // released first, the sheet would have no holder left.
        book.sheets.Add(sheet);
        sheet->Release();
        book.formatKinds[kNumberStyle] = 1;
        cell = sheet->GetCell(2, 3, true);
    }

    // Declared before the sheet because members are built in this order, and the sheet's
    // initializer takes the book's address.
    FakeBook book;
    Datasheet* sheet;
    Cell* cell;
};

} // namespace

TEST_F(CellFixture, EqualValueChangesNothing)
{
    cell->SetValue(_st_variant(4.5));
    ASSERT_EQ(book.changedCells.size(), 1u);
    EXPECT_TRUE(cell->IsModified());
    cell->SetValue(_st_variant(4.5));
    cell->SetValue(_st_variant(u"abc"));
    cell->SetValue(_st_variant(u"abc"));
    EXPECT_EQ(book.changedCells.size(), 2u);
    // The third notice: 4.5 gave the first, "abc" the second, and the repeats of each gave none.
    cell->SetValue(_st_variant(u"ABC")); // a change of case is a change
    EXPECT_EQ(cell->Value().GetString(), u"ABC");
    EXPECT_EQ(book.changedCells.size(), 3u);
}

TEST_F(CellFixture, CountsNonEmptyCellsOfRowAndColumn)
{
    const Row* row = cell->GetRow();
    const Column* column = cell->GetColumn();
    cell->SetValue(_st_variant(1.0));
    EXPECT_EQ(row->NonEmptyCells(), 1);
    EXPECT_EQ(column->NonEmptyCells(), 1);
    // Going from one non-empty value to another must leave the count at 1; only a step to or from
    // empty moves it.
    cell->SetValue(_st_variant(u"x"));
    EXPECT_EQ(row->NonEmptyCells(), 1);
    cell->SetValue(_st_variant());
    EXPECT_EQ(row->NonEmptyCells(), 0);
    EXPECT_EQ(column->NonEmptyCells(), 0);
}

TEST_F(CellFixture, NumericTextUnderANumberFormat)
{
    struct Case {
        uint16_t style;
        const char16_t* text;
        bool becomesNumber;
        double number;
    };
    // The comma is accepted only where it groups three digits, so "1,234.5" converts and "1,23.5"
    // stays text. "-2.5e+3" becomes -2.5 × 1000 = -2500, yet "1e5" stays text. The last two rows
    // show that neither the general format nor a missing one converts anything.
    const Case cases[] = {
        {kNumberStyle, u"1,234.5", true, 1234.5},
        {kNumberStyle, u"-2.5e+3", true, -2500},
        {kNumberStyle, u"1,23.5", false, 0},
        {kNumberStyle, u"1e5", false, 0},
        {kGeneralStyle, u"1,234.5", false, 0},
        {Cell::NoIndex, u"12", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Emptying the cell keeps one case's value out of the next, and the style goes on before
        // the text because the conversion depends on the format the cell has when the value is
        // set.
        cell->SetValue(_st_variant());
        cell->SetStyle(c.style, false);
        cell->SetValue(_st_variant(c.text));
        if (c.becomesNumber) {
            ASSERT_TRUE(cell->Value().IsNumber());
            EXPECT_EQ(cell->Value().ToDouble(), c.number);
        } else {
            EXPECT_EQ(cell->Value().GetString(), c.text);
        }
    }

    cell->SetStyle(kNumberStyle, false);
    cell->SetValue(_st_variant(u"1,234.5"));
    // Counted after the text has become 1234.5. The second text must therefore be converted before
    // it is compared, or it would differ from the stored number and raise a notice.
    const size_t notices = book.changedCells.size();
    cell->SetValue(_st_variant(1234.5));
    cell->SetValue(_st_variant(u"1,234.5"));
    EXPECT_EQ(book.changedCells.size(), notices) << "the same number, typed or given, is no change";
}

// A value read from a file stays as the file holds it: numeric text under a
// number format is text there, not a number.
TEST_F(CellFixture, LoadedValuesKeepTheirType)
{
    // A conversion here would give 123 and lose the leading zeros.
    cell->Load(kNumberStyle, _st_variant(u"00123"));
    EXPECT_EQ(cell->Value().GetString(), u"00123");
    EXPECT_EQ(cell->StyleIndex(), kNumberStyle);
    EXPECT_EQ(book.styleReferences[kNumberStyle], 1);
    EXPECT_EQ(book.changedCells.size(), 1u);
    cell->Load(kNumberStyle, _st_variant(u"00123"));
    EXPECT_EQ(book.changedCells.size(), 1u) << "the same value again is no change";
    cell->Load(kGeneralStyle, _st_variant(u"00123"));
    EXPECT_EQ(book.styleReferences[kNumberStyle], 0);
    EXPECT_EQ(book.styleReferences[kGeneralStyle], 1);
    EXPECT_EQ(book.changedCells.size(), 1u) << "a new format alone changes no value";
}

TEST_F(CellFixture, StyleMovesOneReference)
{
    cell->SetStyle(5, false);
    // Setting the same style again must not count a second use, or the later move to style 6 would
    // leave one behind on style 5.
    cell->SetStyle(5, false);
    EXPECT_EQ(book.styleReferences[5], 1);
    cell->SetStyle(6, false);
    EXPECT_EQ(book.styleReferences[5], 0);
    EXPECT_EQ(book.styleReferences[6], 1);
}

TEST_F(CellFixture, FlagsAndFormulaIndexes)
{
    cell->SetSharedFormula(12);
    EXPECT_EQ(cell->SharedFormulaIndex(), 12);
    EXPECT_TRUE(cell->GetFlags() & Cell::UsesSharedFormula);
    cell->SetSharedFormula(Cell::NoIndex);
    EXPECT_EQ(cell->FormulaIndex(), Cell::NoIndex);
    EXPECT_FALSE(cell->GetFlags() & Cell::UsesSharedFormula);
    EXPECT_EQ(cell->FormulaText(), u"");

    cell->Extra().conditionalFormat = 9;
    EXPECT_TRUE(cell->HasExtra());
}

// The narrow fields share their bytes with the value: no change of the value,
// of any type to any other, may touch them.
TEST_F(CellFixture, FieldsSurviveEveryValueChange)
{
    cell->SetStyle(kGeneralStyle, false);
    cell->SetIncrementalStyle(41);
    cell->SetSharedFormula(300);
    cell->Extra().conditionalFormat = 2;
    // Taken after the setters above, so whatever marks they leave are part of the expected flags.
    const uint8_t flags = cell->GetFlags();
    // Neighbouring entries differ in type or content, so each pass really replaces the stored
    // value.
    const _st_variant values[] = {_st_variant(1.5),      _st_variant(u"text"), _st_variant(true),
                                  _st_variant(ErrorNA),  _st_variant(_st_ref(0, 1, 1)), _st_variant(u""),
                                  _st_variant(u"text 2"), _st_variant()};
    for (const _st_variant& value : values) {
        cell->SetValue(value);
        EXPECT_EQ(cell->StyleIndex(), kGeneralStyle);
        EXPECT_EQ(cell->IncrementalStyleIndex(), 41);
        EXPECT_EQ(cell->SharedFormulaIndex(), 300);
        EXPECT_EQ(cell->GetFlags(), flags);
        EXPECT_TRUE(cell->HasExtra());
    }
    // A fresh cell starts with no indexes.
    const Cell* other = sheet->GetCell(5, 5, true);
    EXPECT_EQ(other->StyleIndex(), Cell::NoIndex);
    EXPECT_EQ(other->FormulaIndex(), Cell::NoIndex);
    EXPECT_EQ(other->IncrementalStyleIndex(), Cell::NoIndex);
    EXPECT_EQ(other->GetFlags(), 0);
}

TEST(Cell, DetachedCellReportsNothing)
{
    Cell cell;
    EXPECT_EQ(cell.Address(), _st_address());
    EXPECT_EQ(cell.RowIndex(), -1);
    EXPECT_EQ(cell.ColumnIndex(), -1);
    EXPECT_EQ(cell.GetBook(), nullptr);
    EXPECT_EQ(cell.MergeArea(), _st_ref());
    cell.SetValue(_st_variant(3.0)); // no row, column or book to tell
    EXPECT_EQ(cell.Value().ToDouble(), 3.0);
}

// Rarely used data lives beside the cells: each cell sees only its own, and
// a cell that goes or loses its place takes its data with it.
TEST_F(CellFixture, RarelyUsedDataBelongsToItsCell)
{
    Cell* other = sheet->GetCell(2, 4, true);
    EXPECT_FALSE(cell->HasExtra());
    EXPECT_EQ(cell->ExtraIfAny(), nullptr);
    cell->Extra().conditionalFormat = 3;
    other->Extra().conditionalFormat = 5;
    // Merging gives both cells the same merged index and must keep the conditional format each
    // already had.
    sheet->Merge(_st_range(_st_point(2, 3), _st_point(2, 4)));
    EXPECT_EQ(cell->ExtraIfAny()->conditionalFormat, 3);
    EXPECT_EQ(other->ExtraIfAny()->conditionalFormat, 5);
    EXPECT_EQ(cell->MergedIndex(), other->MergedIndex());
    EXPECT_EQ(cell->GetFlags() & ~Cell::Modified, 0) << "the data's own mark stays inside the cell";

    Cell* below = sheet->GetCell(3, 3, true);
    sheet->Unmerge(_st_range(_st_point(3, 3), _st_point(3, 3)));
    EXPECT_FALSE(below->HasExtra()) << "an unmerged neighbour gains nothing";

    // Removing row 2 destroys both merged cells and moves the one below up from row 3 to row 2.
    // From here on the two old pointers serve only as addresses to compare and must not be
    // dereferenced.
    sheet->GetRows().RemoveRange(2, 1);
    // New cells take the memory of the removed ones, and none of their data.
    for (Cell* fresh : {sheet->GetCell(9, 9, true), sheet->GetCell(9, 10, true)}) {
        // Confirms that the memory was reused; without that, finding no extra data on the new
        // cells would prove little.
        EXPECT_TRUE(fresh == cell || fresh == other);
        EXPECT_FALSE(fresh->HasExtra());
        EXPECT_FALSE(fresh->IsMerged());
    }
    EXPECT_EQ(sheet->FindCell(2, 3), below);
    EXPECT_FALSE(below->HasExtra());

    {
        Cell loose;
        loose.Extra().conditionalFormat = 9;
    }
    Cell next;
    EXPECT_EQ(next.ExtraIfAny(), nullptr) << "a destroyed cell leaves nothing behind";
}
