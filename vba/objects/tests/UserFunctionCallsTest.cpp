// User functions called from cells of a loaded book: only the arguments a
// call needs run (CHOOSE its choice, IFERROR and IFNA their fallback only
// for a caught value), and defined names reach a function as Range objects.

#include "ObjectsFixture.h"

#include "foundation/Utf.h"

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

} // namespace VbaObjectsTest
