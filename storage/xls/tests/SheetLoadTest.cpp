// Worksheet loading: cells, rows, columns, merges and views, and the
// worksheet grammar's handling of unusual record orders.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "storage/xls/LoadDriver.h"
#include "storage/xls/SheetLoader.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/WorksheetRecords.h"

#include "foundation/Utf.h"
#include "platform/CompoundFile.h"
#include "model/Columns.h"
#include "model/Style.h"
#include "model/DataView.h"
#include "model/PrintSettings.h"
#include "model/Rows.h"
#include "model/Window.h"
#include "model/Windows.h"

#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/LoadNotes.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace XlsTesting;

namespace {

class XlsSheetLoad : public CXlsBookFixture {
protected:
    // Loads one sheet with the given cell table; fails the test on errors.
    Spreadsheet::Datasheet& LoadSheet(const Bytes& cells, const Bytes& beforeDimensions = {},
                                      const Bytes& afterWindow = {},
                                      const Bytes& window2 = Record(0x023E, Words({0x06B6, 0, 0, 64, 0, 0, 0, 0, 0})))
    {
        const std::u16string message =
            Load(Join({CBookParts().Globals(), Worksheet(cells, beforeDimensions, afterWindow, window2)}), book);
        EXPECT_EQ(message, u"") << Utils::ToUtf8(message);
        return FirstSheet(*book);
    }
    // The book's globals with `count` blank cell formats in place of its one.
    static Bytes GlobalsWithFormats(int count, const CBookParts& parts = {})
    {
        const Bytes globals = parts.Globals();
        const Bytes xf = Record(224, Bytes(20));
        const auto firstXf = std::search(globals.begin(), globals.end(), xf.begin(), xf.end());
        Bytes withFormats(globals.begin(), firstXf);
        for (int i = 0; i < count; ++i)
            withFormats = Join({withFormats, xf});
        withFormats.insert(withFormats.end(), firstXf + static_cast<std::ptrdiff_t>(xf.size()), globals.end());
        return withFormats;
    }
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

Bytes Double(double value)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

Bytes NumberAt(std::uint16_t row, std::uint16_t col, double value)
{
    return Record(0x0203, Join({Words({row, col, 15}), Double(value)}));
}

Bytes RowRecord(std::uint16_t row, std::uint16_t height, std::uint8_t flags, std::uint16_t ixfe = 0)
{
    Bytes body = Words({row, 0, 5, height, 0, 0});
    body.push_back(flags);
    body.push_back(1);
    PutU16(body, ixfe);
    return Record(0x0208, body);
}

TEST(XlsRk, DecodesEveryForm)
{
    const struct {
        std::uint32_t rk;
        double value;
    } cases[] = {{0xFFFFFFFE, -1}, {0x0000000E, 3}, {0x0000000F, 0.03}, {0x3FF00000, 1.0}, {0x3FF00001, 0.01}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Xls::Records::DecodeRk(c.rk), c.value) << std::hex << c.rk;
}

TEST_F(XlsSheetLoad, CellRecordsGiveValuesAndFormats)
{
    Bytes rk = Words({2, 0, 21});
    PutU32(rk, 0x0000000E);
    Bytes mulRk = Words({3, 254, 15});
    PutU32(mulRk, 0x3FF00000);
    PutU16(mulRk, 15);
    PutU32(mulRk, 0x3FF00000);
    PutU16(mulRk, 15);
    PutU32(mulRk, 0x3FF00000);
    PutU16(mulRk, 256);
    const Bytes cells = Join({
        NumberAt(0, 256, 1.5), NumberAt(0, 257, 2.5), Record(0x027E, rk), Record(0x00BD, mulRk),
        Record(0x00BE, Join({Words({4, 0, 0xFFFF, 30, 21}), Words({2})})), Record(0x0201, Words({5, 0, 0})),
        Record(0x0205, Join({Words({6, 0, 15}), Bytes{0x07, 1}})), Record(0x0205, Join({Words({6, 1, 15}), Bytes{1, 0}})),
        Record(0x00FD, Join({Words({7, 0, 15}), Words({0, 0})})), Record(0x00FD, Join({Words({7, 1, 17}), Words({9, 0})})),
        // A body longer than the record's fields: the fields read, the rest passed over.
        Record(0x00FD, Join({Words({8, 0, 15}), Words({0, 0}), Words({0xABCD})})), NumberAt(8, 1, 7.25),
    });
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    ASSERT_NE(sheet.FindCell(0, 256), nullptr);
    EXPECT_EQ(sheet.FindCell(0, 256)->Value(), _st_variant(1.5));
    EXPECT_EQ(sheet.FindCell(0, 257), nullptr);
    EXPECT_EQ(sheet.FindCell(2, 0)->Value(), _st_variant(3.0));
    EXPECT_EQ(sheet.FindCell(2, 0)->StyleIndex(), 21u);
    EXPECT_EQ(sheet.FindCell(3, 254)->Value(), _st_variant(1.0));
    EXPECT_NE(sheet.FindCell(3, 256), nullptr);
    EXPECT_EQ(sheet.FindCell(3, 257), nullptr); // past the last loaded column
    EXPECT_EQ(sheet.FindCell(4, 0), nullptr); // 0xFFFF
    EXPECT_EQ(sheet.FindCell(4, 1), nullptr); // formats the book's table lacks are default ones
    EXPECT_NE(sheet.FindCell(5, 0), nullptr); // a Blank always makes its cell
    EXPECT_EQ(sheet.FindCell(6, 0)->Value(), _st_variant(Spreadsheet::ErrorDiv0));
    EXPECT_EQ(sheet.FindCell(6, 1)->Value(), _st_variant(true));
    EXPECT_EQ(sheet.FindCell(7, 0)->Value(), _st_variant(u"hello"));
    ASSERT_NE(sheet.FindCell(7, 1), nullptr); // isst past the table: format only
    EXPECT_EQ(sheet.FindCell(7, 1)->StyleIndex(), 17u);
    EXPECT_TRUE(sheet.FindCell(7, 1)->Value().IsEmpty());
    EXPECT_EQ(sheet.FindCell(8, 0)->Value(), _st_variant(u"hello"));
    EXPECT_EQ(sheet.FindCell(8, 1)->Value(), _st_variant(7.25));
    // The cell past the last loaded column is counted, not lost unseen.
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find("Cells past the sheet's last column, left out (1): Sheet1!IX1"), std::string::npos) << message;
}

// Texts that read as numbers keep their type under number formats (a
// file written by another program).
TEST_F(XlsSheetLoad, TextsUnderNumberFormatsStayTexts)
{
    ASSERT_EQ(Load(FixtureWorkbook("text-numbers.xls"), book), u"");
    const Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    const struct {
        std::int32_t row;
        std::int32_t column;
        _st_variant value;
    } cases[] = {
        {0, 0, _st_variant(u"00123")}, {0, 1, _st_variant(123.0)}, {1, 0, _st_variant(u"1,234")},
        {1, 1, _st_variant(1234.0)},   {2, 0, _st_variant(u"-2.5")}, {2, 1, _st_variant(u"7")},
    };
    for (const auto& c : cases) {
        const Spreadsheet::Cell* cell = sheet.FindCell(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.row << "," << c.column;
        EXPECT_EQ(cell->Value().Type(), c.value.Type()) << c.row << "," << c.column;
        EXPECT_EQ(cell->Value(), c.value) << c.row << "," << c.column;
    }
    EXPECT_EQ(sheet.FindCell(0, 0)->StyleIndex(), sheet.FindCell(0, 1)->StyleIndex());
}

TEST_F(XlsSheetLoad, MulBlankMakesCellsOnlyForFormatsThatShow)
{
    Spreadsheet::Datasheet& sheet = LoadSheet({});
    Spreadsheet::Book& target = *book;
    while (target.Styles().Count() < 3)
        target.Styles().Add();
    // The loaded file's XF 0 is an unlocked one; the case wants a default format there.
    *target.Styles().Item(0) = Spreadsheet::Style();
    target.Styles().Item(2)->SetNumberFormat(14);
    Xls::Records::CMulBlank record;
    record.rw = 4;
    record.colFirst = 0;
    record.colLast = 3;
    record.rgixfe = {0xFFFF, 0, 2}; // one entry fewer than the columns
    Xls::Load::CContext context(target);
    Xls::Load::CCellLoader loader(sheet, context);
    record.Accept(loader);
    EXPECT_EQ(sheet.FindCell(4, 0), nullptr);
    EXPECT_EQ(sheet.FindCell(4, 1), nullptr);
    ASSERT_NE(sheet.FindCell(4, 2), nullptr);
    EXPECT_EQ(sheet.FindCell(4, 2)->StyleIndex(), 2u);
    EXPECT_EQ(sheet.FindCell(4, 3), nullptr);

    // Under a formatted column or row a default entry is what its position
    // shows instead of theirs: it makes its cell. A row of the default
    // format shows that over its column's, so none is needed there.
    target.Styles().Item(1)->font = 1;
    sheet.GetColumns().SetStyleIndex(1, 1, 1);
    sheet.GetRow(6, true)->SetStyle(1);
    sheet.GetRow(7, true)->SetStyle(0);
    for (std::uint16_t row : {5, 6, 7}) {
        record.rw = row;
        record.colLast = 2;
        record.rgixfe = {0, 0, 0};
        record.Accept(loader);
    }
    const struct {
        std::int32_t row;
        std::int32_t column;
        bool made;
    } cases[] = {{5, 0, false}, {5, 1, true}, {5, 2, false}, {6, 0, true}, {6, 1, true},
                 {6, 2, true},  {7, 0, false}, {7, 1, false}, {7, 2, false}};
    for (const auto& c : cases) {
        const Spreadsheet::Cell* cell = sheet.FindCell(c.row, c.column);
        EXPECT_EQ(cell != nullptr, c.made) << c.row << "," << c.column;
        if (cell)
            EXPECT_EQ(cell->StyleIndex(), 0u) << c.row << "," << c.column;
    }
}

TEST_F(XlsSheetLoad, FormulaResultsAreCachedValues)
{
    const auto formula = [](std::uint16_t row, const Bytes& value) {
        return Record(0x0006, Join({Words({row, 0, 15}), value, Words({0, 0, 0, 3}), Bytes{0x1E, 1, 0}}));
    };
    const Bytes cells = Join({
        formula(0, Double(4.5)),
        formula(1, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}),
        formula(2, {2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF}),
        formula(3, {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
        formula(4, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
        Record(0x0207, {3, 0, 0, 'a', 'b', 'c'}),
    });
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(4.5));
    EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(true));
    EXPECT_EQ(sheet.FindCell(2, 0)->Value(), _st_variant(Spreadsheet::ErrorNA));
    // Type 3: the empty text, which a blank is not.
    EXPECT_EQ(sheet.FindCell(3, 0)->Value(), _st_variant(u""));
    EXPECT_EQ(sheet.FindCell(4, 0)->Value(), _st_variant(u"abc"));
}

// Formula records among value records of one row, each followed by what may
// follow a formula: the ShrFmla record of the cells pointing at it, its text
// result's String record (with a Continue the text does not use), or
// nothing, and one with tokens no reader reads. Each record lands on its own
// cell, and the values after each still load. The cached texts differ from
// what the formulas calculate, and the members' cached values from theirs.
TEST_F(XlsSheetLoad, FormulasAmongValueRecordsKeepTheirOwnRecordsAfterThem)
{
    const auto formula = [](std::uint16_t col, const Bytes& value, std::uint16_t grbit, const Bytes& tokens) {
        return Record(0x0006, Join({Words({0, col, 15}), value, Words({grbit, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    const Bytes text{0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // B1:C1 hold the shared formula of the cell one column left times 2,
    // both pointing at B1.
    const Bytes member{0x01, 0, 0, 1, 0};
    const Bytes shared = Record(0x04BC, Join({Words({0, 0}), Bytes{1, 2, 0, 2}, Words({9}), Bytes{0x2C},
                                              Words({0, 0xC0FF}), Bytes{0x1E, 2, 0, 0x05}}));
    const Bytes cells = Join({
        NumberAt(0, 0, 4),
        formula(1, Double(-1), 0x0008, member), shared,
        formula(2, Double(-2), 0x0008, member),
        formula(3, text, 0, {0x17, 2, 0, 'h', 'i'}), Record(0x0207, {3, 0, 0, 'w', 'a', 's'}), Record(0x003C, {0}),
        NumberAt(0, 4, 5),
        formula(5, Double(9), 0, {0x1E, 1, 0, 0x2E, 0x03}),
        NumberAt(0, 6, 6),
        formula(7, Double(-3), 0, {0x1E, 1, 0, 0x1E, 2, 0, 0x03}),
        formula(8, text, 0, {0x17, 2, 0, 'o', 'k'}), Record(0x0207, {2, 0, 0, 'k', 'o'}),
        NumberAt(0, 9, 8),
    });
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    const struct {
        std::int32_t col;
        const char16_t* formula;
        _st_variant cached;
        _st_variant calculated;
    } expected[] = {
        {0, u"", _st_variant(4.0), _st_variant(4.0)},
        {1, u"=A1*2", _st_variant(-1.0), _st_variant(8.0)},
        {2, u"=B1*2", _st_variant(-2.0), _st_variant(16.0)},
        {3, u"=\"hi\"", _st_variant(u"was"), _st_variant(u"hi")},
        {4, u"", _st_variant(5.0), _st_variant(5.0)},
        {5, u"", _st_variant(9.0), _st_variant(9.0)},
        {6, u"", _st_variant(6.0), _st_variant(6.0)},
        {7, u"=1+2", _st_variant(-3.0), _st_variant(3.0)},
        {8, u"=\"ok\"", _st_variant(u"ko"), _st_variant(u"ok")},
        {9, u"", _st_variant(8.0), _st_variant(8.0)},
    };
    for (const auto& cell : expected) {
        SCOPED_TRACE(cell.col);
        ASSERT_NE(sheet.FindCell(0, cell.col), nullptr);
        EXPECT_EQ(sheet.FindCell(0, cell.col)->FormulaText(), cell.formula);
        EXPECT_EQ(sheet.FindCell(0, cell.col)->Value(), cell.cached);
    }
    sheet.GetBook()->Calculate(true, 0xFFFF);
    for (const auto& cell : expected)
        EXPECT_EQ(sheet.FindCell(0, cell.col)->Value(), cell.calculated) << cell.col;
}

// Formula records with text results, each followed by its String record,
// and number formulas between them, over several of the reader's windows:
// the records' lengths vary so that some Formula record ends a window with
// its String record in the next, and some String record is cut at the
// window's end. Every cell keeps its own formula and its own cached value.
TEST_F(XlsSheetLoad, FormulasAndTheirStringsAcrossTheReadersWindows)
{
    constexpr std::uint16_t Rows = 4000;
    const auto text = [](std::uint16_t row) {
        return std::u16string(1 + row % 9, static_cast<char16_t>(u'a' + row % 26));
    };
    Bytes cells;
    for (std::uint16_t row = 0; row < Rows; ++row) {
        const std::u16string cached = text(row);
        Bytes string = Words({static_cast<std::uint16_t>(cached.size())});
        string.push_back(0);
        for (const char16_t c : cached)
            string.push_back(static_cast<std::uint8_t>(c));
        const Bytes records = Join({
            Record(0x0006, Join({Words({row, 0, 15}), Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Words({0, 0, 0, 4}),
                                 Bytes{0x17, 1, 0, 'z'}})),
            Record(0x0207, string),
            Record(0x0006, Join({Words({row, 1, 15}), Double(-row), Words({0, 0, 0, 3}),
                                 Bytes{0x1E, static_cast<std::uint8_t>(row % 200), 0}})),
        });
        cells.insert(cells.end(), records.begin(), records.end());
    }
    ASSERT_GT(cells.size(), 3u * 64 * 1024);
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    int wrong = 0;
    for (std::uint16_t row = 0; row < Rows && wrong < 5; ++row) {
        const Spreadsheet::Cell* first = sheet.FindCell(row, 0);
        const Spreadsheet::Cell* second = sheet.FindCell(row, 1);
        const bool right = first && second && first->FormulaText() == u"=\"z\"" &&
                           first->Value() == _st_variant(text(row)) &&
                           second->FormulaText() == u"=" + Utils::DecodeUtf8(std::to_string(row % 200)) &&
                           second->Value() == _st_variant(-static_cast<double>(row));
        if (!right)
            ADD_FAILURE() << "row " << row << " (" << ++wrong << ")";
    }
}

// A formula's text result that reads as a number stays text under a number
// format, as a text cell's does: the file's value, not typed input. Also
// for a cell that copies its column's formula (the second record).
TEST_F(XlsSheetLoad, AFormulasNumericTextResultStaysTextUnderANumberFormat)
{
    CBookParts parts;
    // A second cell format, XF 1, of the number format "0.00".
    parts.formatting = Join({parts.formatting, Record(224, Join({Words({0, 2}), Bytes(16)}))});
    // =A1&"" under XF 1, its cached result a text kept in a String record.
    const auto formula = [](std::uint16_t row, const Bytes& text) {
        return Join({Record(0x0006, Join({Words({row, 1, 1}), Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Words({0, 0, 0, 9}),
                                          Bytes{0x44}, Words({row, 0xC000}), Bytes{0x17, 0, 0, 0x08}})),
                     Record(0x0207, Join({Words({static_cast<std::uint16_t>(text.size())}), Bytes{0}, text}))});
    };
    const Bytes cells = Join({formula(0, {'1', '2', '3'}), formula(1, {'4', '.', '5'})});
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet(cells)}), book), u"");
    const Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    EXPECT_EQ(sheet.FindCell(0, 1)->StyleIndex(), 1u);
    EXPECT_EQ(sheet.FindCell(0, 1)->FormulaText(), u"=A1&\"\"");
    EXPECT_EQ(sheet.FindCell(1, 1)->FormulaText(), u"=A2&\"\"");
    EXPECT_EQ(sheet.FindCell(0, 1)->Value(), _st_variant(u"123"));
    EXPECT_EQ(sheet.FindCell(1, 1)->Value(), _st_variant(u"4.5"));
}

TEST_F(XlsSheetLoad, FormulaTokensBecomeTheCellsFormulas)
{
    const auto formula = [](std::uint16_t row, std::uint16_t grbit, const Bytes& tokens) {
        return Record(0x0006, Join({Words({row, 0, 15}), Double(7), Words({grbit, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    const Bytes cells = Join({
        formula(0, 0, {0x1E, 1, 0, 0x1E, 2, 0, 0x03}),
        // A byte no token starts with: the cell keeps its cached value.
        formula(1, 0, {0x1E, 1, 0, 0x2E, 0x03}),
        // A token that takes more operands than were pushed.
        formula(2, 0, {0x1E, 1, 0, 0x03}),
        // A shared-formula member whose anchor holds no shared formula:
        // nothing says what it computes, and it keeps its cached value.
        formula(3, 0x0008, {0x01, 0, 0, 0, 0}),
        // An intersection reads back as one.
        formula(4, 0, {0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x25, 0, 0, 1, 0, 1, 0xC0, 3, 0xC0, 0x0F}),
    });
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    EXPECT_EQ(sheet.FindCell(0, 0)->FormulaText(), u"=1+2");
    for (const int row : {1, 2, 3}) {
        EXPECT_EQ(sheet.FindCell(row, 0)->FormulaText(), u"") << row;
        EXPECT_EQ(sheet.FindCell(row, 0)->Value(), _st_variant(7.0)) << row;
    }
    EXPECT_EQ(sheet.FindCell(4, 0)->FormulaText(), u"=A1:B2 B1:D2");
}

// Cells the load cannot read are named in the open's message: records of
// the cell layouts before BIFF8, a cell that points at a shared formula the
// sheet does not hold, and a what-if data table's cell.
// The open's message counts a sheet's own notes, links, drawings and such,
// and each embedded chart once: the records inside a chart (its own
// drawing objects and text notes) belong to the chart, not to the sheet.
TEST_F(XlsSheetLoad, KeptObjectsAreCountedOnceEachWithAChartAsOne)
{
    const Bytes note = Record(0x001C, Join({Words({0, 0, 0, 1, 1}), Bytes{0, 'a'}}));
    const Bytes object = Record(0x005D, Join({Words({0x15, 0x12, 5, 1, 0x6011}), Bytes(12), Words({0, 0})}));
    const Bytes chart = Join({BofRecord(0x20), object, note, object, Record(10)});
    const Bytes afterWindow = Join({object, note, chart});
    ASSERT_EQ(Load(Join({CBookParts().Globals(), Worksheet(NumberAt(0, 0, 1), {}, afterWindow)}), book), u"");
    ASSERT_NE(book->GetSheets().Count(), 0u);
    EXPECT_EQ(FirstSheet(*book).FindCell(0, 0)->Value(), _st_variant(1.0));
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find("kept for the save but neither shown nor applied (3): Sheet1"), std::string::npos)
        << message;
}

TEST_F(XlsSheetLoad, CellsLeftUnreadAreNamedInTheOpensMessage)
{
    const Bytes member = Record(0x0006, Join({Words({3, 1, 15}), Double(7), Words({0x0008, 0, 0, 5}),
                                              Bytes{0x01, 0, 0, 0, 0}}));
    const Bytes olderNumber = Record(0x0003, Join({Words({1, 0}), Bytes{0, 0, 0}, Double(2)}));
    const Bytes dataTable = Record(0x0006, Join({Words({5, 1, 15}), Double(9), Words({0, 0, 0, 5}),
                                                 Bytes{0x02, 5, 0, 1, 0}}));
    // A shared formula whose range leaves out the cell that points at it.
    const Bytes outside = Record(0x0006, Join({Words({7, 0, 15}), Double(4), Words({0x0008, 0, 0, 5}),
                                               Bytes{0x01, 8, 0, 0, 0}}));
    const Bytes shared = Record(0x04BC, Join({Words({8, 9}), Bytes{0, 0, 0, 1}, Words({3}), Bytes{0x1E, 1, 0}}));
    // One record of each cell kind past the last loaded column, also as
    // the fixed-size records the fast path reads and as a MulRk/MulBlank
    // that starts inside the sheet and runs past it.
    constexpr std::uint16_t far = 300;
    Bytes farMulRk = Words({9, 255, 15});
    for (int i = 0; i < 3; ++i) {
        PutU32(farMulRk, 0x3FF00000);
        PutU16(farMulRk, 15);
    }
    PutU16(farMulRk, 257);
    const Bytes pastColumns = Join({
        NumberAt(10, far, 1), Record(0x027E, Join({Words({10, far + 1, 15}), Words({0x000E, 0})})),
        Record(0x00BD, farMulRk), Record(0x0204, Join({Words({10, far + 2, 15}), Words({2}), Bytes{0, 'h', 'i'}})),
        Record(0x00FD, Join({Words({10, far + 3, 15}), Words({0, 0})})),
        Record(0x0006, Join({Words({10, far + 4, 15}), Double(3), Words({0, 0, 0, 3}), Bytes{0x1E, 3, 0}})),
        Record(0x0201, Words({10, far + 5, 17})), Record(0x0205, Join({Words({10, far + 6, 15}), Bytes{1, 0}})),
        Record(0x00BE, Join({Words({10, far + 7, 21, 21, far + 8})})),
        Record(0x00D6, Join({Words({10, far + 9, 15}), Words({2}), Bytes{0, 'h', 'i'}, Words({0})})),
    });
    LoadSheet(Join({NumberAt(0, 0, 1), olderNumber, member, dataTable, outside, shared, pastColumns}));
    const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
    ASSERT_NE(notes, nullptr);
    const std::string message = Utils::ToUtf8(notes->Message());
    EXPECT_NE(message.find("Cell records of an older format, not read"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot calculate: their cells keep the file's values (2): Sheet1!B4, Sheet1!A8"),
              std::string::npos) << message;
    EXPECT_NE(message.find("data tables"), std::string::npos) << message;
    // Number, RK, Label, LabelSst, Formula, Blank, BoolErr, RString, and
    // the MulRk's item past column 256; the MulBlank's items hold default
    // formats, which make no cell anywhere.
    EXPECT_NE(message.find("Cells past the sheet's last column, left out (9): Sheet1!KO11, Sheet1!IX10, "
                           "Sheet1!KQ11, \u2026"),
              std::string::npos)
        << message;
    // Each cell checked before it is read: a cell the load lost fails
    // this test, not the whole binary.
    const auto value = [&](std::int32_t row, std::int32_t column) {
        const Spreadsheet::Cell* cell = FirstSheet(*book).FindCell(row, column);
        return cell ? cell->Value() : _st_variant(u"no cell");
    };
    EXPECT_EQ(value(9, 256), _st_variant(1.0));
    ASSERT_NE(FirstSheet(*book).FindCell(7, 0), nullptr);
    EXPECT_EQ(FirstSheet(*book).FindCell(7, 0)->FormulaText(), u"");
    EXPECT_EQ(value(7, 0), _st_variant(4.0));
    EXPECT_EQ(value(3, 1), _st_variant(7.0));
    EXPECT_EQ(value(5, 1), _st_variant(9.0));
}

// Text records their bodies do not hold whole keep the characters they do
// hold, and the open's message names each as damaged; a text that runs on
// into Continue records reads whole, with the width byte each one starts
// with, and the records after it load.
TEST_F(XlsSheetLoad, TextRecordsReadAcrossContinuesAndKeepWhatIsReadableWhenDamaged)
{
    const auto text = [](std::uint16_t id, std::uint16_t row, std::uint16_t count, const Bytes& rest) {
        return Record(id, Join({Words({row, 0, 15, count}), rest}));
    };
    const struct {
        const char* name;
        Bytes records;
        const char16_t* text;
    } cases[] = {
        {"count past the body", text(0x0204, 0, 9, {0, 'h', 'i'}), u"hi"},
        {"RString count past the body", text(0x00D6, 1, 9, {0, 'h', 'i'}), u"hi"},
        {"wide count past the body", text(0x0204, 2, 3, {1, 'h', 0, 'i', 0}), u"hi"},
        {"wide body of odd length", text(0x0204, 3, 2, {1, 'h', 0, 'i'}), u"h"},
        {"empty wide body", text(0x0204, 4, 2, {1}), u""},
        {"no flags byte", Record(0x0204, Join({Words({5, 0, 15}), Bytes{2}})), u""},
        {"split by Continue", Join({text(0x0204, 6, 5, {0, 'h', 'e'}), Record(0x003C, {0, 'l', 'l', 'o'})}), u"hello"},
        {"split, wide after the split",
         Join({text(0x0204, 7, 4, {0, 'a', 'b'}), Record(0x003C, {1, 'c', 0, 0x3A9 & 0xFF, 0x03})}), u"abc\u03A9"},
        {"RString split, its runs in the Continue",
         Join({text(0x00D6, 8, 4, {0, 'a', 'b'}), Record(0x003C, Join({Bytes{0, 'c', 'd'}, Words({1, 0, 0})}))}),
         u"abcd"},
        {"RString, its runs in a Continue of their own",
         Join({text(0x00D6, 9, 2, {0, 'x', 'y'}), Record(0x003C, Words({1, 0, 0}))}), u"xy"},
    };
    Bytes cells;
    for (const auto& c : cases)
        cells = Join({cells, c.records});
    cells = Join({cells, NumberAt(10, 0, 4)});
    // The same records after the sheet's window, where readers still read
    // cells: a damaged one and one split by a Continue.
    const Bytes stray = Join({text(0x0204, 11, 9, {0, 'h', 'i'}),
                              text(0x0204, 12, 5, {0, 'h', 'e'}), Record(0x003C, {0, 'l', 'l', 'o'})});
    Spreadsheet::Datasheet& sheet = LoadSheet(cells, {}, stray);
    EXPECT_EQ(sheet.FindCell(11, 0)->Value(), _st_variant(u"hi"));
    EXPECT_EQ(sheet.FindCell(12, 0)->Value(), _st_variant(u"hello"));
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        const Spreadsheet::Cell* cell = sheet.FindCell(row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value(), _st_variant(std::u16string(cases[row].text)));
    }
    EXPECT_EQ(sheet.FindCell(10, 0)->Value(), _st_variant(4.0));
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find("Text cells damaged in the file: the readable part kept (7): Sheet1!A1, Sheet1!A2"),
              std::string::npos)
        << message;
}

// A column of copies of one formula compiles once; each cell still reads
// and calculates its own cells, also where the distance to a reference
// differs only by wrapping around the sheet's rows.
TEST_F(XlsSheetLoad, CopiesOfAFormulaReadTheirOwnCells)
{
    const auto formula = [](std::uint16_t row, std::uint16_t col, const Bytes& tokens) {
        return Record(0x0006, Join({Words({row, col, 15}), Double(0), Words({0, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    Bytes cells;
    for (std::uint16_t r = 0; r < 4; ++r) {
        cells = Join({cells, NumberAt(r, 0, r + 1.0)});
        // B(r) = A(r)*2: a reference relative in both parts, then the same
        // with the column fixed.
        cells = Join({cells, formula(r, 1, Join({Bytes{0x44}, Words({r, 0xC000}), Bytes{0x1E, 2, 0, 0x05}}))});
        cells = Join({cells, formula(r, 2, Join({Bytes{0x44}, Words({r, 0x8000}), Bytes{0x1E, 3, 0, 0x05}}))});
    }
    cells = Join({cells, formula(10, 3, Join({Bytes{0x44}, Words({0xFFFF, 0xC000})})),
                  formula(20, 3, Join({Bytes{0x44}, Words({9, 0xC000})}))});
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    sheet.GetBook()->Calculate(true, 0xFFFF);
    for (std::int32_t r = 0; r < 4; ++r) {
        const std::u16string row = Utils::DecodeUtf8(std::to_string(r + 1));
        EXPECT_EQ(sheet.FindCell(r, 1)->FormulaText(), u"=A" + row + u"*2");
        EXPECT_EQ(sheet.FindCell(r, 2)->FormulaText(), u"=$A" + row + u"*3");
        EXPECT_EQ(sheet.FindCell(r, 1)->Value(), _st_variant(2.0 * (r + 1))) << r;
        EXPECT_EQ(sheet.FindCell(r, 2)->Value(), _st_variant(3.0 * (r + 1))) << r;
    }
    EXPECT_EQ(sheet.FindCell(10, 3)->FormulaText(), u"=A65536");
    EXPECT_EQ(sheet.FindCell(20, 3)->FormulaText(), u"=A10");
    // A changed cell reaches the copy that reads it.
    sheet.GetCell(2, 0, true)->SetValue(_st_variant(10.0));
    sheet.GetBook()->Calculate(true, 0xFFFF);
    EXPECT_EQ(sheet.FindCell(2, 1)->Value(), _st_variant(20.0));
    // Each copy holds its own use of the compiled formula: clearing the
    // others leaves the last one its formula, also once a new formula took
    // a freed place in the book's table.
    for (std::int32_t r = 0; r < 3; ++r)
        sheet.FindCell(r, 1)->SetFormula(u"");
    sheet.GetCell(30, 4, true)->SetFormula(u"=6*7");
    sheet.GetBook()->Calculate(true, 0xFFFF);
    EXPECT_EQ(sheet.FindCell(3, 1)->FormulaText(), u"=A4*2");
    EXPECT_EQ(sheet.FindCell(3, 1)->Value(), _st_variant(8.0));
    EXPECT_EQ(sheet.FindCell(30, 4)->Value(), _st_variant(42.0));
}

// A column whose formulas change shape from row to row: each takes its own
// compiled formula, also where one formula's tokens begin another's (=A2
// after =A1*2), where a shape comes back after another, and where a record
// has the bytes of the one before but for a row that moved otherwise than
// its cell (a relative row kept, a fixed row moved).
TEST_F(XlsSheetLoad, AColumnOfChangingFormulasKeepsEachCellsOwn)
{
    const auto formula = [](std::uint16_t row, const Bytes& tokens) {
        return Record(0x0006, Join({Words({row, 1, 15}), Double(0), Words({0, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    // A reference to column A, its row relative or fixed.
    const auto ref = [](std::uint16_t row) { return Join({Bytes{0x44}, Words({row, 0xC000})}); };
    const auto fixedRow = [](std::uint16_t row) { return Join({Bytes{0x44}, Words({row, 0x4000})}); };
    const Bytes twice{0x1E, 2, 0, 0x05};
    const Bytes plusThree{0x1E, 3, 0, 0x03};
    const Bytes plusOne{0x1E, 1, 0, 0x03};
    // SUM over rows first..last of column A, both relative.
    const auto sum = [](std::uint16_t first, std::uint16_t last) {
        return Join({Bytes{0x25}, Words({first, last, 0xC000, 0xC000}), Bytes{0x22, 1, 4, 0}});
    };
    // Rows first..last of column A, the first fixed: no shape key.
    const auto mixedArea = [](std::uint16_t first, std::uint16_t last) {
        return Join({Bytes{0x25}, Words({first, last, 0x4000, 0xC000})});
    };
    struct {
        Bytes tokens;
        const char16_t* text;
        double value;
    } const rows[] = {
        {Join({ref(0), twice}), u"=A1*2", 2},      {ref(1), u"=A2", 2},
        {Join({ref(2), twice}), u"=A3*2", 6},      {ref(3), u"=A4", 4},
        {Join({ref(4), plusThree}), u"=A5+3", 8},  {Join({ref(5), twice}), u"=A6*2", 12},
        {Join({ref(6), twice}), u"=A7*2", 14},     {Join({ref(6), twice}), u"=A7*2", 14},
        {Join({fixedRow(0), twice}), u"=A$1*2", 2}, {Join({fixedRow(1), twice}), u"=A$2*2", 4},
        {Join({ref(10), twice}), u"=A11*2", 22},  {Join({ref(11), twice, plusOne}), u"=A12*2+1", 25},
        {sum(11, 12), u"=SUM(A12:A13)", 25},       {sum(12, 13), u"=SUM(A13:A14)", 27},
        // A copy kept, a formula of its length with no shape key, then one
        // whose reference lies two rows further: not the copy's shape.
        {Join({ref(14), twice}), u"=A15*2", 30},   {mixedArea(0, 15), u"=A$1:A16", 16},
        {Join({ref(17), twice}), u"=A18*2", 0},
    };
    Bytes cells;
    for (std::uint16_t r = 0; r < std::size(rows); ++r)
        cells = Join({cells, NumberAt(r, 0, r + 1.0), formula(r, rows[r].tokens)});
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    sheet.GetBook()->Calculate(true, 0xFFFF);
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(std::size(rows)); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(sheet.FindCell(r, 1)->FormulaText(), rows[r].text);
        EXPECT_EQ(sheet.FindCell(r, 1)->Value(), _st_variant(rows[r].value));
    }
}

// Members of a shared formula whose pointer names the cell the ShrFmla
// record follows, not the first cell of its range, find the formula by the
// range that holds them: those before the record and those after it.
TEST_F(XlsSheetLoad, SharedFormulaMembersPointingAtTheCellTheFormulaFollows)
{
    const auto member = [](std::uint16_t row, std::uint16_t pointsAt) {
        return Record(0x0006, Join({Words({row, 0, 15}), Double(0), Words({0x0008, 0, 0, 5}),
                                    Bytes{0x01, static_cast<std::uint8_t>(pointsAt), 0, 0, 0}}));
    };
    // A(r) = B(r)*2 over A1:A3: a reference one column right, relative.
    const Bytes shared = Record(0x04BC, Join({Words({0, 2}), Bytes{0, 0, 0, 3}, Words({9}), Bytes{0x2C},
                                              Words({0, 0xC001}), Bytes{0x1E, 2, 0, 0x05}}));
    const struct {
        std::uint16_t pointsAt;  // the row every member names
        std::uint16_t follows;   // the row whose record the ShrFmla follows
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.follows);
        Bytes cells;
        for (std::uint16_t r = 0; r < 3; ++r) {
            cells = Join({cells, NumberAt(r, 1, r + 1.0), member(r, shape.pointsAt)});
            if (r == shape.follows)
                cells = Join({cells, shared});
        }
        Spreadsheet::Datasheet& sheet = LoadSheet(cells);
        sheet.GetBook()->Calculate(true, 0xFFFF);
        for (std::int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(sheet.FindCell(r, 0)->FormulaText(), u"=B" + Utils::DecodeUtf8(std::to_string(r + 1)) + u"*2");
            EXPECT_EQ(sheet.FindCell(r, 0)->Value(), _st_variant(2.0 * (r + 1))) << r;
        }
    }
}

// A2:A4 point at A2. The ShrFmla after A2's record (A1:A4, =C*3) is the
// formula they name, as other readers take it; a second one starting at A2
// (A2:A3, =B*2), after A3's record, does not hold A4, which must not lose
// its formula for it.
TEST_F(XlsSheetLoad, ACellNamingTwoSharedFormulasTakesTheOneAfterTheCellItNames)
{
    const auto member = [](std::uint16_t row) {
        return Record(0x0006, Join({Words({row, 0, 15}), Double(0), Words({0x0008, 0, 0, 5}), Bytes{0x01, 1, 0, 0, 0}}));
    };
    const auto shared = [](std::uint16_t first, std::uint16_t last, std::uint16_t column, std::uint8_t factor) {
        return Record(0x04BC, Join({Words({first, last}), Bytes{0, 0, 0, 3}, Words({9}), Bytes{0x2C},
                                    Words({0, static_cast<std::uint16_t>(0xC000 | column)}), Bytes{0x1E, factor, 0, 0x05}}));
    };
    Bytes cells = NumberAt(0, 0, 7);
    for (std::uint16_t r = 0; r < 4; ++r)
        cells = Join({cells, NumberAt(r, 1, r + 1.0), NumberAt(r, 2, 10.0 * (r + 1))});
    cells = Join({cells, member(1), shared(0, 3, 2, 3), member(2), shared(1, 2, 1, 2), member(3)});
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    sheet.GetBook()->Calculate(true, 0xFFFF);
    const struct {
        std::int32_t row;
        const char16_t* text;
        double value;
    } rows[] = {{1, u"=C2*3", 60}, {2, u"=C3*3", 90}, {3, u"=C4*3", 120}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ASSERT_NE(sheet.FindCell(row.row, 0), nullptr);
        EXPECT_EQ(sheet.FindCell(row.row, 0)->FormulaText(), row.text);
        EXPECT_EQ(sheet.FindCell(row.row, 0)->Value(), _st_variant(row.value));
    }
}

// E1 holds =$A1*2, and an Array record over E2:E4 comes before the cells
// it covers, whose records are the copies of E1 down the column: the load
// takes copies the short way only for cells with no formula, so the array's
// cells keep the array alone and E1 stays the one user of its formula.
TEST_F(XlsSheetLoad, CopiesDownAColumnOverAnArraysCellsLeaveThemTheArray)
{
    const auto formula = [](std::uint16_t row, const Bytes& tokens) {
        return Record(0x0006, Join({Words({row, 4, 15}), Double(0), Words({0, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    const auto twiceA = [](std::uint16_t row) { return Join({Bytes{0x44}, Words({row, 0x8000}), Bytes{0x1E, 2, 0, 0x05}}); };
    // {=$A$1:$A$3*10} over E2:E4.
    const Bytes area = Join({Bytes{0x25}, Words({0, 2, 0, 0}), Bytes{0x1E, 10, 0, 0x05}});
    const Bytes array = Record(0x0221, Join({Words({1, 3}), Bytes{4, 4}, Words({0, 0, 0}),
                                             Words({static_cast<std::uint16_t>(area.size())}), area}));
    Bytes cells;
    for (std::uint16_t r = 0; r < 4; ++r)
        cells = Join({cells, NumberAt(r, 0, r + 1.0)});
    cells = Join({cells, formula(0, twiceA(0)), array, formula(1, twiceA(1)), formula(2, twiceA(2)),
                  formula(3, Bytes{0x01, 1, 0, 4, 0})});
    Spreadsheet::Datasheet& sheet = LoadSheet(cells);
    sheet.GetBook()->Calculate(true, 0xFFFF);
    const std::uint32_t own = WbLib::CCell::Of(sheet.FindCell(0, 4))->OwnFormulaIndex();
    EXPECT_EQ(WbLib::CBookImpl::Of(sheet.GetBook())->FormulaTable().Users(own), 1u);
    EXPECT_EQ(sheet.FindCell(0, 4)->Value(), _st_variant(2.0));
    for (std::int32_t r = 1; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(sheet.FindCell(r, 4)->FormulaText(), u"=$A$1:$A$3*10");
        EXPECT_EQ(sheet.FindCell(r, 4)->Value(), _st_variant(10.0 * r));
    }
}

// Formula records are laid out straight from the stream; one that the
// token reader refuses is read the ordinary way and fails the load as before.
// A formula the reader cannot read whole keeps the file's cached value, the
// open names its cell, and the rest of the sheet loads.
TEST_F(XlsSheetLoad, FormulaRecordsTheReaderCannotReadKeepTheirValues)
{
    const Bytes fixedFields = Join({Words({0, 0, 15}), Double(7), Words({0, 0, 0})});
    // A1 points at the array or shared formula of the record after it,
    // over A1 alone, whose cce runs past its body.
    const Bytes pointer = Join({Words({0, 0, 15}), Double(7), Words({0, 0, 0, 5}), Bytes{0x01, 0, 0, 0, 0}});
    const Bytes cases[] = {
        Join({Record(0x0006, pointer),
              Record(0x0221, Join({Words({0, 0}), Bytes{0, 0}, Words({0, 0, 0, 7}), Bytes{0x1E, 1, 0}}))}),
        Join({Record(0x0006, Join({Words({0, 0, 15}), Double(7), Words({0x0008, 0, 0, 5}), Bytes{0x01, 0, 0, 0, 0}})),
              Record(0x04BC, Join({Words({0, 0}), Bytes{0, 0, 0, 1}, Words({7}), Bytes{0x1E, 1, 0}}))}),
        Record(0x0006, Join({fixedFields, Words({7}), Bytes{0x1E, 1, 0}})),             // cce past the body
        Record(0x0006, Join({fixedFields, Words({3}), Bytes{0x17, 9, 0, 'a', 'b'}})),   // string past the body
        // An array constant of two elements with none after its size.
        Record(0x0006, Join({fixedFields, Words({8}), Bytes{0x40, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}})),
        Record(0x0006, Bytes(fixedFields.begin(), fixedFields.end() - 2)),               // fixed fields cut
        // An old natural-language label token (ptg 0x18), whose extra data
        // the record does not hold, before a reference.
        Record(0x0006, Join({fixedFields, Words({11}), Bytes{0x18, 0x01, 0, 0, 0, 0, 0x44, 1, 0, 1, 0}})),
    };
    for (const Bytes& formula : cases) {
        SCOPED_TRACE(&formula - cases);
        Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
        ASSERT_EQ(Load(Join({CBookParts().Globals(), Worksheet(Join({formula, NumberAt(1, 0, 8)}))}), loaded), u"");
        Spreadsheet::Datasheet& sheet = FirstSheet(*loaded);
        EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(7.0));
        EXPECT_FALSE(sheet.FindCell(0, 0)->HasFormula());
        EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(8.0));
        const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*loaded);
        ASSERT_NE(notes, nullptr);
        const std::string message = Utils::ToUtf8(notes->Message());
        EXPECT_NE(message.find("cannot calculate: their cells keep the file's values (1): Sheet1!A1"),
                  std::string::npos) << message;
    }
}

// An array formula whose record cannot be read leaves every cell of its
// range alike: each keeps the value its own record gave, none has a
// formula, and the open names the range once.
TEST_F(XlsSheetLoad, AnArrayItsRecordCannotGiveKeepsEveryCellsValueAndNamesTheRange)
{
    const auto member = [](std::uint16_t row, std::uint16_t column, double value) {
        return Record(0x0006, Join({Words({row, column, 15}), Double(value), Words({0, 0, 0, 5}), Bytes{0x01, 1, 0, 1, 0}}));
    };
    // Over B2:C3, with a cce past the body.
    const Bytes array = Record(0x0221, Join({Words({1, 2}), Bytes{1, 2}, Words({0, 0, 0, 7}), Bytes{0x1E, 1, 0}}));
    LoadSheet(Join({member(1, 1, 1), array, member(1, 2, 2), member(2, 1, 3), member(2, 2, 4), NumberAt(3, 1, 5)}));
    for (std::int32_t row = 1; row <= 3; ++row)
        for (std::int32_t column = 1; column <= 2; ++column) {
            SCOPED_TRACE(testing::Message() << row << "," << column);
            const Spreadsheet::Cell* cell = FirstSheet(*book).FindCell(row, column);
            if (row == 3 && column == 2) {
                EXPECT_EQ(cell, nullptr);
                continue;
            }
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->Value(), _st_variant((row - 1) * 2.0 + column));
            EXPECT_FALSE(cell->HasFormula());
        }
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find("keep the file's values (1): Sheet1!B2:C3"), std::string::npos) << message;
}

TEST_F(XlsSheetLoad, RowBlocksWithAndWithoutDBCell)
{
    Bytes first, second;
    for (std::uint16_t r = 30; r < 32; ++r)
        first = Join({first, RowRecord(r, 255, 0)});
    for (std::uint16_t r = 30; r < 32; ++r)
        first = Join({first, NumberAt(r, 0, r)});
    first = Join({first, Record(0x00D7, Bytes(8))});
    for (std::uint16_t r = 32; r <= 40; ++r)
        second = Join({second, RowRecord(r, 255, 0), NumberAt(r, 1, r)});
    Spreadsheet::Datasheet& sheet = LoadSheet(Join({first, second}));
    for (std::int32_t r = 30; r <= 40; ++r)
        EXPECT_EQ(sheet.FindCell(r, r < 32 ? 0 : 1)->Value(), _st_variant(static_cast<double>(r))) << r;
}

// Runs of Row and value cell records are read straight from the stream's
// bytes: in place from a document that cannot change, through 64 KB window
// copies from one that can. A table twice the window's size, records of
// every such kind straddling its edges, loads alike either way.
// Runs of numbers and formatted blanks read straight from the table: the
// column count their items give, and bodies their items do not fill exactly
// read as before. A last column other than the one the items reach (a run
// cut by whole items reads an item's format as its last column) keeps every
// item at its own column and is named in the open's message.
TEST_F(XlsSheetLoad, MulRkAndMulBlankRunsGiveTheirCells)
{
    const auto rkRun = [](std::uint16_t row, std::uint16_t first, std::initializer_list<std::uint32_t> numbers,
                          std::uint16_t last, bool strayByte) {
        Bytes body = Words({row, first});
        for (const std::uint32_t n : numbers) {
            PutU16(body, 21);
            PutU32(body, n << 2 | 2); // the integer n
        }
        PutU16(body, last);
        if (strayByte)
            body.push_back(0);
        return Record(0x00BD, body);
    };
    const Bytes cells = Join({
        rkRun(10, 3, {1, 2, 3}, 5, false),
        // colLast short of the items.
        Record(0x00BE, Words({11, 0, 21, 21, 21, 1})),
        // A body one byte longer than its items.
        rkRun(12, 0, {7}, 0, true),
        // colLast before colFirst.
        Record(0x00BE, Words({13, 4, 21, 21, 3})),
        // Runs over columns 30 to 32 cut by their last item: the last
        // item's format, 21, reads as their last column.
        rkRun(15, 30, {4, 5}, 21, false),
        Record(0x00BE, Words({16, 30, 21, 21, 21})),
        // The same runs whose cut item's format, 200, reads as a last
        // column past their items.
        rkRun(17, 30, {4, 5}, 200, false),
        Record(0x00BE, Words({18, 30, 21, 21, 200})),
        // Runs past the format's last column, 0xFFFF, their last column the
        // one a 16-bit field gives: the items there and after are left out,
        // none of them piled on a column of the sheet.
        rkRun(20, 0xFFFE, {8, 9, 10}, 0, false),
        Record(0x00BE, Words({21, 0xFFFE, 21, 21, 21, 0})),
        // Runs from inside the sheet past its last loaded column, 256.
        rkRun(22, 255, {11, 12, 13, 14}, 258, false),
        Record(0x00BE, Words({23, 255, 21, 21, 21, 257})),
    });
    // XF 21 of the book an unlocked one, a format a blank shows.
    const Bytes globals = CBookParts().Globals();
    const Bytes xf = Record(224, Bytes(20));
    const auto firstXf = std::search(globals.begin(), globals.end(), xf.begin(), xf.end());
    Bytes withFormats(globals.begin(), firstXf);
    for (int i = 0; i < 22; ++i)
        withFormats = Join({withFormats, xf});
    withFormats.insert(withFormats.end(), firstXf + static_cast<std::ptrdiff_t>(xf.size()), globals.end());
    ASSERT_EQ(Load(Join({withFormats, Worksheet(cells)}), book), u"");
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    const struct {
        std::int32_t row, column;
        bool exists;
        _st_variant value;
    } cases[] = {
        {10, 2, false, {}},  {10, 3, true, 1.0},  {10, 4, true, 2.0}, {10, 5, true, 3.0}, {10, 6, false, {}},
        {11, 0, true, {}},   {11, 1, true, {}},   {11, 2, true, {}},  {11, 3, false, {}}, {12, 0, true, 7.0},
        {13, 3, false, {}},  {13, 4, true, {}},   {13, 5, true, {}},  {13, 6, false, {}}, {15, 30, true, 4.0},
        {15, 31, true, 5.0}, {15, 32, false, {}}, {16, 30, true, {}}, {16, 31, true, {}}, {16, 32, false, {}},
        {17, 30, true, 4.0}, {17, 31, true, 5.0}, {17, 32, false, {}}, {17, 200, false, {}}, {18, 30, true, {}},
        {18, 31, true, {}},  {18, 32, false, {}}, {18, 200, false, {}}, {20, 0, false, {}}, {21, 0, false, {}},
        {20, 0x3FFF, false, {}}, {22, 254, false, {}}, {22, 255, true, 11.0}, {22, 256, true, 12.0},
        {22, 257, false, {}}, {23, 255, true, {}}, {23, 256, true, {}}, {23, 257, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const Spreadsheet::Cell* cell = sheet.FindCell(c.row, c.column);
        ASSERT_EQ(cell != nullptr, c.exists);
        if (!cell)
            continue;
        EXPECT_EQ(cell->Value(), c.value);
        EXPECT_EQ(cell->StyleIndex(), 21u);
    }
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find("the cells they hold kept (6): Sheet1!A12, Sheet1!E14, Sheet1!AE16,"),
              std::string::npos)
        << message;
    // Each run past the last column is named by its first item left out,
    // with the items it holds from there.
    EXPECT_NE(message.find("Cells past the sheet's last column, left out (9): Sheet1!CRXO21, Sheet1!CRXO22, "
                           "Sheet1!IX23, \u2026"),
              std::string::npos)
        << message;
    // A body with no item for the columns its first and last name is cut
    // short: the open refuses it.
    Spreadsheet::SharedPtr<Spreadsheet::Book> cut;
    EXPECT_EQ(Load(Join({withFormats, Worksheet(rkRun(14, 0, {}, 0, false))}), cut),
              u"Unable to load file. Data has been ended at unexpected position.");
}

// Cells a file gives twice, in one row and under other formats: each
// format's use count is the cells holding it once the sheet is loaded, and
// the second record's release of the first format comes while that
// format's uses are still being counted for the row.
TEST_F(XlsSheetLoad, CellsGivenTwiceLeaveEachFormatCountedByTheCellsHoldingIt)
{
    const auto number = [](std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value) {
        return Record(0x0203, Join({Words({row, col, xf}), Double(value)}));
    };
    const Bytes cells = Join({
        number(0, 0, 21, 1.0),
        number(0, 1, 21, 2.0),
        number(0, 0, 22, 3.0),
        Record(0x0201, Words({0, 2, 22})), // a Blank
        number(1, 0, 21, 4.0),
        Record(0x027E, Join({Words({1, 0, 22}), Words({5 << 2 | 2, 0})})), // an RK of 5 over it
        number(1, 1, 21, 6.0),
    });
    // XFs 21 and 22 of the book used by nothing but these cells.
    ASSERT_EQ(Load(Join({GlobalsWithFormats(23), Worksheet(cells)}), book), u"");
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    const struct {
        std::int32_t row, column;
        std::uint16_t xf;
        _st_variant value;
    } cases[] = {{0, 0, 22, 3.0}, {0, 1, 21, 2.0}, {0, 2, 22, {}}, {1, 0, 22, 5.0}, {1, 1, 21, 6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const Spreadsheet::Cell* cell = sheet.FindCell(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value(), c.value);
        EXPECT_EQ(cell->StyleIndex(), c.xf);
    }
    EXPECT_EQ(book->Styles().Item(21)->usage.Count(), 2u);
    EXPECT_EQ(book->Styles().Item(22)->usage.Count(), 3u);
    EXPECT_EQ(sheet.FindRow(0)->NonEmptyCells(), 2);
    EXPECT_EQ(sheet.FindRow(1)->NonEmptyCells(), 2);
    EXPECT_EQ(sheet.FindColumn(0)->NonEmptyCells(), 2);
    EXPECT_EQ(sheet.FindColumn(2)->NonEmptyCells(), 0);
}

// A cell given by a formula record and then by another record is what the
// last record gives, as readers take it: a value of any cell record kind
// after a formula leaves the value and no formula, which the calculation no
// longer reaches (F changed to 100 below would give 200); a formula after a
// value or after another formula is the cell's own, also one whose tokens
// give no text (the cell keeps its cached value) and one still waiting for
// its shared formula.
TEST_F(XlsSheetLoad, TheLastRecordOfACellIsTheCell)
{
    using Cells = std::function<Bytes(std::uint16_t)>;
    // =F(r+1)*2 with the cached value 7, in the cell's format 21.
    const auto formula = [](std::uint16_t r, const Bytes& tokens, std::uint16_t grbit = 0, double cached = 7) {
        return Record(0x0006, Join({Words({r, 0, 21}), Double(cached), Words({grbit, 0, 0}),
                                    Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
    };
    const auto twiceF = [](std::uint16_t r) { return Join({Bytes{0x44}, Words({r, 0xC005}), Bytes{0x1E, 2, 0, 0x05}}); };
    const auto rk = [](std::uint16_t r, std::uint16_t col, std::uint32_t value) {
        Bytes body = Words({r, col, 22});
        PutU32(body, value << 2 | 2);
        return Record(0x027E, body);
    };
    const auto number = [](std::uint16_t r) { return Record(0x0203, Join({Words({r, 0, 22}), Double(9)})); };
    const auto shared = [](std::uint16_t r) {
        return Record(0x04BC, Join({Words({r, r}), Bytes{0, 0, 0, 1}, Words({9}), Bytes{0x2C}, Words({0, 0xC005}),
                                    Bytes{0x1E, 2, 0, 0x05}}));
    };
    const struct {
        const char* order;
        Cells records;
        _st_variant value;       // A(r) after the calculation
        std::u16string formula;  // its formula
        std::uint16_t xf;
    } cases[] = {
        {"Number", [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), number(r)}); }, _st_variant(9.0), u"", 22},
        {"RK", [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), rk(r, 0, 5)}); }, _st_variant(5.0), u"", 22},
        {"MulRk",
         [&](std::uint16_t r) {
             Bytes body = Words({r, 0, 22});
             PutU32(body, 5 << 2 | 2);
             PutU16(body, 22);
             PutU32(body, 6 << 2 | 2);
             PutU16(body, 1);
             return Join({formula(r, twiceF(r)), Record(0x00BD, body)});
         },
         _st_variant(5.0), u"", 22},
        {"LabelSst",
         [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), Record(0x00FD, Join({Words({r, 0, 22}), Words({0, 0})}))}); },
         _st_variant(u"hello"), u"", 22},
        {"Label",
         [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), Record(0x0204, Join({Words({r, 0, 22, 2}), Bytes{0, 'a', 'b'}}))}); },
         _st_variant(u"ab"), u"", 22},
        {"BoolErr",
         [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), Record(0x0205, Join({Words({r, 0, 22}), Bytes{1, 0}}))}); },
         _st_variant(true), u"", 22},
        {"Blank", [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), Record(0x0201, Words({r, 0, 22}))}); }, {}, u"", 22},
        {"MulBlank",
         [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), Record(0x00BE, Words({r, 0, 22, 22, 1}))}); },
         {}, u"", 22},
        // A formula the book keeps as its text (a function it lacks): the
        // text goes as a compiled formula does.
        {"Number after a kept formula",
         [&](std::uint16_t r) { return Join({formula(r, {0x1E, 4, 0, 0x22, 1, 0x62, 0x01}), number(r)}); }, _st_variant(9.0), u"", 22},
        {"Number after a formula waiting for its shared formula",
         [&](std::uint16_t r) { return Join({formula(r, {0x01, static_cast<std::uint8_t>(r), 0, 0, 0}, 0x0008), number(r), shared(r)}); },
         _st_variant(9.0), u"", 22},
        {"formula after a value",
         [&](std::uint16_t r) { return Join({rk(r, 0, 5), formula(r, twiceF(r))}); }, _st_variant(200.0), u"=F*2", 21},
        {"formula after a formula",
         [&](std::uint16_t r) { return Join({formula(r, {0x1E, 3, 0}), formula(r, twiceF(r))}); }, _st_variant(200.0), u"=F*2", 21},
        // Its tokens give no text: the cell keeps the cached 4.
        {"unreadable formula after a formula",
         [&](std::uint16_t r) { return Join({formula(r, twiceF(r)), formula(r, {0x1E, 1, 0, 0x2E, 0x03}, 0, 4)}); },
         _st_variant(4.0), u"", 21},
        {"shared formula after a formula",
         [&](std::uint16_t r) {
             return Join({formula(r, {0x1E, 3, 0}), formula(r, {0x01, static_cast<std::uint8_t>(r), 0, 0, 0}, 0x0008), shared(r)});
         },
         _st_variant(200.0), u"=F*2", 21},
    };
    Bytes cells;
    for (std::uint16_t r = 0; r < std::size(cases); ++r)
        cells = Join({cells, Record(0x0203, Join({Words({r, 5, 15}), Double(1)})), cases[r].records(r)});
    ASSERT_EQ(Load(Join({GlobalsWithFormats(23), Worksheet(cells)}), book), u"");
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(std::size(cases)); ++r)
        sheet.GetCell(r, 5, true)->SetValue(_st_variant(100.0));
    book->Calculate(true, 0xFFFF);
    for (std::uint16_t r = 0; r < std::size(cases); ++r) {
        const auto& c = cases[r];
        SCOPED_TRACE(c.order);
        const Spreadsheet::Cell* cell = sheet.FindCell(r, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value(), c.value);
        std::u16string expected = c.formula;
        if (const auto at = expected.find(u"F"); at != std::u16string::npos)
            expected.insert(at + 1, Utils::DecodeUtf8(std::to_string(r + 1)));
        EXPECT_EQ(cell->FormulaText(), expected);
        EXPECT_EQ(cell->UnreadFormula(), u"");
        EXPECT_EQ(cell->StyleIndex(), c.xf);
    }
    // The MulRk's second cell.
    EXPECT_EQ(sheet.FindCell(2, 1)->Value(), _st_variant(6.0));
}

// A load that stops inside a run of cells of one format (the budget
// refuses a cell, a shared string cannot be read) keeps the run's uses on
// the format: each cell left in the book gives its format back once.
TEST_F(XlsSheetLoad, LoadStoppedInsideARunLeavesItsCellsCounted)
{
    const auto number = [](std::uint16_t col) {
        return Record(0x0203, Join({Words({0, col, 21}), Double(col)}));
    };
    const Bytes run = Join({number(0), number(1), number(2), number(3), number(4), number(5)});
    const struct {
        const char* stop;
        std::uint64_t items;
        Bytes cells;
        bool sst;
    } cases[] = {
        {"the budget", 4, run, true},
        // A LabelSst in a book without a shared strings table.
        {"the shared strings", WbLib::CLoadLimits().items,
            Join({run, Record(0x00FD, Join({Words({0, 6, 21}), Words({0, 0})}))}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        loadLimits.items = c.items;
        CBookParts parts;
        parts.sst = c.sst;
        const Bytes globals = GlobalsWithFormats(22, parts);
        const std::u16string message = Load(Join({globals, Worksheet(c.cells)}), book);
        ASSERT_NE(message, u"");
        Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        std::vector<Spreadsheet::Cell*> held;
        sheet.ForEachCell([&](Spreadsheet::Cell& cell) {
            if (cell.StyleIndex() == 21)
                held.push_back(&cell);
        });
        ASSERT_FALSE(held.empty()) << "the load stopped before the run";
        EXPECT_EQ(book->Styles().Item(21)->usage.Count(), held.size());
        for (Spreadsheet::Cell* cell : held)
            EXPECT_NO_THROW(cell->SetStyle(0, false));
        EXPECT_EQ(book->Styles().Item(21)->usage.Count(), 0u);
    }
}

TEST_F(XlsSheetLoad, LargeTablesLoadAlikeInPlaceAndThroughWindowCopies)
{
    constexpr std::uint16_t rows = 1500;
    Bytes cells;
    for (std::uint16_t r = 0; r < rows; ++r) {
        Bytes rk = Words({r, 1, 15});
        PutU32(rk, static_cast<std::uint32_t>(r) << 2 | 2); // the integer r
        cells = Join({cells, RowRecord(r, 0, r % 7 == 0 ? 0x20 : 0), NumberAt(r, 0, r + 0.5), Record(0x027E, rk),
                      Record(0x00FD, Join({Words({r, 2, 15}), Words({0, 0})})),
                      Record(0x0205, Join({Words({r, 3, 15}), Bytes{static_cast<std::uint8_t>(r % 2), 0}})),
                      Record(0x0201, Words({r, 4, 21}))});
    }
    ASSERT_GT(cells.size(), 2u * 64 * 1024);
    const Bytes workbook = Join({CBookParts().Globals(), Worksheet(cells)});

    Spreadsheet::SharedPtr<Spreadsheet::Book> inPlace;
    ASSERT_EQ(Load(workbook, inPlace), u"");
    auto copied = NewBook();
    const std::vector<std::uint8_t> compound = CompoundWith(workbook);
    Xls::Load::Book(Platform::CompoundFile::FromBytes(compound.data(), compound.size(),
                                                      Platform::CompoundAccess::ReadWrite),
                    u"book.xls", *copied);
    for (Spreadsheet::Book* loaded : {inPlace.Get(), copied.Get()}) {
        Spreadsheet::Datasheet& sheet = FirstSheet(*loaded);
        for (std::uint16_t r = 0; r < rows; ++r) {
            SCOPED_TRACE(r);
            ASSERT_NE(sheet.FindCell(r, 4), nullptr);
            EXPECT_EQ(sheet.FindCell(r, 0)->Value(), _st_variant(r + 0.5));
            EXPECT_EQ(sheet.FindCell(r, 1)->Value(), _st_variant(static_cast<double>(r)));
            EXPECT_EQ(sheet.FindCell(r, 2)->Value(), _st_variant(u"hello"));
            EXPECT_EQ(sheet.FindCell(r, 3)->Value(), _st_variant(r % 2 == 1));
            EXPECT_EQ(sheet.FindCell(r, 4)->StyleIndex(), 21u);
            EXPECT_EQ(sheet.GetRows().IsHidden(r), r % 7 == 0);
        }
    }
}

TEST_F(XlsSheetLoad, SizesComeThroughScreenPixels)
{
    EXPECT_EQ(Xls::Load::ColumnWidth(2560), 729);
    EXPECT_EQ(Xls::Load::TwipsToHeight(300), 208);
    EXPECT_EQ(Xls::Load::TwipsToHeight(255), 177);
    const Bytes columns = Join({Record(0x007D, Words({2, 3, 2560, 21, 0, 0})), Record(0x007D, Words({5, 5, 0, 0, 1, 0}))});
    // Row 4 carries a format index without fGhostDirty: the index means nothing.
    // Row 6's height has bit 15 set: the standard height, not 1,653 points.
    const Bytes rows = Join({RowRecord(1, 300, 0x40), RowRecord(2, 255, 0x20), RowRecord(3, 255, 0x02),
                             RowRecord(4, 300, 0x40, 15), RowRecord(5, 0x8000 | 300, 0x40), Record(0x00D7, Bytes(4))});
    Spreadsheet::Datasheet& sheet = LoadSheet(rows, columns);
    EXPECT_EQ(sheet.StandardHeight(), 177);
    EXPECT_EQ(sheet.GetColumns().Width(2), 729);
    EXPECT_EQ(sheet.GetColumns().Width(3), 729);
    EXPECT_EQ(sheet.GetColumns().StyleIndex(3), 21u);
    EXPECT_TRUE(sheet.GetColumns().IsHidden(5));
    EXPECT_EQ(sheet.GetRows().Height(1), 208);
    EXPECT_EQ(sheet.GetRows().Height(5), 177);
    EXPECT_TRUE(sheet.GetRows().IsHidden(2));
    EXPECT_FALSE(sheet.GetRows().IsHidden(1));
    EXPECT_EQ(sheet.GetRow(3, false)->OutlineLevel(), 2u);
    const Spreadsheet::Row* unformatted = sheet.FindRow(4);
    EXPECT_TRUE(!unformatted || unformatted->StyleIndex() != 15u);
}

// Row records shorter than their fixed size take the fields they hold
// whole and defaults for the rest; one that does not hold its row number
// whole says nothing of any row (row 0's record before it stays).
TEST_F(XlsSheetLoad, CutRowRecordsTakeTheFieldsTheyHoldWhole)
{
    const Bytes whole = Join({Words({0, 0, 5, 300, 0, 0}), Bytes{0x60, 1}, Words({0})});
    const auto cut = [&](std::uint16_t row, std::size_t size) {
        Bytes body(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        if (size >= 2)
            body[0] = static_cast<std::uint8_t>(row);
        return Record(0x0208, body);
    };
    Spreadsheet::Datasheet& sheet = LoadSheet(Join({RowRecord(0, 300, 0x40), cut(0, 1), cut(0, 0), cut(1, 7),
                                                    cut(2, 8), cut(3, 12), cut(4, 13), NumberAt(4, 0, 1),
                                                    Record(0x00D7, Bytes(4))}));
    const Spreadsheet::Rows& rows = sheet.GetRows();
    const struct {
        std::int32_t row;
        std::int32_t height;
        bool hidden;
        std::int32_t kept;
    } cases[] = {
        {0, 208, false, 300 | 0x10000}, // the cut records without a row number change nothing
        {1, 177, false, 0},             // the height cut inside: the default
        {2, 208, false, 300},           // the height whole, no flags
        {3, 208, false, 300},
        {4, 208, true, 300 | 0x10000},  // the flags whole: hidden, unsynced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rows.IsHidden(c.row), c.hidden);
        if (!c.hidden)
            EXPECT_EQ(rows.Height(c.row), c.height);
        EXPECT_EQ(rows.FileRows().Get(c.row), c.kept);
    }
}

TEST_F(XlsSheetLoad, WholeRowAndColumnMergesWiden)
{
    // Whole columns A:B of the format widen to the program's grid; rows
    // 6:7 from D to the format's last column and F60000:G65536 are no whole
    // rows or columns and end where the file says (widened, the book's save
    // could not write them back); D2:E3. None meets another, so all four
    // stay.
    const Bytes merges = Record(0x00E5, Join({Words({4}), Words({0, 0xFFFF, 0, 1}), Words({5, 6, 3, 0xFF}),
                                              Words({1, 2, 3, 4}), Words({59999, 0xFFFF, 5, 6})}));
    Spreadsheet::Datasheet& sheet = LoadSheet({}, {}, merges);
    const auto ranges = sheet.MergedRanges();
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].second, _st_range({0, 0}, {0xFFFFF, 1}));
    EXPECT_EQ(ranges[1].second, _st_range({5, 3}, {6, 0xFF}));
    EXPECT_EQ(ranges[2].second, _st_range({1, 3}, {2, 4}));
    EXPECT_EQ(ranges[3].second, _st_range({59999, 5}, {0xFFFF, 6}));
}

TEST_F(XlsSheetLoad, MergesBeforeWindow2AreApplied)
{
    const Bytes merge = Record(0x00E5, Join({Words({1}), Words({1, 2, 3, 4})}));
    Spreadsheet::Datasheet& sheet = LoadSheet(merge);
    EXPECT_EQ(sheet.MergedRanges().size(), 1u);
}

TEST_F(XlsSheetLoad, ZoomOutsideItsRangeIsIgnored)
{
    const struct {
        std::uint16_t scale;
        double zoom;
    } cases[] = {{9, 1.0}, {401, 1.0}, {10, 0.1}, {400, 4.0}};
    for (const auto& c : cases) {
        const Bytes window2 = Record(0x023E, Words({0x06B6, 0, 0, 64, 0, 0, c.scale, 0, 0}));
        Spreadsheet::Datasheet& sheet = LoadSheet({}, {}, {}, window2);
        Spreadsheet::View* view = book->GetWindows().Item(0)->View(&sheet);
        ASSERT_NE(view, nullptr);
        EXPECT_DOUBLE_EQ(view->Zoom(), c.zoom) << c.scale;
    }
}

TEST_F(XlsSheetLoad, GrammarEdges)
{
    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
    // A ColInfo record for each of the 256 columns.
    Bytes columns;
    for (int i = 0; i < 256; ++i)
        columns = Join({columns, Record(0x007D, Words({0, 0, 2560, 0, 0, 0}))});
    EXPECT_EQ(Load(Join({CBookParts().Globals(), Worksheet({}, columns)}), loaded), u"");
    // An Obj with an embedded chart keeps the chart's own Number records
    // out of the cell table; later unknown records stay in order.
    const Bytes chart = Join({Record(0x005D, Bytes(4)), BofRecord(0x20), NumberAt(0, 0, 9), Record(10)});
    const Bytes late = Join({Record(0x1001, {1}), Record(0x1002, {2})});
    EXPECT_EQ(Load(Join({CBookParts().Globals(), Worksheet(chart, {}, late)}), loaded), u"");
    EXPECT_EQ(FirstSheet(*loaded).FindCell(0, 0), nullptr);
}

TEST_F(XlsSheetLoad, PageBreaksAndThePageOrderAreReadWithinTheirRecords)
{
    // Five row breaks counted, two there (row 0 starts a page anyway); a
    // column-break record too short for its count; across then down.
    const Bytes rows = Record(0x001B, Words({5, 30, 0, 255, 0, 0, 255}));
    const Bytes columns = Record(0x001A, {1});
    Bytes setup = Words({1, 100, 1, 1, 1, 0x0001, 600, 600});
    setup.resize(34);
    // After Dimensions, where some writers put the sheet's settings.
    const Bytes settings = Join({rows, columns, Record(0x00A1, setup)});
    const Spreadsheet::PageSetup& loaded = LoadSheet(Join({settings, NumberAt(0, 0, 1)})).GetPageSetup();
    EXPECT_EQ(loaded.RowBreaks(), std::vector<std::int32_t>{30});
    EXPECT_TRUE(loaded.ColumnBreaks().empty());
    EXPECT_EQ(loaded.Order(), Spreadsheet::PageSetup::OverThenDown);
}

} // namespace

namespace {

std::vector<std::uint16_t> WorksheetIds(const Bytes& bytes)
{
    CMemoryStream stream(bytes);
    Xls::CSubstream worksheet(u"Worksheet");
    Xls::Load::ReadWorksheet(stream.Wrapper(), worksheet);
    std::vector<std::uint16_t> ids;
    for (const Xls::Records::Ptr& record : worksheet.All())
        ids.push_back(record->id);
    return ids;
}

TEST(XlsWorksheetGrammar, KeepsEmbeddedChartsAndLateRecordsWholeAndInOrder)
{
    const Bytes chart = Join({Record(0x005D, Bytes(4)), BofRecord(0x20), Record(0x1003, {3}), Record(10)});
    const Bytes late = Join({Record(0x1001, {1}), Record(0x1002, {2})});
    const std::vector<std::uint16_t> ids = WorksheetIds(Worksheet(chart, {}, late));
    const std::vector<std::uint16_t> expected = {0x0809, 0x0225, 0x0055, 0x0200, 0x005D, 0x0809, 0x1003,
                                                 0x000A, 0x023E, 0x1001, 0x1002, 0x000A};
    EXPECT_EQ(ids, expected);
}

} // namespace

