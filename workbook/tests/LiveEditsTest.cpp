// What a user sees while editing an open book in automatic mode: every
// formula shows what it means at once, without a full calculation.

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Filter.h"
#include "workbook/extractors/Styles.h"
#include "workbook/FormulaOwners.h"

#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/Table.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace WorkbookTest {

class LiveEdits : public CWorkbookFixture {
protected:
    // A new book as the application makes it, not loaded from a file.
    LiveEdits() : live(*app->AddBook()), sheet(static_cast<Spreadsheet::Datasheet&>(*live.GetSheets().Item(0u))) {}

    void Type(const char* cell, const std::u16string& text)
    {
        const _st_point point = _st_range::FromText(cell).first;
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), point), live, text)) << cell;
    }
    _st_variant ValueAt(const char* cell)
    {
        const _st_point point = _st_range::FromText(cell).first;
        const Spreadsheet::Cell* found = sheet.GetCell(point.row, point.column, false);
        return found ? found->Value() : _st_variant();
    }

    Spreadsheet::Datasheet& AddLiveSheet(const std::u16string& name)
    {
        Spreadsheet::Sheets& sheets = live.GetSheets();
        uint16_t index = 0;
        while (sheets.Item(index))
            ++index;
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(&live, index));
        added->SetName(name);
        sheets.Add(added.Get());
        return *added;
    }
    std::u16string FormulaAt(const char* cell)
    {
        const _st_point point = _st_range::FromText(cell).first;
        const Spreadsheet::Cell* found = sheet.GetCell(point.row, point.column, false);
        return found ? live.CellFormulaText(*found) : std::u16string();
    }

    // The values of the cells typed with the formulas, in their order.
    template <size_t N>
    void ExpectValues(const std::pair<const char*, const char16_t*> (&formulas)[N], const std::vector<_st_variant>& values,
                      const char* step)
    {
        for (size_t k = 0; k < values.size() && k < N; ++k)
            EXPECT_EQ(ValueAt(formulas[k].first), values[k]) << step << ": " << Utils::ToUtf8(formulas[k].second);
    }

    Spreadsheet::Book& live;
    Spreadsheet::Datasheet& sheet;
};

TEST_F(LiveEdits, ANewBookCalculatesAsALoadedOne)
{
    Type("A1", u"2");
    Type("A2", u"=A1*3");
    EXPECT_EQ(ValueAt("A2"), _st_variant(6.0));
    Type("A1", u"7");
    EXPECT_EQ(ValueAt("A2"), _st_variant(21.0));
}

TEST_F(LiveEdits, AfterASortReadersOutsideFollowThePositionTheyName)
{
    const char* cells[] = {"B2", "B3", "B4", "B5"};
    const char16_t* values[] = {u"4", u"3", u"2", u"1"};
    for (int i = 0; i < 4; ++i)
        Type(cells[i], values[i]);
    Type("D1", u"=B2");
    EXPECT_EQ(ValueAt("D1"), _st_variant(4.0));
    SpreadsheetExtractors::Sort::SortRange({1}, sheet, {true, 1, 4});
    EXPECT_EQ(ValueAt("D1"), _st_variant(1.0));
    Type("B2", u"11");
    EXPECT_EQ(ValueAt("D1"), _st_variant(11.0));
    Type("B5", u"12"); // the cell that held B2's old value is read no more
    EXPECT_EQ(ValueAt("D1"), _st_variant(11.0));
}

TEST_F(LiveEdits, WholeColumnAndRowReferencesFollowRemovals)
{
    for (int i = 1; i <= 10; ++i)
        Type(("A" + std::to_string(i)).c_str(), Utils::DecodeUtf8(std::to_string(i)));
    Type("C1", u"=SUM(A:A)");
    Type("C2", u"=COUNTA(A:A)");
    Type("C3", u"=MAX(A:A)");
    Type("E20", u"1");
    Type("F20", u"2");
    Type("C4", u"=SUM(20:20)");
    EXPECT_EQ(ValueAt("C1"), _st_variant(55.0));
    sheet.GetRows().RemoveRange(9, 1); // the row holding 10
    EXPECT_EQ(ValueAt("C1"), _st_variant(45.0));
    EXPECT_EQ(ValueAt("C2"), _st_variant(9.0));
    EXPECT_EQ(ValueAt("C3"), _st_variant(9.0));
    sheet.GetRows().RemoveRange(4, 1); // the row holding 5
    EXPECT_EQ(ValueAt("C1"), _st_variant(40.0));
    EXPECT_EQ(ValueAt("C2"), _st_variant(8.0));
    // Row 20 is row 18 now and still sums E and F after column D goes.
    EXPECT_EQ(live.CellFormulaText(*sheet.GetCell(3, 2, false)), u"=SUM(18:18)");
    sheet.GetColumns().RemoveRange(3, 1);
    EXPECT_EQ(ValueAt("C4"), _st_variant(3.0));
    Type("D18", u"5");
    EXPECT_EQ(ValueAt("C4"), _st_variant(7.0));
}

// Formulas that read a removed sheet break, and stay broken when another
// sheet takes its place.
TEST_F(LiveEdits, DeletingASheetThatFormulasReadLeavesRefErrors)
{
    Spreadsheet::Datasheet& data = AddLiveSheet(u"Data");
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), {0, 0}), live, u"5"));
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), {0, 1}), live, u"=A1+1"));
    Type("A1", u"=Data!A1*2");
    Type("A2", u"=SUM(Data!A1:B2)+A1");
    Type("A3", u"=A1+1");
    Type("A4", u"=IFERROR(Data!B1,7)");
    EXPECT_EQ(ValueAt("A1"), _st_variant(10.0));
    EXPECT_EQ(ValueAt("A2"), _st_variant(21.0));
    EXPECT_EQ(ValueAt("A4"), _st_variant(6.0));

    live.GetSheets().Remove(&data);
    const _st_variant ref(Spreadsheet::ErrorRef);
    EXPECT_EQ(FormulaAt("A1"), u"=#REF!*2");
    EXPECT_EQ(FormulaAt("A2"), u"=SUM(#REF!)+A1");
    EXPECT_EQ(ValueAt("A1"), ref);
    EXPECT_EQ(ValueAt("A2"), ref);
    EXPECT_EQ(ValueAt("A3"), ref);
    EXPECT_EQ(ValueAt("A4"), _st_variant(7.0));

    // A new sheet in the freed slot is not read by the broken formulas.
    Spreadsheet::Datasheet& later = AddLiveSheet(u"Later");
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(later.SheetIndex(), {0, 0}), live, u"3"));
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(FormulaAt("A1"), u"=#REF!*2");
    EXPECT_EQ(ValueAt("A1"), ref);
    Type("A3", u"=A1+1");
    EXPECT_EQ(ValueAt("A3"), ref);
}

// Readers of a cell follow it when it loses or gains a formula.
TEST_F(LiveEdits, ACellThatGainsOrLosesAFormulaKeepsItsReaders)
{
    Type("A1", u"1");
    Type("E1", u"=A1+1");
    Type("F1", u"=E1*10");
    EXPECT_EQ(ValueAt("F1"), _st_variant(20.0));
    Type("E1", u"7");
    EXPECT_EQ(ValueAt("F1"), _st_variant(70.0));
    Type("E1", u"8");
    EXPECT_EQ(ValueAt("F1"), _st_variant(80.0));
    Type("E1", u"=A1+3");
    EXPECT_EQ(ValueAt("F1"), _st_variant(40.0));
    Type("A1", u"2");
    EXPECT_EQ(ValueAt("F1"), _st_variant(50.0));
    Type("E1", u"");
    EXPECT_EQ(ValueAt("F1"), _st_variant(0.0));

    // A cell that only ever held values, read before it gains a formula.
    Type("B1", u"5");
    Type("C1", u"=B1*10");
    Type("D1", u"=SUM(B1:B2)");
    Type("B1", u"=A1+1");
    EXPECT_EQ(ValueAt("C1"), _st_variant(30.0));
    EXPECT_EQ(ValueAt("D1"), _st_variant(3.0));
    Type("A1", u"7");
    EXPECT_EQ(ValueAt("C1"), _st_variant(80.0));
    EXPECT_EQ(ValueAt("D1"), _st_variant(8.0));
    Type("A1", u"9");
    EXPECT_EQ(ValueAt("C1"), _st_variant(100.0));

    // In manual mode a cell may gain its formula just after another cell
    // lost one: its readers learn of it at the next calculation.
    live.GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    Type("G1", u"4");
    Type("H1", u"=G1*2");
    live.Calculate(false, Spreadsheet::Book::NoSheet);
    Type("D1", u"0");
    Type("G1", u"=A1");
    live.Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ValueAt("H1"), _st_variant(18.0));
    Type("A1", u"4");
    live.Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ValueAt("H1"), _st_variant(8.0));
}

// An array entered over cells that others read: the readers see the array's
// values at once, follow what the array reads, and see it go when cleared.
TEST_F(LiveEdits, ArraysEnteredOverReadCellsReachTheirReaders)
{
    const auto enter = [&](const char* area, const std::u16string& text) {
        SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range::FromText(area)), live, text);
    };
    Type("J5", u"4");
    Type("H1", u"=J5*2");
    Type("I1", u"=H1+1");
    Type("I2", u"=H2+1");
    EXPECT_EQ(ValueAt("I1"), _st_variant(9.0));
    enter("H1:H2", u"=J5*3");
    EXPECT_EQ(ValueAt("I1"), _st_variant(13.0)) << "a cell that held a formula";
    EXPECT_EQ(ValueAt("I2"), _st_variant(13.0)) << "a cell that held nothing";
    Type("J5", u"5");
    EXPECT_EQ(ValueAt("I1"), _st_variant(16.0));
    EXPECT_EQ(ValueAt("I2"), _st_variant(16.0));
    enter("H1:H2", u"=J5*4");
    EXPECT_EQ(ValueAt("I1"), _st_variant(21.0)) << "the same array entered again";
    enter("H1:H3", u"=J5");
    EXPECT_EQ(ValueAt("I1"), _st_variant(6.0)) << "a larger array over it";
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 1u);

    // A one-cell array, then its cell cleared.
    enter("M1", u"=J5*3");
    Type("N1", u"=M1+1");
    enter("M1", u"=J5*5");
    EXPECT_EQ(ValueAt("N1"), _st_variant(26.0));
    Type("M1", u"");
    EXPECT_EQ(ValueAt("N1"), _st_variant(1.0)) << "the array cleared";

    // Cells that held values.
    Type("K1", u"2");
    Type("K2", u"3");
    Type("L1", u"=K1+1");
    Type("L2", u"=SUM(K1:K2)");
    enter("K1:K2", u"=J5*3");
    EXPECT_EQ(ValueAt("L1"), _st_variant(16.0));
    EXPECT_EQ(ValueAt("L2"), _st_variant(30.0));
    Type("J5", u"1");
    EXPECT_EQ(ValueAt("L1"), _st_variant(4.0));
    EXPECT_EQ(ValueAt("L2"), _st_variant(6.0));
}

// Plain arithmetic reads the cells it names through what the order knows
// of them; every way a cell can change under a reader must still show.
TEST_F(LiveEdits, ArithmeticReadersFollowEveryChangeOfTheCellsTheyName)
{
    const struct {
        const char* cell;
        const char16_t* text;
    } formulas[] = {
        {"C1", u"=A1*B1+$A$1-B$1"},  // mixed anchoring
        {"C2", u"=A1+A1-A$1*$B1"},   // one cell named twice
        {"C3", u"=C1*2+C2"},         // formulas reading formulas
        {"C4", u"=B2-A2"},           // empty cells
        {"C5", u"=ROWS(A1)+A1"},     // a cell that is only an argument of ROWS
    };
    Type("A1", u"2");
    Type("B1", u"3");
    for (const auto& f : formulas)
        Type(f.cell, f.text);
    // The values each formula shows for A1, B1, A2, B2, with rows inserted
    // above them.
    int32_t inserted = 0;
    const auto expect = [&](double a1, double b1, double a2, double b2, const char* step) {
        const double c1 = a1 * b1 + a1 - b1, c2 = a1 + a1 - a1 * b1;
        const double values[] = {c1, c2, c1 * 2 + c2, b2 - a2, 1 + a1};
        for (size_t k = 0; k < std::size(formulas); ++k) {
            const _st_point at = _st_range::FromText(formulas[k].cell).first;
            const Spreadsheet::Cell* found = sheet.GetCell(at.row + inserted, at.column, false);
            EXPECT_EQ(found ? found->Value() : _st_variant(), _st_variant(values[k]))
                << step << ": " << formulas[k].cell;
        }
    };
    expect(2, 3, 0, 0, "typed");
    Type("A1", u"5");
    expect(5, 3, 0, 0, "A1 edited");
    Type("A2", u"4");
    Type("B2", u"10");
    expect(5, 3, 4, 10, "empty cells filled");
    // B1 gains a formula reading a cell below its readers, then loses it.
    Type("B1", u"=D9*2");
    Type("D9", u"6");
    expect(5, 12, 4, 10, "B1 a formula");
    Type("B1", u"7");
    Type("D9", u"1");
    expect(5, 7, 4, 10, "B1 a value again");

    // A formula read before it is calculated in the order: B8 gains its
    // formula after its reader A8 joined.
    Type("B8", u"3");
    Type("A8", u"=B8*2");
    Type("B8", u"=E8+1");
    Type("E8", u"10");
    EXPECT_EQ(ValueAt("A8"), _st_variant(22.0));
    // A full calculation meets the reader first in the order: B8 is
    // calculated before A8 reads it.
    live.GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    Type("E8", u"20");
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ValueAt("A8"), _st_variant(42.0));
    Type("E8", u"10");
    live.GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    live.Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ValueAt("A8"), _st_variant(22.0));

    // Cells move under their readers.
    sheet.GetRows().InsertRange(0, 2);
    inserted = 2;
    Type("A3", u"6");
    expect(6, 7, 4, 10, "after rows inserted");  // read at their new places
    Type("B10", u"=E10+2");                     // the old B8, now two rows down
    Type("E10", u"1");
    EXPECT_EQ(ValueAt("A10"), _st_variant(6.0));
    sheet.GetRows().RemoveRange(0, 2);
    inserted = 0;
    Type("B1", u"8");
    expect(6, 8, 4, 10, "after rows removed");
    // Rows 1 and 2 swap (A1 6 and A2 4): C4 reads B2 where it is now.
    SpreadsheetExtractors::Sort::SortRange({0}, sheet, {true, 0, 1});
    EXPECT_EQ(ValueAt("C4"), _st_variant(2.0));
    Type("A2", u"9");
    EXPECT_EQ(ValueAt("C4"), _st_variant(-1.0));
}

// A formula reading several cells of one row finds them with one look-up of
// the row: each must still read the cell it names, with gaps between them,
// cells of another sheet in between, cells and rows that come later, and
// columns inserted before them.
TEST_F(LiveEdits, ReadersOfSeveralCellsOfOneRowReadEachCell)
{
    Spreadsheet::Datasheet& other = AddLiveSheet(u"Other");
    // Inputs by the names they had when typed; columns from B on move right
    // by the columns inserted before B.
    std::map<std::string, double> inputs;
    int32_t insertedColumns = 0;
    bool typed = false;
    const auto moved = [&](const std::string& cell) {
        _st_point at = _st_range::FromText(cell.c_str()).first;
        if (at.column >= 1)
            at.column += insertedColumns;
        return at;
    };
    const auto in = [&](const std::string& cell) {
        const auto found = inputs.find(cell);
        return found == inputs.end() ? 0.0 : found->second;
    };
    const struct {
        const char* cell;
        const char16_t* text;
        std::function<double()> expected;
    } readers[] = {
        {"H5", u"=A5+B5*10+C5*100+D5*1000", [&] { return in("A5") + in("B5") * 10 + in("C5") * 100 + in("D5") * 1000; }},
        {"H6", u"=A5*2+Other!A5+C5+Other!C5*3",
         [&] { return in("A5") * 2 + in("Other!A5") + in("C5") + in("Other!C5") * 3; }},
        {"H7", u"=D5+C5*2+B5*3+A5*4+A9*7+B9",
         [&] { return in("D5") + in("C5") * 2 + in("B5") * 3 + in("A5") * 4 + in("A9") * 7 + in("B9"); }},
        {"H8", u"=A5+A5+C5-D5*2+$C$5", [&] { return in("A5") * 2 + in("C5") * 2 - in("D5") * 2; }},
        // More cells than are found a row at a time.
        {"H9", u"=A5+B5*2+C5*3+D5*4+A9*5+B9*6+Other!A5*7+Other!C5*8+A5*9+$D$5*10",
         [&] {
             return in("A5") * 10 + in("B5") * 2 + in("C5") * 3 + in("D5") * 14 + in("A9") * 5 + in("B9") * 6 +
                    in("Other!A5") * 7 + in("Other!C5") * 8;
         }},
    };
    const auto expect = [&](const char* step) {
        for (const auto& reader : readers) {
            const _st_point at = moved(reader.cell);
            const Spreadsheet::Cell* found = sheet.GetCell(at.row, at.column, false);
            EXPECT_EQ(found ? found->Value() : _st_variant(), _st_variant(reader.expected()))
                << step << ": " << reader.cell;
        }
    };
    const auto set = [&](const std::string& cell, double value) {
        const bool onOther = cell.rfind("Other!", 0) == 0;
        const _st_point at = onOther ? _st_range::FromText(cell.c_str() + 6).first : moved(cell);
        const uint16_t index = onOther ? other.SheetIndex() : sheet.SheetIndex();
        const std::u16string text = Utils::DecodeUtf8(std::to_string(value));
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(index, at), live, text)) << cell;
        inputs[cell] = value;
        // Each edit alone: a reader that misses one cell's change shows it.
        if (typed)
            expect(("after " + cell).c_str());
    };
    set("A5", 1);
    set("C5", 3);
    set("D5", 4);
    set("Other!A5", 10);
    set("Other!C5", 30);
    for (const auto& reader : readers)
        Type(reader.cell, reader.text);
    typed = true;
    expect("typed");
    set("B5", 2);  // a cell where none was
    set("A9", 5);  // in a row that was not there
    expect("cells added");
    set("C5", 6);
    set("A5", 2);
    set("Other!A5", 20);
    set("B9", 8);
    expect("cells edited");

    // Built afresh by a full calculation, then edited through the reader
    // lists that calculation made.
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    expect("full calculation");
    set("D5", 9);
    set("Other!C5", 1);
    expect("edited after the full calculation");

    sheet.GetColumns().InsertRange(1, 2);
    insertedColumns = 2;
    expect("columns inserted");
    set("B5", 7);
    set("C5", 11);
    set("A9", 3);
    expect("edited after columns inserted");
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    set("D5", 13);
    expect("edited after another full calculation");
}

// Structured references read the table where its rows and columns are now.
TEST_F(LiveEdits, TablesFollowInsertedAndRemovedRowsAndColumns)
{
    auto table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
    table->SetName(u"Sales");
    table->id = 1;
    table->SetRange(u"A1:B4");
    table->SetOwner(&sheet);
    for (const char16_t* name : {u"Item", u"Amount"}) {
        auto column = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn());
        column->SetName(name);
        table->GetColumns().Add(column);
    }
    sheet.GetTables().Insert(table);
    const char* amounts[] = {"B2", "B3", "B4"};
    for (int i = 0; i < 3; ++i)
        Type(amounts[i], Utils::DecodeUtf8(std::to_string(i + 1)));
    Type("D1", u"=SUM(Sales[Amount])");
    Type("D2", u"=COUNT(Sales[#Data])");
    Type("C3", u"=Sales[@Amount]*10");
    EXPECT_EQ(ValueAt("D1"), _st_variant(6.0));
    EXPECT_EQ(ValueAt("D2"), _st_variant(3.0));
    EXPECT_EQ(ValueAt("C3"), _st_variant(20.0));

    sheet.GetRows().InsertRange(2, 1); // a row inside the table, above B3
    EXPECT_EQ(table->Range(), u"A1:B5");
    Type("B3", u"10");
    EXPECT_EQ(ValueAt("D1"), _st_variant(16.0));
    EXPECT_EQ(ValueAt("D2"), _st_variant(4.0));
    EXPECT_EQ(ValueAt("C4"), _st_variant(20.0)) << "the row it names moved with it";

    sheet.GetRows().RemoveRange(1, 1); // the row holding 1
    EXPECT_EQ(table->Range(), u"A1:B4");
    EXPECT_EQ(ValueAt("D1"), _st_variant(15.0));

    // A column inserted inside the table is one of its columns; Amount
    // still names the amounts.
    sheet.GetColumns().InsertRange(1, 1);
    EXPECT_EQ(table->Range(), u"A1:C4");
    ASSERT_EQ(table->GetColumns().Count(), 3u);
    EXPECT_EQ(table->GetColumns().Item(1u)->name, u"Column1");
    EXPECT_EQ(FormulaAt("E1"), u"=SUM(Sales[Amount])");
    EXPECT_EQ(ValueAt("E1"), _st_variant(15.0));
    Type("C4", u"5");
    EXPECT_EQ(ValueAt("E1"), _st_variant(17.0));
    sheet.GetColumns().RemoveRange(1, 1);
    EXPECT_EQ(table->GetColumns().Count(), 2u);
    EXPECT_EQ(FormulaAt("D1"), u"=SUM(Sales[Amount])");
    EXPECT_EQ(ValueAt("D1"), _st_variant(17.0));
    sheet.GetColumns().RemoveRange(1, 1); // Amount itself
    EXPECT_EQ(FormulaAt("C1"), u"=SUM(#REF!)");
    EXPECT_EQ(ValueAt("C1"), _st_variant(Spreadsheet::ErrorRef));

    // Rows that held the whole table take it with them.
    sheet.GetRows().RemoveRange(0, 4);
    EXPECT_EQ(sheet.GetTables().Count(), 0u);
}

// A name defined after its readers, or given a new formula, is read by them
// at once.
TEST_F(LiveEdits, NamesDefinedLaterOrChangedReachTheirReaders)
{
    auto define = [&](const std::u16string& text, const std::u16string& formula) {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            app->GetFactory().CreateDefinedName(live.NewNameId()));
        name->SetName(text);
        live.GetNames().Add(name);
        name->SetFormula(formula);
        return name;
    };
    Type("A1", u"5");
    Type("B1", u"=Later*2");
    Type("B2", u"=Placed*2");
    EXPECT_EQ(ValueAt("B1"), _st_variant(Spreadsheet::ErrorName));
    define(u"Later", u"=21");
    EXPECT_EQ(ValueAt("B1"), _st_variant(42.0));
    EXPECT_EQ(FormulaAt("B1"), u"=Later*2");
    int named = 0;
    for (const auto& [id, name] : live.GetNames().Items())
        named += name->Name() == u"Later";
    EXPECT_EQ(named, 1);  // the placeholder gave way

    Spreadsheet::DefinedName* placed = live.GetNames().Find(u"Placed");
    ASSERT_NE(placed, nullptr);
    placed->SetFormula(u"=Sheet1!$A$1+1");
    EXPECT_EQ(ValueAt("B2"), _st_variant(12.0));
    Type("A1", u"6");
    EXPECT_EQ(ValueAt("B2"), _st_variant(14.0));

    auto rate = define(u"Rate", u"=0.5");
    Type("C1", u"=A1*Rate");
    EXPECT_EQ(ValueAt("C1"), _st_variant(3.0));
    rate->SetFormula(u"=0.25");
    EXPECT_EQ(ValueAt("C1"), _st_variant(1.5));
}

// A name whose area a function works out (INDEX's own area is no
// precedent) reaches the readers of each cell of that area, whichever
// function reads it.
TEST_F(LiveEdits, ANameWhoseAreaIsWorkedOutReachesItsReadersOnEveryCell)
{
    auto name =
        Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(live.NewNameId()));
    name->SetName(u"Data");
    live.GetNames().Add(name);
    name->SetFormula(u"=Sheet1!$A$1:INDEX(Sheet1!$A:$A,3)");
    Type("A1", u"1");
    Type("A2", u"2");
    const struct {
        const char* cell;
        const char16_t* formula;
        _st_variant before, after;  // before and after A3 is set to 9
    } cases[] = {
        {"C1", u"=SUM(Data)", _st_variant(3.0), _st_variant(12.0)},
        {"C2", u"=COUNTBLANK(Data)", _st_variant(1.0), _st_variant(0.0)},
        {"C3", u"=IFERROR(MATCH(9,Data,0),0)", _st_variant(0.0), _st_variant(3.0)},
        {"C4", u"=SUMIF(Data,\">1\")", _st_variant(2.0), _st_variant(11.0)},
    };
    for (const auto& c : cases) {
        Type(c.cell, c.formula);
        EXPECT_EQ(ValueAt(c.cell), c.before) << c.cell;
    }
    Type("A3", u"9");
    for (const auto& c : cases)
        EXPECT_EQ(ValueAt(c.cell), c.after) << c.cell;
}

// A deleted name goes with its formula object: its readers, cells and names
// alike, read #NAME? from then on rather than the object that is gone, keep
// the name's text, and follow the name once it is defined again.
TEST_F(LiveEdits, ReadersOfADeletedNameShowNameErrors)
{
    const auto define = [&](const std::u16string& text, const std::u16string& formula) {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            app->GetFactory().CreateDefinedName(live.NewNameId()));
        name->SetName(text);
        live.GetNames().Add(name);
        name->SetFormula(formula);
        return name->Identifier();
    };
    Type("A1", u"4");
    const std::uint16_t rate = define(u"Rate", u"=0.5");
    define(u"Twice", u"=Rate*2");
    Type("C1", u"=A1*Rate");
    Type("D1", u"=Twice+A1");
    ASSERT_EQ(ValueAt("C1"), _st_variant(2.0));
    ASSERT_EQ(ValueAt("D1"), _st_variant(5.0));

    live.GetNames().Remove(rate);
    Type("A1", u"8");
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ValueAt("C1"), _st_variant(Spreadsheet::ErrorName));
    EXPECT_EQ(ValueAt("D1"), _st_variant(Spreadsheet::ErrorName));
    EXPECT_EQ(FormulaAt("C1"), u"=A1*Rate");

    define(u"Rate", u"=0.25");
    EXPECT_EQ(ValueAt("C1"), _st_variant(2.0));
    EXPECT_EQ(ValueAt("D1"), _st_variant(8.5));
}

// Functions whose answers were checked against two engines, in a book as the
// user edits it.
TEST_F(LiveEdits, FunctionsAnswerAsTheReferenceEnginesInALiveBook)
{
    const char* cells[] = {"B1", "B2", "B3", "B4", "B5", "B6"};
    for (int i = 0; i < 6; ++i)
        Type(cells[i], Utils::DecodeUtf8(std::to_string(2 * (i + 1))));
    const struct {
        const char* cell;
        const char16_t* formula;
        _st_variant expected;
    } cases[] = {
        {"D1", u"=LOOKUP(2,1/(B1:B6>4),B1:B6)", _st_variant(12.0)},
        {"D2", u"=COUNTIF((B1:B2,B5:B6),\">3\")", _st_variant(3.0)},
        {"D3", u"=SUMIF((B1:B2,B5:B6),\">3\")", _st_variant(26.0)},
        {"D4", u"=ROWS(NotDefinedHere)", _st_variant(Spreadsheet::ErrorName)},
        {"D5", u"=ROUND(NORM.DIST(1,0,1,),6)", _st_variant(0.241971)},
        {"D6", u"=AVERAGEIF((B1:B2,B5:B6),\">3\")*3", _st_variant(26.0)},
        {"D7", u"=AVERAGEIF(B:B,\">5\")", _st_variant(9.0)},
        {"D8", u"=MONTH(\"Jan 5, 2024\")+HOUR(\"6 PM\")", _st_variant(19.0)},
    };
    for (const auto& c : cases) {
        Type(c.cell, c.formula);
        EXPECT_EQ(ValueAt(c.cell), c.expected) << Utils::ToUtf8(c.formula);
    }
    // Neither reference engine reads a whole sheet; AVERAGEIF over one
    // answers as SUMIF and COUNTIF over it do.
    Spreadsheet::Datasheet& other = AddLiveSheet(u"Other");
    const char16_t* whole[] = {u"=AVERAGEIF(Sheet1!1:1048576,\">5\")", u"=SUMIF(Sheet1!1:1048576,\">5\")",
                               u"=COUNTIF(Sheet1!1:1048576,\">5\")", u"=AVERAGEIF(Sheet1!A:XFD,\">5\")"};
    for (int32_t row = 0; row < 4; ++row)
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(other.SheetIndex(), {row, 0}), live, whole[row]));
    const auto at = [&](int32_t row) { return other.GetCell(row, 0, false)->Value(); };
    ASSERT_TRUE(at(0).IsNumber() && at(1).IsNumber() && at(2).IsNumber()) << Utils::ToUtf8(whole[0]);
    EXPECT_GT(at(2).ToDouble(), 4.0);
    EXPECT_DOUBLE_EQ(at(0).ToDouble(), at(1).ToDouble() / at(2).ToDouble());
    EXPECT_EQ(at(3), at(0));
    Type("B6", u"3");  // the last key above 4 is now B5
    EXPECT_EQ(ValueAt("D1"), _st_variant(10.0));
    EXPECT_EQ(ValueAt("D3"), _st_variant(14.0));
}

// An exact MATCH down a column or along a row keeps answering with the
// first equal position, text by its letters whatever their case, a number
// and the same digits as text apart, while cells of the searched line
// change, rows come in above, and the sheet goes and another takes its
// slot.
TEST_F(LiveEdits, AnExactMatchFollowsEveryChangeOfTheLineItSearches)
{
    Spreadsheet::Datasheet& data = AddLiveSheet(u"Data");
    const auto put = [&](Spreadsheet::Datasheet& on, int32_t row, int32_t column, const std::u16string& text) {
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(on.SheetIndex(), {row, column}), live, text));
    };
    const auto number = [](int n) { return Utils::DecodeUtf8(std::to_string(n)); };
    // A1:A40 hold 1000..1039 out of order, B1:B40 ten times the row.
    for (int32_t r = 0; r < 40; ++r) {
        put(data, r, 0, number(1000 + r * 17 % 40));
        put(data, r, 1, number(10 * (r + 1)));
    }
    const std::pair<const char*, const char16_t*> keys[] = {
        {"A3", u"=1/0"}, {"A4", u"TRUE"}, {"A5", u"Pear"}, {"A9", u"pear"},
        {"A7", u"42"},   {"A20", u"42"},  {"A12", u"=\"17\""}, {"A30", u"17"},
    };
    for (const auto& [cell, text] : keys) {
        const _st_point at = _st_range::FromText(cell).first;
        put(data, at.row, at.column, text);
    }
    // A45:AN45 hold 500..539 but for "X" in E45 and "x" in AB45.
    for (int32_t column = 0; column < 40; ++column)
        put(data, 44, column, column == 4 ? u"X" : column == 27 ? u"x" : number(500 + column));
    const std::pair<const char*, const char16_t*> formulas[] = {
        {"C1", u"=MATCH(42,Data!A1:A40,0)"},     {"C2", u"=MATCH(\"PEAR\",Data!A1:A40,0)"},
        {"C3", u"=MATCH(17,Data!A1:A40,0)"},     {"C4", u"=MATCH(\"17\",Data!A1:A40,0)"},
        {"C5", u"=MATCH(1,Data!A1:A40,0)"},      {"C6", u"=INDEX(Data!B1:B40,MATCH(1010,Data!A1:A40,0))"},
        {"C7", u"=MATCH(42,Data!A:A,0)"},        {"C8", u"=MATCH(\"x\",Data!A45:AN45,0)"},
        {"C9", u"=MATCH(99,Data!A:A,0)"},        {"C10", u"=MATCH(TRUE,Data!A1:A40,0)"},
        {"C11", u"=MATCH(538,Data!A45:AN45,0)"},
    };
    for (const auto& [cell, formula] : formulas)
        Type(cell, formula);
    const _st_variant na(Spreadsheet::ErrorNA);
    const auto expect = [&](const std::vector<_st_variant>& values, const char* step) {
        ExpectValues(formulas, values, step);
    };
    const _st_variant n7(7.0), n5(5.0);
    expect({n7, n5, _st_variant(30.0), _st_variant(12.0), na, _st_variant(110.0), n7, n5, na, _st_variant(4.0),
            _st_variant(39.0)},
           "as typed");

    // Keys that come before the first match, or where there was none.
    put(data, 1, 0, u"42");
    put(data, 9, 0, u"99");
    put(data, 4, 0, u"apple");
    put(data, 44, 1, u"538");
    const _st_variant n2(2.0);
    expect({n2, _st_variant(9.0), _st_variant(30.0), _st_variant(12.0), na, _st_variant(110.0), n2, n5,
            _st_variant(10.0), _st_variant(4.0), n2},
           "after edits");

    // A row above moves the whole column's answers, not the ranges' own.
    data.GetRows().InsertRange(0, 1);
    put(data, 0, 0, u"42");
    EXPECT_EQ(ValueAt("C1"), n2);
    EXPECT_EQ(ValueAt("C7"), _st_variant(1.0));
    EXPECT_EQ(ValueAt("C9"), _st_variant(11.0));
    EXPECT_EQ(ValueAt("C6"), _st_variant(110.0));

    // A sheet in the removed one's slot is searched for its own keys.
    live.GetSheets().Remove(&data);
    EXPECT_EQ(ValueAt("C1"), _st_variant(Spreadsheet::ErrorRef));
    Spreadsheet::Datasheet& later = AddLiveSheet(u"Later");
    put(later, 1, 0, u"77");
    put(later, 30, 0, u"42");
    Type("E1", u"=MATCH(77,Later!A2:A41,0)");
    Type("E2", u"=MATCH(42,Later!A:A,0)");
    EXPECT_EQ(ValueAt("E1"), _st_variant(1.0));
    EXPECT_EQ(ValueAt("E2"), _st_variant(31.0));
}

// Keys of an exact MATCH's line that are formulas take their new values in
// the same calculation as the MATCH reading them, whether an edit reaches
// them through a reference, INDIRECT, OFFSET or a volatile function, and
// whether the book calculates as it goes or when told.
TEST_F(LiveEdits, AnExactMatchSeesTheKeysCalculatedInItsOwnPass)
{
    const auto number = [](int n) { return Utils::DecodeUtf8(std::to_string(n)); };
    // The MATCHes come first on the sheet, the keys they search after them.
    const std::pair<const char*, const char16_t*> formulas[] = {
        {"C1", u"=MATCH(500,A11:A50,0)"}, {"C2", u"=MATCH(7,A11:A50,0)"},  {"C3", u"=MATCH(9,A11:A50,0)"},
        {"C4", u"=MATCH(\"k\",A11:A50,0)"}, {"C5", u"=MATCH(11,A11:A50,0)"}, {"C6", u"=MATCH(500,A61:AN61,0)"},
    };
    for (const auto& [cell, formula] : formulas)
        Type(cell, formula);
    for (int32_t r = 10; r < 50; ++r)
        Type(("A" + std::to_string(r + 1)).c_str(), number(1000 + r * 17 % 40));
    for (int32_t column = 0; column < 40; ++column)
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), {60, column}), live,
                                                       number(2000 + column)));
    const std::pair<const char*, const char16_t*> keys[] = {
        {"A15", u"=F1*2"}, {"A16", u"=INDIRECT(\"F2\")"}, {"A17", u"=OFFSET(F1,2,0)"},
        {"A18", u"=F4&\"\""}, {"A19", u"=IF(RAND()<2,F5,0)"}, {"X61", u"=F1*2"},
    };
    for (const auto& [cell, key] : keys)
        Type(cell, key);
    const _st_variant na(Spreadsheet::ErrorNA);
    const auto expect = [&](const std::vector<_st_variant>& values, const char* step) {
        ExpectValues(formulas, values, step);
    };
    expect({na, na, na, na, na, na}, "as typed");
    auto& calculation = live.GetCalculationProperties();
    for (const bool manual : {false, true}) {
        if (manual)
            calculation.SetCalculation(Spreadsheet::CalculationProperties::Manual);
        const auto calculate = [&] {
            if (manual)
                live.Calculate(false, Spreadsheet::Book::NoSheet);
        };
        Type("F1", u"250");
        Type("F2", u"7");
        Type("F3", u"9");
        Type("F4", u"k");
        Type("F5", u"11");
        calculate();
        expect({_st_variant(5.0), _st_variant(6.0), _st_variant(7.0), _st_variant(8.0), _st_variant(9.0),
                _st_variant(24.0)},
               manual ? "keys set, calculated when told" : "keys set");
        Type("F1", u"3");
        Type("F2", u"8");
        Type("F5", u"12");
        Type("A40", u"500");
        calculate();
        expect({_st_variant(30.0), na, _st_variant(7.0), _st_variant(8.0), na, na},
               manual ? "keys moved, calculated when told" : "keys moved");
        Type("A40", u"1");
        Type("F3", u"1");
        Type("F4", u"");
        calculate();
    }
    calculation.SetCalculation(Spreadsheet::CalculationProperties::Automatic);
}

// CELL("format") reads the cell's number format: a change of the format
// alone recalculates it, as a change of the value would.
TEST_F(LiveEdits, CellFormatFollowsAFormatChangeAlone)
{
    Type("B2", u"3");
    Type("Z1", u"=CELL(\"format\",B2)");
    EXPECT_EQ(ValueAt("Z1"), _st_variant(u""));
    SpreadsheetExtractors::ApplyNumberFormat(_st_range::FromText("B2"), sheet, 2);  // 0.00
    EXPECT_EQ(ValueAt("Z1").ToString(), u"F2");
    SpreadsheetExtractors::ApplyNumberFormat(_st_range::FromText("A1:C9"), sheet, 9);  // 0%
    EXPECT_EQ(ValueAt("Z1").ToString(), u"P0");
}

// A row inserted reaches every formula it moves or whose references reach
// it, whatever moved or came since the last row edit: a sort that carried
// formulas down, an array entered, a text filled down as one shared
// formula, a formula pasted over. Each case ends with the formulas in E4:E6
// reading their own row and A8 (below the sorted rows), and row 3
// inserted.
TEST_F(LiveEdits, ARowInsertedReachesFormulasMovedOrMadeSinceTheLastEdit)
{
    struct Case {
        const char* name;
        std::function<void(Spreadsheet::Book&, Spreadsheet::Datasheet&)> between;
    };
    auto set = [](Spreadsheet::Book& book, Spreadsheet::Datasheet& on, const char* cell, const char16_t* text) {
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(on.SheetIndex(), _st_range::FromText(cell).first),
                                                       book, text))
            << cell;
    };
    const Case cases[] = {
        {"typed", [&](auto& book, auto& on) {
             for (const char* cell : {"E4", "E5", "E6"})
                 set(book, on, cell, u"=ROW()*1000+$A$8");
         }},
        {"sorted down", [&](auto&, auto& on) {
             // E1:E3 hold the formulas, keyed 9, 8, 7 in D; the rows 4 to 6
             // below are keyed 1, 2, 3: an ascending sort swaps the blocks.
             SpreadsheetExtractors::Sort::SortRange({3}, on, {true, 0, 5});
         }},
        {"an array", [&](auto& book, auto& on) {
             SpreadsheetExtractors::SetArrayFormula(_st_ref(on.SheetIndex(), _st_range::FromText("E4:E6")), book,
                                                    u"=ROW(E4:E6)*1000+$A$8");
         }},
        {"filled down", [&](auto&, auto& on) {
             WbLib::SetSharedFormula(on, _st_range::FromText("E4:E6"), u"=ROW()*1000+$A$8");
         }},
    };
    for (const Case& c : cases) {
        Spreadsheet::Book& book = *app->AddBook();
        auto& on = static_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(0u));
        for (int row = 1; row <= 8; ++row)
            set(book, on, ("A" + std::to_string(row)).c_str(), Utils::DecodeUtf8(std::to_string(row)).c_str());
        for (const char* cell : {"D1", "D2", "D3", "D4", "D5", "D6"})
            set(book, on, cell, std::u16string(1, char16_t(u"987123"[cell[1] - '1'])).c_str());
        if (std::string(c.name) == "sorted down")
            for (const char* cell : {"E1", "E2", "E3"})
                set(book, on, cell, u"=ROW()*1000+$A$8");
        // An edit below everything moves no formula.
        on.GetRows().InsertRange(40, 1);
        c.between(book, on);
        on.GetRows().InsertRange(2, 1);
        for (int row = 5; row <= 7; ++row) {
            const Spreadsheet::Cell* cell = on.GetCell(row - 1, 4, false);
            ASSERT_TRUE(cell && cell->HasFormula()) << c.name << " E" << row;
            EXPECT_EQ(cell->Value().ToDouble(), row * 1000.0 + 8) << c.name << " E" << row << " " << Utils::ToUtf8(book.CellFormulaText(*cell));
        }
        const Spreadsheet::Cell* first = on.GetCell(4, 4, false);
        EXPECT_NE(book.CellFormulaText(*first).find(u"$A$9"), std::u16string::npos) << c.name;
    }
}

} // namespace WorkbookTest
