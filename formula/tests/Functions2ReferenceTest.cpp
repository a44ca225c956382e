// The lookup, statistical, date, financial and database functions against
// results computed by an independent engine (data/functions2_reference.tsv,
// made by data/generate_functions2_reference.py).

#include "Functions2Book.h"

#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Functions2Test::CBook;
using Functions2Test::CEvaluator;

// Where this system keeps a result of its own, with the reason.
struct CDeparture {
    // Matched against the fixture's formula by exact text, so a different space or letter case
    // makes the entry miss its case.
    const char* formula;
    const char* expected;  // kind:value as in the fixture
    // Shown only in the message that asks for the departure to be dropped.
    const char* reason;
};

// An entry takes the place of the fixture's answer for the same formula text. For DAYS360 from 31
// March to 15 January 2020, the start becomes the 30th, so the result is (1 - 3) * 30 + (15 - 30)
// = -75.
const CDeparture kFunctions2Departures[] = {
    {"=MATCH(6,G1:I3,0)", "n:6", "a two-dimensional range is searched row by row"},
    {"=SUM(INDEX(G1:I3,0,2))", "n:15", "row 0 selects the whole column"},
    {"=ROWS(INDEX(G1:I3,0,2))", "n:3", "row 0 selects the whole column"},
    {"=INDEX(G1:I1,3)", "n:3", "one index into a single row picks along the row"},
    {"=INDEX({1,2,3},2)", "n:2", "one index into a one-row array picks along the row"},
    {"=SUM(INDEX(G1:I3,2,0))", "n:15", "column 0 selects the whole row"},
    {"=SUM(INDEX(G1:I3,0,0))", "n:45", "row and column 0 select the whole area"},
    {"=OFFSET(G1,0,0,0)", "e:#REF!", "a height below 1 is an invalid reference"},
    {"=ADDRESS(1,1,1,TRUE,\"Data\")", "s:'Data'!$A$1", "the sheet part is always quoted"},
    {"=ADDRESS(1,1,1,TRUE,\"[Book]Data\")", "s:[Book]'Data'!$A$1", "the book part stays outside the quotes"},
    {"=FORECAST(4,{2,4},{1,1})", "e:#DIV/0!", "no spread in x leaves no line"},
    {"=SLOPE({1},{1})", "e:#DIV/0!", "one point has no slope"},
    {"=INTERCEPT({1,2},{1,1})", "e:#DIV/0!", "no spread in x leaves no line"},
    {"=SLOPE({1,2},{1,2,3})", "e:#N/A", "lists of different lengths do not pair"},
    {"=RANK(4,W1:W4)", "e:#N/A", "a number not in the list has no rank"},
    {"=DATE(1899,12,31)", "n:693962", "years below 1900 count from 1900"},
    {"=DATEDIF(DATE(2020,1,15),DATE(2020,3,15),\"M\")", "n:2", "units ignore letter case"},
    {"=DATEDIF(DATE(2020,1,15),DATE(2021,3,10),\"x\")", "e:#NUM!", "an unknown unit is a domain error"},
    {"=DAY(60)", "n:29", "serial 60 is 29 February 1900"},
    {"=YEAR(60)", "n:1900", "serial 60 is 29 February 1900"},
    {"=MONTH(0)", "n:1", "serial 0 is day 0 of January 1900"},
    {"=WEEKDAY(1)", "n:1", "1 January 1900 counts as a Sunday"},
    {"=WEEKDAY(59)", "n:3", "weekdays before March 1900 count from that Sunday"},
    {"=DAYS360(DATE(2020,3,31),DATE(2020,1,15))", "n:-75", "a start on the 31st counts as the 30th"},
    {"=YEARFRAC(DATE(2020,2,29),DATE(2020,3,31),0)", "n:0.083333333333333333333",
     "US 30/360: a start on the last day of February counts as the 30th"},
    {"=COUPDAYS(DATE(2020,3,1),DATE(2028,11,15),2,5)", "e:#NUM!", "a basis outside 0 to 4 is invalid"},
    {"=XIRR({100,110},{43831,44197})", "e:#NUM!", "no rate exists without a change of sign"},
    {"=DAVERAGE(K1:M6,\"Sales\",Q1:Q2)", "e:#DIV/0!", "an average of no records divides by zero"},
    {"=DAVERAGE(K1:M6,\"Nope\",O1:O3)", "e:#VALUE!", "a field that names no column is a wrong argument"},
    {"=DAVERAGE(K1:M6,\"Sales\",R1)", "n:30", "a criteria header alone lets every record qualify"},
};

// Without the environment variable the path is relative, so the test then has to run from the
// directory that holds formula/.
std::string TestDataPath(const char* file)
{
    const char* dir = std::getenv("BRINDLE_TEST_DATA");
    return std::string(dir ? dir : "formula/tests/data") + "/" + file;
}

// Empty fields between separators are kept, so later fields hold their positions. An empty line
// gives no parts at all.
std::vector<std::string> SplitOn(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline reports no last empty piece after a closing separator. Without this, a cell line
    // with empty text would have three fields instead of four and be skipped.
    if (!line.empty() && line.back() == separator)
        parts.emplace_back();
    return parts;
}

// Turns a fixture kind and its text into a value: n is a number, b a truth value, e an error
// literal and z an empty value.
_st_variant ValueOf(const std::string& kind, const std::string& text)
{
    if (kind == "n")
        return std::strtod(text.c_str(), nullptr);
    // Only the exact spelling TRUE gives true; other text gives false.
    if (kind == "b")
        return text == "TRUE";
    if (kind == "e")
        return _st_variant(static_cast<Spreadsheet::ErrorCode>(Spreadsheet::ParseErrorLiteral(text)));
    if (kind == "z")
        return {};
    // Whatever kind was not caught above, s among them, is taken as UTF-8 text.
    return _st_variant(Utils::DecodeUtf8(text));
}

// Functions computed by fixed approximations are compared to their accuracy.
double ToleranceFor(const std::string& formula)
{
    // The names are searched anywhere in the formula, so NORM also covers NORMSINV, and a formula
    // that merely nests such a call gets the looser bound for its whole result.
    for (const char* name : {"NORM", "LOGNORM", "LOGINV", "GAMMALN"})
        if (formula.find(name) != std::string::npos)
            return 2e-7;
    // DURATION matches MDURATION in the same way.
    for (const char* name : {"DURATION", "YIELD"})
        if (formula.find(name) != std::string::npos)
            return 1e-8;
    return 1e-9;
}

std::string DescribeForReference(const _st_variant& v)
{
    return Utils::ToUtf8(v.IsError() ? std::u16string(Spreadsheet::ErrorText(v.GetError())) : v.ToString());
}

// Two numbers are compared within a tolerance. Any other pair, such as a number against a text,
// must be exactly equal.
void ExpectSame(const std::string& formula, const _st_variant& actual, const _st_variant& expected)
{
    if (expected.IsNumber() && actual.IsNumber()) {
        // The bound is relative for results above 1 in size and absolute below: an expected 45
        // allows 4.5e-8 at the default 1e-9, while an expected 0 still allows 1e-9 instead of
        // nothing.
        const double tolerance = ToleranceFor(formula) * std::max(1.0, std::fabs(expected.ToDouble()));
        EXPECT_NEAR(actual.ToDouble(), expected.ToDouble(), tolerance) << formula;
        return;
    }
    EXPECT_TRUE(actual.IsExactlyEqual(expected) || (actual.IsEmpty() && expected.IsEmpty()))
        << formula << ": " << DescribeForReference(actual) << " expected " << DescribeForReference(expected);
}

// The fixture is read once from top to bottom. A cell line fills the book and a case line is
// evaluated at once, so cells must stand before the cases that read them.
TEST(Functions2Reference, MatchesTheIndependentEngine)
{
    std::ifstream in(TestDataPath("functions2_reference.tsv"));
    ASSERT_TRUE(in.good());
    CBook book;
    CEvaluator evaluator(book);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitOn(line, '\t');
        if (f.size() >= 4 && f[0] == "cell") {
            book.Set(f[1], ValueOf(f[2], f[3]));
            continue;
        }
        // Lines that are neither a cell nor a case, blank ones included, are passed over without
        // being counted.
        if (f.size() < 3 || f[0] != "case")
            continue;
        ++cases;
        const std::string& formula = f[1];
        // The text field may be left out, as an empty value needs none.
        std::string kind = f[2], text = f.size() > 3 ? f[3] : "";
        for (const CDeparture& d : kFunctions2Departures)
            if (formula == d.formula) {
                const std::string e = d.expected;
                // Split at the first colon only, so a colon within the text stays in it: n:-75
                // becomes kind n and text -75.
                const std::string ownKind = e.substr(0, e.find(':')), ownText = e.substr(e.find(':') + 1);
                // A departure stays only while the reference answers otherwise.
                const bool agrees = ownKind == kind &&
                    (kind == "n" ? std::fabs(std::strtod(ownText.c_str(), nullptr) - std::strtod(text.c_str(), nullptr)) <=
                                       1e-9 * std::max(1.0, std::fabs(std::strtod(text.c_str(), nullptr)))
                                 : ownText == text);
                EXPECT_FALSE(agrees) << formula << ": the reference now agrees; drop the departure (" << d.reason << ")";
                // From here on the case is judged by this system's own result, whatever kind the
                // reference gave.
                kind = ownKind;
                text = ownText;
            }
        // The count has already gone up, so the first case passes 201 and no two cases pass the
        // same number.
        const _st_variant actual = evaluator.Evaluate(formula, 200 + cases);
        // A kind that begins with a marks an expected array; the others expect a single value.
        if (kind[0] != 'a') {
            const _st_variant::Array* array = actual.GetArray();
            // When a single value is expected but an array comes back, its first element stands
            // for the result.
            ExpectSame(formula, array ? array->elements.front() : actual, ValueOf(kind, text));
            continue;
        }
        // An array is written as kind:value elements joined by bars, so n:1|n:2 is two numbers. An
        // element's own text therefore cannot hold a bar.
        const std::vector<std::string> elements = SplitOn(text, '|');
        const _st_variant::Array* array = actual.GetArray();
        // A failure here ends the whole test, not just this case, because the lines below
        // dereference the array.
        ASSERT_NE(array, nullptr) << formula << ": " << DescribeForReference(actual);
        // Equal sizes are needed before the loop, which indexes both lists with one counter.
        ASSERT_EQ(array->elements.size(), elements.size()) << formula;
        for (size_t i = 0; i < elements.size(); ++i) {
            const size_t colon = elements[i].find(':');
            ExpectSame(formula, array->elements[i], ValueOf(elements[i].substr(0, colon), elements[i].substr(colon + 1)));
        }
    }
    // A fixture that was cut short or lost its case lines would otherwise pass with little or
    // nothing compared.
    EXPECT_GT(cases, 250);
}

} // namespace
