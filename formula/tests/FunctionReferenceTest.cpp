// Every case of the reference table, computed by an independent spreadsheet
// engine (data/generate_functions_reference.py), against our functions.

#include "FunctionTestSupport.h"

#include "formula/functions/FunctionTable.h"
#include "formula/tests/EngineTestBook.h"

#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using FunctionTest::CTestBook;

// A formula and the description its result must have: a kind letter, a colon and the value, such
// as n:11 or e:#N/A. An array puts its rows and columns first and parts its elements with bars, so
// a1x3:n:11|n:22|e:#N/A is one row of three.
struct CCase {
    std::string formula;
    std::string expected;  // as Describe writes it
};

// getline yields no last field when the line ends in a tab, so that empty field is added by hand.
// Without it a text cell with an empty value would have three fields instead of four, and the
// loaders would pass it over. An empty line gives no fields at all.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream stream(line);
    std::string part;
    while (std::getline(stream, part, '\t'))
        parts.push_back(part);
    if (!line.empty() && line.back() == '\t')
        parts.emplace_back();
    return parts;
}

// Builds the cell's value from the kind column of the table. A kind other than n, b or e is taken
// as UTF-8 text, so a new kind added to the table needs its own branch here.
_st_variant CellValue(const std::string& kind, const std::string& value)
{
    if (kind == "n")
        return std::strtod(value.c_str(), nullptr);
    if (kind == "b")
        return value == "TRUE";
    if (kind == "e")
        return _st_variant::Error(Spreadsheet::ParseErrorLiteral(value));
    return Utils::DecodeUtf8(value);
}

struct CReference {
    CTestBook book;
    std::vector<CCase> cases;
};

// Reads the table on the first call and hands out the same object afterwards. It is never deleted,
// so the reference stays valid until the process ends.
const CReference& Reference()
{
    static const CReference* reference = [] {
        auto* r = new CReference;
        // The default directory is relative to the working directory. A file that cannot be opened
        // raises no error here: the loop reads nothing, and the test finds out from the number of
        // cases.
        const char* dir = std::getenv("BRINDLE_TEST_DATA");
        std::ifstream in(std::string(dir ? dir : "formula/tests/data") + "/functions_reference.tsv");
        std::string line;
        while (std::getline(in, line)) {
            const std::vector<std::string> parts = SplitTabs(line);
            if (parts.size() >= 4 && parts[0] == "cell")
                r->book.Set(parts[1], CellValue(parts[2], parts[3]), parts.size() > 4 && parts[4] == "subtotal");
            else if (parts.size() >= 2 && parts[0] == "hidden")
                r->book.HideRow(std::atoi(parts[1].c_str()) - 1);
            else if (parts.size() >= 3 && parts[0] == "case") {
                // A case with no value column still gets its colon, so its description ends right
                // after it. Kind n with value 11 becomes n:11.
                const std::string value = parts.size() > 3 ? parts[3] : "";
                r->cases.push_back({parts[1], parts[2][0] == 'a' ? parts[2] + ":" + value : parts[2] + ":" + value});
            }
        }
        return r;
    }();
    return *reference;
}

// Results we keep on purpose where the reference engine answers otherwise.
const std::map<std::string, std::pair<std::string, const char*>> kOwnResults = {
    {"=0^-1", {"e:#DIV/0!", "0 to a negative power divides by zero, as POWER(0,-1) does in both engines"}},
    {"={1,2,3}+{10,20}", {"a1x3:n:11|n:22|e:#N/A", "a position outside an array operand is #N/A"}},
    {"=FACT(5.9)", {"n:120", "the argument is truncated to an integer"}},
    {"=SIGN(MOD(-1E-300,1E+300))", {"n:0", "a remainder that rounds to the whole divisor is none, and never takes "
                                            "the dividend's sign"}},
    {"=MOD(3,0)", {"e:#VALUE!", "a divisor of 0 is refused as an argument; no remainder comes from it"}},
    {"=FACT(171)", {"e:#NUM!", "171! is beyond the range of a double"}},
    {"=MAX({1,\"9\",5})", {"n:5", "text inside an array is passed over, as in cells"}},
    {"=SUM({1,2,\"3\",TRUE})", {"n:3", "text and Booleans inside an array are passed over, as in cells"}},
    {"=SUBTOTAL(109,E20:E24)", {"n:11", "101-111 leave hidden rows out; the reference engine lacks them"}},
    {"=SUBTOTAL(12,E20:E24)", {"e:#VALUE!", "an unknown function number is #VALUE!"}},
    {"=SUMIF(A1:A10,\">=10\",B1:B1)",
     {"n:3", "the sum range takes the criteria range's shape from its top-left cell"}},
    {"=IF({TRUE,FALSE},1,2)", {"a1x2:n:1|n:2", "the reference engine cannot index an IF array"}},
    {"=IFERROR({1,#N/A},0)", {"a1x2:n:1|n:0", "the reference engine cannot index an IFERROR array"}},
    {"=ISNUMBER(C1:C3)", {"a3x1:b:TRUE|b:FALSE|b:TRUE", "the reference engine cannot index an ISNUMBER array"}},
    {"=LEN(REPT(\"x\",40000))", {"e:#VALUE!", "texts are limited to 32767 characters"}},
    {"=SUM(\"3\",1)", {"n:4", "a number written as text given directly counts as its number"}},
    {"=MAX(\"3\",2)", {"n:3", "a number written as text given directly counts as its number"}},
    {"=PRODUCT(\"2\",3)", {"n:6", "a number written as text given directly counts as its number"}},
};

// Numbers agree to 12 significant digits (the reference computes in long double).
bool SameDescription(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return true;
    // The engine that names argument errors "Err:5xx" agrees with #NUM! and #VALUE!.
    if (expected.rfind("e:Err:5", 0) == 0)
        return actual == "e:#NUM!" || actual == "e:#VALUE!";
    // The bars part the elements of an array, and the shape stays with the first piece:
    // a1x2:n:1|n:2 becomes "a1x2:n:1" and "n:2". A scalar number is a single piece.
    std::vector<std::string> a, b;
    std::stringstream sa(expected), sb(actual);
    std::string part;
    while (std::getline(sa, part, '|'))
        a.push_back(part);
    while (std::getline(sb, part, '|'))
        b.push_back(part);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        // What stands before the number must match exactly, which compares the shape in the first
        // piece of an array. A piece without a number on either side had to be equal as text
        // already.
        const size_t pa = a[i].rfind("n:"), pb = b[i].rfind("n:");
        if (pa == std::string::npos || pb == std::string::npos || a[i].substr(0, pa) != b[i].substr(0, pb))
            return false;
        const double x = std::strtod(a[i].c_str() + pa + 2, nullptr), y = std::strtod(b[i].c_str() + pb + 2, nullptr);
        // The tolerance is relative above 1 and absolute below it: 1000 may differ by 1e-9, 0.001
        // by 1e-12. The negated comparison makes a NaN count as a difference.
        if (!(std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x))))
            return false;
    }
    return true;
}

TEST(FunctionReference, EveryCaseMatchesTheReferenceEngine)
{
    const CReference& reference = Reference();
    // Without this floor a missing or cut-off table would leave the loop with little or nothing to
    // do, and the test would pass.
    ASSERT_GT(reference.cases.size(), 300u) << "the reference table was not found";
    for (const CCase& c : reference.cases) {
        // The expected kind decides how the formula is evaluated: a description that starts with a
        // asks for the array result.
        const bool arrayResult = c.expected[0] == 'a';
        const std::string actual = FunctionTest::Describe(FunctionTest::Evaluate(reference.book, c.formula, arrayResult));
        std::string expected = c.expected;
        // Exceptions are looked up by the exact formula text, so a formula edited in the table
        // loses its entry until the key here is edited too.
        auto own = kOwnResults.find(c.formula);
        if (own != kOwnResults.end()) {
            // Our result is passed first on purpose. If the table held e:Err:502 and ours were
            // e:#VALUE!, the opposite order would call them equal and report the exception as
            // outdated.
            EXPECT_FALSE(SameDescription(own->second.first, expected))
                << c.formula << ": the reference now agrees; drop the exception";
            expected = own->second.first;
        }
        EXPECT_TRUE(SameDescription(expected, actual)) << c.formula << "\n  expected " << expected << "\n  actual   " << actual;
    }
}

} // namespace

// The same cases through the compiler and the calculation engine.
namespace {

// Where the stand-in book cannot tell what SUBTOTAL's walk needs.
const std::map<std::string, std::pair<std::string, const char*>> kEngineResults = {
    {"=SUBTOTAL(9,E20:E24)", {"n:18", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(109,E20:E24)", {"n:18", "the stand-in book hides no rows"}},
    {"=SUBTOTAL(1,E20:E24)", {"n:3.6", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(2,E20:E24)", {"n:5", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(3,E20:E24)", {"n:5", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(5,E20:E24)", {"n:1", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(6,E20:E24)", {"n:192", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(9,E20:E24,F1:F3)", {"n:24", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(7,E20:E24)", {"n:2.70185121722126", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(8,E20:E24)", {"n:2.41660919471891", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(10,E20:E24)", {"n:7.3", "the stand-in book marks no SUBTOTAL cells"}},
    {"=SUBTOTAL(11,E20:E24)", {"n:5.84", "the stand-in book marks no SUBTOTAL cells"}},
};

// These take an address with one capital column letter: E20 gives row 19 and column 4, both
// counted from 0.
int32_t Row(const std::string& cell) { return std::atoi(cell.c_str() + 1) - 1; }
int32_t Column(const std::string& cell) { return cell[0] - 'A'; }

// Reads the table again into an engine book, places each scalar formula in a cell of its own,
// calculates them together and compares the cell values.
TEST(FunctionReference, ScalarCasesThroughTheEngine)
{
    const char* dir = std::getenv("BRINDLE_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "formula/tests/data") + "/functions_reference.tsv");
    EngineTest::CTestBook book;
    FunctionFactory::BindWorksheetFunctions(book.registry);
    book.loading = true;
    std::vector<CCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = SplitTabs(line);
        // The hidden lines and the subtotal marks are not carried over, which is why some SUBTOTAL
        // cases have results of their own above. Array cases are left out, as each formula here
        // fills one cell.
        if (parts.size() >= 4 && parts[0] == "cell")
            book.SetValue(0, Row(parts[1]), Column(parts[1]), CellValue(parts[2], parts[3]));
        else if (parts.size() >= 3 && parts[0] == "case" && parts[2][0] != 'a')
            cases.push_back({parts[1], parts[2] + ":" + (parts.size() > 3 ? parts[3] : "")});
    }
    ASSERT_GT(cases.size(), 300u);
    const int32_t column = 25;  // Z, beside the data
    // Case i sits in row i of the column, and the loop below relies on that to pair each value
    // with its case. A formula that is refused ends the test at once.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(book.SetFormula(0, static_cast<int32_t>(i), column, cases[i].formula)) << cases[i].formula;
    // The formulas are all in place before loading is switched off. Rebuild and a full calculation
    // then come before the first value is read.
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    for (size_t i = 0; i < cases.size(); ++i) {
        const CCase& c = cases[i];
        std::string expected = c.expected;
        if (auto own = kOwnResults.find(c.formula); own != kOwnResults.end())
            expected = own->second.first;
        // Looked up last so that it wins over our own results: =SUBTOTAL(109,E20:E24) is n:11 in
        // the first map but n:18 here.
        if (auto engine = kEngineResults.find(c.formula); engine != kEngineResults.end())
            expected = engine->second.first;
        const std::string actual = FunctionTest::Describe(book.Value(0, static_cast<int32_t>(i), column));
        EXPECT_TRUE(SameDescription(expected, actual)) << c.formula << "\n  expected " << expected << "\n  actual   " << actual;
    }
}

} // namespace
