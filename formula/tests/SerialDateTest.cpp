/*
 * Checks the date, time and number-text helpers of Utils against fixed, hand-calculated results.
 * The first tests treat a date as a day serial whose fraction is the time of day, and run it
 * through conversion, month arithmetic and interval functions. The later ones feed typed text to
 * the parsers, which report success by their return value and deliver the number and a display
 * format through reference arguments. DateToSerial builds many of the expected values, so its own
 * agreement with the literal serials in the first test underpins the rest.
 */
#include "formula/SerialDate.h"
#include "formula/TextValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// DateToSerial takes its arguments as month, year, day, which differs from the field order here;
// the fields are passed by name to keep them apart.
struct CalendarCase {
    double serial;
    int year, month, day;
};

TEST(SerialDate, SerialsAndCalendarDatesAgreeBothWays)
{
    // Serial 60 is February 29, 1900, a day the real calendar lacks. It has to exist here, so that
    // 61 is March 1 and later dates keep their serials; 59 to 61 pin down both sides of it.
    const CalendarCase cases[] = {
        {1, 1900, 1, 1},       {59, 1900, 2, 28},     {60, 1900, 2, 29},  {61, 1900, 3, 1},
        {366, 1900, 12, 31},   {367, 1901, 1, 1},     {32874, 1990, 1, 1}, {36556, 2000, 1, 31},
        {36585, 2000, 2, 29},  {43905, 2020, 3, 15},  {73110, 2100, 3, 1}, {2958465, 9999, 12, 31},
    };
    for (const auto& c : cases) {
        int y, m, d;
        Utils::SerialToDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.year) << c.serial;
        EXPECT_EQ(m, c.month) << c.serial;
        EXPECT_EQ(d, c.day) << c.serial;
        EXPECT_EQ(Utils::DateToSerial(c.month, c.year, c.day), c.serial);
    }
    int y, m, d;
    Utils::SerialToDate(0, y, m, d);
    // Serial 0 reads as day 0 of January 1900, packed as 1900 * 10000 + 1 * 100 + 0.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000100);
    // A time of day must not push the date on: 60.75 is still the 29th.
    Utils::SerialToDate(60.75, y, m, d);
    EXPECT_EQ(d, 29);
}

TEST(SerialDate, MonthsAndDaysOutsideTheirRangeNormalise)
{
    // Day 0 is the last day of the month before. Months count on through year ends in the same
    // way: month 0 of 2000 is December 1999, so -11 is January 1999 and -12 is December 1998.
    EXPECT_EQ(Utils::DateToSerial(1, 2000, 0), Utils::DateToSerial(12, 1999, 31));
    EXPECT_EQ(Utils::DateToSerial(13, 1999, 1), Utils::DateToSerial(1, 2000, 1));
    EXPECT_EQ(Utils::DateToSerial(-11, 2000, 1), Utils::DateToSerial(1, 1999, 1));
    EXPECT_EQ(Utils::DateToSerial(-12, 2000, 1), Utils::DateToSerial(12, 1998, 1));
    EXPECT_EQ(Utils::DaysInMonth(0, 2001, false), 31);
    // 2100 is divisible by 100 but not by 400, so it has no leap day, whereas 1900 keeps the extra
    // one that the serials give it.
    EXPECT_EQ(Utils::DaysInMonth(2, 2100, false), 28);
    EXPECT_EQ(Utils::DaysInMonth(2, 1900, false), 29);
    EXPECT_EQ(Utils::DaysInMonth(2, 1900, true), 30);
    // Both end months count: 31 + 28 + 31 = 90. A first month after the last gives 0, not a
    // negative count.
    EXPECT_EQ(Utils::DaysInMonths(1, 2001, 3, false), 90);
    EXPECT_EQ(Utils::DaysInMonths(3, 2001, 1, false), 0);
}

TEST(SerialDate, MonthArithmeticClipsTheDay)
{
    // The 31st is the hardest start: February and November are shorter, so the result stops at
    // their last day instead of running into the next month.
    const double jan31 = Utils::DateToSerial(1, 2001, 31);
    EXPECT_EQ(Utils::AddMonths(jan31, 1), Utils::DateToSerial(2, 2001, 28));
    EXPECT_EQ(Utils::AddMonths(jan31, -2), Utils::DateToSerial(11, 2000, 30));
    EXPECT_EQ(Utils::AddYears(Utils::DateToSerial(2, 2000, 29), 1), Utils::DateToSerial(2, 2001, 28));
    EXPECT_EQ(Utils::EndOfMonthAfter(Utils::DateToSerial(1, 2020, 15), -12), Utils::DateToSerial(1, 2019, 31));
    EXPECT_EQ(Utils::YearOf(43905), 2020);
    EXPECT_EQ(Utils::DayOf(43905), 15);
}

TEST(SerialDate, TimesAndVbaIntervals)
{
    int h, m, s;
    // 13:05:09 is 47109 seconds, and 47109 / 86400 has no exact binary form, so the split into
    // parts has to reach second 9 in spite of the rounding error.
    Utils::SerialToTime(43905 + (13 * 3600 + 5 * 60 + 9) / 86400.0, h, m, s);
    EXPECT_EQ(h * 10000 + m * 100 + s, 130509);
    EXPECT_EQ(Utils::SerialToSeconds(2.5), 2 * 86400 + 43200);
    EXPECT_EQ(Utils::MonthName(5, true), u"May");
    EXPECT_EQ(Utils::MonthName(9, false), u"September");
    EXPECT_EQ(Utils::MonthName(13, false), u"");
    // The codes are matched on the whole text: "ww" and "w" differ, as do "yyyy" and "y", and an
    // unknown text gives 0.
    EXPECT_EQ(Utils::DateIntervalCode(u"ww"), 7);
    EXPECT_EQ(Utils::DateIntervalCode(u"w"), 6);
    EXPECT_EQ(Utils::DateIntervalCode(u"yyyy"), 1);
    EXPECT_EQ(Utils::DateIntervalCode(u"y"), 4);
    EXPECT_EQ(Utils::DateIntervalCode(u"x"), 0);
    // The quarter of a day shows that adding months (3) or quarters (2) clips the day but keeps
    // the time. Code 8 adds hours, so 6 of them are another 0.25.
    const double jan31 = Utils::DateToSerial(1, 2001, 31) + 0.25;
    EXPECT_DOUBLE_EQ(Utils::DateAdd(3, 1, jan31), Utils::DateToSerial(2, 2001, 28) + 0.25);
    EXPECT_DOUBLE_EQ(Utils::DateAdd(2, 1, jan31), Utils::DateToSerial(4, 2001, 30) + 0.25);
    EXPECT_DOUBLE_EQ(Utils::DateAdd(8, 6, jan31), jan31 + 0.25);
    EXPECT_EQ(Utils::DateAdd(6, 3, jan31), jan31);
    EXPECT_EQ(Utils::DateDiff(5, 10, 15.9), 5);
    const double a = Utils::DateToSerial(1, 2000, 1), b = Utils::DateToSerial(6, 2003, 1);
    EXPECT_EQ(Utils::DateDiff(1, a, b), 2);
    EXPECT_EQ(Utils::DateDiff(1, b, a), -2);
    EXPECT_EQ(Utils::DateDiff(3, a, Utils::DateToSerial(4, 2000, 1)), 1);
    // Far-off serials are clamped, not stepped through for ever.
    EXPECT_GT(Utils::DateDiff(3, 0, 1e300), 90000);
}

TEST(TextValue, NumberTextReadsExactlyItsSpan)
{
    // Empty text and text without a number both read as 0, so a caller cannot tell them from a
    // real "0" by the result.
    EXPECT_EQ(Utils::StringToDouble(std::string_view("123")), 123);
    EXPECT_EQ(Utils::StringToDouble(std::string_view("")), 0);
    EXPECT_DOUBLE_EQ(Utils::StringToDouble(std::string_view("1.5E-3")), 0.0015);
    EXPECT_EQ(Utils::StringToDouble(std::string_view(".5")), 0.5);
    EXPECT_EQ(Utils::StringToDouble(std::string_view("<")), 0);
    // Only the span counts, not what follows it in the buffer.
    const char buffer[] = "12345";
    EXPECT_EQ(Utils::StringToDouble(std::string_view(buffer, 2)), 12);
    EXPECT_EQ(Utils::StringToDouble(std::string_view("2.5e3", 3)), 2.5);
    // Overflow gives infinity rather than 0 or a failure.
    EXPECT_TRUE(std::isinf(Utils::StringToDouble(std::string_view("1e999"))));
}

TEST(TextValue, TypedNumbers)
{
    struct Case {
        const char16_t* text;
        bool number;
        double value;
    };
    // One percent sign is accepted, at the end only, and divides by 100. A sign inside the number,
    // a second point or an unfinished exponent refuses the whole text; no leading part is taken as
    // a number.
    const Case cases[] = {
        {u"50%", true, 0.5},   {u"1E-3", true, 0.001}, {u"-2.5", true, -2.5}, {u".5", true, 0.5},
        {u"1E+2", true, 100},  {u"1-2", false, 0},     {u"-", false, 0},      {u".", false, 0},
        {u"1.2.3", false, 0},  {u"5%%", false, 0},     {u"%5", false, 0},     {u"1e3", false, 0},
        {u"1E", false, 0},     {u"1E2E3", false, 0},   {u"12a", false, 0},    {u"", false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(Utils::ParseTypedNumber(c.text, value), c.number);
        // In refused rows the table's 0 is only a filler, so the value is compared for accepted
        // text alone.
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(TextValue, DateTextGivesSerialAndFormat)
{
    struct Case {
        const char16_t* text;
        bool date;
        double serial;
        uint16_t format;
    };
    // 15 cannot be a month, so 15/3/2020 is read day first and reports another format than
    // 3/15/2020. A month with a year means its first day. Two-digit years split between 20 and 30:
    // 20 becomes 2020, 30 becomes 1930. February 30 is refused, not normalised as DateToSerial
    // would do.
    const Case cases[] = {
        {u"3/15/2020", true, Utils::DateToSerial(3, 2020, 15), 0xFFFE},
        {u"15/3/2020", true, Utils::DateToSerial(3, 2020, 15), 0xFFF6},
        {u"3/2020", true, Utils::DateToSerial(3, 2020, 1), 0xFFFB},
        {u"3/99", true, Utils::DateToSerial(3, 1999, 1), 0xFFFB},
        {u"1/2/20", true, Utils::DateToSerial(1, 2020, 2), 0xFFFE},
        {u"1/2/30", true, Utils::DateToSerial(1, 1930, 2), 0xFFFE},
        {u"2/30/2020", false, 0, 0},
        {u"/3/2020", false, 0, 0},
        {u"1/2/3/4", false, 0, 0},
        {u"3/", false, 0, 0},
        {u"12345/1", false, 0, 0},
        {u"0/1/2020", false, 0, 0},
        {u"3-15-2020", false, 0, 0},
        {u"7", false, 0, 0},
    };
    for (const auto& c : cases) {
        double serial = -1;
        uint16_t format = 0;
        // Adding 0 turns the char16_t into an int, which the stream can print as a number.
        EXPECT_EQ(Utils::ParseDateSerial(c.text, serial, format), c.date) << (c.text[0] + 0);
        if (c.date) {
            EXPECT_EQ(serial, c.serial);
            EXPECT_EQ(format, c.format);
        }
    }
    // Both start unset, so the parses below use ASSERT_TRUE: a failure ends the test before they
    // are read.
    double serial;
    uint16_t format;
    // Two parts are read in the order of three: month first, unless the
    // first part cannot be a month.
    ASSERT_TRUE(Utils::ParseDateSerial(u"5/3", serial, format));
    EXPECT_EQ(format, 0xFFF9);
    int y, m, d;
    Utils::SerialToDate(serial, y, m, d);
    // The text names no year, so only month and day are compared: May 3 packs to 503.
    EXPECT_EQ(m * 100 + d, 503);
    // 20 is taken as a day here, not as the year 2020.
    ASSERT_TRUE(Utils::ParseDateSerial(u"5/20", serial, format));
    EXPECT_EQ(format, 0xFFF9);
    Utils::SerialToDate(serial, y, m, d);
    EXPECT_EQ(m * 100 + d, 520);
    ASSERT_TRUE(Utils::ParseDateSerial(u"13/5", serial, format));
    EXPECT_EQ(format, 0xFFF6);
    Utils::SerialToDate(serial, y, m, d);
    EXPECT_EQ(m * 100 + d, 513);
}

TEST(TextValue, TimeText)
{
    double value = -1;
    ASSERT_TRUE(Utils::ParseTime(u"12:30", value));
    EXPECT_DOUBLE_EQ(value, 0.5 + 30 / 1440.0);
    // Spaces around the parts are ignored, and so is a fourth part: 1:00:30 is 3630 seconds.
    ASSERT_TRUE(Utils::ParseTime(u" 1 : 0 : 30 :99", value));
    EXPECT_DOUBLE_EQ(value, 3630 / 86400.0);
    // The marker shows that a failed parse leaves the output untouched.
    value = -1;
    EXPECT_FALSE(Utils::ParseTime(u"12:3a", value));
    EXPECT_FALSE(Utils::ParseTime(u"", value));
    EXPECT_EQ(value, -1);
}

} // namespace

#include "foundation/Variant.h"

namespace {

TEST(TextValue, TypedTextBecomesAValueWithItsFormat)
{
    // Both variables are reused throughout, so each call has to replace the type, value and format
    // that the previous one left.
    _st_variant value;
    uint16_t format = 0;
    Utils::ParseValue(value, u"3/15/2020", format, 0);
    EXPECT_EQ(value.Type(), VariantType::Date);
    EXPECT_EQ(value.ToDouble(), Utils::DateToSerial(3, 2020, 15));
    EXPECT_EQ(format, 0xFFFE);
    Utils::ParseValue(value, u"15/3/2020", format, 0);
    EXPECT_EQ(format, 0xFFF6);
    EXPECT_EQ(value.ToDouble(), Utils::DateToSerial(3, 2020, 15));
    Utils::ParseValue(value, u"3/2020", format, 0);
    EXPECT_EQ(format, 0xFFFB);
    EXPECT_EQ(value.ToDouble(), Utils::DateToSerial(3, 2020, 1));

    Utils::ParseValue(value, u"50%", format, 0);
    EXPECT_EQ(value.Type(), VariantType::Number);
    EXPECT_EQ(value.ToDouble(), 0.5);
    // The format still held 0xFFFB from the date before, so this value was written by the number
    // branch.
    EXPECT_EQ(format, 0xFFFF);
    // Neither a number nor a date, since dashes do not separate date parts, so the text is kept as
    // a string.
    Utils::ParseValue(value, u"1-2", format, 0);
    EXPECT_EQ(value.Type(), VariantType::String);
    EXPECT_EQ(value.GetString(), u"1-2");
    Utils::ParseValue(value, u"true", format, 0);
    EXPECT_EQ(value.Type(), VariantType::Boolean);
    EXPECT_TRUE(value.ToBool());
    Utils::ParseValue(value, u"", format, 0);
    EXPECT_TRUE(value.IsEmpty());
    // A failed date step leaves the value as it was.
    value = 7.0;
    EXPECT_FALSE(Utils::ParseDate(value, u"2/30/2020", format));
    EXPECT_EQ(value.ToDouble(), 7);
}

} // namespace
