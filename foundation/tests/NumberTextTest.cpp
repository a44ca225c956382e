/*
 * Pins down how text becomes numbers and numbers become text: a strict check, a parse that gives 0
 * for text the check refuses, a formatter that trims zeros, and a lenient reader that takes the
 * leading number of a text. Most tests walk a table and name the failing row through a trace or a
 * streamed text. Values are compared exactly, so a double that is off by one unit in its last
 * place fails. One test changes the process-wide locale and has to restore it before it ends,
 * because later tests in the same process share it.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

using namespace Utils;

TEST(NumberText, IsNumberAcceptsPlainNumbers)
{
    for (const char* text : {"-1,234.5", "12e+3", "1,234,567", "0", "-7", "3.", ".5", "1.5E-10", "1,234e+2"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(IsNumber(std::string_view(text)));
        // Widening char by char is enough because the texts are plain ASCII.
        EXPECT_TRUE(IsNumber(std::u16string(text, text + std::char_traits<char>::length(text))));
    }
}

TEST(NumberText, IsNumberRejectsEverythingElse)
{
    // The exponent needs an explicit sign here, so "12e3" fails although "12e+3" passes;
    // StringToDouble below is looser and reads "1e5".
    const char* rejected[] = {
        "12,34.5", "1.2.3", "12e3", "1e", "", "1e+", "e+3", "-", ".", "-e+5",
        "1,,234", "1.5,000", "1e+3.5", "1e+3e+3", "1,234.567,8", "12 ", " 12", "+12", "1x",
        "12,34", "1,234,", "1,2345", // a separator group must hold three digits
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsNumber(std::string_view(text)));
        EXPECT_FALSE(IsNumber(std::u16string(text, text + std::char_traits<char>::length(text))));
    }
    // A full-width digit is not a digit here.
    EXPECT_FALSE(IsNumber(u"\uFF11"));
}

TEST(NumberText, ParseNumberReadsSignSeparatorsFractionAndExponent)
{
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"-1,234.5", -1234.5}, {u"12e+3", 12000.0}, {u"1,234,567", 1234567.0},
        {u"2.5E-2", 0.025}, {u"-.5", -0.5}, {u"0.1", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(ParseNumber(std::u16string_view(c.text)), c.value);
    }
    EXPECT_EQ(ParseNumber(std::string_view("-1,234.5")), -1234.5);
    // Refused text gives 0.0, the same as a real zero, so a caller that must tell them apart has
    // to ask IsNumber.
    EXPECT_EQ(ParseNumber(u"12,34"), 0.0);
    EXPECT_EQ(ParseNumber(u"abc"), 0.0);
}

TEST(NumberText, ParseNumberBeyondTheDoubleRange)
{
    EXPECT_EQ(ParseNumber(u"1e+400"), HUGE_VAL);
    // These exponent digits exceed even 64 bits, so the reader has to saturate; a wrapped exponent
    // could give a finite number.
    EXPECT_EQ(ParseNumber(u"-1e+99999999999999999999"), -HUGE_VAL);
    EXPECT_EQ(ParseNumber(u"1e-400"), 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived the
    // underflow.
    EXPECT_TRUE(std::signbit(ParseNumber(u"-1e-400")));
    // The exponent alone is past the largest double, but 0.001 times 1e310 is 1e307, so range has
    // to be judged on the whole number.
    EXPECT_EQ(ParseNumber(u"0.001e+310"), 1e307);
    EXPECT_EQ(ParseNumber(u"1000e-326"), 1e-323);
    EXPECT_EQ(ParseNumber(u"10000e-327"), 1e-323);
    // This is 1e-324, less than half of the smallest denormal (about 4.9e-324), so it rounds to 0,
    // while 1e-323 above is still representable.
    EXPECT_EQ(ParseNumber(u"0.0001e-320"), 0.0);
}

TEST(NumberText, ReadsExactlyTheGivenSpan)
{
    const std::string text = "12345";
    // The view ends inside a longer string with no terminator after "12"; reading on to the
    // terminator would give 12345.
    EXPECT_EQ(ParseNumber(std::string_view(text).substr(0, 2)), 12.0);
    const std::u16string wide = u"1.5e+3x";
    EXPECT_TRUE(IsNumber(std::u16string_view(wide).substr(0, 6)));
    EXPECT_EQ(ParseNumber(std::u16string_view(wide).substr(0, 6)), 1500.0);
    EXPECT_FALSE(IsNumber(wide));
}

TEST(NumberText, FormatNumberDropsTrailingZerosAndPoint)
{
    // Twelve decimals are kept: 0.1 + 0.2 is really 0.30000000000000004 and rounds to "0.3", and
    // 1e-13 rounds away to "0" without a sign or point.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.5, "2.5"}, {3.0, "3"}, {0.1 + 0.2, "0.3"}, {-1234.5, "-1234.5"}, {0.0, "0"},
        {1e-13, "0"}, {123456789012.125, "123456789012.125"}, {1e20, "100000000000000000000"},
        {1.0 / 3.0, "0.333333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber<char>(c.value), c.text);
        EXPECT_EQ(FormatNumber(c.value), std::u16string(c.text, c.text + std::char_traits<char>::length(c.text)));
    }
    // The largest double has 309 digits before the point, which sets the longest whole part the
    // formatter must hold.
    EXPECT_EQ(FormatNumber<char>(1.7976931348623157e308).size(), 309u);
}

namespace {

// A C++ locale whose decimal point is a comma, as in many European locales.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(NumberText, IgnoresTheProcessLocale)
{
    // The locale object owns the facet and deletes it. A locale combined this way has no name, so
    // installing it leaves the C library's locale alone, which is why that one is switched
    // separately.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Where the machine has one, also switch the C library to a comma locale.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null for a locale that is not installed; if none is, the checks still run
    // under the C++ comma locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;

    EXPECT_EQ(FormatNumber(1234.5), u"1234.5");
    EXPECT_EQ(ParseNumber(u"1,234.5"), 1234.5);
    EXPECT_TRUE(IsNumber(u"1,234.5"));

    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
}

TEST(NumberText, StringToDoubleReadsExactlyWithoutTheLocale)
{
    // Reading stops at the first character that cannot continue the number, so "12abc" gives 12
    // and text with no leading number gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1e5", 1e5},      {"1e+5", 1e5},       {"-2.5E-3", -2.5e-3}, {"+4", 4},   {"12abc", 12},
        {"", 0},           {"abc", 0},          {"5e-324", 5e-324},   {"1e999", HUGE_VAL},
        {"-1e999", -HUGE_VAL}, {"1e-999", 0},   {"0.30000000000000004", 0.1 + 0.2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::StringToDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(Utils::StringToDouble("-0")));
    EXPECT_TRUE(std::signbit(Utils::StringToDouble("-1e-999")));
}

// Short plain decimals, most numbers a file holds, are read by their own
// step: each reads to the double the full reading gives, bit for bit, and
// the texts just past that step's reach (16 digits, an exponent, a bare
// point) still read as before.
TEST(NumberText, StringToDoubleReadsShortDecimalsAsTheFullReadingDoes)
{
    // The reference reading: from_chars refuses a leading plus, so it is cut off first, and on
    // text such as "--1" it leaves the value at 0.0.
    const auto full = [](std::string_view text) {
        if (!text.empty() && text[0] == '+')
            text.remove_prefix(1);
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    std::vector<std::string> texts = {
        "0.1",  "0.3",   "-0.0",  "123456789012345", "1234567890.12345", "0.000000000000001", "99999999999999.9",
        "1.",   ".5",    "-.5",   "1234567890123456", "0.0000000000000001", "9007199254740993", "1.5e3", "--1",
        "-",    "1.2.3", "+2.75", "0000000000000001.5", "1.0000000000000002", "4.35",  "0.7",
        // Past 15 digits the digits alone no longer make an exact double:
        // one division of them would round twice and miss these by a unit.
        "93146.09861406317", "492519.20829183914", "-922332769589.9131",
    };
    char buffer[64];
    for (uint32_t i = 0, seed = 12345; i < 3000; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on every run and a failure can be
        // repeated.
        seed = seed * 1103515245u + 12345u;
        const double value = static_cast<double>(seed % 100000000u) / 997.0 - 20000.0;
        // Odd rounds print six decimals; even rounds print 1 to 15 significant digits, which turns
        // a value near -20000 at one digit into "-2e+04" and so covers exponents too.
        std::snprintf(buffer, sizeof buffer, i % 2 ? "%.*f" : "%.*g", i % 2 ? 6 : static_cast<int>(1 + i % 15), value);
        texts.push_back(buffer);
    }
    for (const std::string& text : texts) {
        const double got = Utils::StringToDouble(text), wanted = full(text);
        // Comparing bits also tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(wanted)) << text;
    }
}
