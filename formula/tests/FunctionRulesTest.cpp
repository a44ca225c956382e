// Rules the reference table cannot show: random numbers, element-by-element
// shapes, the registry binding, wildcards and the value comparisons, and that
// every handler writes a result.

#include "FunctionTestSupport.h"

#include "formula/Arguments.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/NumberRules.h"
#include "formula/tests/EngineTestBook.h"

#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using FunctionTest::CTestBook;
using FunctionTest::Describe;
using FunctionTest::Evaluate;

TEST(FunctionRules, AcceptanceCases)
{
    // The book starts empty, which is enough here because the formulas carry their operands as
    // constants. Two results need a second look: 1.005*100 is slightly below 100.5 in binary, so
    // ROUND(1.005,2) reaches 1.01 only after rounding to fifteen digits, and MOD(-3,2) is 1
    // because the remainder takes the sign of the divisor.
    CTestBook book;
    const std::pair<const char*, const char*> cases[] = {
        {"=ROUND(2.5,0)", "n:3"},
        {"=ROUND(-2.5,0)", "n:-3"},
        {"=ROUND(1.005,2)", "n:1.01"},
        {"=ROUNDUP(-2.5,0)", "n:-3"},
        {"=ROUNDDOWN(-0.25,1)", "n:-0.2"},
        {"=MOD(-3,2)", "n:1"},
        {"=SUMPRODUCT({1,2,3},{4,5,6})", "n:32"},
        {"=SUMPRODUCT({1,2,3},{4,5})", "e:#VALUE!"},
        {"=\"3\"+1", "n:4"},
        {"=\"abc\"+1", "e:#VALUE!"},
        {"=TRUE+TRUE", "n:2"},
        {"=FIND(\"B\",\"abc\")", "e:#VALUE!"},
        {"=SEARCH(\"B\",\"abc\")", "n:2"},
        {"=SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", "s:aba"},
        {"=PROPER(\"hello, world-wide\")", "s:Hello, World-Wide"},
        {"=TRIM(\"  a   b  \")", "s:a b"},
        {"=VALUE(\"12abc\")", "e:#VALUE!"},
        {"=SUBSTITUTE(\"abc\",\"\",\"x\")", "s:abc"},
    };
    // These cases compare the described text, so both the kind and the value of a result must
    // agree: "n:3" does not equal "s:3". The formula is streamed after the check to name the
    // failing row of the table.
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(Describe(Evaluate(book, formula, false)), expected) << formula;
    // A row of two and a column of two spread over a 2x2 result, which Describe lists row by row:
    // 1+10, 2+10, 1+20, 2+20.
    EXPECT_EQ(Describe(Evaluate(book, "={1,2}+{10;20}", true)), "a2x2:n:11|n:12|n:21|n:22");
    EXPECT_EQ(Describe(Evaluate(book, "={1,2}&\"x\"", true)), "a1x2:s:1x|s:2x");
}

// The rounding to fifteen digits that ROUND, MOD, EVEN and ODD share gives
// what reading the number's fifteen-digit text back gives: for numbers of
// every magnitude, and for those lying next to half way between two
// fifteen-digit decimals, where only the exact binary value decides.
TEST(FunctionRules, FifteenDigitsAreTheNumbersDecimalTextReadBack)
{
    // "%.14e" prints one digit before the point and fourteen after it, fifteen significant digits
    // at any magnitude. Reading that text back gives the reference value.
    const auto byText = [](double x) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.14e", x);
        return std::strtod(buffer, nullptr);
    };
    // The fixed seed repeats the same numbers on each run of a build, so a failure can be
    // reproduced.
    std::mt19937_64 random(160);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 18);
    std::uniform_int_distribution<int64_t> digits(100000000000000, 999999999999999);
    // Hand-picked values that random ones would hardly hit. 1e15 - 0.5 is 999999999999999.5, whose
    // rounding can carry into a new digit. The neighbours 123456789012345.5 and 123456789012344.5
    // are held exactly and are true ties, one after an odd digit and one after an even digit, so a
    // different rule for ties shows in one of them.
    std::vector<double> numbers = {1.005 * 100, 0.1 + 0.2, 1e15 - 0.5, 99999999999999.95, 1e-8, 123456789012345.5,
                                   123456789012344.5, 4.35 * 100, 2.675, 1.0 / 3, 7e14 / 26, 12345.0 / 26};
    for (int k = 0; k < 200000; ++k) {
        // One scale serves both the plain random number and the near-tie below it, so the two
        // spread over the same range of exponents.
        const double scale = std::pow(10.0, exponent(random));
        numbers.push_back(mantissa(random) * scale);
        // Sixteen digits ending in 5: half way between two of fifteen,
        // as near as a double comes.
        numbers.push_back(static_cast<double>(digits(random) * 10 + 5) / scale / 10);
        // Dividing by 26 mostly gives an endless decimal, so these quotients have digits well past
        // the fifteenth.
        numbers.push_back(static_cast<double>(digits(random)) / 26);
    }
    int wrong = 0;
    for (const double x : numbers)
        for (const double number : {x, -x}) {
            const double expected = byText(number);
            const double got = FunctionFactory::ToSignificant15(number);
            // The count goes up only on a mismatch, because && skips the increment otherwise. All
            // mismatches are counted, but only the first five are printed, in hexadecimal so that
            // the exact bits can be read.
            if (got != expected && ++wrong <= 5)
                ADD_FAILURE() << std::hexfloat << number << ": " << got << " against " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(FunctionRules, SubtotalSkipsNestedSubtotalsAndHiddenRows)
{
    // The book stores values, not formulas, so A3 holds the finished 3, and the flag passed with
    // it is what CallsSubtotal reports.
    CTestBook book;
    book.Set("A1", 1.0);
    book.Set("A2", 2.0);
    book.Set("A3", 3.0, true);  // =SUBTOTAL(9,A1:A2)
    book.Set("A4", 40.0);
    // Rows count from zero here, so row 3 is the row of A4.
    book.HideRow(3);
    // Code 9 leaves out the nested subtotal in A3 but keeps the hidden row: 1+2+40.
    EXPECT_EQ(Describe(Evaluate(book, "=SUBTOTAL(9,A1:A4)", false)), "n:43");
    // Code 109 also drops the hidden A4, which leaves 1+2.
    EXPECT_EQ(Describe(Evaluate(book, "=SUBTOTAL(109,A1:A4)", false)), "n:3");
    // SUM heeds neither the mark nor the hidden row, so all four values count: 1+2+3+40.
    EXPECT_EQ(Describe(Evaluate(book, "=SUM(A1:A4)", false)), "n:46");
}

TEST(FunctionRules, TextBuildersStopAtTheCellLimit)
{
    // A cell holds at most 32767 characters. 16383 copies of two characters make 32766 and fit,
    // while 16384 copies make 32768 and do not.
    CTestBook book;
    EXPECT_EQ(Describe(Evaluate(book, "=LEN(REPT(\"ab\",16383))", false)), "n:32766");
    EXPECT_EQ(Describe(Evaluate(book, "=REPT(\"ab\",16384)", false)), "e:#VALUE!");
    // The count itself is far beyond any integer type, so it has to be judged before it is
    // converted or multiplied.
    EXPECT_EQ(Describe(Evaluate(book, "=REPT(\"ab\",1E300)", false)), "e:#VALUE!");
    EXPECT_EQ(Describe(Evaluate(book, "=REPT(REPT(\"x\",30000),2)", false)), "e:#VALUE!");
    // Each operand fits alone, but the joined text would have 33000 characters. The limit
    // therefore applies to the result, for the operator as well as for CONCATENATE below.
    EXPECT_EQ(Describe(Evaluate(book, "=REPT(\"x\",30000)&REPT(\"x\",3000)", false)), "e:#VALUE!");
    EXPECT_EQ(Describe(Evaluate(book, "=CONCATENATE(REPT(\"x\",30000),REPT(\"x\",3000))", false)), "e:#VALUE!");
    // Replacing can lengthen a text too: 20000 characters become 40000.
    EXPECT_EQ(Describe(Evaluate(book, "=SUBSTITUTE(REPT(\"x\",20000),\"x\",\"yy\")", false)), "e:#VALUE!");
}

TEST(FunctionRules, TextKeepsEveryDecimalPlaceItsCodeAsksFor)
{
    // The engine's own TEXT, without a book's formatter: every digit of a
    // value of 300 digits, and as many places as the code has.
    CTestBook book;
    // 1E+299 has 300 digits before the point. With the point and 200 places that makes 501
    // characters.
    EXPECT_EQ(Describe(Evaluate(book, "=LEN(TEXT(1E+299,\"0.\"&REPT(\"0\",200)))", false)), "n:501");
    EXPECT_EQ(Describe(Evaluate(book, "=LEN(TEXT(1.5,\"0.\"&REPT(\"0\",3000)))", false)), "n:3002");
    // The value is a whole number, so its last decimal places must be zeros and not leftovers of a
    // shorter buffer.
    EXPECT_EQ(Describe(Evaluate(book, "=RIGHT(TEXT(1E+299,\"0.\"&REPT(\"0\",200)),3)", false)), "s:000");
}

TEST(FunctionRules, RandomNumbersStayInTheirRange)
{
    CTestBook book;
    // Many draws are needed because one draw would rarely land near a bound. ASSERT ends the test
    // at the first bad value instead of reporting up to thousands of them.
    for (int i = 0; i < 2000; ++i) {
        const double r = Evaluate(book, "=RAND()", false).ToDouble();
        ASSERT_TRUE(r >= 0 && r < 1) << r;
        const double n = Evaluate(book, "=RANDBETWEEN(-2.5,3.5)", false).ToDouble();
        // -2.5 rounds up to -2 and 3.5 to 4, so 4 is allowed although it lies above the bound as
        // written.
        ASSERT_TRUE(n >= -2 && n <= 4 && n == std::floor(n)) << n;
    }
    EXPECT_EQ(Describe(Evaluate(book, "=RANDBETWEEN(5,4)", false)), "e:#NUM!");
    // Both bounds round up.
    EXPECT_EQ(Describe(Evaluate(book, "=RANDBETWEEN(2.5,2.5)", false)), "n:3");
    // Both bounds become 5, which leaves a single possible result although no whole number lies
    // between 4.2 and 4.9.
    EXPECT_EQ(Describe(Evaluate(book, "=RANDBETWEEN(4.2,4.9)", false)), "n:5");
}

TEST(FunctionRules, ElementwiseShapesFollowTheLargestOperand)
{
    // The area A1:C2 holds 1, "x" and an empty cell in its first row, and two empty cells and TRUE
    // in its second.
    CTestBook book;
    book.Set("A1", 1.0);
    book.Set("B1", u"x");
    book.Set("C2", true);
    // Only A1 counts as a number. Neither the empty cells nor TRUE do.
    EXPECT_EQ(Describe(Evaluate(book, "=ISNUMBER(A1:C2)", true)), "a2x3:b:TRUE|b:FALSE|b:FALSE|b:FALSE|b:FALSE|b:FALSE");
    // A 2x3 condition and a 3x1 column give a 3x3 result. The column repeats across, so TRUE in C2
    // picks 2, the second entry. The text "x" is no condition and gives #VALUE!, and empty cells
    // choose the 0. The condition has no third row, so that row is #N/A.
    EXPECT_EQ(Describe(Evaluate(book, "=IF(A1:C2,{1;2;3},0)", true)), "a3x3:n:1|e:#VALUE!|n:0|n:0|n:0|n:2|e:#N/A|e:#N/A|e:#N/A");
    // A bad element spoils its own place in the result and not the whole array.
    EXPECT_EQ(Describe(Evaluate(book, "=SQRT({4,-1,\"a\"})", true)), "a1x3:n:2|e:#NUM!|e:#VALUE!");
    EXPECT_EQ(Describe(Evaluate(book, "={1,2,3}/{1,0,1}", true)), "a1x3:n:1|e:#DIV/0!|n:3");
    // Outside array mode a multi-cell reference meets the home cell's row.
    EXPECT_EQ(Describe(Evaluate(book, "=A1:A3+1", false, "D1")), "n:2");
    // Row 5 does not cross A1:A3, so there is no cell to pick.
    EXPECT_EQ(Describe(Evaluate(book, "=A1:A3+1", false, "D5")), "e:#VALUE!");
}

TEST(FunctionRules, WildcardsAndEscapes)
{
    using FunctionFactory::WildcardMatch;
    // The tilde takes the meaning from the character after it: "a~*" matches the text "a*" but not
    // "ab", and "~~" stands for one tilde. Matching is case-sensitive at this level, as "aXbXc"
    // against "*x*x*" shows, and the pattern must cover the whole text.
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u"abc", u"a*", true},   {u"abc", u"*c", true},    {u"abc", u"a?c", true},  {u"ac", u"a?c", false},
        {u"a*", u"a~*", true},   {u"ab", u"a~*", false},   {u"a?c", u"a~?c", true}, {u"abc", u"a~?c", false},
        {u"", u"*", true},       {u"x~y", u"x~~y", true},  {u"aXbXc", u"*x*x*", false},
        {u"axbxc", u"*x*x*", true}, {u"abc", u"abc*d", false},
    };
    for (const auto& [text, pattern, expected] : cases)
        EXPECT_EQ(WildcardMatch(text, pattern), expected) << Describe(_st_variant(pattern));
    // WildcardFind returns where the match begins, counted from the start of the text and not from
    // the given offset, or npos when there is none.
    EXPECT_EQ(FunctionFactory::WildcardFind(u"xxabbc", u"a*c", 0), 2u);
    EXPECT_EQ(FunctionFactory::WildcardFind(u"xxabbc", u"a*c", 3), std::u16string_view::npos);
    // The match at 0 would need "b" as the second character, so the search moves on to 1.
    EXPECT_EQ(FunctionFactory::WildcardFind(u"aab", u"?b", 0), 1u);
    EXPECT_EQ(FunctionFactory::WildcardFind(u"xa*b", u"a~*", 0), 1u);
    // The question mark needs one character after the "b", and the text ends there.
    EXPECT_EQ(FunctionFactory::WildcardFind(u"xxab", u"a*b?", 0), std::u16string_view::npos);
    // A leading star already matches at the offset where the search starts, so the result is 2 and
    // not the place of the "b".
    EXPECT_EQ(FunctionFactory::WildcardFind(u"abxab", u"*b", 2), 2u);
    // Matching takes one pass per star, not one per star and position: a
    // cell's longest text against patterns that fail only at the end.
    const std::u16string many(32767, u'a');
    EXPECT_EQ(FunctionFactory::WildcardFind(many, u"*b", 0), std::u16string_view::npos);
    EXPECT_FALSE(WildcardMatch(many, u"*a*a*a*b"));
    // The question mark must take the last "a" before the "b", so the stars have to leave it free.
    EXPECT_TRUE(WildcardMatch(many + u"b", u"*a*a*?b"));
}

TEST(FunctionRules, CriteriaMatchTextAgainstNumbersOnlyByEquality)
{
    using FunctionFactory::CCriteria;
    // One value of each kind the criteria must tell apart. An empty cell, an empty text, FALSE and
    // zero are close relatives but do not match alike.
    const _st_variant ten(10.0), textTen(u"10"), text(u"abc"), none, blank(u""), no(false), zero(0.0);
    EXPECT_TRUE(CCriteria::FromText(u"10", 0).Matches(textTen));
    // An ordering criterion compares within one kind, so the text "10" is not measured against the
    // number 10, although the equality criterion above accepts it.
    EXPECT_FALSE(CCriteria::FromText(u">=10", 0).Matches(textTen));
    EXPECT_FALSE(CCriteria::FromText(u">=10", 0).Matches(text));
    EXPECT_TRUE(CCriteria::FromText(u">a", 0).Matches(text));
    EXPECT_FALSE(CCriteria::FromText(u">a", 0).Matches(ten));
    // An empty cell differs from "x" and so passes the inequality.
    EXPECT_TRUE(CCriteria::FromText(u"<>x", 0).Matches(none));
    EXPECT_TRUE(CCriteria::FromText(u"", 0).Matches(blank));
    // An empty criterion accepts empty text but does not treat zero as empty.
    EXPECT_FALSE(CCriteria::FromText(u"", 0).Matches(zero));
    // The text "0" stands for a number and does not match FALSE. Passing the Boolean itself
    // through FromValue does.
    EXPECT_FALSE(CCriteria::FromText(u"0", 0).Matches(no));
    EXPECT_TRUE(CCriteria::FromValue(no, 0).Matches(no));
    EXPECT_TRUE(CCriteria::FromText(u"#N/A", 0).Matches(_st_variant::Error(Spreadsheet::ErrorNA)));
    // An error fails even an inequality, so it is matched by naming it, as in the line above.
    EXPECT_FALSE(CCriteria::FromText(u"<>x", 0).Matches(_st_variant::Error(Spreadsheet::ErrorNA)));
}

TEST(FunctionRules, ValueComparisonsOfTheLookups)
{
    using namespace FunctionFactory;
    // nearOne differs from one by 1e-8, close enough to count as the same key.
    const _st_variant one(1.0), nearOne(1.00000001), text(u"a"), upper(u"A"), none, zero(0.0), no(false),
        error = _st_variant::Error(Spreadsheet::ErrorNA);
    EXPECT_TRUE(ValuesEqual(one, nearOne));
    EXPECT_TRUE(ValuesEqual(text, upper));
    EXPECT_TRUE(ValuesEqual(zero, no));
    EXPECT_TRUE(ValuesEqual(none, zero));
    // An error equals nothing, not even the same error, so a lookup cannot find one as a key.
    EXPECT_FALSE(ValuesEqual(error, error));
    // Across kinds the order is fixed: a number comes before any text.
    EXPECT_TRUE(ValueLess(one, text));
    EXPECT_TRUE(ValueLess(none, text));
    EXPECT_TRUE(ValueGreater(text, one));
    // The order agrees with the tolerance: values that count as equal are not less than each
    // other. Otherwise a search by order and a search by equality could disagree.
    EXPECT_FALSE(ValueLess(one, nearOne));
    EXPECT_TRUE(ValueLess(no, one));
}

TEST(FunctionRules, BindingKeepsTheNamesFormulasAreWrittenWith)
{
    const auto& registry = FunctionTest::Registry();
    // The names must come back with their prefixes, such as "_xlfn." before XOR, since this is the
    // form formulas are written with.
    const std::pair<uint16_t, const char*> cases[] = {
        {204, "CEILING"}, {212, "FLOOR"}, {607, "IFNA"}, {608, "_xlfn.XOR"}, {804, "ISNA"}, {903, "_xludf.NA"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(registry.NameById(id), name);
    // Having a name does not prove that a handler is attached, so a sample of ids is checked for
    // that separately.
    for (uint16_t id : {1, 2, 3, 4, 5, 8, 200, 237, 240, 247, 500, 521, 600, 608, 801, 807, 901, 902, 903})
        EXPECT_TRUE(registry.HasHandler(id)) << id;
}

// A handler that leaves the result slot as it was would show the value of
// an earlier calculation; every handler here writes one for any arguments.
TEST(FunctionRules, EveryHandlerWritesAResult)
{
    CTestBook book;
    book.Set("A1", 2.0);
    // One sample of each kind a handler may meet, the last being a reference to A1:B1, where B1 is
    // not stored.
    const _st_variant samples[] = {_st_variant(), _st_variant(0.0), _st_variant(-1.5), _st_variant(u"x"),
                                   _st_variant(u""), _st_variant(true), _st_variant::Error(Spreadsheet::ErrorNA),
                                   _st_variant(_st_ref(0, 0, 0, 0, 1))};
    for (const auto family : {FunctionFactory::OperatorFunctions(), FunctionFactory::ComparisonFunctions(), FunctionFactory::MathFunctions(),
                              FunctionFactory::AggregateFunctions(), FunctionFactory::LogicalFunctions(),
                              FunctionFactory::InformationFunctions(), FunctionFactory::TextFunctions()}) {
        for (const auto& entry : family) {
            // The counts deliberately ignore what a function expects: with too few or too many
            // arguments a handler must still write something.
            for (uint32_t count = 0; count <= 3; ++count) {
                for (const _st_variant& sample : samples) {
                    for (uint8_t arrayMode = 0; arrayMode <= 1; ++arrayMode) {
                        FunctionFactory::CCallContext c(&book);
                        c.arrayMode = arrayMode;
                        c.home = _st_ref(0, 5, 5);
                        // The context takes pointers into this vector, so it gets its full size
                        // here and must not grow before the handler has run.
                        std::vector<_st_variant> arguments(count, sample);
                        for (_st_variant& argument : arguments)
                            c.arguments.push_back(&argument);
                        _st_variant result;
                        // The slot starts as an object, a kind no handler is expected to return.
                        // If it is still an object afterwards, the handler left it untouched.
                        result.SetObject(nullptr, false);
                        c.result = &result;
                        entry.handler(c);
                        EXPECT_NE(result.Type(), VariantType::Object)
                            << entry.names[0] << " with " << count << " x " << Describe(sample);
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

// A book that cannot name its used range is walked over its stored cells,
// so references to most of a sheet finish at once.
TEST(FunctionRules, HugeAreasAreBoundedByTheStoredCells)
{
    // This is the engine's book, not the one named by the using declaration at the top: here
    // formulas are stored in cells and calculated by the engine.
    EngineTest::CTestBook book;
    // The functions go into the book's own registry before the formulas are entered.
    FunctionFactory::BindWorksheetFunctions(book.registry);
    // Values and formulas are stored with loading set. Once it is cleared, the engine is rebuilt
    // and then calculates everything, and only then are the results read.
    book.loading = true;
    book.SetValue(0, 0, 0, 1.0);
    // The far corner of the area is XFD1000000, so the area spans 1000000 rows by 16384 columns,
    // over 16 billion cells, of which three are stored.
    book.SetValue(0, 999999, 16383, 2.0);
    book.SetValue(0, 5, 7, u"x");
    // The formulas stand in row 1000001, just below the area, so none of them refers to itself.
    ASSERT_TRUE(book.SetFormula(0, 1000000, 0, "=SUM(A1:XFD1000000)"));
    ASSERT_TRUE(book.SetFormula(0, 1000000, 1, "=SUMPRODUCT(A1:XFD1000000,A1:XFD1000000)"));
    ASSERT_TRUE(book.SetFormula(0, 1000000, 2, "=SUMIF(A1:XFD1000000,\">0\")"));
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Describe(book.Value(0, 1000000, 0)), "n:3");
    // 1*1 + 2*2, with the text in H6 counting as zero.
    EXPECT_EQ(Describe(book.Value(0, 1000000, 1)), "n:5");
    EXPECT_EQ(Describe(book.Value(0, 1000000, 2)), "n:3");
}

} // namespace
