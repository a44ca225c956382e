// User functions called from cells of a loaded book: only the arguments a
// call needs run (CHOOSE its choice, IFERROR and IFNA their fallback only
// for a caught value), defined names reach a function as Range objects, and
// a function changes nothing of the book.

#include "ObjectsFixture.h"

#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "workbook/extractors/Editing.h"

#include <cstring>
#include <string>

namespace VbaObjectsTest {

class VbaUserFunctionCalls : public CObjectsFixture {};

// F logs its argument each time it runs; Check enters the formula in B1 and
// logs what ran and the value.
const std::string kUserFunctionTrace =
    "Public Ran As String\n"
    "Function F(x)\n    Ran = Ran & \"F\" & x & \" \"\n    F = x\nEnd Function\n"
    "Sub Check(formula)\n    Ran = \"\"\n    Range(\"B1\").Formula = formula\n"
    "    Out.Log formula & \": \" & Ran & \"= \" & CStr(Range(\"B1\").Value)\nEnd Sub\n";

TEST_F(VbaUserFunctionCalls, OnlyTheArgumentACallNeedsRuns)
{
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"=CHOOSE(1,0,F(1),F(2))", "= 0"},
        {"=CHOOSE(3,0,F(1),F(2))", "F2 = 2"},
        {"=CHOOSE(2.9,F(1),F(2),F(3))", "F2 = 2"},
        {"=CHOOSE(A1,F(1),F(2),F(3))", "F3 = 3"},
        {"=CHOOSE(1+1,F(1),F(2)+F(5),F(3))", "F2 F5 = 7"},
        {"=CHOOSE(2,F(1),CHOOSE(1,F(2),F(3)))", "F2 = 2"},
        {"=CHOOSE(2,F(1),IF(A1>1,F(4),F(5)),F(6))", "F4 = 4"},
        {"=SUM(CHOOSE(2,A1,A1:A2,F(9)))", "= 7"},
        {"=IFERROR(7,F(5))", "= 7"},
        {"=IFERROR(1/0,F(5))", "F5 = 5"},
        {"=IFERROR(F(8),F(5))", "F8 = 8"},
        {"=IFNA(NA(),F(6))", "F6 = 6"},
        {"=IFNA(1/0,F(6))", "= #DIV/0!"},
        // Every argument runs where the call itself decides.
        {"=CHOOSE(4,F(1),F(2))", "F1 F2 = #VALUE!"},
        {"=CHOOSE(3,F(1),F(2))", "F1 F2 = #VALUE!"},
        {"=CHOOSE(\"x\",F(1),F(2))", "F1 F2 = #VALUE!"},
        {"=CHOOSE(1/0,F(1),F(2))", "F1 F2 = #DIV/0!"},
    };
    std::string main = "Sub Main()\n";
    std::string expected;
    for (const auto& c : cases) {
        std::string quoted;
        for (const char* p = c.formula; *p; ++p)
            quoted += *p == '"' ? std::string("\"\"") : std::string(1, *p);
        main += "    Check \"" + quoted + "\"\n";
        expected += std::string(c.formula) + ": " + c.expected + "\n";
    }
    Load(kUserFunctionTrace + main + "End Sub\n", "<c c=\"0\" r=\"0\" v=\"3\" /><c c=\"0\" r=\"1\" v=\"4\" />");
    EXPECT_EQ(Run("Main"), expected);
}

TEST_F(VbaUserFunctionCalls, DefinedNamesArriveAsRangesOrTheirValues)
{
    Load("Function Kind(r)\n    Kind = TypeName(r)\nEnd Function\n"
         "Function Total(r)\n    Dim c\n    For Each c In r\n        Total = Total + c.Value\n    Next\nEnd Function\n"
         "Function Hello(r)\n    Hello = \"Hello \" & r\nEnd Function\n"
         "Sub Check(formula)\n    Range(\"C1\").Formula = formula\n"
         "    Out.Log formula & \" \" & CStr(Range(\"C1\").Value)\nEnd Sub\n"
         "Sub Main()\n"
         "    ThisWorkbook.Names.Add \"sumArea\", \"=Sheet1!$A$1:$A$2\"\n"
         "    ThisWorkbook.Names.Add \"nameArea\", \"=Sheet1!$A$3\"\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=5\"\n"
         "    ThisWorkbook.Names.Add \"Pair\", \"=(Sheet1!$A$1,Sheet1!$A$2)\"\n"
         "    Check \"=Kind(sumArea)\"\n"
         "    Check \"=Total(sumArea)\"\n"
         "    Check \"=SUM(sumArea)\"\n"
         "    Check \"=Hello(nameArea)\"\n"
         "    Check \"=Kind(Rate)\"\n"
         // A union, named or written, is one Range of several areas.
         "    Check \"=Kind(Pair)\"\n"
         "    Check \"=Total(Pair)\"\n"
         "    Check \"=Total((A1,A2,A1))\"\n"
         "    Check \"=Total(Sheet1!A1:A2)\"\n"
         "    Range(\"A2\").Value = 20\n"
         "    Out.Log CStr(Range(\"C1\").Value)\n"
         // The function follows the cells its name refers to.
         "    Check \"=Total(sumArea)\"\n"
         "    Range(\"A1\").Value = 10\n"
         "    Out.Log CStr(Range(\"C1\").Value)\n"
         "    Check \"=SUM(sumArea)\"\n"
         "    Range(\"A1\").Value = 11\n"
         "    Out.Log CStr(Range(\"C1\").Value)\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"3\" /><c c=\"0\" r=\"1\" v=\"4\" /><c c=\"0\" r=\"2\" v=\"World\" />");
    EXPECT_EQ(Run("Main"), "=Kind(sumArea) Object\n=Total(sumArea) 7\n=SUM(sumArea) 7\n=Hello(nameArea) Hello World\n"
                           "=Kind(Rate) Number\n=Kind(Pair) Object\n=Total(Pair) 7\n=Total((A1,A2,A1)) 10\n"
                           "=Total(Sheet1!A1:A2) 7\n23\n=Total(sumArea) 23\n30\n=SUM(sumArea) 30\n31\n");
}

// F changes the book when its argument exceeds 1 (itself or through a
// procedure it calls), then answers ten times the argument. However the
// formula reaches its cells (a macro, the formula bar, a recalculation after
// its input changed), the change is refused,
// F's call ends there whatever its error handling, its cells show #VALUE!
// and the book stays as it was.
TEST_F(VbaUserFunctionCalls, AFunctionCalledFromACellChangesNothing)
{
    const struct {
        const char* what;
        const char* body;
    } bodies[] = {
        {"delete its row", "ThisWorkbook.Worksheets(1).Rows(1).Delete"},
        {"delete its row, errors resumed", "On Error Resume Next\n        Worksheets(1).Rows(1).Delete"},
        {"insert a row", "Worksheets(1).Rows(1).Insert"},
        {"delete its column", "Worksheets(1).Columns(2).Delete"},
        {"insert a column", "Worksheets(1).Range(\"A1\").EntireColumn.Insert"},
        {"clear its cells", "Worksheets(1).Range(\"B1:B3\").ClearContents"},
        {"rewrite its cell", "Worksheets(1).Range(\"B1\").Value = 5"},
        {"rewrite its formula", "Worksheets(1).Cells(1, 2).Formula = \"=1\""},
        {"write its default member", "Worksheets(1).Range(\"A2\") = 8"},
        {"write through its argument", "x.Value = 7"},
        {"write formula cells from a procedure it calls", "Poke"},
        {"delete its sheet", "ThisWorkbook.Worksheets(1).Delete"},
        {"add a sheet", "ThisWorkbook.Worksheets.Add"},
        {"add a name", "ThisWorkbook.Names.Add \"Late\", \"=1\""},
        {"close its book", "ThisWorkbook.Close"},
    };
    enum class Route { Macro, FormulaBar, Recalculation };
    enum class Shape { One, Block, Array };
    const struct {
        const char* what;
        Route route;
        Shape shape;
    } entries[] = {
        {"macro, one cell", Route::Macro, Shape::One},
        {"macro, a block", Route::Macro, Shape::Block},
        {"formula bar, one cell", Route::FormulaBar, Shape::One},
        {"formula bar, a block", Route::FormulaBar, Shape::Block},
        {"formula bar, an array", Route::FormulaBar, Shape::Array},
        {"recalculation, one cell", Route::Recalculation, Shape::One},
        {"recalculation, a block", Route::Recalculation, Shape::Block},
    };
    const std::u16string formula = u"=F($A$1)";
    for (const auto& body : bodies)
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(body.what) + " / " + entry.what);
            const bool recalculated = entry.route == Route::Recalculation;
            Load(std::string("Function F(x)\n    If x > 1 Then\n        ") + body.body +
                     "\n    End If\n    F = x * 10\nEnd Function\n"
                     "Sub Poke()\n    Worksheets(1).Range(\"B1:B3\").Value = 5\nEnd Sub\n"
                     "Sub EnterOne()\n    Range(\"B1\").Formula = \"=F($A$1)\"\n    Out.Log \"after\"\nEnd Sub\n"
                     "Sub EnterBlock()\n    Range(\"B1:B3\").Formula = \"=F($A$1)\"\n    Out.Log \"after\"\nEnd Sub\n",
                 std::string("<c c=\"0\" r=\"0\" v=\"") + (recalculated ? "1" : "2") +
                     "\" /><c c=\"0\" r=\"1\" v=\"below\" /><c c=\"2\" r=\"0\" v=\"beside\" />");
            const std::uint16_t sheet = Sheet1().SheetIndex();
            const _st_ref cells = entry.shape == Shape::One ? _st_ref(sheet, 0, 0, 1, 1) : _st_ref(sheet, 0, 2, 1, 1);
            if (entry.route == Route::Macro) {
                EXPECT_EQ(Run(entry.shape == Shape::One ? "EnterOne" : "EnterBlock"), "after\n");
            } else if (entry.shape == Shape::Array) {
                SpreadsheetExtractors::SetArrayFormula(cells, *book, formula);
            } else {
                SpreadsheetExtractors::SetRangeText(cells, *book, formula);
            }
            if (recalculated) {
                EXPECT_EQ(Text("B1"), "10") << "a call that asks for no change";
                SpreadsheetExtractors::SetCellText(_st_address(sheet, _st_point(0, 0)), *book, u"2");
            }
            EXPECT_EQ(app->GetBooks().IndexOf(book.Get()) != Utils::Invalid<unsigned>, true);
            ASSERT_EQ(book->GetSheets().Count(), 2u);
            EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->Name(), u"Sheet1");
            EXPECT_EQ(Text("A1"), "2");
            EXPECT_EQ(Text("A2"), "below");
            EXPECT_EQ(Text("C1"), "beside");
            EXPECT_EQ(book->GetNames().Count(), 0u);
            for (const char* cell : {"B1", "B2", "B3"}) {
                const bool entered = entry.shape != Shape::One || cell == std::string("B1");
                EXPECT_EQ(Text(cell), entered ? "#VALUE!" : "Empty") << cell;
                EXPECT_EQ(Formula(cell), entered ? "=F($A$1)" : "") << cell;
            }
            EXPECT_EQ(Sheet1().GetArrayFormulas().Count(), entry.shape == Shape::Array ? 1u : 0u);
            EXPECT_EQ(app->reports.size(), 0u);
            EXPECT_EQ(app->messages, std::vector<std::u16string>{});
            book->SetModified(false, true);
            EXPECT_TRUE(book->Close());
            book = nullptr;
        }
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// The sheet's sort settings, kept by a macro, are part of the book: a
// function called from a cell that sorts through them, clears their keys or
// rewrites them ends with #VALUE! and changes nothing (a sort there moved
// the calculated formula and called it again without end). Once their sheet
// is deleted they refuse code like a closed book's objects.
TEST_F(VbaUserFunctionCalls, KeptSortSettingsAreTheBooks)
{
    const struct {
        const char* what;
        const char* body;
    } bodies[] = {
        {"sort", "S.Apply"},
        {"sort, errors resumed", "On Error Resume Next\n        S.Apply"},
        {"clear the keys", "S.SortFields.Clear"},
        {"rewrite a setting", "S.Header = 1"},
        {"narrow the sorted cells", "S.SetRange Worksheets(1).Range(\"A2:A3\")"},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.what);
        Load(std::string("Dim S\nFunction F(x)\n    If x > 1 Then\n        ") + body.body +
                 "\n    End If\n    F = x * 10\nEnd Function\n"
                 "Sub Keep()\n    Set S = Worksheets(1).Sort\n    S.SetRange Range(\"A1:A3\")\n"
                 "    S.SortFields.Add Range(\"A1\"), 0, 2\nEnd Sub\n"
                 "Sub Report()\n    S.Apply\n    Out.Log S.SortFields.Count, S.Header, Range(\"A1\").Value\nEnd Sub\n",
             "<c c=\"0\" r=\"0\" v=\"2\" /><c c=\"0\" r=\"1\" v=\"below\" /><c c=\"0\" r=\"2\" v=\"1\" />");
        EXPECT_EQ(Run("Keep"), "");
        const std::uint16_t sheet = Sheet1().SheetIndex();
        SpreadsheetExtractors::SetCellText(_st_address(sheet, _st_point(0, 1)), *book, u"=F($A$1)");
        EXPECT_EQ(Text("A1") + " " + Text("A2") + " " + Text("A3"), "2 below 1");
        EXPECT_EQ(Text("B1"), "#VALUE!");
        EXPECT_EQ(Formula("B1"), "=F($A$1)");
        EXPECT_EQ(Run("Report"), "1 2 below\n");
        EXPECT_EQ(app->reports.size(), 0u);
        book->SetModified(false, true);
        EXPECT_TRUE(book->Close());
        book = nullptr;
    }
    Load("Sub Main()\n    Set s = Worksheets(2).Sort\n    Set f = s.SortFields\n"
         "    s.SetRange Worksheets(2).Range(\"A1:A3\")\n    Worksheets(2).Delete\n    On Error Resume Next\n"
         "    s.Apply\n    Out.Log Err.Number\n    Err.Clear\n    f.Add Worksheets(1).Range(\"A1\")\n"
         "    Out.Log Err.Number\nEnd Sub\n");
    EXPECT_EQ(Run("Main"), "-2147221080\n-2147221080\n");
}

} // namespace VbaObjectsTest
