// Workbook streams of a few hundred bytes that ask for huge amounts of work
// or memory: a merged range over the whole grid costs the cells that exist,
// and the cells and shared strings of a load are counted against the load
// budget, whose refusal names the budget passed.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "workbook/LoadBudget.h"

#include <chrono>

using namespace XlsTesting;

namespace {

class XlsHostileSizes : public CXlsBookFixture {
protected:
    ~XlsHostileSizes() override
    {
        WbLib::SetLoadItemBudget(WbLib::DefaultLoadItemBudget);
        WbLib::SetLoadTextBudget(WbLib::DefaultLoadTextBudget);
    }
};

// MergeCells with one Ref8: rows and columns, first and last.
Bytes XlsHostileMerge(std::uint16_t firstRow, std::uint16_t lastRow, std::uint16_t firstColumn, std::uint16_t lastColumn)
{
    return Record(0x00E5, Words({1, firstRow, lastRow, firstColumn, lastColumn}));
}

// A MulRk of the row from column 0 to lastColumn, each cell the number 1.
Bytes XlsHostileNumberRow(std::uint16_t row, std::uint16_t lastColumn)
{
    Bytes body = Words({row, 0});
    for (std::uint16_t column = 0; column <= lastColumn; ++column) {
        PutU16(body, 15);
        PutU32(body, (1u << 2) | 2u);  // an integer RK
    }
    PutU16(body, lastColumn);
    return Record(0x00BD, body);
}

TEST_F(XlsHostileSizes, AMergeOverTheWholeSheetCostsItsCellsNotItsArea)
{
    // B2:IV65536 with a shared string in B2: the whole grid of the format
    // but its first row and column, which the load widens to the edges of
    // the program's grid.
    const Bytes cells = Record(0x00FD, Words({1, 1, 15, 0, 0}));
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Load(Join({CBookParts().Globals(), Worksheet(cells, {}, XlsHostileMerge(1, 65535, 1, 255))}), book), u"");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    EXPECT_LE(sheet.CellCount(), 2u);
    const _st_range merged({1, 1}, {Spreadsheet::Datasheet::LastRow, Spreadsheet::Datasheet::LastColumn});
    ASSERT_EQ(sheet.MergedRanges().size(), 1u);
    EXPECT_EQ(sheet.MergedRanges()[0].second, merged);
    ASSERT_NE(sheet.MergedRangeAt(40000, 200), nullptr);
    EXPECT_EQ(*sheet.MergedRangeAt(40000, 200), merged);
    EXPECT_EQ(sheet.FindCell(1, 1)->MergeArea().range, merged);
    EXPECT_EQ(sheet.FindCell(1, 1)->Value().ToString(), u"hello");
}

TEST_F(XlsHostileSizes, CellsAndSharedStringsPastTheBudgetAreRefusedByName)
{
    // Five rows of 200 numbers, and the table's two strings ("hello"
    // and an empty one): 1,002 items, ten bytes of text.
    Bytes rows;
    for (std::uint16_t row = 0; row < 5; ++row)
        rows = Join({rows, XlsHostileNumberRow(row, 199)});
    const Bytes workbook = Join({CBookParts().Globals(), Worksheet(rows)});
    const std::u16string items = u"The book makes more than 1001 cells and shared strings; it was not loaded.";
    const std::u16string text = u"The book's shared strings take more than 9 bytes; it was not loaded.";
    const struct {
        std::uint64_t items, text;
        std::u16string message;
    } cases[] = {
        {1002, 10, u""},
        {1001, 10, items},
        {1, 10, u"The book makes more than 1 cells and shared strings; it was not loaded."},
        {1002, 9, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.message));
        WbLib::SetLoadItemBudget(c.items);
        WbLib::SetLoadTextBudget(c.text);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(workbook, book), c.message);
        if (c.message.empty())
            EXPECT_EQ(FirstSheet(*book).CellCount(), 1000u);
    }
}

} // namespace
