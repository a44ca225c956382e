#include "CompileFixture.h"

#include <gtest/gtest.h>

namespace VbaCompileErrorTest {

using VbaTest::CCompiledModule;

TEST(VbaCompileErrors, BodyErrorReportsItsLineAndLeavesOutOnlyItsProcedure)
{
    const CCompiledModule compiled("Sub A()\nx = (1\nEnd Sub\nSub B()\nx = 1\nEnd Sub\n");
    EXPECT_EQ(compiled.Console(), "VBA> Expected ) : x = ( 1  ");
    ASSERT_EQ(compiled.errors.size(), 1u);
    EXPECT_EQ(compiled.errors[0].number, VbCompiler::Errors::ExpectedCloseParen);
    EXPECT_EQ(compiled.errors[0].module, u"Module1");
    EXPECT_EQ(compiled.errors[0].line, 2u);
    ASSERT_EQ(compiled.Root().ChildCount(), 1u);
    EXPECT_EQ(compiled.Procedure(0)->name, u"B");
}

TEST(VbaCompileErrors, MessagesOfRefusedText)
{
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"x = 1\n", "New Line or ':' expected"},
        {"Option Compare Text\n", "Incorrect usage of OPTION keyword"},
        {"Option Base x\n", "Invalid usage of OPTION BASE"},
        {"Option Explicit Now\n", "New Line or Eod Of File expected"},
        {"Dim a(1 To 3, 1 To 4, 2)\n", "Array of such dimension is unsupported"},
        {"Function F()\nEnd Sub\n", "End Function expected"},
        {"Property Get P()\nEnd Sub\n", "End Property expected"},
        {"Sub Main\nx = 1\nEnd Sub\n", "Expected ) or ,"},
        {"Enum E\nA\nEnd Enum\n", "Expected assignment"},
        {"Declare Function F \"x\" ()\n", "Expected Lib"},
        {"Sub A()\nRetry: x = 1\nEnd Sub\n", "New Line or ':' expected"},
        {"Sub A()\n10 x = 1\nEnd Sub\n", "Unsupported statement"},
        {"Sub A()\nLet x = 1\nEnd Sub\n", "Unsupported statement"},
        {"Sub A()\nExit Select\nEnd Sub\n", "Incorrect usage of Exit statement"},
        {"Sub A()\nOn Error GoTo -1\nEnd Sub\n", "Unsupported usage of On Error"},
        {"Sub A()\nOn Error x\nEnd Sub\n", "Resume or GoTo expected"},
        {"Sub A()\nIf a Xor b Then\nEnd If\nEnd Sub\n", "Then expected"},
        {"Sub A()\nIf a Then\nx = 1\nEnd Sub\n", "Else expected"},
        {"Sub A()\nFor i = 1 To 2\nEnd Sub\n", "Expected Next"},
        {"Sub A()\nFor Each c coll\nNext\nEnd Sub\n", "Expected In"},
        {"Sub A()\nDo\nEnd Sub\n", "Expected Loop"},
        {"Sub A()\nWhile x\nEnd Sub\n", "Expected Wend"},
        {"Sub A()\nWith x\nEnd Sub\n", "Expected EndWith"},
        {"Sub A()\nSelect Case x\nCase 1\nEnd Sub\n", "End Select or Case expected"},
        {"Sub A()\nx = &H1.5\nEnd Sub\n", "Expected number"},
        {"Sub A()\nx = * 2\nEnd Sub\n", "Expected + or -"},
        {"Sub A()\nx = ,\nEnd Sub\n", "Expected ("},
        {"Sub A()\nFoo 1 2\nEnd Sub\n", "New Line or comma expected"},
        {"Sub A()\nReDim 5\nEnd Sub\n", "Expected Object"},
        {"Sub A()\nReDim a(1)(2)\nEnd Sub\n", "Expected function call"},
        {"Sub A()\nClose\nEnd Sub\n", "New Line or ':' expected"},
        {"Sub A()\nPrint #1, a; b\nEnd Sub\n", "New Line or ':' expected"},
        {"Sub A()\nPrint #1 a\nEnd Sub\n", "Expected ','"},
        {"Sub A()\nOpen p As #1\nEnd Sub\n", "Expected For in the Open statement"},
        {"Sub A()\nOpen p For Input Lock x As #1\nEnd Sub\n", "Expected Read or Write in the Open statement"},
        {"Sub A()\nOpen p For Input #1\nEnd Sub\n", "Expected As in the Open statement"},
        {"Sub A()\nOpen p For Input As #1 Len 5\nEnd Sub\n", "Expected '=' in the Len part of the Open statement"},
        {"Sub A()\nx = 1 +\nEnd Sub\n", "Expected expression"},
    };
    for (const auto& c : cases) {
        const CCompiledModule compiled(c.source);
        ASSERT_FALSE(compiled.errors.empty()) << c.source;
        EXPECT_EQ(VbCompiler::ErrorText(compiled.errors[0].number), Utils::DecodeUtf8(c.message)) << c.source;
        EXPECT_EQ(compiled.Console().rfind(std::string("VBA> ") + c.message + " : ", 0), 0u) << c.source;
    }
}

TEST(VbaCompileErrors, ErrorTextLookupOutsideTheTable)
{
    EXPECT_EQ(VbCompiler::ErrorCount(), 65);
    EXPECT_EQ(VbCompiler::ErrorText(64), u"Expected expression");
    EXPECT_EQ(VbCompiler::ErrorText(65), u"Unknown error");
    EXPECT_EQ(VbCompiler::ErrorText(-1), u"Unknown error");
}

TEST(VbaCompileErrors, ModuleLevelErrorResumesAndLaterProceduresCompile)
{
    const CCompiledModule compiled("Option Compare Text\n"
                                   "x = 1\n"
                                   "Property Get P()\n  x = (\nEnd Property\n"
                                   "Sub Ok()\nEnd Sub\n");
    ASSERT_EQ(compiled.errors.size(), 3u) << compiled.Console();
    EXPECT_EQ(compiled.errors[0].line, 1u);
    EXPECT_EQ(compiled.errors[1].line, 2u);
    EXPECT_EQ(compiled.errors[2].line, 4u);
    // X is declared before the "=" is refused; only the procedure survives
    // beside it.
    ASSERT_EQ(compiled.Root().ChildCount(), 2u);
    ASSERT_NE(compiled.Procedure(1), nullptr);
    EXPECT_EQ(compiled.Procedure(1)->name, u"OK");
}

TEST(VbaCompileErrors, PlaceCountsContinuedLines)
{
    const CCompiledModule compiled("Sub A()\nx = 1 + _\n  2 + _\n  (3\nEnd Sub\n");
    ASSERT_EQ(compiled.errors.size(), 1u);
    EXPECT_EQ(compiled.errors[0].line, 4u);
}

TEST(VbaCompileErrors, StrayKeywordLinesAtModuleLevelAreSkippedQuietly)
{
    const CCompiledModule compiled("Attribute VB_Name = \"Module1\"\nIf x Then\nFor i = 1 To 2\nSub A()\nEnd Sub\n");
    EXPECT_TRUE(compiled.errors.empty());
    EXPECT_EQ(compiled.Console(), "");
    EXPECT_EQ(compiled.Root().ChildCount(), 1u);
}

} // namespace VbaCompileErrorTest
