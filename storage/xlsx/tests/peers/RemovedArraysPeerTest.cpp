// Rows and columns removed under array formulas that read each other, in a
// book python3-openpyxl writes without asking for a calculation on load, the
// way the grid's Delete command removes them. The open's ordering pass
// calculates the array that may give a reference (an IF of an area) and
// marks its cells changed for the next calculation: the cells that go leave
// those marks with them, and what stays calculates on.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <cstdlib>
#include <string>

namespace XlsxTest {

namespace {

bool RemovedArraysPeerHasOpenpyxl()
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() && std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) == 0;
}

// A1:A3 hold 1, 2, 3; B1:B3 doubles them as one array formula and C1:C3
// keeps what of B exceeds 2 as another; A4 and D1 are plain formulas of
// what stays on either side.
const char* const kWriteArraysBook = R"(
import sys, openpyxl
from openpyxl.workbook.properties import CalcProperties
wb = openpyxl.Workbook()
ws = wb.active
for row, value in enumerate([1, 2, 3], start=1):
    ws.cell(row=row, column=1, value=value)
def array(cell, ref, text):
    try:
        from openpyxl.worksheet.formula import ArrayFormula
        ws[cell] = ArrayFormula(ref, text)
    except ImportError:
        ws[cell] = text
        ws.formula_attributes[cell] = {'t': 'array', 'ref': ref}
array('B1', 'B1:B3', '=A1:A3*2')
array('C1', 'C1:C3', '=IF(B1:B3>2,B1:B3,0)')
ws['A5'] = 10
ws['A6'] = '=A5*3'
ws['E1'] = '=A1+100'
other = wb.create_sheet('Other')
other['A1'] = 6
other['A2'] = '=A1*7'
wb.calculation = CalcProperties(fullCalcOnLoad=False)
wb.save(sys.argv[1])
)";

// The same two arrays on the last three rows of the sheet (A holds 1, 2,
// 3 there), and a plain formula at the top reading A1.
const char* const kWriteBottomArraysBook = R"(
import sys, openpyxl
from openpyxl.workbook.properties import CalcProperties
wb = openpyxl.Workbook()
ws = wb.active
for row, value in enumerate([1, 2, 3], start=1048574):
    ws.cell(row=row, column=1, value=value)
def array(cell, ref, text):
    try:
        from openpyxl.worksheet.formula import ArrayFormula
        ws[cell] = ArrayFormula(ref, text)
    except ImportError:
        ws[cell] = text
        ws.formula_attributes[cell] = {'t': 'array', 'ref': ref}
array('B1048574', 'B1048574:B1048576', '=A1048574:A1048576*2')
array('C1048574', 'C1048574:C1048576', '=IF(B1048574:B1048576>2,B1048574:B1048576,0)')
ws['A1'] = 10
ws['B1'] = '=A1*3'
wb.calculation = CalcProperties(fullCalcOnLoad=False)
wb.save(sys.argv[1])
)";

double NumberAt(Spreadsheet::Datasheet& sheet, int row, int column)
{
    const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
    return cell && cell->Value().IsNumber() ? cell->Value().ToDouble() : -1;
}

} // namespace

class XlsxRemovedArraysPeers : public CXlsxFixture {};

TEST_F(XlsxRemovedArraysPeers, CellsRemovedUnderArraysLeaveTheCalculation)
{
    if (!RemovedArraysPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/arrays.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "arrays", kWriteArraysBook, source));
    // What goes (rows or columns, first, count), then where the plain
    // formulas of each side are found afterwards as {row, column}.
    const struct {
        const char* what;
        bool rows;
        unsigned first, count;
        int belowRow, belowColumn, besideRow, besideColumn;
    } cases[] = {
        {"rows of both arrays", true, 0, 3, 2, 0, -1, -1},
        {"rows of both arrays and one more", true, 0, 4, 1, 0, -1, -1},
        {"columns of both arrays", false, 1, 2, 5, 0, 0, 2},
        {"column of the array that reads the other", false, 2, 1, 5, 0, 0, 3},
        {"column of the array the other reads", false, 1, 1, 5, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(book && Failures().empty());
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        if (c.rows)
            sheet.GetRows().RemoveRange(c.first, c.count);
        else
            sheet.GetColumns().RemoveRange(c.first, c.count);
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        // The input of the formula below the removed rows changes: it is
        // calculated again, and so is the one beside.
        sheet.GetCell(c.belowRow - 1, c.belowColumn, true)->SetValue(_st_variant(4.0));
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(NumberAt(sheet, c.belowRow, c.belowColumn), 12);
        if (c.besideRow >= 0) {
            sheet.GetCell(0, 0, true)->SetValue(_st_variant(5.0));
            book->Calculate(false, Spreadsheet::Book::NoSheet);
            EXPECT_EQ(NumberAt(sheet, c.besideRow, c.besideColumn), 105);
        }
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(NumberAt(sheet, c.belowRow, c.belowColumn), 12);
    }
}

// The sheet of the arrays goes as a whole: its cells leave the marks too,
// and the other sheet calculates on.
TEST_F(XlsxRemovedArraysPeers, CellsOfARemovedSheetLeaveTheCalculation)
{
    if (!RemovedArraysPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/arrays.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "arrays", kWriteArraysBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book && Failures().empty());
    Spreadsheet::Sheets& sheets = book->GetSheets();
    sheets.Remove(sheets.Item(uint32_t{0}));
    ASSERT_EQ(sheets.Count(), 1u);
    auto& other = dynamic_cast<Spreadsheet::Datasheet&>(*sheets.Item(uint32_t{0}));
    other.GetCell(0, 0, true)->SetValue(_st_variant(2.0));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(NumberAt(other, 1, 0), 14);
}

// Rows inserted above arrays on the last rows push their cells off the
// sheet: those cells leave the marks too, and what stays calculates on.
TEST_F(XlsxRemovedArraysPeers, CellsPushedOffTheSheetLeaveTheCalculation)
{
    if (!RemovedArraysPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/bottom.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "bottom", kWriteBottomArraysBook, source));
    for (unsigned count : {3u, 5u}) {
        SCOPED_TRACE(count);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(book && Failures().empty());
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        ASSERT_NE(sheet.FindCell(1048575, 2), nullptr);
        sheet.GetRows().InsertRange(0, count);
        EXPECT_EQ(sheet.FindCell(1048575, 2), nullptr);
        sheet.GetCell(count, 0, true)->SetValue(_st_variant(4.0));
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(NumberAt(sheet, count, 1), 12);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(NumberAt(sheet, count, 1), 12);
    }
}

} // namespace XlsxTest
