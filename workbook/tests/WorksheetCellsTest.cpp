// The cells of a worksheet: where they come from, how long they live, and
// one formula text set over a range of them.

#include "WorkbookTestSupport.h"

#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Rows.h"
#include "model/SharedFormulas.h"
#include "model/Sheets.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class WorksheetCells : public WorkbookTest::CWorkbookFixture {
protected:
    WorksheetCells() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))) {}

    Spreadsheet::Cell& At(std::int32_t row, std::int32_t column) { return *sheet.GetCell(row, column, true); }
    void Calculate() { book->Calculate(true, Spreadsheet::Book::NoSheet); }

    Spreadsheet::Datasheet& sheet;
};

TEST_F(WorksheetCells, CellsKeepTheirAddressesWhileManyMoreComeAndRowsGo)
{
    auto& pooled = dynamic_cast<WbLib::CDatasheet<Spreadsheet::Datasheet>&>(sheet);
    EXPECT_EQ(pooled.CellSlotCount(), 0u) << "a sheet without cells holds no cell memory";

    Spreadsheet::Cell* first = &At(0, 0);
    first->SetValue(1.0);
    Spreadsheet::Cell* below = &At(600, 3);
    below->SetFormula(u"=A1+1");
    for (std::int32_t row = 1; row <= 500; ++row)
        for (std::int32_t column = 0; column < 500; ++column)
            sheet.GetCell(row, column, true);
    sheet.GetRows().RemoveRange(1, 400);

    EXPECT_EQ(sheet.FindCell(0, 0), first);
    EXPECT_EQ(sheet.FindCell(200, 3), below) << "the cell moved up with its row";
    Calculate();
    EXPECT_EQ(below->Value(), _st_variant(2.0));
    EXPECT_GE(pooled.CellSlotCount(), 250002u);
}

TEST_F(WorksheetCells, OnlyTheLayersDatasheetsAnswerAsMakersOfWorkbookCells)
{
    // Reading a formula's cells takes them unchecked as workbook cells on a
    // sheet that answers so; a model datasheet's own cells are not.
    const unsigned workbookCells = WbLib::CWorkbookCells::TypeId();
    EXPECT_EQ(sheet.Cast(workbookCells), &sheet);
    EXPECT_EQ(std::as_const(sheet).Cast(workbookCells), &sheet);
    EXPECT_EQ(Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet), &sheet) << "other questions go on to the model";

    auto modelFactory = Spreadsheet::MakeShared<Spreadsheet::Factory>();
    auto plain = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(modelFactory->CreateDatasheet(book.Get(), 7));
    EXPECT_EQ(plain->Cast(workbookCells), nullptr);
    EXPECT_EQ(Spreadsheet::Cast::To<Spreadsheet::Datasheet>(plain.Get()), plain.Get());
}

TEST_F(WorksheetCells, AModelDatasheetsCellsStayPlainBesideWorkbookCells)
{
    // Each cell's own kind picks its behaviour, not whether the program has
    // made workbook cells: a model cell takes no formula and goes back to
    // the model's pool as the smaller record it is (the sanitizer build
    // tells a model cell handled as a workbook cell).
    At(0, 0).SetFormula(u"=20+22");
    auto modelFactory = Spreadsheet::MakeShared<Spreadsheet::Factory>();
    auto plain = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(modelFactory->CreateDatasheet(book.Get(), 7));
    for (std::int32_t row = 0; row < 3; ++row) {
        Spreadsheet::Cell& cell = *plain->GetCell(row, 0, true);
        cell.SetFormula(u"=1+1");
        cell.SetSharedFormula(static_cast<std::uint16_t>(row));
        EXPECT_EQ(cell.SharedFormulaIndex(), row);
        EXPECT_FALSE(cell.HasFormula());
        EXPECT_EQ(cell.FormulaText(), u"");
        EXPECT_EQ(cell.Cast(WbLib::CCell::TypeId()), nullptr);
        EXPECT_EQ(WbLib::CCell::Of(&cell), nullptr);
    }
    plain->GetRows().RemoveRange(0, 2);
    plain->GetCell(5, 0, true)->SetSharedFormula(Spreadsheet::Cell::NoIndex);
    plain = nullptr;

    Spreadsheet::Cell& own = At(0, 0);
    EXPECT_TRUE(own.HasFormula());
    EXPECT_EQ(own.Cast(WbLib::CCell::TypeId()), &own);
    EXPECT_EQ(WbLib::CCell::Of(&own), &own);
    Calculate();
    EXPECT_EQ(own.Value(), _st_variant(42.0));
    EXPECT_EQ(own.FormulaText(), u"=20+22");
}

TEST_F(WorksheetCells, DroppingASheetDestroysItsCellsAndTheirFormulas)
{
    // The sanitizer build tells a cell destroyed twice, or a formula object
    // never released, from a clean drop.
    Spreadsheet::Datasheet& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Other"));
    for (std::int32_t row = 0; row < 200; ++row) {
        other.GetCell(row, 0, true)->SetValue(static_cast<double>(row));
        other.GetCell(row, 1, true)->SetFormula(u"=A1*2");
    }
    At(0, 0).SetFormula(u"=SUM(Other!B1:B200)");
    other.GetRows().RemoveRange(0, 50); // destroyed now, their slots free
    other.GetCell(300, 0, true)->SetFormula(u"=1"); // a freed slot again
    Calculate();
    book->GetSheets().Remove(&other);
    Calculate();
    EXPECT_EQ(sheet.CellCount(), 1u);
}

TEST_F(WorksheetCells, FormulasReadTheSheetNowHoldingTheIndexTheyRead)
{
    // Formulas find cells by sheet index; after a sheet goes, the sheet
    // added in its place is the one read (the sanitizer build tells a read
    // of the sheet gone).
    auto& gone = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Gone"));
    const std::uint16_t index = gone.SheetIndex();
    gone.GetCell(0, 0, true)->SetValue(5.0);
    At(0, 0).SetFormula(u"=Gone!A1");
    Calculate();
    ASSERT_EQ(At(0, 0).Value(), _st_variant(5.0));
    book->GetSheets().Remove(&gone);

    auto& next = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Next"));
    ASSERT_EQ(next.SheetIndex(), index);
    next.GetCell(0, 0, true)->SetValue(7.0);
    next.GetCell(1, 0, true)->SetFormula(u"=A1*3");
    At(1, 0).SetFormula(u"=Next!A1+Next!A2");
    Calculate();
    EXPECT_EQ(At(1, 0).Value(), _st_variant(28.0));
    EXPECT_EQ(At(0, 0).Value(), _st_variant(Spreadsheet::ErrorRef)) << "the reference to the sheet gone is broken";
    // The sheet read last goes too: nothing is read from it after.
    book->GetSheets().Remove(&next);
    Calculate();
    EXPECT_EQ(At(1, 0).Value(), _st_variant(Spreadsheet::ErrorRef));
}

TEST_F(WorksheetCells, ARangeFormulaIsOneSharedFormula)
{
    for (std::int32_t i = 0; i < 4; ++i)
        At(i / 2, 2 + i % 2).SetValue(static_cast<double>(i + 1)); // C1:D2 = 1, 2, 3, 4
    WbLib::SetSharedFormula(sheet, _st_range({0, 0}, {1, 1}), u"=C1*2");
    ASSERT_EQ(sheet.GetSharedFormulas().Count(), 1u);
    Calculate();
    const double expected[] = {2, 4, 6, 8};
    for (std::int32_t i = 0; i < 4; ++i) {
        const Spreadsheet::Cell* cell = sheet.FindCell(i / 2, i % 2);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->SharedFormulaIndex(), 0u);
        EXPECT_EQ(cell->Value(), _st_variant(expected[i])) << i;
    }
}

TEST_F(WorksheetCells, ARangeFormulaThatCannotBeSetChangesNothing)
{
    WbLib::SetSharedFormula(sheet, _st_range({5, 5}, {5, 5}), u"=1+1");
    EXPECT_EQ(sheet.FindCell(5, 5), nullptr) << "one position without a cell";

    At(0, 0).SetValue(3.0);
    WbLib::SetSharedFormula(sheet, _st_range({0, 0}, {1, 1}), u"=SUM(1,");
    EXPECT_EQ(sheet.GetSharedFormulas().Count(), 0u);
    EXPECT_EQ(sheet.CellCount(), 1u);
    EXPECT_FALSE(At(0, 0).HasFormula());
    EXPECT_EQ(At(0, 0).Value(), _st_variant(3.0));
}

} // namespace
