// Workbook streams of a few hundred bytes that ask for huge amounts of work
// or memory: a merged range over the whole grid costs the cells that exist,
// and the cells and shared strings of a load are counted against the load
// budget, whose refusal names the budget passed.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "platform/tests/TestBound.h"
#include "workbook/LoadBudget.h"

#include <chrono>

using namespace XlsTesting;

namespace {

// Each test within a bound of time and memory far below what a lost refusal
// or a walk over a whole area would cost.
class XlsHostileSizes : public CXlsBookFixture {
protected:
    const TestBound::CBound bound{"loading hostile sizes", std::chrono::seconds(60), std::size_t{512} << 20};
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
    // but its first row and column. It spans no whole row or column, so it
    // ends where the file says.
    const Bytes cells = Record(0x00FD, Words({1, 1, 15, 0, 0}));
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({CBookParts().Globals(), Worksheet(cells, {}, XlsHostileMerge(1, 65535, 1, 255))}), book), u"");
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    EXPECT_LE(sheet.CellCount(), 2u);
    const _st_range merged({1, 1}, {65535, 255});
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
    const std::u16string text = u"The book's texts (shared strings and cells' own texts) take more than 9 bytes; it was not loaded.";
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
        loadLimits.items = c.items;
        loadLimits.textBytes = c.text;
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(workbook, book), c.message);
        if (c.message.empty())
            EXPECT_EQ(FirstSheet(*book).CellCount(), 1000u);
    }
}

// An RK number cell at row, column.
Bytes XlsHostileNumber(std::uint16_t row, std::uint16_t column, std::uint32_t value)
{
    Bytes body = Words({row, column, 15});
    PutU32(body, (value << 2) | 2u);
    return Record(0x027E, body);
}

// A Formula record at row, column that points at the array entered there,
// then the Array record of rows and columns whose formula is =1.
Bytes XlsHostileArray(std::uint16_t lastRow, std::uint8_t lastColumn)
{
    Bytes formula = Words({0, 0, 15});
    formula.resize(formula.size() + 8);  // the cached value
    formula = Join({formula, Words({0, 0, 0, 5}), Bytes{0x01, 0, 0, 0, 0}});  // grbit, chn, cce 5: PtgExp A1
    Bytes array = Words({0, lastRow});
    array = Join({array, Bytes{0, lastColumn}, Words({0, 0, 0, 3}), Bytes{0x1E, 1, 0}});  // cce 3: PtgInt 1
    return Join({Record(0x0006, formula), Record(0x0221, array)});
}

// A CondFmt over the whole sheet with one "cell value equals 1" rule.
Bytes XlsHostileConditionalFormat()
{
    const Bytes header = Words({1, 0, 0, 65535, 0, 255, 1, 0, 65535, 0, 255});
    Bytes rule{1, 3};
    rule = Join({rule, Words({3, 0}), Bytes{0, 0, 0, 0, 0, 0}, Bytes{0x1E, 1, 0}});
    return Join({Record(0x01B0, header), Record(0x01B1, rule)});
}

// Records of a few dozen bytes that name the whole sheet, and many whole
// columns merged one by one: each loads in a bounded time and size, or is
// refused by the load budget's message.
TEST_F(XlsHostileSizes, WholeSheetRecordsLoadBoundedOrAreRefusedByTheBudget)
{
    Bytes columns;
    for (std::uint16_t column = 0; column < 256; ++column)
        columns = Join({columns, XlsHostileMerge(0, 65535, column, column)});
    const std::u16string refused = u"The book makes more than 8000000 cells and shared strings; it was not loaded.";
    const struct {
        const char* shape;
        Bytes cells, afterWindow;
        std::u16string message;
        std::uint32_t cellsAtMost;
    } cases[] = {
        {"conditional format over the whole sheet", XlsHostileNumber(0, 0, 1), XlsHostileConditionalFormat(), u"", 1},
        {"array over the whole sheet", XlsHostileArray(65535, 255), {}, refused, 0},
        {"array of ten columns by a thousand rows", XlsHostileArray(999, 9), {}, u"", 10000},
        {"256 whole columns merged", XlsHostileNumber(7, 3, 1), columns, u"", 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(Join({CBookParts().Globals(), Worksheet(c.cells, {}, c.afterWindow)}), book), c.message);
        if (!c.message.empty())
            continue;
        Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        EXPECT_LE(sheet.CellCount(), c.cellsAtMost);
        if (std::string(c.shape).starts_with("array"))
            EXPECT_NE(sheet.FindCell(999, 9), nullptr) << "the array's last cell";
        if (std::string(c.shape).starts_with("256")) {
            EXPECT_EQ(sheet.MergedRanges().size(), 256u);
            ASSERT_NE(sheet.MergedRangeAt(60000, 200), nullptr);
            EXPECT_EQ(*sheet.MergedRangeAt(60000, 200), _st_range::EntireColumns(200));
            EXPECT_EQ(sheet.FindCell(7, 3)->MergeArea().range, _st_range::EntireColumns(3));
        }
    }
}

// count records of that id, each with a few bytes of body (kept as read).
Bytes XlsHostileRepeated(std::uint16_t id, int count)
{
    Bytes records;
    for (int i = 0; i < count; ++i)
        records = Join({records, Record(id, Words({0, 0, 0, 0}))});
    return records;
}

// Hyperlinks, notes, drawing objects and validations are spent from the
// cells' budget as their records are read: one number and the table's two
// strings leave six of them under a budget of nine.
TEST_F(XlsHostileSizes, HyperlinksNotesObjectsAndValidationsCountAgainstTheBudget)
{
    const Bytes number = XlsHostileNumber(0, 0, 1);
    const auto links = [&](int count) { return Worksheet(number, {}, XlsHostileRepeated(0x01B8, count)); };
    const auto notes = [&](int count) { return Worksheet(Join({number, XlsHostileRepeated(0x001C, count)})); };
    const auto objects = [&](int count) { return Worksheet(Join({number, XlsHostileRepeated(0x005D, count)})); };
    const auto validations = [&](int count) {
        return Worksheet(number, {}, Join({Record(0x01B2, Bytes(18)), XlsHostileRepeated(0x01BE, count)}));
    };
    const std::u16string refused = u"The book makes more than 9 cells, shared strings, hyperlinks, comments, shapes, "
                                   u"validations and conditional formats; it was not loaded.";
    const struct {
        const char* shape;
        Bytes sheet;
        std::u16string message;
    } cases[] = {
        {"six hyperlinks", links(6), u""},           {"seven hyperlinks", links(7), refused},
        {"six notes", notes(6), u""},                {"seven notes", notes(7), refused},
        {"six drawing objects", objects(6), u""},    {"seven drawing objects", objects(7), refused},
        {"six validations", validations(6), u""},    {"seven validations", validations(7), refused},
    };
    loadLimits.items = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(Join({CBookParts().Globals(), c.sheet}), book), c.message);
        if (c.message.empty())
            EXPECT_EQ(FirstSheet(*book).FindCell(0, 0)->Value().ToString(), u"1");
    }
}

} // namespace
