// Everyday formulas through the compiler, the calculation engine and the
// real registry, on a small sheet: comparisons, coercion of text, numbers
// as text, errors passing on, blank against empty text, lookups and arrays.
// The expected values are those two independent spreadsheet engines agree on.

#include "FunctionTestSupport.h"

#include "formula/tests/EngineTestBook.h"

#include "foundation/ErrorCode.h"
#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CResultCase {
    const char* formula;
    const char* expected;  // as FunctionTest::Describe writes it
};

// The sheet the cases read (0-based row, column):
//   A1:A6  1, 5, "abc", TRUE, (blank), #DIV/0!
//   B1:B6  2, 4, 6, 8, 10, 12
//   C1:C4  "", "x", (blank), 0
//   D1:D4  "apple", "banana", "apricot", "a*c"  with E1:E4  1, 2, 3, 4
//   F1:F3  "3", " 12 ", "2024-01-31" (numbers as text)
//   G1:G6  1, 2, 2, "x", 3, 2 (repeated keys) with H1:H6  10, 20, ..., 60
//   I1:I5  FALSE, TRUE, 1, "b", 5 (keys of mixed kinds) with J1:J5  1, ..., 5,
//   and the same along I8:M8 with I9:M9
class FormulaResultsBook {
public:
    FormulaResultsBook()
    {
        auto set = [&](int32_t row, int32_t column, const _st_variant& v) { book.SetValue(0, row, column, v); };
        book.loading = true;
        const _st_variant a[] = {1.0, 5.0, u"abc", true, _st_variant(), _st_variant::Error(Spreadsheet::ErrorDiv0)};
        for (int32_t r = 0; r < 6; ++r) {
            if (!a[r].IsEmpty())
                set(r, 0, a[r]);
            set(r, 1, 2.0 * (r + 1));
        }
        set(0, 2, u"");
        set(1, 2, u"x");
        set(3, 2, 0.0);
        const char16_t* fruit[] = {u"apple", u"banana", u"apricot", u"a*c"};
        for (int32_t r = 0; r < 4; ++r) {
            set(r, 3, fruit[r]);
            set(r, 4, r + 1.0);
        }
        set(0, 5, u"3");
        set(1, 5, u" 12 ");
        set(2, 5, u"2024-01-31");
        const _st_variant keys[] = {1.0, 2.0, 2.0, u"x", 3.0, 2.0};
        for (int32_t r = 0; r < 6; ++r) {
            set(r, 6, keys[r]);
            set(r, 7, 10.0 * (r + 1));
        }
        const _st_variant mixed[] = {false, true, 1.0, u"b", 5.0};
        for (int32_t k = 0; k < 5; ++k) {
            set(k, 8, mixed[k]);
            set(k, 9, k + 1.0);
            set(7, 8 + k, mixed[k]);
            set(8, 8 + k, k + 1.0);
        }
    }

    // Enters every case in column Z, calculates, and checks each result.
    void Check(const std::vector<CResultCase>& cases)
    {
        const int32_t column = 25;
        for (size_t i = 0; i < cases.size(); ++i)
            ASSERT_TRUE(book.SetFormula(0, static_cast<int32_t>(i) + 100, column, cases[i].formula)) << cases[i].formula;
        book.loading = false;
        book.engine->Rebuild();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        for (size_t i = 0; i < cases.size(); ++i) {
            _st_variant value = book.Value(0, static_cast<int32_t>(i) + 100, column);
            if (const _st_variant::Array* array = value.GetArray(); array != nullptr && std::string(cases[i].expected)[0] != 'a')
                value = array->elements.front();
            const std::string actual = FunctionTest::Describe(value);
            EXPECT_TRUE(Same(cases[i].expected, actual))
                << cases[i].formula << "\n  expected " << cases[i].expected << "\n  actual   " << actual;
        }
    }

    EngineTest::CTestBook book;

    // Numbers to 12 digits; the reference engine that keeps Booleans as 1
    // and 0 and names argument errors "Err:5xx" agrees in those forms.
    static bool Same(const std::string& expected, const std::string& actual)
    {
        if (expected == actual)
            return true;
        if (expected.rfind("e:Err:5", 0) == 0)
            return actual == "e:#NUM!" || actual == "e:#VALUE!";
        if (expected.rfind("n:", 0) != 0 || actual.rfind("n:", 0) != 0)
            return false;
        const double x = std::strtod(expected.c_str() + 2, nullptr), y = std::strtod(actual.c_str() + 2, nullptr);
        return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x));
    }
};

const std::vector<CResultCase> kComparisonOperators = {
    {"=A1>3", "b:FALSE"},
    {"=A2>3", "b:TRUE"},
    {"=IF(A2>3,1,2)", "n:1"},
    {"=0.1+0.2=0.3", "b:TRUE"},
    {"=1E-9=2E-9", "b:FALSE"},
    {"=\"a\"<\"B\"", "b:TRUE"},
    {"=\"a\"=\"A\"", "b:TRUE"},
    {"=TRUE>FALSE", "b:TRUE"},
    {"=0=FALSE", "b:FALSE"},
    {"=1<\"a\"", "b:TRUE"},
    {"=\"z\"<TRUE", "b:TRUE"},
    {"=99>\"1\"", "b:FALSE"},
    {"=A5=0", "b:TRUE"},
    {"=A5=\"\"", "b:TRUE"},
    {"=A5=FALSE", "b:TRUE"},
    {"=A5<1", "b:TRUE"},
    {"=C1=A5", "b:TRUE"},
    {"=A6=1", "e:#DIV/0!"},
    {"=1<>#N/A", "e:#N/A"},
    {"=2>=2", "b:TRUE"},
    {"=2<=1", "b:FALSE"},
    {"=\"abc\"<>\"ABC\"", "b:FALSE"},
    {"=SUMPRODUCT(--(B1:B6>5))", "n:4"},
    {"{={1,5,9}>4}", "a1x3:b:FALSE|b:TRUE|b:TRUE"},
    {"=SUMPRODUCT((B1:B6>5)*(A1:A6<>\"abc\"))", "e:#DIV/0!"},
    {"=SUMPRODUCT((B1:B4>5)*(A1:A4<>\"abc\"))", "n:1"},
    {"=SUM((B1:B6>5)*1)", "e:#VALUE!"},
    {"{=SUM((B1:B6>5)*1)}", "n:4"},
};

TEST(FormulaResults, ComparisonOperators)
{
    FormulaResultsBook book;
    book.Check(kComparisonOperators);
}

const std::vector<CResultCase> kTextReadsAsNumbersDatesAndTimes = {
    {"=\"2024-01-31\"+0", "n:45322"},
    {"=F3+0", "n:45322"},
    {"=\"1/31/2024\"+0", "n:45322"},
    {"=\"31-Jan-2024\"+0", "n:45322"},
    {"=HOUR(\"14:30\")", "n:14"},
    {"=\"2:30 PM\"*24", "n:14.5"},
    {"=\"2024-01-31 12:00\"+0", "n:45322.5"},
    {"=VALUE(\"$1,000\")", "n:1000"},
    {"=VALUE(\"(100)\")", "n:-100"},
    {"=VALUE(\"1 1/2\")", "n:1.5"},
    {"=VALUE(\"50%\")", "n:0.5"},
    {"=VALUE(\" 1.5e3 \")", "n:1500"},
    {"=VALUE(\"1,23\")", "e:#VALUE!"},
    {"=VALUE(\"12abc\")", "e:#VALUE!"},
    {"=\" 12 \"+0", "n:12"},
    {"=F2*2", "n:24"},
    {"=\"\"+1", "e:#VALUE!"},
    {"=C1+1", "e:#VALUE!"},
    {"=\"abc\"+1", "e:#VALUE!"},
    {"=\"TRUE\"+0", "e:#VALUE!"},
    {"=\"1E999\"+0", "e:#VALUE!"},
    {"=COUNTIF(B1:B6,\"> 3\")", "n:5"},
    {"=COUNTIF(B1:B6,\">=1E1\")", "n:2"},
    {"=COUNTIF(F1:F3,\">2024-01-01\")", "n:0"},
    {"=123456789012345678", "n:123456789012345680"},
    {"=1E999", "e:#NUM!"},
    {"=SUM({1E999,1})", "e:#NUM!"},
    {"=IF(\"yes\",1,2)", "e:#VALUE!"},
    {"=IF(\"true\",1,2)", "n:1"},
    {"=MONTH(\"Jan 5, 2024\")", "n:1"},
    {"=DAY(\"5 January 2024\")", "n:5"},
    {"=HOUR(\"6 PM\")", "n:18"},
    {"=MINUTE(\"6:45 PM\")", "n:45"},
    {"=HOUR(\"12 AM\")", "n:0"},
    {"=\"Jan 5, 2024 6 PM\"+0", "n:45296.75"},
    {"=\"6\"+0", "n:6"},
};

TEST(FormulaResults, TextReadsAsNumbersDatesAndTimes)
{
    FormulaResultsBook book;
    book.Check(kTextReadsAsNumbersDatesAndTimes);
}

const std::vector<CResultCase> kNumbersAsText = {
    {"=1234567.891&\"\"", "s:1234567.891"},
    {"=1/3&\"\"", "s:0.333333333333333"},
    {"=2/3&\"\"", "s:0.666666666666667"},
    {"=1E-300&\"\"", "s:1E-300"},
    {"=1E+20&\"\"", "s:1E+20"},
    {"=123456789012345&\"\"", "s:123456789012345"},
    {"=1234567890123456&\"\"", "s:1.23456789012346E+15"},
    {"=0.0001&\"\"", "s:0.0001"},
    {"=-0&\"\"", "s:0"},
    {"=(0.1+0.2)&\"\"", "s:0.3"},
    {"=LEN(1/3)", "n:17"},
    {"=CONCATENATE(1/4,\"x\")", "s:0.25x"},
};

TEST(FormulaResults, NumbersAsText)
{
    FormulaResultsBook book;
    book.Check(kNumbersAsText);
}

// Numbers and single cells joined by + - * / are calculated straight from
// their packed form; every other operand or outcome must still come out as
// the operators give it. Z101 is the first case, Z103 the third.
const std::vector<CResultCase> kPlainArithmetic = {
    {"=A1+B2*2-A2/B1", "n:6.5"},
    {"=Z103*2", "n:12"},
    {"=A2+1", "n:6"},
    {"=$A$2*B$1-(-A1)", "n:11"},
    {"=-A1", "n:-1"},
    {"=+B3", "n:6"},
    {"=A5", "n:0"},
    {"=A5*3+2", "n:2"},
    {"=A3+1", "e:#VALUE!"},
    {"=A4+1", "n:2"},
    {"=A6+1", "e:#DIV/0!"},
    {"=F1*2", "n:6"},
    {"=C1+1", "e:#VALUE!"},
    {"=A1/(B1-2)", "e:#DIV/0!"},
    {"=1E308*10", "e:#NUM!"},
    {"=-1E308-1E308", "e:#NUM!"},
    {"=0.1+0.2-0.3", "n:5.55111512312578E-17"},
    {"=4294967296*2+0.5", "n:8589934592.5"},
    {"=1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+A1))))))))))))))))", "n:18"},
    {"=A1+Z101", "n:7.5"},
    {"=-A1*0", "n:0"},
    {"=-1*A5", "n:-0"},
    {"=0*-A1", "n:-0"},
    {"=(A1-1)*B1", "n:0"},
};

TEST(FormulaResults, PlainArithmetic)
{
    FormulaResultsBook book;
    book.Check(kPlainArithmetic);
}

// A1:A6 holds #DIV/0! in A6.
const std::vector<CResultCase> kErrorsPassOnThroughNumberLists = {
    {"=AVERAGE(1/0,2)", "e:#DIV/0!"},
    {"=AVERAGE(A1:A6)", "e:#DIV/0!"},
    {"=AVERAGE(A1:A5)", "n:3"},
    {"=MEDIAN(A1:A6)", "e:#DIV/0!"},
    {"=STDEV(A1:A6)", "e:#DIV/0!"},
    {"=VAR(A1:A6)", "e:#DIV/0!"},
    {"=SMALL(A1:A6,1)", "e:#DIV/0!"},
    {"=LARGE(A1:A6,1)", "e:#DIV/0!"},
    {"=PERCENTILE(A1:A6,0.5)", "e:#DIV/0!"},
    {"=RANK(1,A1:A6)", "e:#DIV/0!"},
    {"=MODE(A1:A6,1)", "e:#DIV/0!"},
    {"=NPV(0.1,A1:A6)", "e:#DIV/0!"},
    {"=AVERAGEA(A1:A6)", "e:#DIV/0!"},
    {"=OR(A1:A6)", "e:#DIV/0!"},
    {"=AND(A1:A6)", "e:#DIV/0!"},
    {"=OR(TRUE,#N/A)", "e:#N/A"},
    {"=FORECAST(1,A1:A6,B1:B6)", "e:#DIV/0!"},
    {"=MEDIAN({1,2,#N/A})", "e:#N/A"},
};

TEST(FormulaResults, ErrorsPassOnThroughNumberLists)
{
    FormulaResultsBook book;
    book.Check(kErrorsPassOnThroughNumberLists);
}

// C1:C4 holds "", "x", a blank and 0.
const std::vector<CResultCase> kBlankAgainstEmptyText = {
    {"=COUNTA(C1:C4)", "n:3"},
    {"=COUNTIF(C1:C4,\"\")", "n:2"},
    {"=COUNTIF(C1:C4,\"<>x\")", "n:3"},
    {"=COUNTIF(A1:B6,\"\")", "n:1"},
    {"=SUMIF(C1:C4,\"=\",B1:B4)", "n:6"},
    {"=SUMIF(C1:C4,\"<>\",B1:B4)", "n:14"},
    {"=SUMIF(C1:C4,\"\",B1:B4)", "n:8"},
    {"=NOT(A5)", "b:TRUE"},
    {"=NOT(\"x\")", "e:#VALUE!"},
    {"=INDEX(B1:B12,8)", "n:0"},
    {"=IF(TRUE,)", "n:0"},
    {"=A5", "n:0"},
};

TEST(FormulaResults, BlankAgainstEmptyText)
{
    FormulaResultsBook book;
    book.Check(kBlankAgainstEmptyText);
}

// D1:D4 "apple", "banana", "apricot", "a*c" beside 1 to 4.
const std::vector<CResultCase> kExactLookupsTakeWildcards = {
    {"=VLOOKUP(\"ap*\",D1:E4,2,FALSE)", "n:1"},
    {"=VLOOKUP(\"b?nana\",D1:E4,2,FALSE)", "n:2"},
    {"=VLOOKUP(\"a~*c\",D1:E4,2,FALSE)", "n:4"},
    {"=VLOOKUP(\"*x*\",D1:E4,2,FALSE)", "e:#N/A"},
    {"=VLOOKUP(\"apricot\",D1:E4,2,)", "n:3"},
    {"=VLOOKUP(\"apricot\",D1:E4,2,A5)", "n:3"},
    {"=HLOOKUP(\"x*\",C2:C4,1,FALSE)", "s:x"},
    {"=MATCH(\"*cot\",D1:D4,0)", "n:3"},
    {"=MATCH(\"B*\",D1:D4,0)", "n:2"},
    {"=MATCH(\"a?c\",D1:D4,0)", "n:4"},
};

TEST(FormulaResults, ExactLookupsTakeWildcards)
{
    FormulaResultsBook book;
    book.Check(kExactLookupsTakeWildcards);
}

const std::vector<CResultCase> kArraysInsideSumproductAndArrayFormulas = {
    {"=SUMPRODUCT(B1:B5*2)", "n:60"},
    {"=SUMPRODUCT(--(B1:B6>5))", "n:4"},
    {"=SUMPRODUCT((B1:B4>5)*(A1:A4<>\"abc\"))", "n:1"},
    {"=SUMPRODUCT((B1:B6>5)*(A1:A6<>\"abc\"))", "e:#DIV/0!"},
    {"=SUMPRODUCT(LEN(D1:D4))", "n:21"},
    {"=SUM(ROW(A1:A4))", "n:10"},
    {"{=SUM(LEN({\"a\",\"bb\"}))}", "n:3"},
    {"{=SUM(ABS({-1,2,-3}))}", "n:6"},
    {"{=SUM(IF(B1:B6>5,B1:B6))}", "n:36"},
    {"{=TRANSPOSE(A4:A5)}", "a1x2:b:TRUE|n:0"},
    {"{=TRANSPOSE(C2:C4)}", "a1x3:s:x|n:0|n:0"},
};

TEST(FormulaResults, ArraysInsideSumproductAndArrayFormulas)
{
    FormulaResultsBook book;
    book.Check(kArraysInsideSumproductAndArrayFormulas);
}

const std::vector<CResultCase> kRangesPairByPosition = {
    {"=AVERAGEIF(C1:C4,\"<>x\",B1:B4)", "n:5.333333333333333"},
    {"=AVERAGEIFS(B1:B4,C1:C4,\"<>x\")", "n:5.333333333333333"},
    {"=AVERAGEIFS(B1:B4,C1:C3,\"<>x\")", "e:#VALUE!"},
    {"=COUNTIFS(C1:C4,\"\",B1:B4,\">2\")", "n:1"},
    {"=COUNTIFS(C1:C4,\"\",B1:B3,\">2\")", "e:#VALUE!"},
    {"=COUNTIFS(A1:A10,\"\")", "n:5"},
    {"=LOOKUP(3,E1:E4,D1:D4)", "s:apricot"},
    // Blank cells take no place in either vector: the keys 0 and the
    // results 6, 8, 10, 12 pair as the first of each.
    {"=LOOKUP(2.5,C3:C6,B3:B6)", "n:6"},
    {"=LOOKUP(3,E1:E4,C1:C4)", "n:0"},
    {"=LOOKUP(5,J1:J5,A1:A5)", "b:TRUE"},
    {"=SLOPE(B1:B5,A1:A5)", "n:0.5"},
    {"=INTERCEPT(B1:B5,A1:A5)", "n:1.5"},
    {"=FORECAST(3,B1:B5,A1:A5)", "n:3"},
    {"=XNPV(0.1,{-100,110},{43831,44197})", "n:-0.0261089690438794"},
    // Kept on purpose: the average range takes the criteria range's
    // shape from its top-left cell, as SUMIF's sum range does.
    {"=AVERAGEIF(C1:C4,\"\",B1)", "n:4"},
    // Lists of different sizes do not pair.
    {"=SLOPE(B1:B4,A1:A5)", "e:#N/A"},
};

// In array evaluation the conditional functions take a criteria range or
// array one element at a time and give an array of their answers; the
// ranges they test and sum stay whole.
const std::vector<CResultCase> kCriteriaTakenOneAtATime = {
    {"=SUMPRODUCT(COUNTIF(G1:G6,G1:G6))", "n:12"},
    {"=SUMPRODUCT(1/COUNTIF(G1:G6,G1:G6))", "n:4"},
    {"=SUMPRODUCT(SUMIF(G1:G6,G1:G6,H1:H6))", "n:430"},
    {"=SUMPRODUCT(AVERAGEIF(G1:G6,G1:G6,H1:H6))", "n:210"},
    {"=SUMPRODUCT(SUMIFS(H1:H6,G1:G6,G1:G6))", "n:430"},
    {"=SUMPRODUCT(AVERAGEIFS(H1:H6,G1:G6,G1:G6))", "n:210"},
    {"=SUMPRODUCT(COUNTIFS(G1:G6,G1:G6,H1:H6,\">15\"))", "n:11"},
    {"=SUMPRODUCT(COUNTIFS(G1:G6,G1:G6,G1:G6,G1:G6))", "n:12"},
    {"=SUMPRODUCT(COUNTIF(G1:G6,{2,3,\"X\"}))", "n:5"},
    {"=SUMPRODUCT(COUNTIF(G1:G6,\">\"&G1:G3))", "n:6"},
    // Criteria cells past the stored ones are blank and meet nothing here.
    {"=SUMPRODUCT(COUNTIF(G1:G6,G1:G9))", "n:12"},
    {"=SUMPRODUCT(COUNTIF(G1:G1048576,G1:G6))", "n:12"},
    {"=SUMPRODUCT(COUNTIF(G1:G6,G1:H2))", "n:4"},
    {"=SUMPRODUCT(COUNTIF(C1:C4,C1:C4))", "n:5"},
    {"=SUMPRODUCT(COUNTIF(B1:B6,E1:E4))", "n:2"},
    {"=SUMPRODUCT(SUMIF(D1:D4,D1:D4,E1:E4))", "n:10"},
    {"{=COUNTIF(G1:G6,G1:G6)}", "a6x1:n:1|n:3|n:3|n:1|n:1|n:3"},
    // Comparisons over numbers, texts, Booleans, blanks and an error: each
    // kind is ordered among its own.
    {"=SUMPRODUCT(COUNTIF(A1:C6,\">\"&J1:J5))", "n:28"},
    {"=SUMPRODUCT(COUNTIF(A1:C6,\"<\"&J1:J5))", "n:13"},
    {"=SUMPRODUCT(COUNTIF(A1:C6,\">=\"&J1:J5))", "n:32"},
    {"=SUMPRODUCT(COUNTIF(A1:C6,\"<=\"&J1:J5))", "n:17"},
    {"=SUMPRODUCT(COUNTIFS(A1:C6,\">\"&J1:J5))", "n:28"},
    {"=SUMPRODUCT(SUMIF(A1:C6,\">\"&J1:J5,H1:J6))", "n:110"},
    {"=SUMPRODUCT(SUMIFS(H1:J6,A1:C6,\"<=\"&J1:J5))", "n:90"},
    {"=SUMPRODUCT(IFERROR(AVERAGEIF(A1:C6,\"<\"&J1:J5,H1:J6),0))", "n:32"},
    {"=SUMPRODUCT(IFERROR(AVERAGEIFS(H1:J6,A1:C6,\">=\"&J1:J5),0))", "n:43.6666666666667"},
    // The error summed first in the area's order is the answer.
    {"=SUMPRODUCT(ISERROR(SUMIF(H1:J6,\">\"&J1:J5,A1:C6))*1)", "n:5"},
    // An error among the criteria is that element's answer.
    {"=COUNTIF(A1:A6,A6)", "e:#DIV/0!"},
    {"=SUMPRODUCT(ISERROR(COUNTIF(G1:G6,A5:A6))*1)", "n:1"},
    {"=SUMPRODUCT(ISERROR(COUNTIFS(G1:G6,A5:A6))*1)", "n:1"},
    {"=SUMPRODUCT(ISERROR(SUMIF(G1:G6,A5:A6,H1:H6))*1)", "n:1"},
    // A matrix product takes its arguments as arrays.
    {"=SUM(MMULT(COUNTIF(G1:G3,G1:G3),{1,1}))", "n:10"},
};

TEST(FormulaResults, CriteriaTakenOneAtATime)
{
    FormulaResultsBook book;
    book.Check(kCriteriaTakenOneAtATime);
}

// Sorted lookups over keys of mixed kinds: FALSE < TRUE, Booleans rank
// with numbers as 0 and 1, and text ranks above both; the table lookups
// bisect, MATCH and LOOKUP scan. A result vector shorter than the keys
// limits the keys searched to those that have a result.
const std::vector<CResultCase> kLookupsOverMixedKinds = {
    {"=VLOOKUP(TRUE,I1:J5,2)", "n:2"},
    {"=VLOOKUP(FALSE,I1:J5,2)", "n:1"},
    {"=VLOOKUP(2,I1:J5,2)", "n:3"},
    {"=VLOOKUP(\"c\",I1:J5,2)", "n:5"},
    {"=VLOOKUP(0.5,I1:J2,2)", "n:1"},
    {"=VLOOKUP(TRUE,I1:J5,2,FALSE)", "n:2"},
    {"=HLOOKUP(TRUE,I8:M9,2)", "n:2"},
    {"=HLOOKUP(FALSE,I8:M9,2)", "n:1"},
    {"=HLOOKUP(0.5,I8:J9,2)", "n:1"},
    {"=MATCH(TRUE,I1:I5)", "n:2"},
    {"=MATCH(2,I1:I5)", "n:3"},
    {"=LOOKUP(TRUE,I1:I5,J1:J5)", "n:2"},
    {"=LOOKUP(2,I1:I5,J1:J5)", "n:3"},
    {"=LOOKUP(3,E1:E4,D1:D2)", "s:banana"},
    {"=LOOKUP(2,E1:E4,D1:D2)", "s:banana"},
    {"=LOOKUP(9,E1:E4,D1:D3)", "s:apricot"},
    {"=LOOKUP(0,E1:E4,D1:D2)", "e:#N/A"},
};

TEST(FormulaResults, LookupsOverMixedKinds)
{
    FormulaResultsBook book;
    book.Check(kLookupsOverMixedKinds);
}

TEST(FormulaResults, RangesPairByPosition)
{
    FormulaResultsBook book;
    book.Check(kRangesPairByPosition);
}

const std::vector<CResultCase> kFunctionNamesAndRules = {
    {"=NORM.DIST(1,0,1,TRUE)", "n:0.841344746068543"},
    {"=NORM.INV(0.5,3,2)", "n:3"},
    {"=NORM.S.DIST(0,TRUE)", "n:0.5"},
    {"=NORM.S.INV(0.5)", "n:0"},
    // An empty cumulative argument is FALSE: the density.
    {"=NORM.DIST(1,0,1,)", "n:0.241970724519143"},
    {"=NORM.S.DIST(0,)", "n:0.398942280401433"},
    {"=LOGNORM.DIST(1,0,1,)", "n:0.398942280401433"},
    // LOOKUP's vector may be an array expression; its error keys are passed over.
    {"=LOOKUP(2,1/(B1:B6>4),B1:B6)", "n:12"},
    {"=ROWS(NoSuchName)", "e:#NAME?"},
    {"=COLUMNS(NoSuchName)", "e:#NAME?"},
    {"=AREAS((B1:B2,B5:B6,A1))", "n:3"},
    {"=AREAS(B1:B6)", "n:1"},
    {"=COUNTIF((B1:B2,B5:B6),\">3\")", "n:3"},
    {"=SUMIF((B1:B2,B5:B6),\">3\")", "n:26"},
    {"=AVERAGEIF((B1:B2,B5:B6),\">3\")", "n:8.66666666666667"},
    {"=SUMIFS((B1:B2,B5:B6),(B1:B2,B5:B6),\">3\")", "e:#VALUE!"},
    // US 30/360: a span from the end of one February to the end of another.
    {"=YEARFRAC(DATE(2023,2,28),DATE(2024,2,29),0)", "n:1"},
    {"=YEARFRAC(DATE(2024,2,29),DATE(2025,2,28),0)", "n:1"},
    {"=YEARFRAC(DATE(2024,1,31),DATE(2024,2,29),0)", "n:0.0805555555556"},
    {"=LOGNORM.DIST(1,0,1,TRUE)", "n:0.5"},
    {"=LOGNORM.INV(0.5,0,1)", "n:1"},
    {"=CEILING.MATH(2.5,-2)", "n:4"},
    {"=CEILING.MATH(-2.5,2)", "n:-2"},
    {"=CEILING.MATH(-2.5,2,1)", "n:-4"},
    {"=CEILING(2.5,-2)", "e:#NUM!"},
    {"=FLOOR.MATH(-2.5,1,1)", "n:-2"},
    {"=FLOOR.MATH(-2.5)", "n:-3"},
    {"=FLOOR.MATH(2.5,-2)", "n:2"},
    {"=DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "n:30"},
    {"=DAYS360(DATE(2024,2,29),DATE(2024,3,31),TRUE)", "n:31"},
    {"=HOUR(0.99999999)", "n:0"},
    {"=MINUTE(0.99999999)", "n:0"},
    {"=SECOND(0.99999999)", "n:0"},
    {"=SECOND(0.5+29.6/86400)", "n:30"},
    {"=MINUTE(0.5+59.5/86400)", "n:1"},
    {"=HOUR(0.75)", "n:18"},
    {"=MAXA(A3:A4)", "n:1"},
    {"=MINA(A3:A4)", "n:0"},
    {"=MAX(A3:A4)", "n:0"},
    {"=FIXED(1234.567,,TRUE)", "s:1234.57"},
    {"=FIXED(1234.567,1)", "s:1,234.6"},
};

TEST(FormulaResults, FunctionNamesAndRules)
{
    FormulaResultsBook book;
    book.Check(kFunctionNamesAndRules);
}

const std::vector<CResultCase> kR1C1TextInIndirectAndAddress = {
    {"=INDIRECT(\"R3C1\",FALSE)", "s:abc"},
    {"=INDIRECT(\"r2c2\",FALSE)", "n:4"},
    {"=SUM(INDIRECT(\"R1C2:R3C2\",FALSE))", "n:12"},
    {"=SUM(INDIRECT(\"Sheet1!R1C2:R2C2\",FALSE))", "n:6"},
    {"=INDIRECT(\"R0C1\",FALSE)", "e:#REF!"},
    {"=INDIRECT(\"A1\",FALSE)", "e:#REF!"},
    {"=INDIRECT(\"R3C1X\",FALSE)", "e:#REF!"},
    {"=INDIRECT(\"A2\")", "n:5"},
    {"=ADDRESS(2,3,1,FALSE)", "s:R2C3"},
    {"=ADDRESS(2,3,4,FALSE)", "s:R[2]C[3]"},
    {"=ADDRESS(2,3,2,FALSE)", "s:R2C[3]"},
    {"=ADDRESS(2,3)", "s:$C$2"},
    {"=ADDRESS(2,3,0)", "e:#VALUE!"},
    {"=ADDRESS(2,3,5)", "e:#VALUE!"},
};

TEST(FormulaResults, R1C1TextInIndirectAndAddress)
{
    FormulaResultsBook book;
    book.Check(kR1C1TextInIndirectAndAddress);
}

// B1:B6 holds 2, 4, ..., 12. Not in the reference fixture: its generator
// predates the cases.
const std::vector<CResultCase> kUnionsAndIntersections = {
    {"=SUM((B1:B2,B5:B6))", "n:28"},  // the box B1:B6 would be 42
    {"=SUM((B1,B3),B6)", "n:20"},
    {"=SUM((B1:B2,B5:B6,A1:A2))", "n:34"},
    {"=SUM((B1:B2,B2:B3))", "n:16"},  // an overlap counts twice
    {"=COUNT((B1:B2,B5:B6))", "n:4"},
    {"=AVERAGE((A1:A2,B1))", "n:2.66666666666667"},
    {"=MAX((B1,B6))", "n:12"},
    {"=SUM((A5:A6,B1))", "e:#DIV/0!"},
    {"=INDEX((B1:B2,B5:B6),2,1,2)", "n:12"},
    {"=INDEX((B1:B2,B5:B6),1,1,3)", "e:#REF!"},
    {"=INDEX(B1:B6,2,1,1)", "n:4"},
    {"=(B1,B2)", "e:#VALUE!"},
    {"=(B1,B2)+1", "e:#VALUE!"},
    {"=ROWS((B1:B2,B5:B6))", "e:#VALUE!"},
    {"=SUMPRODUCT((B1:B2,B5:B6))", "e:#VALUE!"},
    {"=SLOPE((B1:B2,B5:B6),B1:B4)", "e:#VALUE!"},
    {"=SUM(B1:B6 B3:B4)", "n:14"},
    {"=B1:B6 A3:C3", "n:6"},
    {"=SUM(B1:B2 B5:B6)", "e:#NULL!"},
    {"=SUM((B1:B6,A1:A6) B2:C2)", "n:4"},
    {"=SUM(B1:B6 B2:B5 B4:B6)", "n:18"},
};

// SUMIFS takes a criteria value that is not text as an equality, an error
// too: it sums where the range holds that error. SUMIF reads its criteria
// as text, so there the error is the answer.
const std::vector<CResultCase> kSumifsTakesAnErrorAsAnEquality = {
    {"=SUMIFS(B1:B6,A1:A6,A6)", "n:12"},
    {"=SUMIFS(B1:B6,A1:A6,#DIV/0!,B1:B6,\">5\")", "n:12"},
    {"=SUMPRODUCT(SUMIFS(B1:B6,A1:A6,A5:A6))", "n:12"},
    {"=SUMIF(A1:A6,A6,B1:B6)", "e:#DIV/0!"},
};

TEST(FormulaResults, SumifsTakesAnErrorAsAnEquality)
{
    FormulaResultsBook book;
    book.Check(kSumifsTakesAnErrorAsAnEquality);
}

// The last-value search: keys computed as an array have an element for
// every cell, blank ones too, and pair with the result cells by position,
// so a blank among the results does not shift the answer.
const std::vector<CResultCase> kComputedKeysPairByPosition = {
    {"=LOOKUP(2,1/(C1:C4<>\"\"),C1:C4)", "n:0"},
    {"=LOOKUP(2,1/(A1:A6<>\"\"),A1:A6)", "b:TRUE"},
    {"=LOOKUP(2,1/(A1:A5<>\"\"),B1:B6)", "n:8"},
    {"=LOOKUP(2,1/ISNUMBER(C1:C4),C1:C4)", "n:0"},
};

TEST(FormulaResults, ComputedKeysPairByPosition)
{
    FormulaResultsBook book;
    book.Check(kComputedKeysPairByPosition);
}

TEST(FormulaResults, UnionsAndIntersections)
{
    FormulaResultsBook book;
    book.Check(kUnionsAndIntersections);
}

TEST(FormulaResults, UnionsKeepTheirTextAndFollowTheirAreas)
{
    FormulaResultsBook fixture;
    EngineTest::CTestBook& book = fixture.book;
    ASSERT_TRUE(book.SetFormula(0, 1, 25, "=SUM((B1:B2,B5:B6))"));
    ASSERT_TRUE(book.SetFormula(0, 2, 25, "=SUM(B1:B6 B3:B4)"));
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(book.FormulaText(0, 1, 25), u"=SUM((B1:B2,B5:B6))");
    EXPECT_EQ(book.FormulaText(0, 2, 25), u"=SUM(B1:B6 B3:B4)");

    // A cell of the second area changes: the union's readers follow; one
    // between the areas changes nothing.
    book.SetValue(0, 5, 1, 100.0);  // B6
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 25), _st_variant(116.0));
    book.SetValue(0, 2, 1, 1000.0);  // B3
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 25), _st_variant(116.0));
    EXPECT_EQ(book.Value(0, 2, 25), _st_variant(1008.0));
}

// Where we answer otherwise than the reference fixture, and why. A departure
// fails as soon as the reference comes to agree with us.
const std::map<std::string, const char*> kDepartures = {
    {"=\"TRUE\"+0", "TRUE is a Boolean word, not number text; IF reads it, arithmetic does not"},
    {"=1234567890123456&\"\"", "numbers become text with at most 15 significant digits"},
    {"=1E+20&\"\"", "the E form writes the exponent with at least two digits, not three"},
    {"=SLOPE(B1:B4,A1:A5)", "lists of different sizes do not pair: #N/A, as for every pairing function"},
    {"=SUM(INDIRECT(\"Sheet1!R1C2:R2C2\",FALSE))", "the reference book's sheet is named Data"},
    {"=ADDRESS(2,3,5)", "an absolute mode outside 1 to 4 is refused"},
    {"=\"1E999\"+0", "text beyond the double range reads as no number"},
    {"=VLOOKUP(\"c\",I1:J5,2)", "the bisection steps past \"b\" to 5, a number, which ranks below any text"},
    {"=VLOOKUP(0.5,I1:J2,2)", "FALSE ranks as 0, below 0.5, and is the last key not above it"},
    {"=HLOOKUP(0.5,I8:J9,2)", "FALSE ranks as 0, below 0.5, and is the last key not above it"},
    {"=LOOKUP(3,E1:E4,D1:D2)", "only the keys that have a result are searched: the last of them below 3"},
    {"=LOOKUP(9,E1:E4,D1:D3)", "only the keys that have a result are searched: the last of them below 9"},
    {"=LOOKUP(2.5,C3:C6,B3:B6)", "the vectors are lists of their non-empty cells and pair in that order"},
    {"=LOOKUP(5,J1:J5,A1:A5)", "the vectors are lists of their non-empty cells and pair in that order"},
};

TEST(FormulaResults, EveryCaseAgreesWithTheReferenceEngines)
{
    const char* dir = std::getenv("BRINDLE_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "formula/tests/data") + "/formula_results_reference.tsv");
    ASSERT_TRUE(in.good()) << "the reference fixture was not found";
    std::map<std::string, std::string> reference;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream stream(line);
        std::string part;
        while (std::getline(stream, part, '\t'))
            parts.push_back(part);
        if (parts.size() >= 3 && parts[0] == "case")
            reference[parts[1]] = parts[2] + ":" + (parts.size() > 3 ? parts[3] : "");
    }
    size_t checked = 0;
    for (const auto* table : {&kComparisonOperators, &kTextReadsAsNumbersDatesAndTimes, &kNumbersAsText,
                              &kErrorsPassOnThroughNumberLists, &kBlankAgainstEmptyText, &kExactLookupsTakeWildcards,
                              &kArraysInsideSumproductAndArrayFormulas, &kCriteriaTakenOneAtATime, &kLookupsOverMixedKinds,
                              &kRangesPairByPosition, &kFunctionNamesAndRules,
                              &kR1C1TextInIndirectAndAddress}) {
        for (const CResultCase& c : *table) {
            auto found = reference.find(c.formula);
            if (found == reference.end()) {
                EXPECT_EQ(c.formula[0], '{') << c.formula << ": not in the reference fixture; regenerate it";
                continue;
            }
            ++checked;
            const bool agrees = FormulaResultsBook::Same(found->second, c.expected);
            if (kDepartures.count(c.formula) != 0)
                EXPECT_FALSE(agrees) << c.formula << ": the reference now agrees; drop the departure";
            else
                EXPECT_TRUE(agrees) << c.formula << "\n  reference " << found->second << "\n  ours      " << c.expected;
        }
    }
    EXPECT_GT(checked, 100u);
}

} // namespace
