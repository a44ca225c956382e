// Clearing cells by flags, and the walk over the visible cells of a range
// that the range clear uses.

#include "WorkbookTestSupport.h"

#include "workbook/Clipboard.h"
#include "workbook/extractors/Editing.h"

#include "foundation/Assert.h"
#include "model/Border.h"
#include "model/Book.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Fill.h"
#include "model/ProtectionOptions.h"
#include "model/Rows.h"
#include "model/Style.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace CL = ClipboardLib;

// Checks what the clear flags take from a cell, which cells a range clear reaches, and when a
// clear is refused. Tests put values, formulas or decorated cells on the fixture's sheet, call
// ClearCell or ClearRange, then read the cells back. Decorated cells share one style entry, so a
// clear has to move its own cell to another style and leave the entry as it is for the rest.
// Refusals arrive in two kinds: a Spreadsheet::Exception for arrays, and a CAssertException for
// cells that are not valid arguments.
class CellClearing : public WorkbookTest::CWorkbookFixture {
protected:
    CellClearing() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
    {
        Spreadsheet::Style format;
        // A style holds the indexes of its fill and border, so both are registered with the book
        // before the style itself is.
        format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(0x00FF00))));
        format.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(1, Spreadsheet::Color::FromRgb(0))));
        filledAndBordered = book->Styles().FindOrAdd(format);
    }

    // The true asks for a missing cell to be created, so the dereference holds on an empty sheet.
    // It also means that looking through At changes the sheet, which matters to a test about rows
    // that must not exist.
    Spreadsheet::Cell& At(std::int32_t row, std::int32_t column) { return *sheet.GetCell(row, column, true); }
    // A cell with the value 1, a fill and a border.
    Spreadsheet::Cell& Decorated(std::int32_t row, std::int32_t column)
    {
        Spreadsheet::Cell& cell = At(row, column);
        cell.SetValue(1.0);
        cell.SetStyle(filledAndBordered, false);
        return cell;
    }
    // The index is read from the cell at each call, so asking again after a clear gives the style
    // the cell has then.
    const Spreadsheet::Style& StyleOf(const Spreadsheet::Cell& cell) { return *book->Styles().Item(cell.StyleIndex()); }

    Spreadsheet::Datasheet& sheet;
    std::uint16_t filledAndBordered = 0;
};

TEST_F(CellClearing, FlagsClearContentsFillOrBorder)
{
    struct Case {
        std::uint32_t flags;
        bool valueGone;
        bool fillGone;
        bool borderGone;
    };
    // Bit 0x1 takes the value, 0x2 the fill and 0x4 the border, but the border goes only when 0x2
    // is not set as well. That is why 0x0FFFFFFF, which holds all three bits, leaves the border
    // just as 0x6 does. The higher bits listed alone take nothing.
    const Case cases[] = {
        {0x0FFFFFFF, true, true, false}, // contents and fill; borders stay
        {0x80000001, true, false, false},
        {0x1, true, false, false},
        {0x2, false, true, false},
        {0x4, false, false, true},
        {0x6, false, true, false}, // the fill wins
        {0x8, false, false, false},
        {0x10, false, false, false},
        {0x20, false, false, false},
    };
    std::int32_t row = 0;
    for (const Case& c : cases) {
        // Each case gets a row of its own, so nothing left by one set of flags can show up in the
        // next.
        Spreadsheet::Cell& cell = Decorated(row++, 0);
        CL::ClearCell(sheet, &cell, c.flags);
        // Comparing with the expected flag checks both directions: what should go is gone, and
        // what should stay is still there.
        EXPECT_EQ(cell.Value().IsEmpty(), c.valueGone) << std::hex << c.flags;
        EXPECT_EQ(StyleOf(cell).fill == Spreadsheet::Style::None, c.fillGone) << std::hex << c.flags;
        EXPECT_EQ(StyleOf(cell).border == Spreadsheet::Style::None, c.borderGone) << std::hex << c.flags;
    }
}

TEST_F(CellClearing, TheSignBitLeavesFormulaCellsWhole)
{
    At(0, 0).SetValue(5.0);
    At(1, 0).SetFormula(u"=A1*2");
    // The formula needs its result, 5 * 2 = 10, before the clear, or there would be no value to
    // see kept.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    CL::ClearCell(sheet, &At(1, 0), CL::ClearKeepFormulas | CL::ClearContents);
    EXPECT_TRUE(At(1, 0).HasFormula());
    EXPECT_EQ(At(1, 0).Value(), _st_variant(10.0));

    // The same clear without the keep flag takes formula and value, which shows that the flag
    // alone held the first one back.
    CL::ClearCell(sheet, &At(1, 0), CL::ClearContents);
    EXPECT_FALSE(At(1, 0).HasFormula());
    EXPECT_TRUE(At(1, 0).Value().IsEmpty());
}

TEST_F(CellClearing, LockedCellsOfAProtectedSheetStay)
{
    // The shared style never has its lock set, yet cells using it count as locked here. Only this
    // copy, with the same fill and border, opens a cell.
    Spreadsheet::Style unlocked = *book->Styles().Item(filledAndBordered);
    unlocked.SetLocked(false);
    Spreadsheet::Cell& locked = Decorated(0, 0);
    Spreadsheet::Cell& open = Decorated(1, 0);
    open.SetStyle(book->Styles().FindOrAdd(unlocked), false);
    sheet.GetProtection().SetFlag(Spreadsheet::Protection::On, true);

    // The locked A1 comes first and is passed over without an exception, and the clear still goes
    // on to A2.
    CL::ClearRange(sheet, _st_range({0, 0}, {1, 0}), CL::ClearAll);
    EXPECT_EQ(locked.Value(), _st_variant(1.0));
    EXPECT_NE(StyleOf(locked).fill, Spreadsheet::Style::None);
    EXPECT_TRUE(open.Value().IsEmpty());
    EXPECT_EQ(StyleOf(open).fill, Spreadsheet::Style::None);
}

TEST_F(CellClearing, AnArrayMemberStopsARangeClearAfterWhatItCleared)
{
    At(0, 0).SetValue(1.0);
    At(1, 0).SetValue(2.0);
    // The array reaches a row past the range cleared.
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({0, 1}, {2, 1})), *book, u"=7");
    // Cells are taken row by row: A1 is cleared, B1 belongs to the array B1:B3 and throws, and A2
    // is never reached. What was cleared before the exception is not put back, so a caller that
    // catches it has a partly cleared range.
    try {
        CL::ClearRange(sheet, _st_range({0, 0}, {1, 1}), CL::ClearContents);
        FAIL() << "a member of an array formula took the clear";
    } catch (const Spreadsheet::Exception& refused) {
        // rfind with position 0 tests only the start of the message; whatever follows the prefix
        // is left open.
        EXPECT_EQ(refused.Message().rfind(u"Can't change part of the array", 0), 0u);
    }
    EXPECT_TRUE(At(0, 0).Value().IsEmpty()) << "cleared before the array member";
    EXPECT_TRUE(At(0, 1).HasFormula());
    EXPECT_EQ(At(1, 0).Value(), _st_variant(2.0)) << "after the array member";
}

// On a protected sheet a clear that would take an array away refuses when
// any of its cells is locked: its locked cells would lose the formula
// through an unlocked one. An array wholly unlocked goes.
TEST_F(CellClearing, AnArrayWithALockedCellOnAProtectedSheetRefusesAClear)
{
    Spreadsheet::Style unlockedFormat = *book->Styles().Item(filledAndBordered);
    unlockedFormat.SetLocked(false);
    const std::uint16_t unlocked = book->Styles().FindOrAdd(unlockedFormat);
    sheet.GetProtection().SetFlag(Spreadsheet::Protection::On, true);
    const struct {
        std::int32_t row;
        bool firstLocked;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLocked);
        // The array is entered while protection is already on, and its cells start out locked. In
        // the first case only B1 is then unlocked, in the second both A3 and B3 are.
        SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({c.row, 0}, {c.row, 1})), *book,
                                               u"=7");
        if (!c.firstLocked)
            At(c.row, 0).SetStyle(unlocked, false);
        At(c.row, 1).SetStyle(unlocked, false);
        // Without this flag a clear that wrongly went through would skip the catch block and its
        // check unnoticed.
        bool refused = false;
        try {
            CL::ClearRange(sheet, _st_range({c.row, 0}, {c.row, 1}), CL::ClearContents);
        } catch (const Spreadsheet::Exception& e) {
            refused = true;
            EXPECT_EQ(e.Message().rfind(u"Can't change an array with locked cells", 0), 0u);
        }
        EXPECT_EQ(refused, c.firstLocked);
        // A refusal must keep the formula in both cells, the unlocked one included; an accepted
        // clear must take it from both.
        for (std::int32_t column = 0; column < 2; ++column)
            EXPECT_EQ(At(c.row, column).HasFormula(), c.firstLocked) << column;
    }
}

// The clear passes over hidden lines, yet a whole array cleared leaves no
// constant behind in any of its cells.
TEST_F(CellClearing, AWholeArrayClearedLeavesNothingInItsHiddenCells)
{
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({0, 0}, {2, 2})), *book, u"=7");
    // Calculating first gives all nine cells the value 7. With row 2 and column B hidden, five of
    // them are out of the walk's reach, and those are the ones where a 7 could stay behind as a
    // constant.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    sheet.GetRows().SetHidden(1, 1, true);
    sheet.GetColumns().SetHidden(1, 1, true);
    CL::ClearRange(sheet, _st_range({0, 0}, {2, 2}), CL::ClearContents);
    EXPECT_TRUE(sheet.GetArrayFormulas().Count() == 0);
    for (std::int32_t row = 0; row < 3; ++row)
        for (std::int32_t column = 0; column < 3; ++column) {
            EXPECT_FALSE(At(row, column).HasFormula()) << row << "," << column;
            EXPECT_TRUE(At(row, column).Value().IsEmpty()) << row << "," << column;
        }
}

TEST_F(CellClearing, BadCellsFailTheInternalCheck)
{
    try {
        CL::ClearCell(sheet, nullptr, CL::ClearAll);
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL();
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"ClearCell: invalid cell");
    }
    // A cell the grid never placed belongs to no column.
    Spreadsheet::Cell* loose = sheet.CreateCell(0, 0);
    // The value is there for the last check: the index test has to come before anything is taken
    // from the cell.
    loose->SetValue(2.0);
    try {
        CL::ClearCell(sheet, loose, CL::ClearAll);
        FAIL();
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"ClearCell: invalid cell index");
    }
    EXPECT_EQ(loose->Value(), _st_variant(2.0));
}

TEST_F(CellClearing, AFormatThatStaysTheSameAddsNoStyle)
{
    Spreadsheet::Style noFill;
    noFill.SetFill(Spreadsheet::Style::None); // already says "no fill"
    Spreadsheet::Cell& cell = At(0, 0);
    cell.SetValue(1.0);
    cell.SetStyle(book->Styles().FindOrAdd(noFill), false);
    const std::uint16_t before = cell.StyleIndex();
    // The count is taken after FindOrAdd above, which may itself have added the style.
    const unsigned count = book->Styles().Count();
    // Taking the fill from a cell that has none gives an equal style, so the cell must keep its
    // index and the table its size.
    CL::ClearCell(sheet, &cell, CL::ClearFill);
    EXPECT_EQ(cell.StyleIndex(), before);
    EXPECT_EQ(book->Styles().Count(), count);
    EXPECT_EQ(cell.Value(), _st_variant(1.0));
}

TEST_F(CellClearing, TheWalkPassesOverHiddenLinesAndPastEachRowsLastCell)
{
    for (std::int32_t row = 0; row < 3; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            At(row, column).SetValue(1.0);
    At(3, 0).SetValue(1.0); // row 4 ends at column A
    sheet.GetRows().SetHidden(1, 1, true);
    sheet.GetColumns().SetHidden(1, 1, true);
    std::vector<_st_point> seen;
    // The range reaches to F6, but only cells that exist are visited: with row 2 and column B
    // hidden, A1, C1, A3, C3 and A4 are left. The vector comparison also fixes their order, row by
    // row.
    SpreadsheetExtractors::ForEachVisibleCell(sheet, _st_range({0, 0}, {5, 5}), [&](Spreadsheet::Cell& cell) {
        seen.emplace_back(cell.RowIndex(), cell.ColumnIndex());
    });
    const std::vector<_st_point> expected{{0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 0}};
    EXPECT_EQ(seen, expected);

    // ClearRange goes by the same walk, so hidden cells inside the range keep their values.
    CL::ClearRange(sheet, _st_range({0, 0}, {3, 2}), CL::ClearContents);
    EXPECT_EQ(At(1, 0).Value(), _st_variant(1.0)) << "hidden row";
    EXPECT_EQ(At(0, 1).Value(), _st_variant(1.0)) << "hidden column";
    EXPECT_TRUE(At(2, 2).Value().IsEmpty());
}

TEST_F(CellClearing, AnEntireColumnOfAnEmptySheetMakesNoRows)
{
    Spreadsheet::Datasheet& empty = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Empty"));
    int visits = 0;
    SpreadsheetExtractors::ForEachVisibleCell(empty, _st_range::EntireColumns(0, 0),
                                              [&](Spreadsheet::Cell&) { ++visits; });
    CL::ClearRange(empty, _st_range::EntireColumns(0, 0), CL::ClearAll);
    EXPECT_EQ(visits, 0);
    // The rows are asked directly because At would create the very row that must not exist. A
    // false from FindNext means that the sheet has no row at all, although the range covered a
    // whole column.
    unsigned cursor = 0, number = 0;
    EXPECT_FALSE(empty.GetRows().FindNext(cursor, number));
}

} // namespace
