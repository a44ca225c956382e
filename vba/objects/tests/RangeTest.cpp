// VBA code reaches cells through Range objects: areas, navigation, values,
// formulas, rows and columns, editing and fills, run on loaded books.

#include "ObjectsFixture.h"

#include "formula/SerialDate.h"
#include "foundation/Utf.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/ClipboardModel.h"
#include "model/Fill.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/extractors/Editing.h"

#include <cmath>

namespace VbaObjectsTest {

class VbaRange : public CObjectsFixture {};

TEST_F(VbaRange, AreasNavigationAndMemberErrors)
{
    Load("Sub Main()\n"
         "    Dim r\n"
         "    Set r = Union(Range(\"A1:B2\"), Range(\"D1:D3\"))\n"
         "    Out.Log r.Count, r.Address, r.Item(5).Address, r.Offset(1, 1).Address\n"
         "    Out.Log Range(\"D5\").Cells(2, 3).Address, Range(\"A1:B2\").Cells(4).Address\n"
         "    On Error Resume Next\n"
         "    Set x = r.Item(8)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = r.End(1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    x = r.Value(0, 1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = r.Cells(\"3\", 1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    r.GoalSeek 5\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Range(\"A1\").Offset(-1, 0)\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Set x = Range(\"A1\").Cells(1048577, 1)\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "7 $A$1:$B$2 $D$1 $B$2:$C$3\n"
                           "$F$6 $B$2\n"
                           "Range.Item: Invalid arguments\n"
                           "Range::End: invalid direction\n"
                           "Range::Value: Invalid row\n"
                           "Range.Cells: Invalid arguments\n"
                           "Range::GoalSeek missed argument\n"
                           "95\n"
                           "95\n");
}

TEST_F(VbaRange, ArgumentsReadThroughRangesAreTheCallersOwnAndStayInRange)
{
    Load("Sub Main()\n"
         "    InputBox Range(\"A1\"), Range(\"A2\")\n"
         "    On Error Resume Next\n"
         "    Set x = Cells(1, 1).Cells(4294967297#, 1)\n"
         "    Out.Log Err.Description\n"
         "    Out.Log Len(Range(\"A1\")), Range(\"A1\") & Range(\"A2\")\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" s=\"prompt\" /><c c=\"0\" r=\"1\" s=\"title\" />");
    EXPECT_EQ(Run("Main"), "Range.Cells: Invalid arguments\n6 prompttitle\n");
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"prompt|title");
}

TEST_F(VbaRange, AddressPropertyListsEveryAreaAndForEachVisitsRowByRow)
{
    Load("Sub Main()\n"
         "    Dim c, s\n"
         "    For Each c In Range(\"A1:B2\")\n"
         "        s = s & c.Address(False, False) & \" \"\n"
         "    Next\n"
         "    Out.Log s\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "A1 B1 A2 B2 \n");
    VBE::CHost::Areas areas{book.Get(), 1, {_st_range::FromText("A1:B2"), _st_range::FromText("D1:D3")}};
    auto range = host.MakeRange(VBE::CHost::RangeKind::Cells, areas);
    _st_variant address;
    ASSERT_TRUE(Spreadsheet::Cast::To<VBE::CVbObject>(range.Get())->GetProperty(u"Address", address));
    EXPECT_EQ(TextOf(address), "A1:B2 D1:D3");
}

TEST_F(VbaRange, RowsAndColumnsCountHideAndInsert)
{
    Load("Sub Main()\n"
         "    Out.Log Range(\"B2:D10\").Rows.Count, Range(\"B2:D10\").Columns.Count, Range(\"C:E\").Columns.Count\n"
         "    Rows(\"2:3\").Hidden = True\n"
         "    Out.Log Rows(\"2:3\").Hidden, Rows(\"2:4\").Hidden, Range(\"B2:D3\").Rows.Hidden\n"
         "    Range(\"A5:A6\").Rows.Insert\n"
         "    Out.Log Range(\"B9\").Formula, Range(\"A9\").Value\n"
         "End Sub\n",
         "<c c=\"0\" r=\"6\" v=\"3\" />");
    Sheet1().GetCell(6, 1, true)->SetFormula(u"=A7*2");
    EXPECT_EQ(Run("Main"), "9 3 3\nTrue False True\n=A9*2 3\n");
    EXPECT_TRUE(Sheet1().GetRows().IsHidden(1));
    EXPECT_FALSE(Sheet1().GetRows().IsHidden(3));
}

// Rows and Columns given one line as text take the whole line, not its
// first cell: a column cut onto another moves every cell of it, and the
// formula below the first cell follows.
TEST_F(VbaRange, ALineNamedAsTextIsTheWholeLine)
{
    Load("Sub Main()\n"
         "    Out.Log Columns(\"D\").Address, Rows(\"3\").Address, Columns(\"B:C\").Address\n"
         "    Columns(\"D\").Cut Columns(\"E\")\n"
         "    Out.Log Range(\"E1\").Value, Range(\"E2\").Formula, Range(\"E2\").Value, Range(\"D2\").Formula = \"\"\n"
         "    Rows(\"1\").Delete\n"
         "    Out.Log Range(\"E1\").Formula\n"
         "End Sub\n",
         "<c c=\"3\" r=\"0\" v=\"5\" />");
    Sheet1().GetCell(1, 3, true)->SetFormula(u"=D1+1");
    EXPECT_EQ(Run("Main"), "$D:$D $3:$3 $B:$C\n5 =E1+1 6 True\n=#REF!+1\n");
}

// A formula that another reads through OFFSET or INDIRECT may go with its
// column or row: the reader's precedents found while calculating must not
// keep naming it, or the next ordering reads a formula already freed.
TEST_F(VbaRange, AFormulaReadThroughAReferenceFunctionGoesWithItsLine)
{
    Load("Sub Main()\n"
         "    Range(\"B3\").Formula = \"=8\"\n"
         "    Range(\"C3\").Formula = \"=OFFSET(A1,2,1)\"\n"
         "    Range(\"D2\").Formula = \"=B2*2\"\n"
         "    Range(\"D4\").Formula = \"=INDIRECT(\"\"B2\"\")+1\"\n"
         "    Out.Log Range(\"C3\").Value, Range(\"D2\").Value, Range(\"D4\").Value\n"
         "    Columns(2).Delete\n"
         "    Out.Log Range(\"B3\").Formula, Range(\"C2\").Formula\n"
         "    Range(\"B2\").Formula = \"=5\"\n"
         "    Rows(2).Delete\n"
         "    Out.Log Range(\"C3\").Value\n"
         "End Sub\n",
         "<c c=\"1\" r=\"1\" v=\"4\" />");
    Sheet1().GetCell(1, 1, true)->SetFormula(u"=4");
    EXPECT_EQ(Run("Main"), "8 8 5\n=OFFSET(A1,2,1) =#REF!*2\n1\n");
}

// A formula written over a block at once reaches the readers of its cells,
// as one written into a single cell does: the direct reader and one that
// names a cell by text see the new values, not the value the cell held.
TEST_F(VbaRange, FormulaWrittenOverABlockReachesItsCellsReaders)
{
    Load("Sub Main()\n"
         "    Range(\"E1\").Formula = \"=D5+0\"\n"
         "    Range(\"E2\").Formula = \"=INDIRECT(\"\"D6\"\")\"\n"
         "    Range(\"D5:D6\").Formula = \"=A1+7\"\n"
         "    Out.Log Range(\"E1\").Value, Range(\"E2\").Value\n"
         "    Range(\"A2\").Value = 3\n"
         "    Out.Log Range(\"E1\").Value, Range(\"E2\").Value\n"
         "End Sub\n",
         "<c c=\"3\" r=\"4\" v=\"1\" /><c c=\"3\" r=\"5\" v=\"2\" />");
    EXPECT_EQ(Run("Main"), "7 7\n7 10\n");
}

// A cycle the book iterates settles on the values its members agree on after
// each edit its members read, and a formula after it reads the settled value.
TEST_F(VbaRange, AnIteratedCycleSettlesAfterEachEditItReads)
{
    Load("Sub Make()\n"
         "    Range(\"A1\").Value = 3\n"
         "    Range(\"B1\").Formula = \"=(A1+C1)/2\": Range(\"C1\").Formula = \"=B1/2\"\n"
         "    Range(\"D1\").Formula = \"=C1*3\"\n"
         "End Sub\n"
         "Sub Edit()\n"
         "    Range(\"A1\").Value = Range(\"A1\").Value + 3\n"
         "End Sub\n");
    book->GetCalculationProperties().iterate = 1;
    EXPECT_EQ(Run("Make"), "");
    for (const double a : {6.0, 9.0, 12.0, 15.0}) {
        EXPECT_EQ(Run("Edit"), "");
        EXPECT_NEAR(Cell("B1").ToDouble(), a * 2 / 3, 0.01) << a;
        EXPECT_NEAR(Cell("C1").ToDouble(), a / 3, 0.01) << a;
        EXPECT_NEAR(Cell("D1").ToDouble(), a, 0.03) << a;
    }
}

// An iterated cycle whose member picks from an area holding the member
// itself: each round reads the member's last value, as a book sorting the
// area in every formula reads it, not the list made in the first round. A
// formula over the area after the cycle reads the settled value too.
TEST_F(VbaRange, AnIteratedCycleThroughAPickReadsEachRoundsValues)
{
    Load("Sub Make()\n"
         "    For i = 1 To 39: Cells(i, 1).Value = i: Next\n"
         "    Range(\"A40\").Formula = \"=LARGE(A1:A40,1)/2+30\"\n"
         "    Range(\"B1\").Formula = \"=LARGE(A1:A40,1)\"\n"
         "    Range(\"B2\").Formula = \"=RANK(39,A1:A40)\"\n"
         "    Range(\"B3\").Formula = \"=MEDIAN(A1:A40)\"\n"
         "End Sub\n");
    book->GetCalculationProperties().iterate = 1;
    EXPECT_EQ(Run("Make"), "");
    // x = x / 2 + 30 settles near 60; the first round alone gives 49.5.
    EXPECT_NEAR(Cell("A40").ToDouble(), 60, 0.01);
    EXPECT_EQ(Cell("B1").ToDouble(), Cell("A40").ToDouble());
    EXPECT_EQ(Cell("B2").ToDouble(), 2);
    EXPECT_EQ(Cell("B3").ToDouble(), 20.5);
}

// LOOKUP's table form searches the sheet's used range only: over whole
// columns (and tables reaching past the last used row) a value above every
// key finds the last used row, as over the table clipped by hand, not the
// sheet's last row. Each value fills 25 rows, so that later formulas
// answer through the kept sorted keys and the first through the walk.
TEST_F(VbaRange, LookupsOfTablesPastTheUsedRangeSearchItsRowsOnly)
{
    Load("Sub Make()\n"
         "    For i = 1 To 30: Cells(i, 1).Value = i * 2: Cells(i, 2).Value = 100 + i: Next\n"
         "    Cells(31, 2).Value = 555: Cells(40, 2).Value = 777\n"
         "    Range(\"D1:D25\").Formula = \"=LOOKUP(61,A:B)\"\n"
         "    Range(\"E1:E25\").Formula = \"=LOOKUP(61,$A$1:$B$1000)\"\n"
         "    Range(\"F1:F25\").Formula = \"=LOOKUP(61,$A$1:$B$40)\"\n"
         "    Range(\"G1:G25\").Formula = \"=LOOKUP(\"\"a\"\",A:B)\"\n"
         "    Range(\"H1:H25\").Formula = \"=LOOKUP(\"\"\"\",A:B)\"\n"
         "    Range(\"I1:I25\").Formula = \"=LOOKUP(59,A:B)\"\n"
         "    Range(\"J1:J25\").Formula = \"=LOOKUP(0,A:B)\"\n"
         "End Sub\n"
         "Sub Show()\n"
         "    For k = 4 To 10\n"
         "        s = CStr(Cells(1, k).Value)\n"
         "        For r = 2 To 25\n"
         "            If CStr(Cells(r, k).Value) <> CStr(Cells(1, k).Value) Then s = s & \" row\" & r & \"=\" & Cells(r, k).Value\n"
         "        Next\n"
         "        Out.Log s\n"
         "    Next\n"
         "End Sub\n");
    EXPECT_EQ(Run("Make"), "");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Run("Show"), "777\n777\n777\n777\n555\n129\n#N/A\n");
}

// Rows, columns and cells kept after their worksheet is deleted answer
// with a run-time error, and reach no sheet that later takes its place.
TEST_F(VbaRange, RowsColumnsAndCellsOfADeletedSheetRaiseErrors)
{
    Load("Sub Main()\n"
         "    Worksheets(2).Range(\"A3\").Value = 5\n"
         "    Set r = Worksheets(2).Rows(3)\n"
         "    Set c = Worksheets(2).Columns(2)\n"
         "    Set k = Worksheets(2).Range(\"A3\")\n"
         "    Set l = Worksheets(2).Range(\"A3:C4\").Rows\n"
         "    Set w = Worksheets(2)\n"
         "    Out.Log r.Cells(1, 1).Value, r.Hidden, c.Count, l.Count\n"
         "    Worksheets(2).Delete\n"
         "    On Error Resume Next\n"
         "    Out.Log r.Hidden, Err.Number, Err.Description: Err.Clear\n"
         "    r.Hidden = True: Out.Log Err.Description: Err.Clear\n"
         "    Set x = r.Cells(1, 1): Out.Log Err.Description: Err.Clear\n"
         "    c.Hidden = True: Out.Log Err.Description: Err.Clear\n"
         "    r.Insert: Out.Log Err.Description: Err.Clear\n"
         "    Out.Log l.Count, Err.Description: Err.Clear\n"
         "    Out.Log k.Value, Err.Description: Err.Clear\n"
         "    Worksheets.Add\n"
         "    k.Value = 9: Out.Log Err.Description: Err.Clear\n"
         "    r.Hidden = True: Out.Log Err.Description: Err.Clear\n"
         "    Set x = w.Range(\"A3\"): Out.Log Err.Description: Err.Clear\n"
         "    Set x = w.Rows(3): Out.Log Err.Description: Err.Clear\n"
         "    w.Cells(3, 1).Value = 9: w.Rows(3).Hidden = True: Err.Clear\n"
         "    Out.Log Worksheets(2).Range(\"A3\").Value, Worksheets(2).Rows(3).Hidden\n"
         "End Sub\n");
    const std::uint16_t index = book->GetSheets().Item(1u)->SheetIndex();
    const std::string deleted = "Range: Its worksheet has been deleted\n";
    const std::string gone = "[Sheet 'Data']: The sheet has been deleted\n";
    EXPECT_EQ(Run("Main"), "5 False 1 2\n"
                           "Empty 95 " + deleted + deleted + deleted + deleted + deleted + "Empty " + deleted +
                               "Empty " + deleted + deleted + deleted + gone + gone + "Empty False\n");
    ASSERT_NE(book->GetSheets().Item(index), nullptr);
    EXPECT_EQ(Utils::ToUtf8(book->GetSheets().Item(index)->Name()), "Sheet2") << "the new sheet took the index";
}

TEST_F(VbaRange, ValuesReadAsOneBasedArraysAndWriteBack)
{
    Load("Sub Main()\n"
         "    Dim v\n"
         "    v = Range(\"A1:B2\").Value\n"
         "    Out.Log LBound(v, 1), UBound(v, 1), LBound(v, 2), UBound(v, 2), v(1, 1), v(2, 2)\n"
         "    Range(\"C1:D2\").Value = v\n"
         "    Range(\"A4:C4\").Value = Array(1, 2, 3)\n"
         "    Range(\"A6:B7\").Value = 5\n"
         "    Range(\"F1\").Formula = \"12%\"\n"
         "    Range(\"G1\").Formula = \"=IF(A1=\"\"\"\",1,2)\"\n"
         "    Range(\"B1:B3\").Formula = \"=A1*2\"\n"
         "    Out.Log Range(\"B3\").Formula, Range(\"G1\").Formula\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"0\" v=\"2\" /><c c=\"0\" r=\"1\" v=\"3\" /><c c=\"1\" r=\"1\" v=\"4\" />");
    EXPECT_EQ(Run("Main"), "1 2 1 2 1 4\n=A3*2 =IF(A1=\"\",1,2)\n");
    EXPECT_EQ(Text("C1") + Text("D1") + Text("C2") + Text("D2"), "1234");
    EXPECT_EQ(Text("A4") + Text("B4") + Text("C4"), "123");
    EXPECT_EQ(Text("A6") + Text("B6") + Text("A7") + Text("B7"), "5555");
    EXPECT_EQ(Text("F1"), "0.12");
    EXPECT_EQ(Formula("B2"), "=A2*2");
}

TEST_F(VbaRange, WritingAValueReplacesAFormulaAndAnArrayPartRefuses)
{
    Load("Sub Main()\n"
         "    Range(\"C1:C2\").Value = 7\n"
         "    Range(\"G1\").Value = 8\n"
         "    On Error Resume Next\n"
         "    Range(\"E1\").Value = 1\n"
         "    Out.Log Err.Number, Err.Description\n"
         "End Sub\n");
    Sheet1().GetCell(0, 2, true)->SetFormula(u"=1+1");
    const std::uint16_t sheet = Sheet1().SheetIndex();
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, 0, 1, 4, 4), *book, u"={1;2}");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, 0, 0, 6, 6), *book, u"=1+2");
    const std::string out = Run("Main");
    EXPECT_EQ(out.rfind("95 Can't change part of the array", 0), 0u) << out;
    EXPECT_EQ(Formula("C1"), "");
    EXPECT_EQ(Text("C1"), "7");
    EXPECT_EQ(Text("G1"), "8") << "a one-cell array formula goes with the write";
    EXPECT_EQ(Formula("G1"), "");
}

// An array formula goes whole with a clear, a write or a deletion of lines
// that covers it, whatever else the area holds; one reaching out of the
// area refuses and stays. Its readers follow the cells it left, as a full
// recalculation shows them.
TEST_F(VbaRange, AnArrayCoveredByAClearOrAWriteGoesWholeAndAPartRefuses)
{
    struct Case {
        const char* statement;
        bool refused;
        const char* shown; // C2 D3 E1 after the statement
    };
    const Case cases[] = {
        {"Range(\"C2:D3\").ClearContents", false, "Empty Empty 0"},
        {"Range(\"C2:D3\").Clear", false, "Empty Empty 0"},
        {"Range(\"B2:D9\").ClearContents", false, "Empty Empty 0"},
        {"Union(Range(\"A9\"), Range(\"C2:D3\")).ClearContents", false, "Empty Empty 0"},
        {"Range(\"C2:D3\").Value = Empty", false, "Empty Empty 0"},
        {"Range(\"C2:D3\").Formula = \"\"", false, "Empty Empty 0"},
        {"Range(\"C2:D3\").Value = 5", false, "5 5 20"},
        {"Range(\"C2:D3\").Value = Range(\"A1:B2\").Value", false, "1 Empty 6"},
        {"Range(\"A1:XFD1048576\").Delete", false, "Empty Empty Empty"},
        {"Rows(\"2:3\").Delete", false, "Empty Empty #REF!"},
        {"Columns(\"B:D\").Delete", false, "Empty Empty Empty"},
        {"Range(\"C2:C3\").ClearContents", true, "10 0 60"},
        {"Range(\"C2\").Clear", true, "10 0 60"},
        {"Range(\"C2:D2\").Value = Empty", true, "10 0 60"},
        {"Range(\"C2:D3\").Value = Array(1, 2)", true, "10 0 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Load(std::string("Sub Main()\n    On Error Resume Next\n    ") + c.statement +
                 "\n    Out.Log Err.Number, Err.Description\nEnd Sub\n",
             "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" /><c c=\"1\" r=\"0\" v=\"3\" />");
        SpreadsheetExtractors::SetArrayFormula(_st_ref(Sheet1().SheetIndex(), 1, 2, 2, 3), *book, u"=A1:B2*10");
        Sheet1().GetCell(0, 4, true)->SetFormula(u"=SUM(C2:D3)");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        ASSERT_EQ(Text("E1"), "60");
        EXPECT_EQ(Run("Main"), c.refused ? "95 Can't change part of the array: Sheet1!C2:D3\n" : "0 \n");
        EXPECT_EQ(Sheet1().GetArrayFormulas().Count(), c.refused ? 1u : 0u);
        const std::string shown = Text("C2") + " " + Text("D3") + " " + Text("E1");
        EXPECT_EQ(shown, c.shown);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(Text("C2") + " " + Text("D3") + " " + Text("E1"), shown) << "after a full recalculation";
    }
}

// A cell loaded with a formula the book could not compile keeps its text
// for the save; a value a macro writes over it replaces formula and text.
TEST_F(VbaRange, WritingOverAFormulaThatDidNotCompileDropsItsKeptText)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 5\n"
         "    Range(\"A2\").Formula = \"6\"\n"
         "End Sub\n");
    for (const std::int32_t row : {0, 1}) {
        Spreadsheet::Cell* cell = Sheet1().GetCell(row, 0, true);
        cell->SetValue(_st_variant(7.0));
        cell->SetUnreadFormula(u"SUM(1,");
    }
    EXPECT_EQ(Run("Main"), "");
    EXPECT_EQ(Text("A1") + Text("A2"), "56");
    for (const std::int32_t row : {0, 1})
        EXPECT_TRUE(Sheet1().FindCell(row, 0)->UnreadFormula().empty()) << "row " << row;
}

// VBA's dates are 1900-system serials; a book of the 1904 system stores
// them as its own serials, whichever way they are written.
TEST_F(VbaRange, DatesWrittenIntoA1904BookTakeItsSerials)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = Date\n"
         "    Range(\"A2:B2\").Value = Array(Date, 7)\n"
         "    Range(\"B1\").Formula = \"3/15/2020\"\n"
         "    ThisWorkbook.Names.Add \"Typed\", \"=0\"\n"
         "    ThisWorkbook.Names(\"Typed\").Value = \"3/15/2020\"\n"
         "    ThisWorkbook.Names.Add \"Dated\", \"=0\"\n"
         "    ThisWorkbook.Names(\"Dated\").Value = Date\n"
         "End Sub\n");
    book->SetDate1904(true);
    const double today = Utils::CurrentSerialDate(false);
    EXPECT_EQ(Run("Main"), "");
    if (Utils::CurrentSerialDate(false) != today)
        GTEST_SKIP() << "the day changed while the macro ran";
    EXPECT_EQ(Cell("A1").ToDouble(), today - 1462);
    EXPECT_EQ(Cell("A2").ToDouble(), today - 1462);
    EXPECT_EQ(Cell("B2").ToDouble(), 7.0) << "a number is no date";
    EXPECT_EQ(Cell("B1").ToDouble(), 43905.0 - 1462);
    const std::pair<const char16_t*, double> names[] = {{u"Typed", 43905.0 - 1462}, {u"Dated", today - 1462}};
    for (const auto& [name, serial] : names) {
        const Spreadsheet::DefinedName* defined = book->GetNames().Find(name);
        ASSERT_NE(defined, nullptr);
        EXPECT_EQ(defined->Value().ToDouble(), serial) << Utils::ToUtf8(name);
    }
}

// VBA's Format shows VBA's dates, which count as the 1900 system's, alike in
// a book of either date system.
TEST_F(VbaRange, FormatShowsVbaDatesAlikeInEitherDateSystem)
{
    Load("Sub Main()\n"
         "    Out.Log Format(DateSerial(2020, 3, 15), \"yyyy-mm-dd\"), Format(43905, \"d mmm yyyy\"), "
         "Format(1234.5, \"0.00\"), Format(DateSerial(2020, 3, 15), \"Short Date\")\n"
         "End Sub\n");
    for (const bool date1904 : {false, true}) {
        book->SetDate1904(date1904);
        EXPECT_EQ(Run("Main"), "2020-03-15 15 Mar 2020 1234.50 3/15/2020\n") << (date1904 ? "1904" : "1900");
    }
}

TEST_F(VbaRange, ClearDeleteCopyPrintAndSpecialCells)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Copy\n"
         "    Out.Log Application_Copied()\n"
         "End Sub\n"
         "Function Application_Copied()\n    Application_Copied = 0\nEnd Function\n"
         "Sub Edit()\n"
         "    Range(\"A1:A2\").Clear\n"
         "    Rows(\"3:5\").Delete\n"
         "    Range(\"C9\").Value = 1\n"
         "    Range(\"A1\").PrintOut From:=2\n"
         "    Out.Log Range(\"A1:B3\").SpecialCells(4).Address\n"
         "    Out.Log Range(\"A1:B3\").SpecialCells(4).Count\n"
         "    On Error Resume Next\n"
         "    Range(\"A1:B2\").Delete\n"
         "    Out.Log Err.Number\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" /><c c=\"0\" r=\"5\" v=\"6\" /><c c=\"1\" r=\"0\" v=\"9\" />");
    Spreadsheet::Clipboard& clipboard = app->GetClipboard();
    Run("Main");
    EXPECT_EQ(clipboard.SourceBook(), book.Get());
    Run("Edit");
    EXPECT_EQ(clipboard.SourceBook(), nullptr) << "a write clears the copy source";
    EXPECT_EQ(Text("A1"), "Empty");
    EXPECT_EQ(Text("A3"), "6") << "rows 3 to 5 went";
    ASSERT_EQ(app->prints.size(), 1u);
    EXPECT_EQ(app->prints[0], "2- 1");
}

TEST_F(VbaRange, ClearingCommentsLinksAndFormatsRemovesWhatTheyName)
{
    Load("Sub Main()\n"
         "    Range(\"A1:A2\").ClearComments\n"
         "    Range(\"A1\").ClearHyperlinks\n"
         "    Range(\"B1\").ClearFormatting\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"2\" v=\"3\" /><c c=\"1\" r=\"0\" v=\"2\" />");
    Spreadsheet::Datasheet& sheet = Sheet1();
    Spreadsheet::Cell& a1 = *sheet.FindCell(0, 0);
    Spreadsheet::Cell& a3 = *sheet.FindCell(2, 0);
    sheet.AttachComment(a1, Spreadsheet::MakeShared<Spreadsheet::Comment>());
    sheet.AttachComment(a3, Spreadsheet::MakeShared<Spreadsheet::Comment>());
    sheet.GetHyperlinks().Add(Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(&a1));
    Spreadsheet::Cell& b1 = *sheet.FindCell(0, 1);
    b1.SetStyle(book->Styles().Add(), false);
    EXPECT_EQ(Run("Main"), "");
    EXPECT_EQ(sheet.FindComment(a1), nullptr);
    EXPECT_FALSE(a1.GetFlags() & Spreadsheet::Cell::HasComment);
    EXPECT_NE(sheet.FindComment(a3), nullptr) << "outside the range";
    EXPECT_EQ(sheet.GetHyperlinks().Count(), 0u);
    EXPECT_EQ(b1.StyleIndex(), Spreadsheet::Cell::NoIndex);
    EXPECT_EQ(Text("A1") + Text("B1"), "12") << "values stay";
}

TEST_F(VbaRange, StylesLocksTextsAndSelection)
{
    Load("Sub Main()\n"
         "    Range(\"A1:B1\").Style = \"Good\"\n"
         "    Out.Log Range(\"A1\").Style, Range(\"C1\").Style, Range(\"A1\").Locked, Range(\"A1\").Text\n"
         "    Dim v\n"
         "    v = Range(\"A1:B2\").Locked\n"
         "    Out.Log v(1, 1), v(2, 2)\n"
         "    Range(\"B2:C3\").Select\n"
         "    Out.Log Selection.Address\n"
         "    On Error Resume Next\n"
         "    Range(\"A1\").Hidden = 1\n"
         "    Out.Log Err.Description\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1.5\" />");
    EXPECT_EQ(Run("Main"), "Good Normal True 1.5\nTrue Empty\n$B$2:$C$3\nRange::Hidden: Invalid type.\n");
}

// A zero made negative by VBA (0 * -1, 0 / -5, Val("-0")) is a plain zero
// in the cell it is written to, one by one or as an array, and every text
// of it reads "0".
TEST_F(VbaRange, ANegativeZeroIsStoredAndShownAsZero)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 0 * -1\n"
         "    Range(\"A2\").Value = Val(\"-0\")\n"
         "    Range(\"A3:B3\").Value = Array(0 / -5, -1)\n"
         "    Out.Log Range(\"A1\").Text, Range(\"A2\").Text, Range(\"A3\").Text, Range(\"A1\").Value & \"|\" & 0 * -1\n"
         "    Range(\"A4:B4\").Value = Array(-1E-20, 1E-20)\n"
         "    Out.Log Range(\"A4\").Value & \"|\" & Range(\"B4\").Value\n"
         "End Sub\n");
    // Only a zero loses its sign: a tiny negative is stored as it is.
    EXPECT_EQ(Run("Main"), "0 0 0 0|0\n-1E-20|1E-20\n");
    for (const auto& [row, column] : {std::pair{0, 0}, {1, 0}, {2, 0}}) {
        const Spreadsheet::Cell* cell = Sheet1().FindCell(row, column);
        ASSERT_TRUE(cell && cell->Value().Type() == VariantType::Number) << "row " << row;
        EXPECT_FALSE(std::signbit(cell->Value().ToDouble())) << "row " << row;
    }
}

TEST_F(VbaRange, InteriorColoursCellsAndSharesStyles)
{
    Load("Sub Main()\n"
         "    Range(\"A1:B1\").Interior.Color = RGB(255, 0, 0)\n"
         "    Out.Log Range(\"A1\").Interior.Color, Range(\"A1\").Interior.ColorIndex\n"
         "    Range(\"A2\").Interior.ColorIndex = 3\n"
         "    Out.Log Range(\"A2\").Interior.ColorIndex\n"
         "    Range(\"A2\").Interior.ColorIndex = -4142\n"
         "    Out.Log Range(\"A2\").Interior.ColorIndex\n"
         "End Sub\n"
         "Sub Again()\n    Range(\"A1:B1\").Interior.Color = RGB(255, 0, 0)\nEnd Sub\n");
    const unsigned styles = book->Styles().Count();
    EXPECT_EQ(Run("Main"), "255 -4105\n3\n-4105\n");
    const Spreadsheet::Cell* a1 = Sheet1().FindCell(0, 0);
    const Spreadsheet::Cell* b1 = Sheet1().FindCell(0, 1);
    ASSERT_TRUE(a1 && b1);
    EXPECT_EQ(a1->StyleIndex(), b1->StyleIndex()) << "two plain cells share one new style";
    const Spreadsheet::Fill* fill = book->Fills().Item(book->Styles().Item(a1->StyleIndex())->fill);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetPattern(), Spreadsheet::Fill::PatternSolid);
    const unsigned afterFirst = book->Styles().Count();
    EXPECT_GT(afterFirst, styles);
    Run("Again");
    EXPECT_EQ(book->Styles().Count(), afterFirst) << "the same colour again makes no style";
}

TEST_F(VbaRange, InteriorOfWholeRowsGoesIntoTheRowFormatsAndSkipsHiddenRows)
{
    Load("Sub Main()\n"
         "    Rows(\"4:4\").Hidden = True\n"
         "    Range(\"A3:B4\").Interior.Color = RGB(0, 0, 255)\n"
         "    Rows(\"6:7\").Interior.ColorIndex = 6\n"
         "    Out.Log Range(\"B3\").Interior.Color, Range(\"A4\").Interior.ColorIndex, Range(\"C6\").Interior.ColorIndex\n"
         "End Sub\n",
         "<c c=\"2\" r=\"5\" v=\"1\" />");
    EXPECT_EQ(Run("Main"), "16711680 -4105 6\n");
    EXPECT_EQ(Sheet1().FindCell(3, 0), nullptr) << "the hidden row gets no cells";
    const Spreadsheet::Row* row = Sheet1().FindRow(6);
    ASSERT_NE(row, nullptr);
    const Spreadsheet::Style* style = book->Styles().Item(row->StyleIndex());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(book->Fills().Item(style->fill)->Foreground().Type, Spreadsheet::Color::Indexed);
}

// A 3x3 block moved one cell in each of the eight directions, over itself,
// by every route that lays cells (a copy or a cut with a destination, and
// through the clipboard): each cell of the landing holds what the source
// cell held, read before anything overwrote it; the landing cell under the
// block's empty middle is emptied; a cut empties what it left; nothing
// around changes.
TEST_F(VbaRange, ABlockMovedOverItselfArrivesWholeInEveryDirection)
{
    // Rows and columns 0..4: the block is B2:D4 (its middle C3 empty), the
    // ring around it holds other numbers.
    const auto original = [](int row, int column) -> std::string {
        if (row == 2 && column == 2)
            return "Empty";
        const bool ring = row == 0 || row == 4 || column == 0 || column == 4;
        return std::to_string((ring ? 100 : 0) + (row + 1) * 10 + column + 1);
    };
    std::string cells;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (original(row, column) != "Empty")
                cells += "<c r=\"" + std::to_string(row) + "\" c=\"" + std::to_string(column) + "\" v=\"" +
                         original(row, column) + "\" />";
    const auto address = [](int row, int column) {
        return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
    };
    const struct {
        const char* route;
        const char* before; // the statement up to the destination's address
        const char* after;
        bool cut;
    } routes[] = {
        {"Copy Destination", "Range(\"B2:D4\").Copy Range(\"", "\")", false},
        {"Cut Destination", "Range(\"B2:D4\").Cut Range(\"", "\")", true},
        {"copy and paste", "Range(\"B2:D4\").Copy\n    Sheet1.Paste Destination:=Range(\"", "\")", false},
        {"cut and paste", "Range(\"B2:D4\").Cut\n    Sheet1.Paste Destination:=Range(\"", "\")", true},
    };
    const int directions[][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (const auto& route : routes)
        for (const auto& [down, right] : directions) {
            const std::string statement = route.before + address(1 + down, 1 + right) + route.after;
            SCOPED_TRACE(statement);
            LoadXml(BookXml("Sub Move()\n    " + statement + "\nEnd Sub\n", cells));
            ASSERT_EQ(Run("Move"), "");
            std::string expected, found;
            for (int row = 0; row < 5; ++row) {
                for (int column = 0; column < 5; ++column) {
                    const int fromRow = row - down, fromColumn = column - right;
                    const bool landed = fromRow >= 1 && fromRow <= 3 && fromColumn >= 1 && fromColumn <= 3;
                    const bool left = row >= 1 && row <= 3 && column >= 1 && column <= 3;
                    expected += (landed                ? original(fromRow, fromColumn)
                                 : route.cut && left ? std::string("Empty")
                                                     : original(row, column)) + " ";
                    found += Text(address(row, column).c_str()) + " ";
                }
                expected += "\n";
                found += "\n";
            }
            EXPECT_EQ(found, expected);
        }
}

// A cut whose block would reach past the sheet's last row moves nothing
// and says so: no cell is pushed off the sheet, none is lost; the same
// block cut one row up moves.
TEST_F(VbaRange, ACutPastTheSheetsEdgeIsRefusedAndLosesNothing)
{
    Load("Sub Main()\n"
         "    On Error Resume Next\n"
         "    Range(\"A1048574:A1048576\").Cut Range(\"A1048575\")\n"
         "    Out.Log Err.Description\n"
         "    Out.Log Range(\"A1048574\").Value, Range(\"A1048575\").Value, Range(\"A1048576\").Value\n"
         "    Err.Clear\n"
         "    Range(\"A1048574:A1048576\").Cut Range(\"A1048573\")\n"
         "    Out.Log Err.Number, Range(\"A1048573\").Value, Range(\"A1048575\").Value, IsEmpty(Range(\"A1048576\").Value)\n"
         "End Sub\n",
         "<c r=\"1048573\" c=\"0\" v=\"1\" /><c r=\"1048574\" c=\"0\" v=\"2\" /><c r=\"1048575\" c=\"0\" v=\"3\" />");
    EXPECT_EQ(Run("Main"), "Range.Cut: The cut cells do not fit on the sheet there\n1 2 3\n0 1 3 True\n");
}

// A price list as the program's own format keeps it (the formulas packed,
// with the ranks they were saved with; TaxRate a constant name): a macro
// that cuts or copies its formulas with a destination finds them right in
// their new places, after a calculation and after an edit of a quantity.
TEST_F(VbaRange, FormulasCutOrCopiedToADestinationReadOneAnotherThere)
{
    const std::string cells =
        "<c c=\"3\" r=\"0\" s=\"Total\" />"
        "<c c=\"1\" r=\"1\" v=\"12\" /><c c=\"2\" r=\"1\" v=\"0.45\" />"
        "<c c=\"3\" r=\"1\" v=\"5.4\" o=\"1\" f=\"DEA436C678BFF8D353EC2C9796FE26C660E5E83CAC13D3103901D9BE28BFE83C8423D3CFC6\" rnk=\"0\" />"
        "<c c=\"1\" r=\"2\" v=\"5\" /><c c=\"2\" r=\"2\" v=\"2.8\" />"
        "<c c=\"3\" r=\"2\" v=\"14\" o=\"1\" f=\"DEA436C678BFF8D353EC2C9796FE26C660E5E83CAC13D3103901D9BE28BFE83C8423D3CFC6\" rnk=\"1\" />"
        "<c c=\"1\" r=\"3\" v=\"8\" /><c c=\"2\" r=\"3\" v=\"1.25\" />"
        "<c c=\"3\" r=\"3\" v=\"10\" o=\"1\" f=\"DEA436C678BFF8D353EC2C9796FE26C660E5E83CAC13D3103901D9BE28BFE83C8423D3CFC6\" rnk=\"2\" />"
        "<c c=\"1\" r=\"4\" v=\"25\" o=\"1\" f=\"DEA636198740073CAC13D3103901D9C678BFF8147213C3EF\" rnk=\"3\" />"
        "<c c=\"3\" r=\"4\" v=\"29.4\" o=\"1\" f=\"DEA636198740073CAC13D3103901D9C678BFF8147213C3EF\" rnk=\"4\" />"
        "<c c=\"3\" r=\"5\" v=\"5.88\" o=\"33\" f=\"DEA436398740073CAC13D39796FE26C660EEF83CD443D3FFC6D616C658BF\" rnk=\"5\" />";
    struct CCase {
        const char* move;   // the statement
        const char* total;  // where D5 is after it
        const char* tax;    // where D6 is after it
        const char* input;  // where B2 is after it (or its copy, which is edited)
    };
    const CCase cases[] = {
        {"Range(\"D1:D6\").Cut Range(\"H1\")", "H5", "H6", "B2"},
        {"Range(\"D1:D6\").Cut Range(\"D3\")", "D7", "D8", "B2"},
        {"Range(\"D:D\").Cut Range(\"E1\")", "E5", "E6", "B2"},
        {"Columns(4).Cut Columns(6)", "F5", "F6", "B2"},
        {"Range(\"A1:D6\").Copy Range(\"F1\")", "I5", "I6", "G2"},
        {"Range(\"B1:D6\").Cut Range(\"J11\")", "L15", "L16", "J12"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.move);
        std::string xml = BookXml(std::string("Sub Move()\n    ") + test.move + "\nEnd Sub\n"
                                  "Sub Recalculate()\n    ActiveSheet.Calculate\nEnd Sub\n"
                                  "Sub Edit()\n    Range(\"" + test.input + "\").Value = 22\nEnd Sub\n",
                                  cells);
        // The packed formulas are read with the identity of the book that
        // wrote them.
        const std::string identity = "docID=\"vba-objects-0001\" serial=\"5A\"";
        xml.replace(xml.find(identity), identity.size(), "docID=\"brindle-sample-0001\" serial=\"6CEF626C87FB8FC3CA313DFE\"");
        xml.insert(xml.find("</Contents>") + 11, "<Names><Name i=\"0\" n=\"TaxRate\">0.2</Name></Names>");
        LoadXml(xml);
        const auto expect = [&](double total, const char* when) {
            EXPECT_NEAR(Cell(test.total).ToDouble(), total, 1e-9) << when;
            EXPECT_NEAR(Cell(test.tax).ToDouble(), total * 0.2, 1e-9) << when;
        };
        EXPECT_EQ(Run("Move"), "");
        expect(29.4, "after the move");
        EXPECT_EQ(Run("Recalculate"), "");
        expect(29.4, "after a calculation");
        EXPECT_EQ(Run("Edit"), "");
        expect(33.9, "after the quantity's edit");
    }
}

// A reference a copy moves off the sheet, one a deleted column takes, and
// #REF! typed are one value to every function: COUNT passes over it as it
// passes over any error given directly (0, as other engines count it) and
// SUMIF gives it as its result.
TEST_F(VbaRange, AReferenceBrokenByACopyOrADeleteReadsAsTypedRefError)
{
    Load("Sub Main()\n"
         "    For i = 1 To 4: Cells(i, 1).Value = i: Cells(i, 2).Value = 10 * i: Next\n"
         "    f = Array(\"=COUNT(#)\", \"=COUNTA(#)\", \"=SUMIF(#,1)\", \"=SUMIF($A$1:$A$4,\"\">1\"\",#)\", _\n"
         "              \"=COUNT($A$1,#)\", \"=SUM(#)\")\n"
         "    For k = 0 To 5\n"
         "        Cells(k + 1, 4).Formula = Replace(f(k), \"#\", \"#REF!\")\n"
         "        Cells(k + 5, 8).Formula = Replace(f(k), \"#\", \"G1\")\n"
         "    Next\n"
         "    Range(\"H5:H10\").Copy Range(\"J1\")\n"
         "    Columns(7).Delete\n"
         "    For k = 1 To 6\n"
         "        Out.Log Cells(k, 4).Text, Cells(k, 9).Formula, Cells(k, 9).Text, Cells(k + 4, 7).Formula, Cells(k + 4, 7).Text\n"
         "    Next\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "0 =COUNT(#REF!) 0 =COUNT(#REF!) 0\n"
                           "1 =COUNTA(#REF!) 1 =COUNTA(#REF!) 1\n"
                           "#REF! =SUMIF(#REF!,1) #REF! =SUMIF(#REF!,1) #REF!\n"
                           "#REF! =SUMIF($A$1:$A$4,\">1\",#REF!) #REF! =SUMIF($A$1:$A$4,\">1\",#REF!) #REF!\n"
                           "1 =COUNT($A$1,#REF!) 1 =COUNT($A$1,#REF!) 1\n"
                           "#REF! =SUM(#REF!) #REF! =SUM(#REF!) #REF!\n");
}

// SUMIF and AVERAGEIF read a sum range narrower or shorter than their
// criteria range in the criteria range's shape: a cell changed beyond the
// written range is read, and the formula follows it.
TEST_F(VbaRange, ASumRangeReadInTheCriteriaShapeFollowsItsCells)
{
    Load("Sub Main()\n"
         "    For i = 1 To 4: Cells(i, 1).Value = i: Cells(i, 3).Value = 10 * i: Next\n"
         "    Range(\"E1\").Formula = \"=SUMIF(A:A,\"\">2\"\",C1)\"\n"
         "    Range(\"E2\").Formula = \"=AVERAGEIF(A1:A4,\"\">1\"\",C1:C2)\"\n"
         "    Out.Log Range(\"E1\").Value, Range(\"E2\").Value\n"
         "    Range(\"C4\").Value = 100\n"
         "    Out.Log Range(\"E1\").Value, Range(\"E2\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "70 30\n130 50\n");
}

// Random edits of a sheet whose formulas read one another by text
// (INDIRECT, OFFSET), directly, and through a SUMIF sum range narrower
// than its criteria: formulas written, cleared, typed over, pasted over,
// array formulas entered and cleared, rows inserted and deleted. After
// each round every value is what a full calculation gives, and nothing the
// engine still names was freed.
TEST_F(VbaRange, RandomEditsAroundFormulasReadByTextKeepEveryValue)
{
    Load("Dim steps As Long\n"
         "Sub Edits()\n"
         "    Dim k As Long, r As Long, r2 As Long, x\n"
         "    On Error Resume Next\n"
         "    If steps = 0 Then x = Rnd(-1): Randomize 11\n"
         "    For k = 1 To 8\n"
         "        steps = steps + 1\n"
         "        r = Int(Rnd * 12) + 1: r2 = Int(Rnd * 12) + 1\n"
         "        Select Case Int(Rnd * 12)\n"
         "        Case 0: Cells(r, 3).Formula = \"=INDIRECT(\"\"\" & Mid(\"BE\", 1 + Int(Rnd * 2), 1) & r2 & \"\"\")+1\"\n"
         "        Case 1: Cells(r, 2).Formula = \"=A\" & r2 & \"*2+C\" & r2\n"
         "        Case 2: Range(\"B\" & r & \":C\" & r).ClearContents\n"
         "        Case 3: Rows(r).Delete\n"
         "        Case 4: Rows(r).Insert\n"
         "        Case 5: Range(\"B\" & r & \":D\" & (r + 2)).Copy Range(\"B\" & r2)\n"
         "        Case 6: Cells(r, 1).Value = Int(Rnd * 100)\n"
         "        Case 7: Cells(r, 2).Value = Int(Rnd * 100)\n"
         "        Case 8: Cells(r, 4).Formula = \"=SUM(INDIRECT(\"\"B1:C\" & r2 & \"\"\"))+OFFSET(B1,\" & (r2 - 1) & \",0)\"\n"
         "        Case 9: Range(\"C\" & r).Copy Range(\"B\" & r2)\n"
         "        Case 10: Range(\"E\" & r & \":E\" & (r + 1)).ClearContents\n"
         "        Case 11: Cells(r, 4).Formula = \"=SUMIF(A$1:A$12,\"\">\" & (r2 * 5) & \"\"\",B\" & r2 & \")\"\n"
         "        End Select\n"
         "    Next\n"
         "End Sub\n");
    const char* const columns = "ABCDE";
    const std::uint16_t sheet = Sheet1().SheetIndex();
    for (int round = 0; round < 40; ++round) {
        const int32_t top = (round * 5) % 12;
        // Only where the edits left no cell: no array is entered over part of another.
        if (round % 3 == 0 && Sheet1().FindCell(top, 4) == nullptr && Sheet1().FindCell(top + 1, 4) == nullptr)
            SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, top, top + 1, 4, 4), *book,
                                                   u"=INDIRECT(\"B1:B2\")*3+A" + Utils::DecodeUtf8(std::to_string(top + 1)));
        EXPECT_EQ(Run("Edits"), "");
        std::vector<std::string> seen;
        for (int row = 1; row <= 16; ++row)
            for (const char* c = columns; *c; ++c)
                seen.push_back(Text((std::string(1, *c) + std::to_string(row)).c_str()));
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        size_t k = 0;
        for (int row = 1; row <= 16; ++row)
            for (const char* c = columns; *c; ++c, ++k) {
                const std::string address = std::string(1, *c) + std::to_string(row);
                EXPECT_EQ(seen[k], Text(address.c_str())) << "round " << round << " " << address << " " << Formula(address.c_str());
            }
    }
}

// A worksheet's Rows and Columns given a number take that line, as the
// global ones do; text names the lines it spans.
TEST_F(VbaRange, ASheetsRowsAndColumnsTakeANumberAsTheLine)
{
    Load("Sub Main()\n"
         "    Dim at As Long: at = 7\n"
         "    Set w = Worksheets(\"Sheet1\")\n"
         "    Out.Log w.Columns(7).Address, w.Columns(at).Address, w.Columns(2.5).Address, w.Rows(at).Address\n"
         "    Out.Log w.Columns(\"C\").Address, w.Columns(\"B:D\").Address, w.Rows(\"3:4\").Address\n"
         "    On Error Resume Next\n"
         "    x = w.Columns(0).Address: Out.Log Err.Number <> 0: Err.Clear\n"
         "    x = w.Columns(16385).Address: Out.Log Err.Number <> 0: Err.Clear\n"
         "    w.Range(\"A1\").Value = 1: w.Range(\"G1\").Value = 7\n"
         "    w.Columns(at).Delete\n"
         "    Out.Log w.Range(\"A1\").Value, IsEmpty(w.Range(\"G1\").Value)\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "$G:$G $G:$G $B:$B $7:$7\n"
                           "$C:$C $B:$D $3:$4\n"
                           "True\n"
                           "True\n"
                           "1 True\n");
}

// A block's Rows and Columns take no argument: one given goes to the
// default member Value of the lines they give, which refuses one argument,
// instead of being dropped, which made Rows(2) of rows 1:9 stand for all
// nine and its Delete delete them all. The block keeps its cells; without arguments the
// members still answer for the whole block.
TEST_F(VbaRange, AnArgumentToABlocksRowsOrColumnsIsRefusedAndDeletesNothing)
{
    Load("Sub Main()\n"
         "    On Error Resume Next\n"
         "    x = Range(\"A1:D9\").Rows(2)\n"
         "    Out.Log Err.Number, Err.Description, IsEmpty(x): Err.Clear\n"
         "    x = Range(\"A1:D9\").Columns(2)\n"
         "    Out.Log Err.Number, Err.Description, IsEmpty(x): Err.Clear\n"
         "    Range(\"1:9\").Rows(2).Delete\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Range(\"A:D\").Columns(2).Delete\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Out.Log Range(\"A1:D9\").Rows.Count, Range(\"A1:D9\").Columns.Count\n"
         "    Out.Log Range(\"A1\").Value, Range(\"B2\").Value, Range(\"D1\").Value, Range(\"A9\").Value\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"3\" r=\"0\" v=\"4\" /><c c=\"1\" r=\"1\" v=\"22\" />"
         "<c c=\"0\" r=\"8\" v=\"9\" />");
    EXPECT_EQ(Run("Main"), "95 Range::Value: Wrong number of arguments True\n"
                           "95 Range::Value: Wrong number of arguments True\n"
                           "95\n"
                           "95\n"
                           "9 4\n"
                           "1 22 4 9\n");
}

// Reads whose arguments belong to the member or index what it gives, each
// with its answer and no error: the check that refuses arguments a property
// cannot take must leave every one of them alone.
TEST_F(VbaRange, MembersAndValuesReadWithArgumentsTakeThem)
{
    const struct {
        const char* read;
        const char* logged;
    } cases[] = {
        {"Cells(2, 3).Address", "$C$2"},
        {"Range(\"B2\").Cells(2, 2).Address", "$C$3"},
        {"Range(\"A1:B2\")(2, 1)", "3"},
        {"Range(\"A1:B2\").Item(2).Address", "$B$1"},
        {"Range(\"A1\").Offset(1, 1).Address", "$B$2"},
        {"Range(\"A1:B2\").Cells(3).Address", "$A$2"},
        {"Range(\"A1:B2\").Value(1, 2)", "2"},
        {"Range(\"A1:B2\").Value()(2, 2)", "4"},
        {"Worksheets(2).Name", "Data"},
        {"Sheets(\"Data\").Index", "2"},
        {"ThisWorkbook.Worksheets(1).Cells(2, 2).Value", "4"},
        {"Worksheets(1).Rows(2).Address", "$2:$2"},
        {"Worksheets(1).Columns(\"B\").Address", "$B:$B"},
        {"ThisWorkbook.Names(\"Kept\").Name", "Kept"},
        {"WorksheetFunction.Max(3, 4)", "4"},
        {"c(2)", "20"},
        {"c(\"k\")", "10"},
        {"v(1)", "6"},
        {"o(2, 2)", "4"},
        {"o.Cells(2).Address", "$B$1"},
        {"a(2, 1)", "3"},
        {"w(2).Name", "Data"},
    };
    std::string code = "Sub Main()\n"
                       "    On Error Resume Next\n"
                       "    Dim c As New Collection: c.Add 10, \"k\": c.Add 20\n"
                       "    v = Array(5, 6, 7)\n"
                       "    Set o = Range(\"A1:B2\")\n"
                       "    a = Range(\"A1:B2\").Value\n"
                       "    Set w = Worksheets\n"
                       "    ThisWorkbook.Names.Add \"Kept\", \"=Sheet1!$A$1\"\n";
    std::string expected;
    for (const auto& c : cases) {
        code += std::string("    Out.Log ") + c.read + ", Err.Number: Err.Clear\n";
        expected += std::string(c.logged) + " 0\n";
    }
    Load(code + "End Sub\n", "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"0\" v=\"2\" /><c c=\"0\" r=\"1\" v=\"3\" />"
                             "<c c=\"1\" r=\"1\" v=\"4\" />");
    EXPECT_EQ(Run("Main"), expected);
}

// Under On Error Resume Next, a member of a path that raises ends the path:
// the members after it, and a store into what it gave, run nothing and raise
// nothing, so Err names the error that happened. Each row is a statement
// whose middle member fails and the description Err is left with.
TEST_F(VbaRange, AnErrorInsideAPathUnderResumeNextIsTheOneErrKeeps)
{
    const struct {
        const char* statement;
        const char* description;
    } cases[] = {
        {"Range(\"1:9\").Rows(2).Delete", "Range::Value: Wrong number of arguments"},
        {"x = Range(\"A1:D9\").Columns(2).Address", "Range::Value: Wrong number of arguments"},
        {"Range(\"A1:D9\").Rows(2).Value = 5", "Range::Value: Wrong number of arguments"},
        {"Range(\"A1:D9\").Rows(2).Cells(1, 1).Value = 5", "Range::Value: Wrong number of arguments"},
        {"Set r = Range(\"A1:D9\").Rows(2).Cells(1)", "Range::Value: Wrong number of arguments"},
        {"Worksheets(\"Data\").Range(\"A1:D9\").Rows(2).ClearContents", "Range::Value: Wrong number of arguments"},
    };
    for (const auto& c : cases) {
        Load(std::string("Sub Main()\n"
                         "    On Error Resume Next\n"
                         "    ") +
                 c.statement +
                 "\n"
                 "    Out.Log Err.Number, Err.Description\n"
                 "    Out.Log Range(\"A1\").Value, Range(\"B2\").Value, Range(\"A9\").Value\n"
                 "End Sub\n",
             "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" v=\"22\" /><c c=\"0\" r=\"8\" v=\"9\" />");
        EXPECT_EQ(Run("Main"), std::string("95 ") + c.description + "\n1 22 9\n") << c.statement;
    }
}

// A member that takes no arguments, read with some, hands them to the
// default member of the range it gives (a cell's value for two, a refusal
// for one), by every route a read takes; dropped, UsedRange(1).Delete
// deleted the whole used range. Each row is a statement and the cells of
// the used range A1:C3 after it; members that take their arguments still
// act on the cells they name.
TEST_F(VbaRange, ArgumentsToAMemberThatTakesNoneReachTheDefaultMemberOfWhatItGives)
{
    const struct {
        const char* statement;
        bool raises;
        const char* cells;
    } cases[] = {
        {"ActiveSheet.UsedRange(1).Delete", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveSheet.UsedRange(1).ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveSheet.UsedRange(2, 1).ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveSheet.UsedRange(1) = 0", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveSheet.UsedRange(2, 2).Value = 0", true, "1 2 3 4 5 6 7 8 9"},
        {"With ActiveSheet: .UsedRange(1).Delete: End With", true, "1 2 3 4 5 6 7 8 9"},
        {"With ActiveSheet.UsedRange(1): .ClearContents: End With", true, "1 2 3 4 5 6 7 8 9"},
        {"Set r = ActiveSheet.UsedRange(1)\n    r.ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"Dim s As Object: Set s = ActiveSheet: s.UsedRange(1).Delete", true, "1 2 3 4 5 6 7 8 9"},
        {"Set v = Worksheets(1): v.UsedRange(1).ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"Worksheets(1).UsedRange(2, 1).Delete", true, "1 2 3 4 5 6 7 8 9"},
        {"Sheet1.UsedRange(1).ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveCell(2).ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"ActiveSheet(1).UsedRange.ClearContents", true, "1 2 3 4 5 6 7 8 9"},
        {"Range(\"A1:C3\").Rows(2).Delete", true, "1 2 3 4 5 6 7 8 9"},
        // The value the arguments reach, and reads that take them.
        {"Range(\"E1\").Value = ActiveSheet.UsedRange(2, 3)", false, "1 2 3 4 5 6 7 8 9 6"},
        {"Range(\"E1\").Value = Worksheets(1).UsedRange(3, 2) + ActiveSheet.UsedRange()(1, 1)", false,
         "1 2 3 4 5 6 7 8 9 9"},
        {"Worksheets(1).Rows(2).ClearContents", false, "1 2 3 Empty Empty Empty 7 8 9"},
        {"ActiveSheet.UsedRange.Cells(3, 3).ClearContents", false, "1 2 3 4 5 6 7 8 Empty"},
        {"ActiveSheet.UsedRange.Item(2).ClearContents", false, "1 Empty 3 4 5 6 7 8 9"},
        {"ActiveSheet.Columns(\"B\").ClearContents", false, "1 Empty 3 4 Empty 6 7 Empty 9"},
        {"ActiveSheet.UsedRange.ClearContents", false, "Empty Empty Empty Empty Empty Empty Empty Empty Empty"},
    };
    std::string cells;
    for (int k = 0; k < 9; ++k)
        cells += "<c c=\"" + std::to_string(k % 3) + "\" r=\"" + std::to_string(k / 3) + "\" v=\"" +
                 std::to_string(k + 1) + "\" />";
    for (const auto& c : cases) {
        Load(std::string("Sub Main()\n"
                         "    On Error Resume Next\n"
                         "    ") +
                 c.statement +
                 "\n"
                 "    Out.Log Err.Number <> 0\n"
                 "End Sub\n",
             cells);
        EXPECT_EQ(Run("Main"), c.raises ? "True\n" : "False\n") << c.statement;
        std::string seen;
        for (const char* at : {"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"})
            seen += (seen.empty() ? "" : " ") + Text(at);
        if (!Cell("E1").IsEmpty())
            seen += " " + Text("E1");
        EXPECT_EQ(seen, c.cells) << c.statement;
    }
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// Edits a macro makes without undo (a block written, contents cleared, a
// row deleted) under overlapping conditional formats: each cell read
// after the macro shows what a refresh of every item shows.
TEST_F(VbaRange, MacroEditsUnderConditionalFormatsShowWhatARefreshOfEveryItemShows)
{
    Load("Sub Block()\n    Range(\"A2:B4\").Value = 9\nEnd Sub\n"
         "Sub Clear()\n    Range(\"A1:C3\").ClearContents\nEnd Sub\n"
         "Sub RowGone()\n    Rows(8).Delete\nEnd Sub\n");
    namespace CF = Spreadsheet::ConditionalFormatting;
    Spreadsheet::Datasheet& sheet = Sheet1();
    auto* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_TRUE(impl);
    const auto prepare = [&] {
        while (sheet.GetConditionalFormats().Count() > 0)
            sheet.GetConditionalFormats().RemoveAt(0);
        const double a[] = {1, 5, 3, 5, 9, 2, 7, 4};
        for (int32_t row = 0; row < 10; ++row) {
            sheet.GetCell(row, 0, true)->SetValue(row < 8 ? _st_variant(a[row]) : _st_variant());
            sheet.GetCell(row, 1, true)->SetValue(row < 8 ? _st_variant(a[7 - row] * 2) : _st_variant());
            sheet.GetCell(row, 2, true)->SetValue(row < 8 ? _st_variant(a[(row + 3) % 8]) : _st_variant());
        }
        const auto item = [&](const char* ranges, CF::Rules::Rule* rule, std::uint16_t dxf) {
            auto made = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
            made->Ranges() = {_st_range::FromText(ranges)};
            rule->dxf = dxf;
            made->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(rule));
            sheet.GetConditionalFormats().Add(made);
            return rule;
        };
        sheet.GetCell(7, 0, true)->SetValue(_st_variant(50.0)); // the highest, in the row deleted
        item("A1:D10", app->GetFactory().CreateContainsBlanks(), 2);
        item("A3:C10", app->GetFactory().CreateDuplicateValues(), 3);
        static_cast<CF::Rules::AboveAverage*>(item("B1:C10", app->GetFactory().CreateAboveAverage(), 4))->above = true;
        static_cast<CF::Rules::Top10*>(item("A1:C8", app->GetFactory().CreateTop10(), 1))->rank = 2;
        // Last in the list, over cells no macro writes: it still shows over
        // the items before it that an edit met.
        auto* scale = static_cast<CF::Rules::ColorScale*>(item("C1:D10", app->GetFactory().CreateColorScale(), 0xFFFF));
        for (std::uint16_t type : {CF::ValueObject::TypeMinimum, CF::ValueObject::TypeMaximum}) {
            auto point = Spreadsheet::SharedPtr<CF::ValueObject>::Adopt(new CF::ValueObject);
            point->type = type;
            scale->Values().Insert(point);
        }
        scale->AddColor(Spreadsheet::Color::FromRgb(0x0000FF));
        scale->AddColor(Spreadsheet::Color::FromRgb(0x00FF00));
        impl->RefreshConditionalFormats();
    };
    // The format, and the colour a scale made.
    using Shown = std::vector<std::pair<std::uint16_t, const void*>>;
    const auto readAll = [&] {
        Shown shown;
        for (int32_t row = 0; row < 10; ++row)
            for (int32_t column = 0; column < 4; ++column) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                shown.emplace_back(cell ? cell->IncrementalStyleIndex()
                                        : WbLib::ConditionalFormatting::EmptyPositionOverlay(sheet, {row, column}),
                                   cell ? static_cast<const void*>(cell->MadeLook()) : nullptr);
            }
        return shown;
    };
    for (const char* macro : {"Block", "Clear", "RowGone"}) {
        prepare();
        readAll();
        EXPECT_EQ(Run(macro), "") << macro;
        const Shown afterMacro = readAll();
        impl->RefreshConditionalFormats();
        const Shown afterRefresh = readAll();
        for (std::size_t k = 0; k < afterMacro.size(); ++k)
            EXPECT_EQ(afterMacro[k], afterRefresh[k]) << macro << ": row " << k / 4 + 1 << ", column " << k % 4 + 1;
    }
}

} // namespace VbaObjectsTest
