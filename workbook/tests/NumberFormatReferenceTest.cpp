// TEXT(value, code) against a fixture recalculated by an independent
// spreadsheet engine (see data/number_format_reference.py). Where we keep our
// own result, the case is listed with its reason, and the test fails once the
// reference comes to agree.

#include "workbook/formats/TextFunction.h"

#include "formula/CallContext.h"
#include "formula/FunctionRegistry.h"
#include "formula/functions/FunctionTable.h"
#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace number_format_reference_test {

// A case where our result stays as it is. "*" stands for every value or
// every code: such an entry must still disagree somewhere.
struct CKept {
    // Compared as text with the first column of the fixture, so the spelling counts: "1E-13" would
    // not match "1e-13". A text value keeps its quotes.
    const char* value;
    const char* code;
    // Printed when the entry no longer disagrees, to help decide whether it can go.
    const char* reason;
};

const char* const kFractionPadding =
    "fraction codes show no alignment spaces after whole numbers, and keep the literal space before a fraction "
    "whose integer part is empty";
// For example, 0 under "#" formats to an empty string.
const char* const kHashZero = "an integer part of '#' placeholders alone shows no digit for zero";
const char* const kDayZero = "serial 0 is day 0 of January 1900 in the 1900 date system, not 31 December 1899";
const char* const kLeapDay = "the 1900 leap day: serial 60 is 29 February 1900, and weekdays before it follow it";

// For example, 1.23456789E+20 shows as 1.23457E+20, with six significant digits.
const char* const kGeneralDigits =
    "General's digits: at most six decimals, and the exponent form with six significant digits where the text "
    "would hide the value or pass 15 characters";

// For example, -1 under "yyyy-mm-dd" is an error in TEXT, while formatting it by code for display
// gives 1899-12-30.
const char* const kBeforeCalendar =
    "TEXT gives #VALUE! for a number before the calendar's first day in a code that shows a day or a year, as the "
    "cached results of books written by other engines do (a cell's display counts back through the calendar)";

const CKept kKept[] = {
    {"*", "# ?/?", kFractionPadding},
    {"*", "# ?\?/?\?", kFractionPadding},
    {"*", "# ?/8", kFractionPadding},
    {"2", "0.0 ?/?", kFractionPadding},
    {"-2", "0.0 ?/?", kFractionPadding},
    {"0", "0.0 ?/?", kFractionPadding},
    {"2", "0.0 ?/4", kFractionPadding},
    {"0.96", "General", kGeneralDigits},
    {"0", "#", kHashZero},
    {"0.125", "#", kHashZero},
    {"0.001", "#", kHashZero},
    {"0", "#,###", kHashZero},
    {"0.125", "#,###", kHashZero},
    {"0.001", "#,###", kHashZero},
    {"0.25", "*", kDayZero},
    {"0.75", "*", kDayZero},
    {"60", "*", kLeapDay},
    {"1", "ddd", kLeapDay},
    {"1", "dddd", kLeapDay},
    {"1", "dddd mmmm d", kLeapDay},
    {"1.5", "ddd", kLeapDay},
    {"1.5", "dddd", kLeapDay},
    {"1.5", "dddd mmmm d", kLeapDay},
    {"*", "d/m/yyyy h:mm am/pm", "a lower-case am/pm marker keeps its case"},
    {"0.00000578697916", "h:mm:ss", "time rounds up from 0.49999 of a second"},
    {"\"abc\"", "0;0;0;\"txt\"", "a text section without '@' shows its own text in place of the value, as ';;;' shows none"},
    {"-1", "yyyy-mm-dd", kBeforeCalendar},
    {"-1.5", "d-mmm-yy", kBeforeCalendar},
    {"1E-13", "General", kGeneralDigits},
    {"1.23456789E+20", "General", kGeneralDigits},
};

// Returns the first matching entry, or null when the case must agree. The result points into
// kKept, so its address can serve as a map key. The "*" tests wrap the C strings in std::string to
// compare characters and not pointers.
const CKept* FindKept(const std::string& value, const std::string& code)
{
    for (const CKept& k : kKept)
        if ((k.value == value || std::string(k.value) == "*") && (k.code == code || std::string(k.code) == "*"))
            return &k;
    return nullptr;
}

std::string FormatWithText(const std::string& valueText, const std::string& code)
{
    // Built on the first call and shared by the later ones, so the worksheet functions are bound
    // once and not for each line of the fixture.
    static const auto registry = [] {
        auto r = std::make_unique<FunctionFactory::CRegistry>();
        FunctionFactory::BindWorksheetFunctions(*r);
        return r;
    }();
    _st_variant value;
    // A leading quote marks a text value; the first and last characters are dropped, so the five
    // characters of "abc" with its quotes become abc.
    if (!valueText.empty() && valueText[0] == '"') {
        value = Utils::DecodeUtf8(valueText.substr(1, valueText.size() - 2));
    } else {
        double number = 0;
        // from_chars ignores the locale, so "0.5" reads the same everywhere. Text that is no
        // number leaves the 0 set above.
        std::from_chars(valueText.data(), valueText.data() + valueText.size(), number);
        value = number;
    }
    _st_variant format = Utils::DecodeUtf8(code), result;
    FunctionFactory::CCallContext c;
    // The context holds addresses of locals, which must live until the result has been read.
    c.arguments = {&value, &format};
    c.result = &result;
    registry->CallById(registry->FindFunctionID("TEXT"), c);
    return Utils::EncodeUtf8(result.ToString());
}

} // namespace number_format_reference_test

using namespace number_format_reference_test;

TEST(NumberFormatReference, EveryCaseAgreesOrIsListed)
{
    // Done before the first FormatWithText, which builds the registry and calls TEXT through it.
    FormatProcessor::InstallTextFunction();
    // Without the variable the path is relative, so the test must run from the directory that
    // holds workbook/.
    const char* dir = std::getenv("BRINDLE_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "workbook/tests/data") + "/number_format_reference.tsv");
    ASSERT_TRUE(in.good()) << "the reference fixture was not found";
    std::map<const CKept*, int> disagreements;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with "#" are no cases, so a value column cannot begin
        // with "#".
        if (line.empty() || line[0] == '#')
            continue;
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        // This covers a line without tabs too: a is then npos, a + 1 wraps round to 0, and the
        // second search also finds nothing.
        ASSERT_NE(b, std::string::npos) << line;
        // The expected text is the whole rest of the line, so spaces at its end count.
        const std::string value = line.substr(0, a), code = line.substr(a + 1, b - a - 1), expected = line.substr(b + 1);
        const std::string ours = FormatWithText(value, code);
        ++cases;
        const CKept* kept = FindKept(value, code);
        if (!kept) {
            EXPECT_EQ(ours, expected) << "TEXT(" << value << ", \"" << code << "\")";
            continue;
        }
        // Adds 1 for a disagreement and 0 otherwise.
        disagreements[kept] += ours != expected;
        const bool wildcard = std::string(kept->value) == "*" || std::string(kept->code) == "*";
        // An exact entry must disagree wherever it occurs. A wildcard entry may agree on some
        // cases, so only its total is checked, after the loop.
        if (!wildcard) {
            EXPECT_NE(ours, expected) << "the reference now agrees on TEXT(" << value << ", \"" << code
                                      << "\"), kept because " << kept->reason;
        }
    }
    // Keeps a cut-down or empty fixture from passing because it has little to compare.
    EXPECT_GE(cases, 300);
    // An entry that matched no case is missing from the map; operator[] then adds it with 0, so it
    // fails here as well.
    for (const CKept& k : kKept)
        EXPECT_GT(disagreements[&k], 0) << "no case disagrees any more for " << k.value << " \"" << k.code
                                        << "\", kept because " << k.reason;
}
