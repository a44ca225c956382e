// The program's factory builds worksheets and conditional-format items with
// the workbook layer on them: pooled formula cells, items that keep their
// extremes.
#include "AppTestSupport.h"

#include "workbook/Cell.h"
#include "workbook/ConditionalFormatEngine.h"
#include "vba/objects/Sheet.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"

namespace AppTest {
namespace {

using ProgramStacks = CStartedProgram;

TEST_F(ProgramStacks, SheetsAndConditionalFormatsCarryTheWorkbookLayer)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    Spreadsheet::Sheet* sheet = application.GetBooks().Item(0u)->GetSheets().Item(0u);
    // The cast names the exact nesting, workbook layer over VBA layer over model sheet, so the
    // same layers stacked in another order would give null here.
    auto* pooled = dynamic_cast<WbLib::CDatasheet<VBE::CDatasheet<Spreadsheet::Datasheet>>*>(sheet);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(sheet->Cast(WbLib::CWorkbookCells::TypeId()), pooled) << "its cells are read as workbook cells";
    // The slot count is checked only after this call has returned a cell, which is why it must be
    // above zero even if the book itself holds none.
    Spreadsheet::Cell* cell = pooled->GetCell(3, 2, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->Cast(WbLib::CCell::TypeId()), nullptr);
    EXPECT_GT(pooled->CellSlotCount(), 0u);

    // CreateItem returns a raw pointer, so Adopt wraps it at once and the item is released when
    // the test ends.
    auto item = Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>::Adopt(
        application.GetFactory().CreateItem());
    EXPECT_NE(dynamic_cast<WbLib::ConditionalFormatting::CItem<Spreadsheet::ConditionalFormatting::Item>*>(item.Get()),
              nullptr);
}

} // namespace
} // namespace AppTest
