// Formatting values by code and by identifier through the book's table.

#include "workbook/formats/FormatValue.h"
#include "workbook/formats/NumberFormatTable.h"

#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormatProcessor;

namespace number_format_value_test {

using Table = CNumberFormats<Spreadsheet::NumberFormats>;

std::string Utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string ByCode(const _st_variant& value, std::u16string_view code)
{
    Spreadsheet::FormattedValue out;
    FormatByCode(out, code, value, nullptr, false);
    return out.Text();
}

std::vector<std::u16string> Runs(const Spreadsheet::FormattedValue& value)
{
    std::vector<std::u16string> out;
    for (const auto& run : value.trailing)
        out.push_back(run.text);
    return out;
}

} // namespace number_format_value_test

using namespace number_format_value_test;

TEST(NumberFormatValue, NumbersByCode)
{
    struct Case {
        double value;
        const char16_t* code;
        const char16_t* text;
    } cases[] = {
        {1234.5, u"#,##0.00", u"1,234.50"},
        {0.125, u"0.00%", u"12.50%"},
        {-5, u"#,##0", u"-5"},
        {-5, u"#,##0;(#,##0)", u"(5)"},
        {0, u"#,##0;(#,##0)", u"0"},
        // A section of text is no number's: the sign stays.
        {-5, u"#,##0.00;@", u"-5.00"},
        {-1, u"yyyy-mm-dd;@", u"1899-12-30"},
        {0.4, u"0", u"0"},
        {2.5, u"0", u"3"},
        {2.345, u"0.00", u"2.35"},
        {9.999, u"0.00", u"10.00"},
        {0, u"#", u""},
        {1.5, u"# ?/?", u"1 1/2"},
        {0.96, u"# ?/?", u"1"},
        {0.25, u"# ?\?/?\?", u" 1/4"},
        // Decimals before a fraction: a whole number keeps them.
        {2, u"0.0 ?/?", u"2.0"},
        {-2, u"0.0 ?/?", u"-2.0"},
        {0, u"0.0 ?/?", u"0.0"},
        {-2.5, u"0.0 ?/?", u"-2.0 1/2"},
        {2.97, u"0.00 ?/?", u"3.00"},
        {12345, u"0.00E+00", u"1.23E+04"},
        {12345, u"##0.0E+0", u"12.3E+3"},
        {0.000123, u"0.00E+00", u"1.23E-04"},
        {9.999, u"0.00E+00", u"1.00E+01"},
        {0, u"0.00E+00", u"0.00E+00"},
        {1234567, u"#,##0,", u"1,235"},
        {1234567, u"0.0,,", u"1.2"},
        {1234567, u"#,##0", u"1,234,567"},
        {1.5, u"0.0#", u"1.5"},
        {1.5, u"0.0?", u"1.5 "},
        {5, u"000", u"005"},
        {5, u"??0", u"  5"},
        {5, u"\"Total: \"0", u"Total: 5"},
        // Literal text between integer placeholders stands among the digits.
        {1234.5, u"0\\,0", u"123,5"},
        {150, u"[>100]\"big\";\"small\"", u"big"},
        {50, u"[>100]\"big\";\"small\"", u"small"},
        {-3, u"[>100]0;0", u"-3"},
        // Digits past the seventeenth significant one are zeros under group
        // separators and decimals too, as LibreOffice shows them.
        {1e30, u"#,##0.00", u"1,000,000,000,000,000,000,000,000,000,000.00"},
        {1e-13, u"General", u"1E-13"},
        {-2.5, u"General", u"-2.5"},
        {-2.5, u"General;(General)", u"(2.5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ByCode(c.value, c.code)), Utf8(c.text)) << Utf8(c.code) << " of " << c.value;
}

TEST(NumberFormatValue, RunsColourAndFill)
{
    Spreadsheet::FormattedValue out;
    FormatByCode(out, u"#,##0;[Red](#,##0)", -5, nullptr, false);
    EXPECT_EQ(Runs(out), (std::vector<std::u16string>{u"(", u"5", u")"}));
    EXPECT_EQ(out.color, Spreadsheet::Color::FromRgb(Spreadsheet::MakeColorRef(255, 0, 0)));

    FormatByCode(out, u"#,##0", -5, nullptr, false);
    EXPECT_EQ(Runs(out), (std::vector<std::u16string>{u"-", u"5"}));
    EXPECT_EQ(out.color.Type, Spreadsheet::Color::Automatic);

    FormatByCode(out, u"_($* #,##0.00_)", 1234.5, nullptr, false);
    ASSERT_EQ(out.leading.size(), 2u);
    EXPECT_TRUE(out.leading[0].skip);
    EXPECT_EQ(out.fill, u" ");
    EXPECT_EQ(out.Text(), u"$1,234.50");
    EXPECT_EQ(PlainText(out), u" $1,234.50 ");

    FormatByCode(out, u"h:mm AM/PM", 0.75, nullptr, false);
    EXPECT_EQ(Runs(out), (std::vector<std::u16string>{u"6", u":", u"00", u" ", u"PM"}));
}

TEST(NumberFormatValue, DatesAndTimes)
{
    struct Case {
        double value;
        const char16_t* code;
        const char16_t* text;
    } cases[] = {
        {45000, u"yyyy-mm-dd", u"2023-03-15"},
        {45000, u"MM/DD/YYYY", u"03/15/2023"},
        {45000, u"dddd mmmm d", u"Wednesday March 15"},
        {45000, u"ddd", u"Wed"},
        {45000, u"dddd", u"Wednesday"},
        {45000, u"d-mmm-yy", u"15-Mar-23"},
        {75000, u"yy", u"05"},  // 2105
        {0.75, u"h:mm AM/PM", u"6:00 PM"},
        {0.75, u"h:mm am/pm", u"6:00 pm"},
        {0.0, u"h:mm AM/PM", u"12:00 AM"},
        {0.5, u"hh:mm:ss", u"12:00:00"},
        {1.5, u"[h]:mm:ss", u"36:00:00"},
        {1.5, u"[ss]", u"129600"},
        {0.001, u"[mm]", u"01"},
        // Elapsed minutes and seconds round as the clock does.
        {59.996 / 86400, u"[mm]:ss", u"01:00"},
        {59.996 / 86400, u"[ss]", u"60"},
        {3599.99 / 86400, u"[mm]:ss", u"60:00"},
        {1 + 59.6 / 86400, u"[mm]:ss", u"1441:00"},
        {0.5 + 61.0 / 86400, u"h:m:s", u"12:1:1"},
        {45000.25, u"m/d/yy h:mm", u"3/15/23 6:00"},
        {45000, u"yyyy\" year\"", u"2023 year"},
        {60, u"yyyy-mm-dd", u"1900-02-29"},
        // Before the first day the calendar goes on backwards, and a time
        // is the clock time of its day; before the year 1 nothing is left.
        {-1, u"yyyy-mm-dd", u"1899-12-30"},
        {-1.5, u"d-mmm-yy h:mm", u"29-Dec-99 12:00"},
        {-0.25, u"h:mm", u"18:00"},
        {-0.5, u"mm:ss", u"00:00"},
        {-693594, u"yyyy", u"-693594"},
        // Their weekdays are the calendar's own, as gnumeric shows them.
        {-1, u"dddd", u"Saturday"},
        {-1.5, u"dddd", u"Friday"},
        {-7, u"ddd d-mmm-yyyy", u"Sun 24-Dec-1899"},
        {-400, u"dddd yyyy-mm-dd", u"Saturday 1898-11-26"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ByCode(c.value, c.code)), Utf8(c.text)) << Utf8(c.code) << " of " << c.value;
}

TEST(NumberFormatValue, OtherValuesAndEmptyCodes)
{
    EXPECT_EQ(ByCode(true, u"0.00"), u"TRUE");
    EXPECT_EQ(ByCode(u"abc", u"0"), u"abc");
    EXPECT_EQ(ByCode(2.5, u""), u"2.5");
    EXPECT_EQ(ByCode(1.23456789e20, u""), u"1.23457E+20");
    EXPECT_EQ(ByCode(-1e-13, u""), u"-1E-13");
    EXPECT_EQ(ByCode(0.1 + 0.2, u""), u"0.3");
    EXPECT_EQ(GeneralDisplayText(123456789012.0), u"123456789012");
}

TEST(NumberFormatValue, ByIdentifier)
{
    auto table = Spreadsheet::MakeShared<Table>();
    Spreadsheet::FormattedValue out;
    auto byId = [&](std::uint16_t id, const _st_variant& value) {
        table->FormatById(out, id, value);
        return out.Text();
    };
    EXPECT_EQ(byId(18, 0.75), u"6:00 PM");
    EXPECT_EQ(byId(0xFFCD, 0.75), u"6:00 PM");
    EXPECT_EQ(byId(0xFFCB, 0.75), u"6:00:00 PM");
    EXPECT_EQ(byId(0xFFCD, 0.0), u"0:00 AM");
    EXPECT_EQ(byId(0xFFCC, 0.75), u"18:00:00");
    EXPECT_EQ(byId(0xFFFE, 45000.0), u"3/15/2023");
    EXPECT_EQ(byId(0xFFFD, 45000.0), u"03.15.23");
    EXPECT_EQ(byId(0xFFFA, 45000.0), u"March 15, 2023");
    EXPECT_EQ(byId(0xFFF9, 45000.0), u"15-Mar");
    EXPECT_EQ(byId(0xFFFF, 2.5), u"2.5");
    EXPECT_EQ(byId(0xFFE0, 2.5), u"");
    EXPECT_EQ(byId(0, 2.5), u"2.5");
    EXPECT_EQ(byId(0, 1e-13), u"1E-13");
    EXPECT_EQ(byId(50, 2.5), u"2.5");
    EXPECT_EQ(byId(4, u"text"), u"text");
    EXPECT_EQ(byId(4, Spreadsheet::ErrorCode::ErrorDiv0), u"#DIV/0!");
    EXPECT_EQ(byId(4, _st_variant()), u"");
    EXPECT_EQ(byId(4, true), u"TRUE");
    EXPECT_EQ(byId(19, 0.75), u"6:00:00 PM");
    EXPECT_EQ(byId(21, 0.75), u"18:00:00");
    // 41 to 47 as the file format lists them (the accounting formats shown
    // without their fill); the times as gnumeric's ssconvert shows them.
    EXPECT_EQ(byId(41, -1234.0), u"(1,234)");
    EXPECT_EQ(byId(42, -1234.0), u"$(1,234)");
    EXPECT_EQ(byId(43, 1234.5), u"1,234.50");
    EXPECT_EQ(byId(44, -1234.5), u"$(1,234.50)");
    EXPECT_EQ(byId(45, 100.0 / 86400), u"01:40");
    EXPECT_EQ(byId(46, 1.5), u"36:00:00");
    EXPECT_EQ(byId(47, 100.0 / 86400), u"0140.0");

    // A stored code wins over the built-in one of its identifier.
    table->Insert(4, u"0.0");
    EXPECT_EQ(byId(4, 2.25), u"2.3");
    const auto id = table->Add(u"0.0%");
    EXPECT_EQ(byId(id, 0.5), u"50.0%");

    // A cleared table no longer formats by its old codes.
    table->Clear();
    EXPECT_EQ(byId(id, 0.5), u"0.5");
    EXPECT_EQ(byId(4, 2.25), u"2.25");
}

TEST(NumberFormatValue, ArbitraryCodesNeverFail)
{
    // Codes built from the characters that steer the parsers, formatted with
    // awkward values: nothing may crash, hang or read out of bounds.
    const std::u16string alphabet = u"0#?.,;%/E+-e\"_*[]$<>=hmsdyAPM:@ \\GeneralRd1";
    const double values[] = {0, -1, 0.5, 1e300, -1e-300, 5e-324, 1e20, 2958465.9999999, 45000.999999, -45000};
    unsigned state = 7;
    Spreadsheet::FormattedValue out;
    for (int n = 0; n < 3000; ++n) {
        std::u16string code;
        state = state * 1103515245u + 12345u;
        const unsigned length = (state >> 16) % 24;
        for (unsigned i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            code += alphabet[(state >> 16) % alphabet.size()];
        }
        for (double value : values)
            FormatByCode(out, code, value, nullptr, false);
        FormatByCode(out, code, true, nullptr, false);
        ChangeDecimals(code, n % 2 == 0);
    }
    SUCCEED();
}

TEST(NumberFormatValue, PlaceCountsFarPastAnyBufferFormatInFull)
{
    // Each part of a code at the sizes around the working digits (fourteen
    // decimals, twenty padded places) and far past them: the result holds
    // every place the code asks for, and nothing is written out of bounds.
    const auto repeat = [](std::u16string_view piece, int n) {
        std::u16string out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    for (const int n : {14, 15, 20, 21, 600, 2000}) {
        SCOPED_TRACE(n);
        // Decimal zeros: "1.5" and then zeros up to n places.
        EXPECT_EQ(ByCode(1.5, u"0." + repeat(u"0", n)), u"1.5" + repeat(u"0", n - 1));
        EXPECT_EQ(ByCode(-2.25, u"0." + repeat(u"0", n)), u"-2.25" + repeat(u"0", n - 2));
        // Optional places keep no trailing zeros, question marks pad with spaces.
        EXPECT_EQ(ByCode(1.5, u"0." + repeat(u"#", n)), u"1.5");
        EXPECT_EQ(ByCode(1.5, u"0." + repeat(u"?", n)), u"1.5" + repeat(u" ", n - 1));
        // Decimals and a percent sign; a scientific mantissa's decimals.
        EXPECT_EQ(ByCode(0.125, u"0." + repeat(u"0", n) + u"%"), u"12.5" + repeat(u"0", n - 1) + u"%");
        EXPECT_EQ(ByCode(12345, u"0." + repeat(u"0", n) + u"E+00"), u"1.2345" + repeat(u"0", n - 4) + u"E+04");
        // Exponent digits pad the exponent with zeros.
        EXPECT_EQ(ByCode(12345, u"0.0E+" + repeat(u"0", n)), u"1.2E+" + repeat(u"0", n - 1) + u"4");
        // Integer zeros pad to at most twenty places; a value of more digits shows them all.
        EXPECT_EQ(ByCode(7, repeat(u"0", n)), repeat(u"0", std::min(n, 20) - 1) + u"7");
        EXPECT_EQ(ByCode(1e300, repeat(u"0", n)).size(), 301u);
        // Fraction places: the denominator search stays bounded.
        EXPECT_EQ(ByCode(1.5, u"# " + repeat(u"?", n) + u"/" + repeat(u"?", n)).substr(0, 2), u"1 ");
        // Literal text of any length.
        EXPECT_EQ(ByCode(3, u"\"" + repeat(u"ab", n) + u"\"0.0"), repeat(u"ab", n) + u"3.0");
    }
}
