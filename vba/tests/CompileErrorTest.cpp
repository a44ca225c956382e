/*
 * Pins which module texts the compiler refuses, with what message and line, and how much of the
 * module survives. The tests hand source text to the fixture, which compiles it into a fresh
 * module of a fresh book, and then read the error list, the console and the module's tree. An
 * error inside a body drops its procedure and compiling goes on with the text after it, so
 * positions under the root count just what was kept. A console line is made of the prefix, the
 * message, " : " and the refused text.
 */
#include "CompileFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VbaCompileErrorTest {

using VbaTest::CCompiledModule;

TEST(VbaCompileErrors, BodyErrorReportsItsLineAndLeavesOutOnlyItsProcedure)
{
    const CCompiledModule compiled("Sub A()\nx = (1\nEnd Sub\nSub B()\nx = 1\nEnd Sub\n");
    // The refused line is echoed token by token with blanks between, so "(1" comes back as "( 1",
    // and the two trailing blanks are part of the exact match.
    EXPECT_EQ(compiled.Console(), "VBA> Expected ) : x = ( 1  ");
    ASSERT_EQ(compiled.errors.size(), 1u);
    EXPECT_EQ(compiled.errors[0].number, VbCompiler::Errors::ExpectedCloseParen);
    EXPECT_EQ(compiled.errors[0].module, u"Module1");
    EXPECT_EQ(compiled.errors[0].line, 2u);
    // A is gone, not kept half built, so B moves up to root position 0.
    ASSERT_EQ(compiled.Root().ChildCount(), 1u);
    EXPECT_EQ(compiled.Procedure(0)->name, u"B");
}

TEST(VbaCompileErrors, MessagesOfRefusedText)
{
    // Each text is paired with the message of its first error. Further errors that the same text
    // may raise are not checked, so a new row needs its intended mistake to come first.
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
        // Has to be an ASSERT: the next line reads errors[0], which does not exist in an empty
        // vector.
        ASSERT_FALSE(compiled.errors.empty()) << c.source;
        EXPECT_EQ(VbCompiler::ErrorText(compiled.errors[0].number), Utils::DecodeUtf8(c.message)) << c.source;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The echoed source after " : " is left open.
        EXPECT_EQ(compiled.Console().rfind(std::string("VBA> ") + c.message + " : ", 0), 0u) << c.source;
    }
}

TEST(VbaCompileErrors, ErrorTextLookupOutsideTheTable)
{
    // With 66 messages the valid numbers run from 0 to 65, so 66 is the first one past the end and
    // -1 the first one below. Both must give the fallback text instead of reading outside the
    // table.
    EXPECT_EQ(VbCompiler::ErrorCount(), 66);
    EXPECT_EQ(VbCompiler::ErrorText(64), u"Expected expression");
    EXPECT_EQ(VbCompiler::ErrorText(66), u"Unknown error");
    EXPECT_EQ(VbCompiler::ErrorText(-1), u"Unknown error");
}

// A value of a Type is made with all its elements: a Type holding a value
// of itself, in an element or a fixed array, directly or through other
// Types, would be made without end. Each such Type is left out with a
// compile error at the line of its name; the rest of the module compiles.
// A dynamic array of itself, empty until ReDim, is no such hold.
TEST(VbaCompileErrors, TypeHoldingItselfIsLeftOut)
{
    const struct {
        const char* source;
        std::vector<std::u16string> kept;
        std::vector<std::uint32_t> refusedLines;
    } cases[] = {
        {"Type T\n  Kids(9) As T\nEnd Type\n", {}, {1}},
        {"Type T\n  N As Long\n  Following As T\nEnd Type\n", {}, {1}},
        {"Type A\n  Bs(3) As B\nEnd Type\nType B\n  N As Long\n  Grid(2, 2) As a\nEnd Type\n", {}, {1, 4}},
        {"Type Outer\n  Rings(2) As Ring\nEnd Type\nType Ring\n  Inner As Ring\nEnd Type\n", {u"Outer"}, {4}},
        {"Type T\n  Kids() As T\n  N As Long\nEnd Type\n", {u"T"}, {}},
        {"Type A\n  Bs(3) As B\nEnd Type\nType B\n  Back() As A\nEnd Type\n", {u"A", u"B"}, {}},
        {"Type Leaf\n  N As Long\nEnd Type\nType Tree\n  Leaves(9) As Leaf\n  Top As Leaf\nEnd Type\n",
         {u"Leaf", u"Tree"}, {}},
    };
    for (const auto& c : cases) {
        // The added procedure shows that the rest of the module still compiles after a refused
        // Type.
        const CCompiledModule compiled(std::string(c.source) + "Sub After()\nEnd Sub\n");
        std::vector<std::uint32_t> lines;
        for (const auto& error : compiled.errors) {
            EXPECT_EQ(error.number, VbCompiler::Errors::TypeHoldsItself) << c.source;
            lines.push_back(error.line);
        }
        // Compares count and order together: one error for each refused Type, in the order of the
        // lines, and none for the others.
        EXPECT_EQ(lines, c.refusedLines) << c.source;
        std::vector<std::u16string> kept;
        std::size_t procedures = 0;
        for (const auto& child : compiled.Root().Children()) {
            if (const auto* type = VBE::NodeAs<VBE::Nodes::CType>(child.get()))
                kept.push_back(type->name);
            // The comparison yields a bool, which adds 1 for a procedure and 0 for other nodes.
            procedures += VBE::NodeAs<VBE::Nodes::CFunction>(child.get()) != nullptr;
        }
        EXPECT_EQ(kept, c.kept) << c.source;
        EXPECT_EQ(procedures, 1u) << c.source;
        if (!c.refusedLines.empty())
            EXPECT_EQ(compiled.Console().rfind("VBA> A Type cannot hold itself", 0), 0u) << compiled.Console();
    }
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
    // Procedure names are stored in upper case, so Ok is found as OK.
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
    // Unlike "x = 1" at module level, which is an error, a loose If or For line is dropped without
    // an error or console text. Neither opens a block that would swallow Sub A, which is the one
    // node left.
    EXPECT_TRUE(compiled.errors.empty());
    EXPECT_EQ(compiled.Console(), "");
    EXPECT_EQ(compiled.Root().ChildCount(), 1u);
}

} // namespace VbaCompileErrorTest
