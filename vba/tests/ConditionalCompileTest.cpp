/*
 * Compiles short modules with #If, #ElseIf, #Else and #Const lines and looks at which procedures
 * are left in the tree. One table holds sources that must compile with no errors, another holds
 * sources whose first error must carry a given message. The last test swaps in an evaluator of its
 * own, which answers true and keeps what it was given, so the hand-over can be checked apart from
 * the evaluation of conditions.
 */
#include "CompileFixture.h"

#include "vba/Nodes.h"

#include <gtest/gtest.h>

namespace VbaConditionalCompileTest {

using VbaTest::CCompiledModule;

// Names of the module's procedures, in order.
std::string Procedures(const CCompiledModule& compiled)
{
    std::string out;
    // Children that are not functions give a null from NodeAs and are skipped, so two procedures A
    // and C read as "A C", with no space at either end.
    for (const auto& child : compiled.Root().Children())
        if (const auto* procedure = VBE::NodeAs<VBE::Nodes::CFunction>(child.get()))
            out += (out.empty() ? "" : " ") + Utils::ToUtf8(procedure->name);
    return out;
}

TEST(VbaConditionalCompile, BranchesFollowTheConditions)
{
    // The rows expect VBA7 and Win32 to hold and Mac not to. With N set to 1 + 1, "#If N" must
    // still leave A out, so a nonzero number alone does not select the branch. In the last row the
    // unfinished "x = (" sits in the branch not taken: the empty error list shows that skipped
    // text raises no syntax error.
    const struct {
        const char* source;
        const char* procedures;
    } cases[] = {
        {"#If VBA7 Then\nSub A()\nEnd Sub\n#Else\nSub B()\nEnd Sub\n#End If\nSub C()\nEnd Sub\n", "A C"},
        {"#If Mac Then\nSub A()\nEnd Sub\n#Else\nSub B()\nEnd Sub\n#End If\nSub C()\nEnd Sub\n", "B C"},
        {"#If Mac Then\nSub A()\nEnd Sub\n#ElseIf Win32 Then\nSub B()\nEnd Sub\n#Else\nSub C()\nEnd Sub\n#End If\n", "B"},
        {"#If Mac Then\nSub A()\nEnd Sub\n#End If\nSub B()\nEnd Sub\n", "B"},
        {"#If Mac Then\n#If VBA7 Then\nSub A()\nEnd Sub\n#End If\n#Else\nSub B()\nEnd Sub\n#End If\n", "B"},
        {"#Const DEBUGGING = True\n#If DEBUGGING Then\nSub A()\nEnd Sub\n#End If\n", "A"},
        {"#Const debugging = False\n#If Not DEBUGGING And VBA7 Then\nSub A()\nEnd Sub\n#End If\n", "A"},
        {"#Const N = 1 + 1\n#If N Then\nSub A()\nEnd Sub\n#End If\nSub B()\nEnd Sub\n", "B"},
        {"Sub A()\n#If VBA7 Then\nx = 1\n#Else\nx = (\n#End If\nEnd Sub\n", "A"},
    };
    for (const auto& c : cases) {
        const CCompiledModule compiled(c.source);
        EXPECT_EQ(Procedures(compiled), c.procedures) << c.source;
        EXPECT_TRUE(compiled.errors.empty()) << c.source << compiled.Console();
    }
}

TEST(VbaConditionalCompile, RefusedDirectives)
{
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"#If VBA7 Then\nSub A()\nEnd Sub\n#Else\nSub B()\nEnd Sub\n", "Expected #EndIf"},
        {"#If Then\n#End If\n", "Expected conditional expression"},
        {"#If VBA7\n#End If\n", "Then expected"},
        {"#Const N 1\n", "Expected '='"},
        {"#Const N =\n", "Expected conditional expression"},
    };
    for (const auto& c : cases) {
        const CCompiledModule compiled(c.source);
        // This has to be an ASSERT, because errors[0] is read next. Errors after the first are not
        // compared.
        ASSERT_FALSE(compiled.errors.empty()) << c.source;
        EXPECT_EQ(Utils::ToUtf8(VbCompiler::ErrorText(compiled.errors[0].number)), c.message) << c.source;
    }
}

// The engine plugs in through this interface; a recording evaluator shows
// what the compiler hands over.
class CRecordingEvaluator : public VbCompiler::CConditionEvaluator {
public:
    bool Evaluate(const VBE::CNode& condition, const VbCompiler::ConditionalConstants& constants,
                  Spreadsheet::Book* book) const override
    {
        // Each call overwrites the fields, so they describe the last condition evaluated.
        seenConstants = constants.size();
        seenBook = book;
        seenValue = condition.Value().ToDouble();
        return true;
    }
    // Evaluate is const in the interface, so the fields it writes must be mutable.
    mutable std::size_t seenConstants = 0;
    mutable Spreadsheet::Book* seenBook = nullptr;
    mutable double seenValue = 0;
};

TEST(VbaConditionalCompile, EvaluatorReceivesConditionConstantsAndBook)
{
    const CRecordingEvaluator evaluator;
    // The #If follows both #Const lines, hence two constants by then. Its condition is the literal
    // 7, a value that can be recognised when read from the node.
    const CCompiledModule compiled("#Const A = 1\n#Const B = 2\n#If 7 Then\nSub A()\nEnd Sub\n#End If\n", evaluator);
    EXPECT_EQ(Procedures(compiled), "A");
    EXPECT_EQ(evaluator.seenConstants, 2u);
    EXPECT_EQ(evaluator.seenBook, compiled.book.Get());
    EXPECT_EQ(evaluator.seenValue, 7);
}

} // namespace VbaConditionalCompileTest
