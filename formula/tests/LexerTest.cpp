/*
 * Runs the lexer over short formulas and compares the lexems with an expected string. Trace does
 * the work for every test: it lexes the text into a vector and joins each kind number and text
 * with bars. The kinds are written as plain numbers, so renumbering them breaks the expected
 * strings. An optional probe lets a test decide which texts count as references.
 */
#include "formula/Lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace FormulaParser;

// "kind:text|kind:text..." for a compact comparison.
std::string Trace(std::string_view text, const IRangeProbe* probe = nullptr)
{
    std::vector<CLexem> lexems;
    Lex(text, probe, lexems);
    std::string out;
    for (const auto& lexem : lexems) {
        if (!out.empty())
            out += '|';
        out += std::to_string(lexem.kind) + ":" + std::string(lexem.text);
    }
    return out;
}

TEST(Lexer, TokenKinds)
{
    // Kind 5 covers cells, names and function names alike: true alone is kind 6, but FALSE before
    // a parenthesis is 5.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+2", "1:1|3:+|1:2"},
        {"=A1 >= 2", "5:A1|9: |4:>=|9: |1:2"},
        {"=a<>b<c", "5:a|4:<>|5:b|4:<|5:c"},
        {"=\"a\"\"b\"&\"c", "10:\"a\"\"b\"|3:&|10:\"c"},
        {"=SUM(A1:B2,{1;2})", "5:SUM|2:(|5:A1|2::|5:B2|2:,|2:{|1:1|2:;|1:2|2:}|2:)"},
        {"=true+FALSE()", "6:true|3:+|5:FALSE|2:(|2:)"},
        {"=Sheet1!A1*'My Sheet'!B2", "5:Sheet1!A1|3:*|5:'My Sheet'!B2"},
        {"=[1]Data!A1", "5:[1]Data!A1"},
        {"=Table1[[#This Row],[Col]]+R[1]C[-2]", "5:Table1[[#This Row],[Col]]|3:+|5:R[1]C[-2]"},
        {"=5%^2", "1:5|3:%|3:^|1:2"},
        {"1\0+2", "1:1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Trace(text), expected) << text;
    // The explicit length keeps the zero byte inside the text, where a plain literal would end at
    // it; lexing stops there.
    EXPECT_EQ(Trace(std::string_view("=1\0+2", 5)), "1:1");
}

TEST(Lexer, NumbersWithExponentAndLeadingPoint)
{
    EXPECT_EQ(Trace("=1E3+1.5E-3-.5*2.e"), "1:1E3|3:+|1:1.5E-3|3:-|1:.5|3:*|1:2.|5:e");
    // An E without digits after it is no exponent, so the number ends at 1.
    EXPECT_EQ(Trace("=1E+"), "1:1|5:E|3:+");
    EXPECT_EQ(Trace("=A.B"), "5:A.B");
    EXPECT_EQ(Trace("=(.)"), "2:(|2:.|2:)");
}

TEST(Lexer, ErrorLiteralsAreWhole)
{
    EXPECT_EQ(Trace("=#DIV/0!+#NAME?+#n/a+#NULL!+#NUM!+#REF!+#VALUE!"),
              "8:#DIV/0!|3:+|8:#NAME?|3:+|8:#n/a|3:+|8:#NULL!|3:+|8:#NUM!|3:+|8:#REF!|3:+|8:#VALUE!");
    // An unknown error literal ends with its exclamation mark or, as below, before a digit.
    EXPECT_EQ(Trace("=#FOO!x"), "8:#FOO!|5:x");
    EXPECT_EQ(Trace("=#abc1"), "8:#abc|1:1");
}

TEST(Lexer, QuotedSheetExtendsOverColonOnlyForAReference)
{
    struct Probe : IRangeProbe {
        bool IsReferenceText(std::string_view text) const override { return text.find("B2") != text.npos; }
    } probe;
    EXPECT_EQ(Trace("='My Sheet'!A1:B2", &probe), "5:'My Sheet'!A1:B2");
    EXPECT_EQ(Trace("='My Sheet'!A1:C3", &probe), "5:'My Sheet'!A1|2::|5:C3");
    // Without a probe the colon stays separate, as when the probe refuses.
    EXPECT_EQ(Trace("='My Sheet'!A1:B2"), "5:'My Sheet'!A1|2::|5:B2");
}

TEST(Lexer, AnyBytesEndWithoutStalling)
{
    EXPECT_EQ(Trace("=\"abc"), "10:\"abc");
    EXPECT_EQ(Trace("='abc"), "5:'abc");
    EXPECT_EQ(Trace("=[abc"), "5:[abc");
    EXPECT_EQ(Trace("=a[b[c"), "5:a[b[c");
    EXPECT_EQ(Trace("="), "");
    EXPECT_EQ(Trace(""), "");
}

} // namespace
