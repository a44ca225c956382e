// Formulas of .xls files loaded as text: cell, shared and array formulas,
// defined names and external links, through the whole load.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Cell.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace XlsTesting;

// Loads a workbook through CStorage and compares the formula text of its cells with the text
// expected. LoadFixture returns a filled book and FormulaAt reads one cell by sheet index and
// zero-based row and column. A sheet that is no Datasheet or a cell that is absent gives an empty
// text, so the comparison fails without a null pointer being followed.
class XlsFormulaLoad : public CXlsBookFixture {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadFixture(const std::string& name)
    {
        auto book = NewBook();
        Xls::CStorage storage;
        storage.Load(Utils::DecodeUtf8(FixturePath(name)), *book);
        return book;
    }
    static std::u16string FormulaAt(Spreadsheet::Book& book, std::uint32_t sheet, int row, int column)
    {
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(sheet));
        const Spreadsheet::Cell* cell = datasheet ? datasheet->GetCell(row, column, false) : nullptr;
        return cell ? cell->FormulaText() : u"";
    }
};

// Texts as the model writes them back (the formulas were compiled from ours).
TEST_F(XlsFormulaLoad, FixtureFormulasBecomeText)
{
    auto book = LoadFixture("formulas.xls");
    const std::vector<std::u16string> expected = {
        u"=1+2", u"=2*3+4", u"=(2+3)*4", u"=SUM(Data!A1:A10)", u"=IF(Data!A1>1,\"big\",\"small\")",
        u"=Data!B2+B2", u"=DATE(2020,1,2)", u"=ROUND(Data!A3/7,2)", u"=CONCATENATE(\"a\",\"b\",\"5\"\"x\")",
        u"=SUM({1,2;3,4})", u"=0.1+1E-07", u"=-Data!A2^2", u"=50%", u"=AVERAGE(Data!A1:B3)",
        u"=VLOOKUP(3,Data!B1:C10,2,FALSE)", u"=INDEX(Data!A1:B10,2,2)", u"=COUNTIF(Data!A1:A10,\">3\")",
        u"=LEN(A1)&\"!\"", u"=SUM(Total)", u"=ISERROR(1/0)", u"=MAX(Data!A1:A10)-MIN(Data!A1:A10)",
        u"=Data!A1<>Data!A2", u"=STDEV(Data!A1:A10)", u"=CHOOSE(2,\"x\",\"y\",\"z\")",
    };
    // The index in the list is the row: entry 0 is expected in D1 of the second sheet, entry 1 in
    // D2.
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(FormulaAt(*book, 1, static_cast<int>(row), 3), expected[row]) << row;
    for (int row = 0; row < 10; ++row) {
        // Rows are zero-based for the lookup and one-based in the text, so row 0 expects
        // "=A1*2+B1" and row 9 "=A10*2+B10". In the next column $A$1 must stay fixed while the
        // other reference moves with the row.
        const std::u16string r = Utils::DecodeUtf8(std::to_string(row + 1));
        EXPECT_EQ(FormulaAt(*book, 0, row, 2), u"=A" + r + u"*2+B" + r);
        EXPECT_EQ(FormulaAt(*book, 0, row, 3), u"=$A$1+A" + r);
    }
    // The expected text carries no braces around the formula.
    EXPECT_EQ(FormulaAt(*book, 1, 0, 5), u"=SUM(Data!A1:A3*Data!B1:B3)");
    // Total is looked up among the book's names, the print area among those of the second sheet.
    const Spreadsheet::DefinedName* total = book->GetNames().Find(u"Total");
    ASSERT_NE(total, nullptr);
    const Spreadsheet::DefinedName* printArea =
        book->GetSheets().Item(std::uint32_t{1})->GetNames().Find(u"_xlnm.Print_Area");
    ASSERT_NE(printArea, nullptr);
    EXPECT_TRUE(printArea->builtIn);
}

} // namespace
