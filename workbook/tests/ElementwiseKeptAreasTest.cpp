// Formulas filled down over one fixed area share the area's values within a
// calculation pass. Whatever changes the cells between passes (typing,
// formulas in the area that calculate in the same pass, rows inserted and
// deleted, an area on another sheet, manual calculation then a calculation
// of changes, a value set on the cell itself), every formula must hold what
// a fresh read gives: here the same sum over two halves of the area, each
// too small to be kept.

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/BookImpl.h"
#include "workbook/extractors/Editing.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Rows.h"
#include "model/Sheets.h"

#include <random>
#include <string>
#include <utility>

namespace WorkbookTest {
namespace {

std::u16string Text(int n) { return Utils::DecodeUtf8(std::to_string(n)); }

class ElementwiseKeptAreas : public CWorkbookFixture {
protected:
    ElementwiseKeptAreas() : live(*app->AddBook())
    {
        uint16_t free = 0;
        while (live.GetSheets().Item(free))
            ++free;
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(&live, free));
        added->SetName(u"Data");
        live.GetSheets().Add(added.Get());
    }
    Spreadsheet::Datasheet& Sheet(uint32_t k)
    {
        return static_cast<Spreadsheet::Datasheet&>(*live.GetSheets().Item(k));
    }
    void Type(uint32_t sheet, int row, int column, const std::u16string& text)
    {
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(Sheet(sheet).SheetIndex(), {row, column}), live, text));
    }
    // An array formula of one cell on the first sheet.
    void Array(int row, int column, const std::u16string& text)
    {
        SpreadsheetExtractors::SetArrayFormula(_st_ref(Sheet(0).SheetIndex(), row, column), live, text);
    }
    _st_variant At(int row, int column)
    {
        const Spreadsheet::Cell* cell = Sheet(0).GetCell(row, column, false);
        return cell ? cell->Value() : _st_variant();
    }
    Spreadsheet::Book& live;
    // Row r's formulas: over the kept area of this sheet (E, and I through
    // OFFSET) and of Data (G), and the same over its halves (F, H).
    void FillFormulas()
    {
        for (int row = 0; row < 40; ++row) {
            const std::u16string n = Text(row + 1);
            Type(0, row, 4, u"=SUMPRODUCT(($A$1:$A$40=A" + n + u")*$B$1:$B$40)");
            Type(0, row, 5, u"=SUMPRODUCT(($A$1:$A$20=A" + n + u")*$B$1:$B$20)+SUMPRODUCT(($A$21:$A$40=A" + n +
                                u")*$B$21:$B$40)");
            // The area learned by calculating it: its precedents are
            // known only once it has run.
            Type(0, row, 8, u"=SUMPRODUCT((OFFSET($A$1,0,0,ROWS($A$1:$A$40),1)=A" + n +
                                u")*OFFSET($B$1,0,0,ROWS($A$1:$A$40),1))");
            Array(row, 6, u"=SUM(IF(Data!$A$1:$A$40>=A" + n + u",Data!$B$1:$B$40))");
            Array(row, 7, u"=SUM(IF(Data!$A$1:$A$20>=A" + n + u",Data!$B$1:$B$20))+SUM(IF(Data!$A$21:$A$40>=A" + n +
                                u",Data!$B$21:$B$40))");
        }
    }
    void ExpectFresh(const std::string& step)
    {
        int numbers = 0;
        for (int row = 0; row < 40; ++row)
            for (const auto& [column, freshColumn] : {std::pair{4, 5}, {6, 7}, {8, 5}}) {
                const _st_variant kept = At(row, column), fresh = At(row, freshColumn);
                EXPECT_EQ(kept, fresh) << step << ": row " << row + 1 << " column " << column + 1;
                EXPECT_EQ(kept.Type(), fresh.Type()) << step << ": row " << row + 1 << " column " << column + 1;
                numbers += kept.IsNumber() && kept.ToDouble() != 0;
            }
        EXPECT_GT(numbers, 20) << step;
    }
};

TEST_F(ElementwiseKeptAreas, EveryRouteOfChangeGivesAFreshReadsValues)
{
    std::mt19937 random(29);
    for (uint32_t sheet : {0u, 1u})
        for (int row = 0; row < 40; ++row) {
            // Keys in A: some typed, some formulas over C (calculated in
            // the same pass as the formulas reading A).
            Type(sheet, row, 2, Text(static_cast<int>(random() % 5)));
            Type(sheet, row, 0, row % 3 == 0 ? u"=C" + Text(row + 1) + u"+0" : Text(static_cast<int>(random() % 5)));
            Type(sheet, row, 1, Text(static_cast<int>(random() % 100) + 1));
        }
    FillFormulas();
    ExpectFresh("filled");
    for (int edit = 0; edit < 12; ++edit) {
        const uint32_t sheet = edit % 2;
        const int row = static_cast<int>(random() % 40);
        Type(sheet, row, static_cast<int>(random() % 3), Text(static_cast<int>(random() % 5)));
        ExpectFresh("edit " + std::to_string(edit));
    }
    // Key formulas made after the formulas reading them stand behind them
    // in the calculation order: when their precedents change, the readers
    // find them not yet calculated.
    for (uint32_t sheet : {0u, 1u}) {
        Type(sheet, 30, 0, u"=C31+C32");
        Type(sheet, 31, 0, u"=C32*1");
    }
    ExpectFresh("key formulas made late");
    for (int edit = 0; edit < 6; ++edit) {
        Type(edit % 2, 30 + edit / 2 % 2, 2, Text(edit % 3));
        ExpectFresh("the late keys' precedents, edit " + std::to_string(edit));
    }
    live.GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    for (int edit = 0; edit < 6; ++edit)
        Type(edit % 2, static_cast<int>(random() % 40), 2, Text(static_cast<int>(random() % 5)));
    live.Calculate(false, Spreadsheet::Book::NoSheet);
    ExpectFresh("manual, then a calculation of changes");
    live.GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    for (uint32_t sheet : {0u, 1u}) {
        Sheet(sheet).GetRows().InsertRange(4, 2);
        ExpectFresh("rows inserted on sheet " + std::to_string(sheet));
        Type(sheet, 4, 0, u"3");
        Type(sheet, 4, 1, u"1000");
        ExpectFresh("a row typed in on sheet " + std::to_string(sheet));
        Sheet(sheet).GetRows().RemoveRange(10, 3);
        ExpectFresh("rows deleted on sheet " + std::to_string(sheet));
    }
    // A value set on the cell itself, as macros and goal seek set it, then
    // a calculation of changes.
    for (uint32_t sheet : {0u, 1u}) {
        Sheet(sheet).GetCell(12, 1, true)->SetValue(_st_variant(500.0));
        live.Calculate(false, Spreadsheet::Book::NoSheet);
        ExpectFresh("a value set on the cell on sheet " + std::to_string(sheet));
    }
    Sheet(1).SetName(u"Renamed");
    Type(1, 7, 1, u"77");
    ExpectFresh("the other sheet renamed and edited");
    live.Calculate(true, Spreadsheet::Book::NoSheet);
    ExpectFresh("full calculation");
}

} // namespace
} // namespace WorkbookTest
