/*
 * Pins down what the compiler makes of formula text: the item sequence, the flags, the size limit,
 * and the text written back from packed bytes. Compile leaves the latest items in the book's
 * compiler, where ExpectItems reads them, so each check must come before the next Compile.
 * SetFormula and FormulaText instead go through a cell and test the round trip. Names and console
 * output gather in one book across calls, and several checks rely on that.
 */
#include "formula/tests/EngineTestBook.h"

#include "formula/CalcItem.h"
#include "formula/Limits.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

using namespace CalculationTree;
using EngineTest::CTestBook;

namespace {

// One expected item. For the condition, branch, jump and short-circuit kinds, id is the index of
// the item to go to; for a call, id names the function and count its arguments.
struct Expected {
    uint8_t kind;
    uint16_t id;
    uint16_t count;
};

// The size is asserted first, because the loop indexes the items by the expected length.
void ExpectItems(const CTestBook& book, const std::vector<Expected>& expected)
{
    ASSERT_EQ(book.compiler->ItemCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CItem& item = book.compiler->Items()[i];
        EXPECT_EQ(item.Kind(), expected[i].kind) << "item " << i;
        EXPECT_EQ(item.id, expected[i].id) << "item " << i;
        EXPECT_EQ(item.count, expected[i].count) << "item " << i;
    }
}

// Compiles as if in J10 on the first sheet.
FormulaCompiler::CCompiled Compile(CTestBook& book, const std::string& text)
{
    FormulaCompiler::CCompiled out;
    book.compiler->Compile({0, 9, 9}, Utils::CStringRef(text), out, true);
    return out;
}

} // namespace

TEST(CompilerTest, IfGetsConditionBranchAndJumpItems)
{
    CTestBook book;
    ASSERT_GT(Compile(book, "=IF(A1,1)").length, 0u);
    // A1, condition -> IF call, branch -> after the jump, 1, jump -> IF call, IF(2).
    ExpectItems(book, {{ItemOperand, 0, 0}, {ItemIfCondition, 5, 0}, {ItemIfBranch, 5, 0}, {ItemOperand, 0, 0},
                          {ItemIfJump, 5, 0}, {ItemCall, 600, 2}});
    // With no third argument there is no else value, so the branch carries FALSE to push when the
    // condition fails.
    const CItem& branch = book.compiler->Items()[2];
    EXPECT_EQ(branch.Flags() & FlagPushFalse, FlagPushFalse);
    EXPECT_EQ(branch.value.Type(), VariantType::Boolean);
    EXPECT_FALSE(branch.value.ToBool());

    ASSERT_GT(Compile(book, "=IF(A1,1,2)").length, 0u);
    // The branch now goes to 5, the else value, and the jump skips that value to reach the call at
    // 6.
    ExpectItems(book, {{ItemOperand, 0, 0}, {ItemIfCondition, 6, 0}, {ItemIfBranch, 5, 0}, {ItemOperand, 0, 0},
                          {ItemIfJump, 6, 0}, {ItemOperand, 0, 0}, {ItemCall, 600, 3}});
    EXPECT_EQ(book.compiler->Items()[2].Flags() & FlagPushFalse, 0);
}

TEST(CompilerTest, ShortCircuitsFollowEachFactorButNotDivisionOrPower)
{
    CTestBook book;
    ASSERT_GT(Compile(book, "=A1*B1").length, 0u);
    // The call is item 4, so target 5 lies just past the product. count tells which factor the
    // short-circuit follows, from 0.
    ExpectItems(book, {{ItemOperand, 0, 0}, {ItemZeroShortCircuit, 5, 0}, {ItemOperand, 0, 0},
                          {ItemZeroShortCircuit, 5, 1}, {ItemCall, 3, 2}});
    // Targets inside IF move with the inserted items.
    ASSERT_GT(Compile(book, "=IF(A1,B1*2,3)").length, 0u);
    // Three items now stand before the product, so its targets of 5 become 8, the jump after the
    // multiplication.
    ExpectItems(book, {{ItemOperand, 0, 0}, {ItemIfCondition, 10, 0}, {ItemIfBranch, 9, 0}, {ItemOperand, 0, 0},
                          {ItemZeroShortCircuit, 8, 0}, {ItemOperand, 0, 0}, {ItemZeroShortCircuit, 8, 1},
                          {ItemCall, 3, 2}, {ItemIfJump, 10, 0}, {ItemOperand, 0, 0}, {ItemCall, 600, 3}});
    for (const char* text : {"=A1/B1", "=A1^B1", "=POWER(A1,2)"}) {
        ASSERT_GT(Compile(book, text).length, 0u) << text;
        for (uint16_t i = 0; i < book.compiler->ItemCount(); ++i)
            EXPECT_NE(book.compiler->Items()[i].Kind(), ItemZeroShortCircuit) << text;
    }
}

TEST(CompilerTest, ItemLimitIsOneThousand)
{
    // "-1" then 499 alternating operators: 1 + 2 * 499 + 1 = 1000 items.
    std::string text = "=-1";
    // Each turn adds an operand and a call; the limit itself is allowed, and only a formula past
    // it fails.
    for (int i = 0; i < 499; ++i)
        text += i % 2 ? "+1" : "-1";
    CTestBook book;
    EXPECT_GT(Compile(book, text).length, 0u);
    EXPECT_EQ(book.compiler->ItemCount(), MaxItems);
    EXPECT_EQ(book.console.Text().find(u"exceeds"), std::u16string::npos);

    text += "*1";  // one more operand and call, then its short-circuits
    const FormulaCompiler::CCompiled out = Compile(book, text);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_NE(book.console.Text().find(u"FC>  Formula '" + Utils::DecodeUtf8(text) +
                                       u"' exceeds maximum number of commands (1000)"),
        std::u16string::npos)
        << Utils::ToUtf8(book.console.Text());
}

TEST(CompilerTest, FormulaFlagsAndUnknownNames)
{
    CTestBook book;
    EXPECT_EQ(Compile(book, "=NOW()").flags, FormulaCompiler::FlagVolatile);
    EXPECT_EQ(Compile(book, "=RANDBETWEEN(1,6)").flags, FormulaCompiler::FlagVolatile);
    EXPECT_EQ(Compile(book, "=1+2").flags, 0);
    EXPECT_EQ(Compile(book, "=A1:B2").flags, 0);
    EXPECT_EQ(Compile(book, "=SUM(A1:A3)").flags, 0);
    // Here a defined name brings the flag, while the plain areas above do not.
    EXPECT_EQ(Compile(book, "=SUM(A1:Total)").flags, FormulaCompiler::FlagReferenceResult);

    // An unknown identifier becomes a defined name that holds #NAME?.
    ASSERT_GT(Compile(book, "=Total+1").length, 0u);
    ASSERT_EQ(book.names.size(), 1u);
    EXPECT_EQ(book.names[0].text, u"Total");
    EXPECT_EQ(book.names[0].value.GetError(), uint32_t(Spreadsheet::ErrorName));
    const _st_ref* ref = book.compiler->Items()[0].value.GetRef();
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->IsName());
    // Total is already in the book, so using it again adds no second name.
    EXPECT_EQ(Compile(book, "=Total").flags, FormulaCompiler::FlagReferenceResult);
    EXPECT_EQ(book.names.size(), 1u);

    // An unknown function is a user call by its index in the name table.
    ASSERT_GT(Compile(book, "=MyFunc(1,2)").length, 0u);
    ExpectItems(book, {{ItemOperand, 0, 0}, {ItemOperand, 0, 0}, {ItemUserCall, 0, 2}});
    // Other is new and takes index 1; MyFunc is found again at 0. The last item is the addition of
    // the two.
    ASSERT_GT(Compile(book, "=Other()+MyFunc()").length, 0u);
    ExpectItems(book, {{ItemUserCall, 1, 0}, {ItemUserCall, 0, 0}, {ItemCall, 1, 2}});
}

TEST(CompilerTest, CellFormulasStoreRelativeReferences)
{
    CTestBook book;
    // Seen from C5, A1 is 4 rows up and 2 columns left; from F10 it is 9 up and 5 left. $B$2 is
    // fixed in both.
    ASSERT_TRUE(book.SetFormula(0, 4, 2, "=A1+$B$2"));  // in C5
    ASSERT_TRUE(book.SetFormula(0, 9, 5, "=A1+$B$2"));  // in F10
    // The same text at another cell packs A1 by its offset, so the bytes differ...
    EXPECT_NE(book.FormulaAt(0, 4, 2)->bytes, book.FormulaAt(0, 9, 5)->bytes);
    // ...and come back as written.
    EXPECT_EQ(book.FormulaText(0, 4, 2), u"=A1+$B$2");
    EXPECT_EQ(book.FormulaText(0, 9, 5), u"=A1+$B$2");
}

TEST(CompilerTest, FormulaTextRoundTrip)
{
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"=(A1,B1)", u"=(A1,B1)"},
        {"=-A1", u"=-A1"},
        {"=5%", u"=5%"},
        {"=\"a\"\"b\"", u"=\"a\"\"b\""},
        {"=IF(A1,1,\"x\")", u"=IF(A1,1,\"x\")"},
        {"=A1*(B1+2)", u"=A1*(B1+2)"},
        {"=SUM(A1:B3,Sheet2!C4)", u"=SUM(A1:B3,Sheet2!C4)"},
        {"=MyFunc(1,,3)", u"=MyFunc(1,,3)"},
        {"=1 + 2", u"=1+ 2"},  // space before an operator is not kept,
    };
    CTestBook book;
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(book.SetFormula(0, 20, 3, text)) << text;
        EXPECT_EQ(book.FormulaText(0, 20, 3), expected) << text;
    }
}

// Formula text is how books are saved: a number must read back as the very
// same double, however small, large or long.
TEST(CompilerTest, FormulaTextKeepsNumbersExactly)
{
    // The digits written may differ from those typed as long as they read as the same double:
    // -4.9E-324 and -5E-324 both mean the negative double nearest zero, and 123456789012345678
    // needs only 17 digits.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"=A1+0.0000000000005", u"=A1+5E-13"},
        {"=A1*1E-13", u"=A1*1E-13"},
        {"=1E-300", u"=1E-300"},
        {"=1.5E300", u"=1.5E+300"},
        {"=0.1+0.30000000000000004", u"=0.1+0.30000000000000004"},
        {"=2.5E-320", u"=2.5E-320"},
        {"=123456789012345678.0", u"=1.2345678901234568E+17"},
        {"=1797693134862315E293", u"=1.797693134862315E+308"},
        {"={0.1,-4.9E-324;1234567,1E+22}", u"={0.1,-5E-324;1234567,1E+22}"},
    };
    CTestBook book;
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(book.SetFormula(0, 3, 3, text)) << text;
        // Copied, because the second SetFormula replaces the formula in this cell.
        const std::vector<uint8_t> packed = book.FormulaAt(0, 3, 3)->bytes;
        const std::u16string written = book.FormulaText(0, 3, 3);
        EXPECT_EQ(written, expected) << text;
        ASSERT_TRUE(book.SetFormula(0, 3, 3, Utils::ToUtf8(written))) << text;
        EXPECT_EQ(book.FormulaAt(0, 3, 3)->bytes, packed) << text;  // the same doubles, bit for bit
    }
}

TEST(CompilerTest, SyntaxErrorsProduceNothing)
{
    CTestBook book;
    for (const char* text : {"", "=", "=(1", "=SUM(1", "=1+"}) {
        const FormulaCompiler::CCompiled out = Compile(book, text);
        EXPECT_EQ(out.length, 0u) << text;
    }
    // The console keeps the output of all five compiles, so the message for =(1 is still found
    // after the later ones.
    EXPECT_NE(book.console.Text().find(u"FC> Formula: =(1"), std::u16string::npos) << Utils::ToUtf8(book.console.Text());
}
