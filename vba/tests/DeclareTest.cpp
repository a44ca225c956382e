// Declare'd procedures calling real shared libraries: the C library and a
// small library the project builds beside the tests.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace VbaDeclareTest {

// Runs Main; "LIB" in the source stands for the test library's path.
std::string RunMain(std::string source, std::vector<_st_variant>* values = nullptr)
{
    // The search is case-sensitive, so the keyword in Lib "LIB" stays and only the quoted part
    // becomes the path.
    for (auto at = source.find("LIB"); at != std::string::npos; at = source.find("LIB", at + 1))
        source.replace(at, 3, BRINDLE_DECLARE_TARGET);
    VbaTest::CEngineFixture fixture({{"Module1", source}});
    fixture.Run("Main");
    EXPECT_EQ(fixture.Console(), "");
    // Copied here because the host and its Out object belong to the fixture, which ends with this
    // function.
    if (values)
        *values = fixture.host.out->values;
    return fixture.Output();
}

TEST(VbaDeclare, CLibrary)
{
    std::vector<_st_variant> values;
    // C symbol names are case-sensitive, so the alias GETPID is not found although getpid is.
    // Under Resume Next the failed call yields Empty and the Log statement still runs. The error
    // text names the declared GETPID2, not its alias.
    EXPECT_EQ(RunMain("Declare Function getpid Lib \"libc.so.6\" () As Long\n"
                      "Declare Function GETPID2 Lib \"libc.so.6\" Alias \"GETPID\" () As Long\n"
                      "Sub Main()\nOut.Log getpid()\nOn Error Resume Next\nOut.Log GETPID2()\n"
                      "Out.Log Err.Description\nEnd Sub\n",
                      &values),
              std::to_string(::getpid()) + "\nEmpty\nFunction 'GETPID2' not found in 'libc.so.6'\n");
    // Guards the index below if nothing was logged.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0].Type(), VariantType::Number);
}

// Covers how arguments are converted on the way in and what comes back through them. The text
// buffers are sized by the VBA program: 260 spaces with a length of 261 come back as the six
// characters "filled", while "ab" with a length of 3 returns 0 and stays as it was, both ByVal and
// ByRef.
TEST(VbaDeclare, IntegersTextsAndWriteBack)
{
    // In add(2.9, "4") the fraction is dropped and the text read as a number, so 2 + 4 gives 6.
    // store_tenfold(4, x) returns 1 and writes 40 over the 7 in x, which the same Log statement
    // already sees. sum_with_text adds the text's length: 1 + 4 + 2 is 7 for "abcd", the number 5
    // in its place adds nothing and gives 3, and leaving out the last two arguments gives 1. The
    // eleven arguments of sum11 add up to 66.
    EXPECT_EQ(RunMain("Declare Function add Lib \"LIB\" (ByVal a As Long, ByVal b As Integer) As Long\n"
                      "Declare Function store_tenfold Lib \"LIB\" (ByVal v As Long, t As Long) As Long\n"
                      "Declare Function fill_text Lib \"LIB\" (ByVal s As String, ByVal n As Long) As Long\n"
                      "Declare Function FillByRef Lib \"LIB\" Alias \"fill_text\" (s As String, ByVal n As Long) As Long\n"
                      "Declare Function sum_with_text Lib \"LIB\" (ByVal a As Long, ByVal t As String, "
                      "ByVal b As Long) As Long\n"
                      "Declare Sub notice Lib \"LIB\" (ByVal v As Long)\n"
                      "Declare Function last_notice Lib \"LIB\" () As Long\n"
                      "Declare Function sum11 Lib \"LIB\" (ByVal a As Long, ByVal b As Long, ByVal c As Long, "
                      "ByVal d As Long, ByVal e As Long, ByVal f As Long, ByVal g As Long, ByVal h As Long, "
                      "ByVal i As Long, ByVal j As Long, ByVal k As Long) As Long\n"
                      "Sub Main()\nDim x As Long, s As String, t, i\n"
                      "Out.Log add(2, 3), add(-2147483647, -1), add(2.9, \"4\")\n"
                      "x = 7\nOut.Log store_tenfold(4, x), x\n"
                      "For i = 1 To 260\ns = s & \" \"\nNext\n"
                      "Out.Log fill_text(s, Len(s) + 1), \"[\" & s & \"]\"\n"
                      "t = \"ab\"\nOut.Log fill_text(t, 3), t, FillByRef(t, 3), t\n"
                      "t = \"abcdefgh\"\nOut.Log FillByRef(t, 9), t\n"
                      "Out.Log sum_with_text(1), sum_with_text(1, \"abcd\", 2), sum_with_text(1, 5, 2)\n"
                      "notice 42\nOut.Log last_notice()\n"
                      "Out.Log sum11(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)\nEnd Sub\n"),
              "5 -2147483648 6\n1 40\n6 [filled]\n0 ab 0 ab\n6 filled\n1 7 3\n42\n66\n");
}

TEST(VbaDeclare, FailuresAreRunTimeErrors)
{
    // Each row must end in error 95. When the loader refuses a library, its own message follows on
    // a second line; an empty library name is reported without one.
    const struct {
        const char* declare;
        const char* call;
        const char* output;
    } cases[] = {
        {"Declare Function GetTickCount Lib \"kernel32\" () As Long", "x = GetTickCount()",
         "95 Unable to load 'kernel32'\nkernel32: cannot open shared object file: No such file or directory\n"},
        {"Declare Function F Lib \"\" () As Long", "x = F()", "95 DLL name is empty\n"},
        {"Declare Function Nope Lib \"libc.so.6\" () As Long", "x = Nope()",
         "95 Function 'Nope' not found in 'libc.so.6'\n"},
        {"Declare Function F Lib \"/nonexistent/libnone.so\" () As Long", "x = F()",
         "95 Unable to load '/nonexistent/libnone.so'\n"
         "/nonexistent/libnone.so: cannot open shared object file: No such file or directory\n"},
        // A resumed parameter failure makes no call.
        {"Declare Sub G Lib \"LIB\" Alias \"notice\" (ByVal x As Double)", "G 5",
         "95 Type 'DOUBLE' in function argument 'X' is not supported.\n0\n"},
        // A resumed result failure still calls and drops the result.
        {"Declare Function F Lib \"LIB\" Alias \"add\" (ByVal a As Long, ByVal b As Long) As Double\n"
         "Declare Function H Lib \"LIB\" Alias \"notice\" (ByVal v As Long) As Double",
         "x = F(1, 2): Out.Log IsEmpty(x): x = H(9)", "True\n95 Type 'DOUBLE' in function 'H' is not supported.\n9\n"},
    };
    for (const auto& c : cases) {
        // reset_notice 0 clears the value kept inside the library, so that last_notice tells
        // whether this row made its call. That extra line is logged only for the DOUBLE errors: G
        // 5 leaves 0 because the parameter was refused before the call, while H(9) leaves 9
        // because only its result was refused.
        const std::string source =
            std::string(c.declare) +
            "\nDeclare Function last_notice Lib \"LIB\" () As Long\n"
            "Declare Sub reset_notice Lib \"LIB\" Alias \"notice\" (ByVal v As Long)\n"
            "Sub Main()\nDim x\nreset_notice 0\nOn Error Resume Next\n" +
            c.call + "\nOut.Log Err.Number, Err.Description\nIf Err.Number = 95 And InStr(Err.Description, \"DOUBLE\") "
                     "Then Out.Log last_notice()\nEnd Sub\n";
        EXPECT_EQ(RunMain(source), c.output) << c.declare;
    }
}

} // namespace VbaDeclareTest
