/*
 * Checks that the compiler and the tree bear extreme input: nesting past the bound, lines of ten
 * megabytes, and trees a million levels deep. Most sources are built from a short piece repeated
 * many times inside Sub A, with a small Sub B behind it. B being found as the last node under the
 * root shows that the compiler recovered after the refusal. Depths are derived from MaxNesting, so
 * the tests follow a change of that bound.
 */
#include "CompileFixture.h"

#include <gtest/gtest.h>

namespace VbaCompileLimitsTest {

using VbaTest::CCompiledModule;

std::string Repeat(std::string_view piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string InSub(const std::string& body) { return "Sub A()\n" + body + "\nEnd Sub\nSub B()\nEnd Sub\n"; }

TEST(VbaCompileLimits, NestingBeyondTheBoundIsACompileError)
{
    const std::size_t deep = VbCompiler::MaxNesting + 50;
    // Nesting is reached by different routes: parentheses, operator chains, signs, calls, If
    // blocks, one-line Ifs and a directive. A chain such as 1 + 1 + 1 counts too, though it has no
    // parentheses, because each further operator puts the tree one level deeper.
    const std::string cases[] = {
        InSub("x = " + Repeat("(", deep) + "1" + Repeat(")", deep)),
        InSub("x = 1" + Repeat(" + 1", deep)),
        InSub("x = 2" + Repeat(" ^ 2", deep)),
        InSub("x = " + Repeat("- ", deep) + "1"),
        InSub("x = " + Repeat("f(", deep) + Repeat(")", deep)),
        InSub(Repeat("If a Then\n", deep) + Repeat("End If\n", deep)),
        InSub(Repeat("If a Then ", deep) + "x"),
        "#If " + Repeat("(", deep) + "1" + Repeat(")", deep) + " Then\n#End If\nSub B()\nEnd Sub\n",
    };
    for (const std::string& source : cases) {
        const CCompiledModule compiled(source);
        ASSERT_FALSE(compiled.errors.empty()) << source.substr(0, 40);
        // The refusal is one clean compile error, and the next procedure
        // still compiles.
        ASSERT_NE(compiled.Procedure(compiled.Root().ChildCount() - 1), nullptr);
        EXPECT_EQ(compiled.Procedure(compiled.Root().ChildCount() - 1)->name, u"B");
    }
}

// Ten megabytes on one line: cut at the token bound and refused, while the
// lines after it still compile.
TEST(VbaCompileLimits, AnOverlongLineIsRefusedWithoutTokenizingAllOfIt)
{
    // The first line is 4 characters times 2.5 million, the second 3 times 3.5 million. The second
    // is a flat argument list, so the nesting bound alone would not stop it.
    const std::string cases[] = {
        InSub("x = " + Repeat("1 + ", 2'500'000) + "1\ny = 2"),
        InSub("Out.Log " + Repeat("1, ", 3'500'000) + "1"),
    };
    for (const std::string& source : cases) {
        const CCompiledModule compiled(source);
        ASSERT_EQ(compiled.errors.size(), 1u);
        EXPECT_EQ(compiled.errors[0].number, VbCompiler::Errors::UnsupportedStatement);
        EXPECT_EQ(compiled.errors[0].line, 2u);
        ASSERT_NE(compiled.Procedure(compiled.Root().ChildCount() - 1), nullptr);
        EXPECT_EQ(compiled.Procedure(compiled.Root().ChildCount() - 1)->name, u"B");
    }
}

TEST(VbaCompileLimits, RealisticDepthsCompile)
{
    // Half the bound must pass, so that the limit does not refuse ordinary programs; the If blocks
    // go to a quarter of it.
    const std::size_t depth = VbCompiler::MaxNesting / 2;
    const std::string cases[] = {
        InSub("x = " + Repeat("(", depth) + "1" + Repeat(")", depth)),
        InSub("x = 1" + Repeat(" + 1", depth)),
        InSub(Repeat("If a Then\n", depth / 2) + Repeat("End If\n", depth / 2)),
    };
    for (const std::string& source : cases) {
        const CCompiledModule compiled(source);
        EXPECT_TRUE(compiled.errors.empty()) << compiled.Console().substr(0, 80);
        EXPECT_EQ(compiled.Root().ChildCount(), 2u);
    }
}

TEST(VbaCompileLimits, DeepTreesAreDestroyedWithoutRecursion)
{
    auto top = std::make_shared<VBE::CNode>();
    VBE::CNode* tip = top.get();
    // Nodes own their children, so top keeps the whole chain alive and tip can be a plain pointer.
    // It is taken before the move, which empties child.
    for (int i = 0; i < 1'000'000; ++i) {
        auto child = std::make_shared<VBE::CNode>();
        VBE::CNode* next = child.get();
        tip->AddChild(std::move(child));
        tip = next;
    }
    // A subtree also held elsewhere outlives the tree it hung in.
    auto shared = std::make_shared<VBE::CNode>();
    shared->AddChild(std::make_shared<VBE::CNode>());
    tip->AddChild(shared);
    // Destructors calling each other would need a stack frame for each of the million levels.
    // Freeing in a loop must also spare nodes with another owner: shared is held here as well, so
    // it has to keep its child.
    top.reset();
    EXPECT_EQ(shared->ChildCount(), 1u);
}

} // namespace VbaCompileLimitsTest
