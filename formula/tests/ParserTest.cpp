/*
 * Tests the formula parser by recording the order in which it calls its hooks. CRecorder overrides
 * the hooks of CParser and turns them into words, so the expected strings read as postfix, with
 * operands before their operator. CTestBook supplies the names, sheets and console the parser
 * works with. A failed parse leaves ok false, and the console text tells a syntax error from an
 * empty formula. Length and nesting limits, string quoting and IsCellLike are tested as well.
 */
#include "formula/Parser.h"
#include "formula/StringConstant.h"
#include "TestBook.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using FormulaParser::CLexem;

// Writes each hook as a short word; the lexem-level hooks (operator,
// punctuation and space lexems) only when asked.
class CRecorder : public FormulaParser::CParser {
public:
    explicit CRecorder(const FormulaParser::IParserBook* book, bool lexems = false)
        : CParser(book), m_lexems(lexems)
    {
    }

    // Clears the trace first, so one recorder can run many formulas in turn. The default origin is
    // on sheet 0, which is why references without a sheet are recorded with @0.
    std::string Run(std::string_view text, _st_origin origin = {0, 1, 1})
    {
        trace.clear();
        ok = ProcessFormula(Utils::CStringRef(text), origin);
        return trace;
    }

    std::string trace;
    bool ok = false;

protected:
    void OperatorLexem(const CLexem& l) override { Lexem("op", l.text); }
    void BinaryOperator(const CLexem& l, uint16_t n) override { Add("bin(" + std::string(l.text) + "," + std::to_string(n) + ")"); }
    void Comparison(const CLexem& l) override { Add("cmp(" + std::string(l.text) + ")"); }
    void UnaryOperator(const CLexem& l) override { Add("un(" + std::string(l.text) + ")"); }
    void CloseBracket(const CLexem&) override { Add("close"); }
    void ArrayConstant(std::string_view span, const _st_variant& v) override
    {
        Add("array(" + std::string(span) + "=" + Utils::ToUtf8(v.ToString()) + ")");
    }
    void Reference(const CLexem& l, const _st_ref& ref) override
    {
        // The number after @ shows how the sheet was resolved: Sheet2 gives 2, and #REF! gives
        // 65535.
        Add("ref(" + std::string(l.text) + "@" + std::to_string(ref.sheet) + ")");
    }
    void EmptyArgument() override { Add("empty"); }
    void FunctionName(const CLexem& l) override { Lexem("fname", l.text); }
    void Function(const CLexem& l, uint16_t n) override { Add("call(" + std::string(l.text) + "," + std::to_string(n) + ")"); }
    void Argument(const CLexem&, uint16_t i) override { Lexem("arg", std::to_string(i)); }
    void Constant(const CLexem& l, const _st_variant& v) override
    {
        // Strings go in single quotes to tell them from numbers and errors. The source text is
        // added only where it differs from the value: 1 stays 1, but 1E3 becomes 1E3=1000.
        std::string text = v.IsString() ? "'" + Utils::ToUtf8(v.GetString()) + "'" : Utils::ToUtf8(v.ToString());
        Add(std::string(l.text) == text ? text : std::string(l.text) + "=" + text);
    }
    void PunctuationLexem(const CLexem& l) override { Lexem("p", l.text); }
    void SpaceLexem(const CLexem& l) override { Lexem("sp", l.text); }
    void SpaceBefore(std::string_view s) override { Add("before[" + std::string(s) + "]"); }
    void SpaceAfter(std::string_view s) override { Add("after[" + std::string(s) + "]"); }
    void Reset() override
    {
        // The base class must still get the call, since this override only adds a word. A syntax
        // error after the parse has begun shows as a second reset in the trace.
        CParser::Reset();
        Add("reset");
    }

private:
    void Add(const std::string& word) { trace += trace.empty() ? word : " " + word; }
    void Lexem(const char* hook, std::string_view text)
    {
        if (m_lexems)
            Add(std::string(hook) + "(" + std::string(text) + ")");
    }
    bool m_lexems;
};

// Member order matters: book must exist before parser takes its address. Each test gets a new
// fixture, so console text does not carry over from another test.
struct ParserTest : testing::Test {
    FormulaTest::CTestBook book;
    CRecorder parser{&book};
};

TEST_F(ParserTest, HookTraces)
{
    // A run of + or * becomes one call with all its operands, so 1+2+3 ends in bin(+,3), while
    // 1-2+3 takes two calls of two. A sign binds tighter than ^, making -2^2 equal to (-2)^2 = 4,
    // but looser than an intersection. F( ) has no arguments, yet F(,) has two empty ones.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+2+3", "reset 1 2 3 bin(+,3)"},
        {"=1-2+3", "reset 1 2 bin(-,2) 3 bin(+,2)"},
        {"=1+2-3-4*5*6/7", "reset 1 2 bin(+,2) 3 4 5 6 bin(*,3) 7 bin(/,2) bin(-,3)"},
        {"=SUM(1,,3)", "reset 1 empty 3 call(SUM,3)"},
        {"=F()", "reset call(F,0)"},
        {"=F(1,)", "reset 1 empty call(F,2)"},
        {"=F(,)", "reset empty empty call(F,2)"},
        // Spaces alone are an omitted argument as well.
        {"=ROUND(2.5, )", "reset 2.5 empty call(ROUND,2)"},
        {"=F( )", "reset call(F,0)"},
        {"=F(  ,1)", "reset empty 1 call(F,2)"},
        {"=F(1, ,2)", "reset 1 empty 2 call(F,3)"},
        {"=(A1,B1)", "reset ref(A1@0) ref(B1@0) bin(,,2) close"},
        {"=SUM(A1,B1)", "reset ref(A1@0) ref(B1@0) call(SUM,2)"},
        {"=SUM((A1,B1))", "reset ref(A1@0) ref(B1@0) bin(,,2) close call(SUM,1)"},
        {"=A1:B2", "reset ref(A1:B2@0)"},
        {"=A1:MyName", "reset ref(A1@0) ref(MyName@5) bin(:,2)"},
        {"=Sheet2!A1:B2", "reset ref(Sheet2!A1:B2@2)"},
        {"='My Sheet'!C3", "reset ref('My Sheet'!C3@3)"},
        {"=-2^2", "reset 2 un(-) 2 bin(^,2)"},
        {"=5%", "reset 5 un(%)"},
        {"=1&\"a\"", "reset 1 \"a\"='a' bin(&,2)"},
        {"=A1>=2", "reset ref(A1@0) 2 cmp(>=)"},
        {"=unknown+1", "reset unknown=#REF! 1 bin(+,2)"},
        {"=#REF!+#N/A", "reset ref(#REF!@65535) #N/A bin(+,2)"},
        {"=TRUE*false", "reset TRUE false=FALSE bin(*,2)"},
        {"={1,\"a\";-2,TRUE}", "reset array({1,\"a\";-2,TRUE}={1,\"a\";-2,TRUE})"},
        {"=1 + 2", "reset 1 2 before[ ] bin(+,2)"},
        // Whitespace between reference terms intersects; ':' binds tighter,
        // ',' and the arithmetic operators looser.
        {"=A1:B2 B1:C3", "reset ref(A1:B2@0) ref(B1:C3@0) bin( ,2)"},
        {"=-A1 B1 C1", "reset ref(A1@0) ref(B1@0) bin( ,2) ref(C1@0) bin( ,2) un(-)"},
        {"=(A1,B1 C1)", "reset ref(A1@0) ref(B1@0) ref(C1@0) bin( ,2) bin(,,2) close"},
        {"=A1 (B1)+1", "reset ref(A1@0) ref(B1@0) close bin( ,2) 1 bin(+,2)"},
        {"=SUM(A1 ,B1 )", "reset ref(A1@0) ref(B1@0) call(SUM,2)"},
        // Whole rows, with and without a sheet, and met by an intersection.
        {"=SUM(1:3)", "reset ref(1:3@0) call(SUM,1)"},
        {"=Sheet2!5:5", "reset ref(Sheet2!5:5@2)"},
        {"=$2:$4", "reset ref($2:$4@0)"},
        {"=A1:C3 2:2", "reset ref(A1:C3@0) ref(2:2@0) bin( ,2)"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parser.Run(text), expected) << text;
        EXPECT_TRUE(parser.ok) << text;
    }
}

TEST_F(ParserTest, LexemHooksKeepTheirOrder)
{
    CRecorder full(&book, true);
    // An argument is reported after its content and before the comma or bracket that ends it, and
    // the call comes before its own closing bracket. A grouping bracket ends with the close hook
    // instead, so the second trace has no p()).
    EXPECT_EQ(full.Run("=SUM( 1 ,2)"),
              "reset fname(SUM) p(() sp( ) 1 sp( ) before[ ] arg(0) p(,) 2 arg(1) call(SUM,2) p())");
    EXPECT_EQ(full.Run("=-(1)"), "reset op(-) p(() 1 close un(-)");
}

TEST_F(ParserTest, OperatorChainsParseFully)
{
    // Powers group from the left: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512. Chained comparisons stay
    // separate calls, and each percent sign is its own step, so 5%% means 0.0005.
    const std::pair<const char*, const char*> cases[] = {
        {"=2^3^2", "reset 2 3 bin(^,2) 2 bin(^,2)"},
        {"=1=1=1", "reset 1 1 cmp(=) 1 cmp(=)"},
        {"=5%%", "reset 5 un(%) un(%)"},
        {"=5% ", "reset 5 un(%)"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parser.Run(text), expected) << text;
        EXPECT_TRUE(parser.ok) << text;
    }
}

TEST_F(ParserTest, NumbersAndErrorLiteralsAreWholeOperands)
{
    // The minus in 1.5E-3 belongs to the exponent and the slash in #DIV/0! to the literal, so
    // neither is recorded as an operator. Lower-case #n/a gives the same error value as #N/A.
    const std::pair<const char*, const char*> cases[] = {
        {"=1E3+1.5E-3", "reset 1E3=1000 1.5E-3=0.0015 bin(+,2)"},
        {"=.5", "reset .5=0.5"},
        {"=#DIV/0!", "reset #DIV/0!"},
        {"=#NAME?", "reset #NAME?"},
        {"=#n/a", "reset #n/a=#N/A"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parser.Run(text), expected) << text;
        EXPECT_TRUE(parser.ok) << text;
    }
}

TEST_F(ParserTest, StringConstantsUndoubleTheirQuotes)
{
    EXPECT_EQ(parser.Run("=\"a\"\"b\""), "reset \"a\"\"b\"='a\"b'");
    // Four quotes are two delimiters around one doubled quote, which leaves a single quote
    // character.
    EXPECT_EQ(parser.Run("=\"\"\"\""), "reset \"\"\"\"='\"'");
    EXPECT_EQ(parser.Run("=\"\""), "reset \"\"=''");
    // QuoteString adds the delimiters and doubles the inner quotes; UnquoteString undoes both.
    EXPECT_EQ(FormulaParser::QuoteString(u"a\"b"), u"\"a\"\"b\"");
    EXPECT_EQ(FormulaParser::UnquoteString("\"x\"\"\""), u"x\"");
}

TEST_F(ParserTest, SyntaxErrorsGoToTheConsole)
{
    // The operand has already been reported when the missing bracket is noticed. The second reset
    // tells a derived class to drop what it has built so far.
    EXPECT_EQ(parser.Run("=(1"), "reset 1 reset");
    EXPECT_FALSE(parser.ok);
    EXPECT_EQ(book.console.Text(), u"Formula: =(1\r\n  ')' expected");

    // After =SUM(1 only the bracket is missing, so the message can name it. =SUM( breaks off where
    // an argument could still start and gets the general message.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"=SUM(1", u"')' after function call is expected."},
        {"=1+", u"Error in formula"},
        {"=SUM(", u"Error in formula"},
        {"=1 2", u"Error in formula"},         // left over after a complete formula
        {"=SUM(0:0)", u"Error in formula"},     // rows the book does not read
        {"=1:A1", u"Error in formula"},        // a row joins only a row
        {"=1)", u"Error in formula"},
        {"=*5", u"Error in formula"},          // only a sign may lead an operand
        {"=<5", u"Error in formula"},
        {"=)", u"Error in formula"},
        {"=\"abc", u"Error in formula"},       // unterminated string
        {"={1,A1}", u"Error in formula"},      // only constants in an array
        {"={1 2}", u"Error in formula"},
        {"={1,2", u"Error in formula"},
        {"=   ", u"Error in formula"},
    };
    for (const auto& [text, message] : cases) {
        // The whole console text is compared, so each case needs a book without the messages of
        // earlier ones.
        FormulaTest::CTestBook fresh;
        CRecorder recorder(&fresh);
        recorder.Run(text);
        EXPECT_FALSE(recorder.ok) << text;
        EXPECT_EQ(fresh.console.Text(), u"Formula: " + Utils::DecodeUtf8(text) + u"\r\n  " + message) << text;
    }
}

TEST_F(ParserTest, EmptyFormulasFailWithOnlyTheReset)
{
    // Neither text holds anything to parse. The result is a failure without a message, so callers
    // cannot count on console text whenever ProcessFormula returns false.
    for (const char* text : {"", "="}) {
        EXPECT_EQ(parser.Run(text), "reset") << text;
        EXPECT_FALSE(parser.ok);
    }
    EXPECT_TRUE(book.console.Text().empty());
}

TEST(ParserLimits, DeepOrLongFormulasGiveErrorsNotCrashes)
{
    // Builds 1001 operands, one more than the chain that is accepted at the end of this test.
    std::string run = "=1";
    for (int i = 0; i < 1000; ++i)
        run += "+1";
    // The texts are too long for the console to take the message line too.
    for (const std::string& text : {"=" + std::string(5000, '(') + "1" + std::string(5000, ')'),
                                    "=" + std::string(100000, '-') + "1", run}) {
        FormulaTest::CTestBook book;
        CRecorder parser(&book);
        parser.Run(text);
        EXPECT_FALSE(parser.ok);
        // The prefix has 9 characters, so 12 cover it and the first three of the formula. The
        // reason for the failure is not compared here.
        EXPECT_EQ(book.console.Text().substr(0, 12), Utils::DecodeUtf8("Formula: " + text.substr(0, 3)));
    }
    FormulaTest::CTestBook shallow;
    CRecorder nested(&shallow);
    // 200 brackets exceed the nesting limit, yet the text is short enough for the reason to reach
    // the console.
    nested.Run("=" + std::string(200, '(') + "1" + std::string(200, ')'));
    EXPECT_FALSE(nested.ok);
    EXPECT_NE(shallow.console.Text().find(u"  Formula is nested too deeply"), std::u16string::npos);
    FormulaTest::CTestBook book;
    CRecorder parser(&book);
    // Removes the last "+1", which leaves 1000 operands. Together with the failure above this pins
    // the limit for such a chain to the exact operand.
    run.resize(run.size() - 2);
    parser.Run(run);
    EXPECT_TRUE(parser.ok);
}

TEST_F(ParserTest, MissingConsoleIsAnInternalError)
{
    // The unclosed bracket matters here: it makes the parser report an error, and with no console
    // to take it the result is an exception instead of false.
    book.hasConsole = false;
    EXPECT_THROW(parser.Run("=(1"), CAssertException);
}

TEST(CellLike, Texts)
{
    // A column of up to three letters is enough, so AB and 'My Sheet'!C pass without a row, while
    // ABCD1 has one letter too many. Digits alone, letters after the row, a bare sheet prefix and
    // a range of two cells all fail.
    const std::pair<const char*, bool> cases[] = {
        {"A1", true},        {"AB", true},           {"XFD10", true},  {"$A$1", true}, {"A$1", true},
        {"Sheet1!B2", true}, {"'My Sheet'!C", true}, {"[1]S!A1", true}, {"ABCD1", false}, {"A1B", false},
        {"123", false},      {"", false},            {"Sheet1!", false}, {"A1:B2", false},
    };
    for (const auto& [text, cellLike] : cases)
        EXPECT_EQ(FormulaParser::IsCellLike(text), cellLike) << text;
}

} // namespace
