#include "workbook/formats/FormatValue.h"

#include "formula/SerialDate.h"
#include "foundation/Variant.h"
#include "model/Expressions.h"
#include "model/FormattedValue.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <cmath>
#include <cstdio>

namespace FormatProcessor {

namespace format_value_detail {

using Spreadsheet::FormattedValue;

// The last serial of 31 December 9999; dates beyond it, and before 0, have
// no calendar form.
constexpr double kLastSerial = 2958466.0;

void AppendAscii(std::u16string& out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        out += static_cast<char16_t>(text[i]);
}

void AppendInt(std::u16string& out, int64_t value, int width = 0)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    const int length = static_cast<int>(result.ptr - buffer);
    if (value < 0)
        out += u'-';
    for (int i = length; i < width; ++i)
        out += u'0';
    AppendAscii(out, buffer, static_cast<size_t>(length));
}

// "%.6f" with trailing zeros and then the point removed.
std::u16string SixDecimals(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return {};
    size_t length = static_cast<size_t>(result.ptr - buffer);
    while (length > 0 && buffer[length - 1] == '0')
        --length;
    if (length > 0 && buffer[length - 1] == '.')
        --length;
    std::u16string out;
    AppendAscii(out, buffer, length);
    if (out == u"-0")
        out = u"0";
    return out;
}

// Six significant digits in the exponent form, trailing mantissa zeros removed.
std::u16string ExponentForm(double value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 5);
    std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    std::u16string out;
    AppendAscii(out, mantissa.data(), mantissa.size());
    out += u'E';
    AppendAscii(out, text.data() + e + 1, text.size() - e - 1);
    return out;
}

// A number's General text that hides a value other than zero, or is too
// long for a cell, gives way to the exponent form; so does a number below
// 1E-04, whose decimals would show fewer digits than the exponent form.
std::u16string GuardGeneral(std::u16string text, double value)
{
    if (GeneralTakesExponent(value) || (value != 0 && std::isfinite(value) && (text == u"0" || text == u"-0" || text.size() > 15)))
        return ExponentForm(value);
    return text;
}

struct CDateParts {
    int year = 1900, month = 1, day = 0;
    int hours = 0, minutes = 0, seconds = 0;
    int64_t weekday = 0;  // 0 Sunday
    int64_t wholeDays = 0; // after a time that rounded up to midnight
    double serial = 0;
    // The fraction of the second in units of the places shown (0 to 3).
    int64_t secondFraction = 0;
    int fractionPlaces = 0;
};

// The serial of 1 January of the year 1: days before the calendar's first
// count back through the Gregorian calendar from 31 December 1899 (serial
// 0, day 0 of January 1900), so that -1 is 30 December 1899.
constexpr double kFirstSerial = -693593.0;

// Whether a serial of a book names a day of its calendar; offset is the
// book's Utils::DateSystemOffset.
bool InCalendar(double serial, double offset)
{
    return serial + offset >= kFirstSerial && serial + offset < kLastSerial;
}

// The calendar date of a whole serial of the 1900 system, before its first
// day too.
void CalendarDate(double serial, int& year, int& month, int& day)
{
    if (serial >= 0) {
        Utils::SerialToDate(serial, year, month, day);
        return;
    }
    using namespace std::chrono;
    const year_month_day date{sys_days{1899y / December / 31} + days{static_cast<int64_t>(serial)}};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
}

// The clock and calendar parts of a serial; elapsed times count the book's
// own days, the calendar counts from the book's first day.
CDateParts SplitSerial(double serial, double offset, int fractionPlaces)
{
    CDateParts parts;
    parts.serial = serial;
    // The day a time belongs to starts at or before it: -0.25 is 18:00 of day -1.
    double whole = std::floor(serial);
    if (fractionPlaces > 0) {
        // The time is rounded to the places of the second shown, not to the second.
        const int64_t perSecond = fractionPlaces == 1 ? 10 : fractionPlaces == 2 ? 100 : 1000;
        const int64_t perDay = 86400 * perSecond;
        const int64_t units = static_cast<int64_t>(std::llround((serial - whole) * static_cast<double>(perDay)));
        whole += static_cast<double>(units / perDay);
        const int64_t inDay = units % perDay;
        const int64_t secondsOfDay = inDay / perSecond;
        parts.secondFraction = inDay % perSecond;
        parts.fractionPlaces = fractionPlaces;
        parts.hours = static_cast<int>(secondsOfDay / 3600);
        parts.minutes = static_cast<int>(secondsOfDay / 60 % 60);
        parts.seconds = static_cast<int>(secondsOfDay % 60);
    } else {
        Utils::SerialToTime(serial - whole, parts.hours, parts.minutes, parts.seconds);
    }
    // A time that rounds up to midnight belongs to the next day.
    if (parts.hours == 24) {
        parts.hours = 0;
        whole += 1;
    }
    CalendarDate(whole + offset, parts.year, parts.month, parts.day);
    // Serial 1 is a Sunday in this calendar (it keeps 29 February 1900);
    // before serial 0 the days are those of the real calendar, where
    // serial -1 (30 December 1899) is a Saturday.
    const int64_t days = static_cast<int64_t>(whole);
    parts.wholeDays = days;
    const int64_t calendarDays = static_cast<int64_t>(whole + offset);
    parts.weekday = ((calendarDays < 0 ? calendarDays : calendarDays - 1) % 7 + 7) % 7;
    return parts;
}

std::u16string_view DayName(int64_t weekday, bool abbreviated)
{
    static constexpr std::u16string_view kNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                       u"Thursday", u"Friday", u"Saturday"};
    const std::u16string_view name = kNames[weekday];
    return abbreviated ? name.substr(0, 3) : name;
}

class CFormatDateItem final : public Visitors::Date::CItem {
public:
    CFormatDateItem(const CDateParts& parts, const CDateFormat& format, std::u16string& out)
        : m_parts(parts), m_format(format), m_out(out)
    {
    }
    using Visitors::Date::CItem::Visit;

    void Visit(const Date::CItemValue& item) override
    {
        const CDateParts& p = m_parts;
        switch (item.kind) {
        case Date::KindDay: AppendInt(m_out, p.day); break;
        case Date::KindDay2: AppendInt(m_out, p.day, 2); break;
        case Date::KindMonth: AppendInt(m_out, p.month); break;
        case Date::KindMonth2: AppendInt(m_out, p.month, 2); break;
        case Date::KindMonthShort: m_out += Utils::MonthName(p.month, true); break;
        case Date::KindMonthLong: m_out += Utils::MonthName(p.month, false); break;
        case Date::KindMonthLetter: m_out += Utils::MonthName(p.month, false).substr(0, 1); break;
        case Date::KindYear: AppendInt(m_out, p.year % 100); break;
        case Date::KindYear2: AppendInt(m_out, p.year % 100, 2); break;
        case Date::KindYear4: AppendInt(m_out, p.year); break;
        case Date::KindHour: AppendInt(m_out, Hour()); break;
        case Date::KindHour2: AppendInt(m_out, Hour(), 2); break;
        case Date::KindMinute: AppendInt(m_out, p.minutes); break;
        case Date::KindMinute2: AppendInt(m_out, p.minutes, 2); break;
        case Date::KindSecond: AppendInt(m_out, p.seconds); break;
        case Date::KindSecond2: AppendInt(m_out, p.seconds, 2); break;
        case Date::KindDayShort: m_out += DayName(p.weekday, true); break;
        case Date::KindDayLong: m_out += DayName(p.weekday, false); break;
        case Date::KindSecondTenths:
        case Date::KindSecondHundredths:
        case Date::KindSecondThousandths: AppendSecondFraction(item.kind - Date::KindSecondTenths + 1); break;
        default: break;
        }
    }
    void Visit(const Date::CItemText& item) override { m_out += item.text; }
    void Visit(const Date::CItemAmPm& item) override { m_out += m_parts.hours < 12 ? item.morning : item.afternoon; }
    void Visit(const Date::CItemTimeInHours& item) override
    {
        AppendInt(m_out, m_parts.wholeDays * 24 + m_parts.hours, item.twoLetters ? 2 : 0);
    }
    // Elapsed minutes and seconds count the time as the clock shows it,
    // rounded to the second as the hours, minutes and seconds are: 59.996 s
    // is "[mm]:ss" 01:00 and "[ss]" 60.
    void Visit(const Date::CItemTimeInMinutes& item) override
    {
        AppendInt(m_out, RoundedSeconds() / 60, item.twoLetters ? 2 : 0);
    }
    void Visit(const Date::CItemTimeInSeconds& item) override
    {
        AppendInt(m_out, RoundedSeconds(), item.twoLetters ? 2 : 0);
    }

private:
    // ".638": the first places of the fraction the serial was rounded to.
    void AppendSecondFraction(int places)
    {
        std::u16string digits;
        AppendInt(digits, m_parts.secondFraction, m_parts.fractionPlaces);
        m_out += u'.';
        m_out += std::u16string_view(digits).substr(0, static_cast<size_t>(places));
    }
    int64_t RoundedSeconds() const
    {
        return m_parts.wholeDays * 86400 + (int64_t{m_parts.hours} * 60 + m_parts.minutes) * 60 + m_parts.seconds;
    }
    int Hour() const
    {
        if (m_format.hours24)
            return m_parts.hours;
        const int h = m_parts.hours % 12;
        return h == 0 ? 12 : h;
    }

    const CDateParts& m_parts;
    const CDateFormat& m_format;
    std::u16string& m_out;
};

// Decimal digits of a magnitude, worked on as characters. Both parts grow
// as a code asks: a code may want more decimal or integer places than any
// fixed buffer holds.
struct CDigits {
    std::string integer;
    std::string decimals;

    int IntegerLength() const { return static_cast<int>(integer.size()); }
    int DecimalLength() const { return static_cast<int>(decimals.size()); }

    bool Read(double x)
    {
        if (!std::isfinite(x))
            return false;
        // Fourteen decimals of the largest double take about 325 characters.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 14);
        if (result.ec != std::errc())
            return false;
        const char* point = std::find(static_cast<const char*>(buffer), static_cast<const char*>(result.ptr), '.');
        integer.assign(static_cast<const char*>(buffer), point);
        decimals.assign(point < result.ptr ? point + 1 : point, static_cast<const char*>(result.ptr));
        KeepSignificant(17);
        return true;
    }

    // A double holds 17 significant digits: those past them are rounded
    // off and shown as zeros, not as the binary value's noise.
    void KeepSignificant(int kept)
    {
        const int start = SignificantIntegerStart();
        const int integerSignificant = IntegerLength() - start;
        if (integerSignificant > kept) {
            const auto cut = static_cast<size_t>(start + kept);
            const bool up = integer[cut] >= '5';
            std::fill(integer.begin() + static_cast<std::ptrdiff_t>(cut), integer.end(), '0');
            decimals.clear();
            if (up) {
                // Carry from the last kept digit: the zeros after it stay.
                std::string head = integer.substr(0, cut);
                const std::string tail = integer.substr(cut);
                integer = head;
                IncrementInteger();
                integer += tail;
            }
            return;
        }
        if (integerSignificant > 0)
            RoundDecimals(kept - integerSignificant);
    }

    // Moves the decimal point n places right: a percent of the digits read,
    // so that 1.005 is 100.5 percent as it is 1.005 in decimals.
    void ShiftPoint(int n)
    {
        const auto taken = std::min(static_cast<size_t>(std::max(n, 0)), decimals.size());
        integer += decimals.substr(0, taken);
        decimals.erase(0, taken);
        integer.append(static_cast<size_t>(std::max(n, 0)) - taken, '0');
    }

    // Adds one to the last integer digit, carrying; a carry out of the
    // front puts a "1" there.
    void IncrementInteger()
    {
        for (size_t i = integer.size(); i-- > 0;) {
            if (integer[i] != '9') {
                ++integer[i];
                return;
            }
            integer[i] = '0';
        }
        integer.insert(integer.begin(), '1');
    }

    // Keeps n decimals, rounding half up on the first digit cut off.
    void RoundDecimals(int n)
    {
        if (n < 0 || DecimalLength() <= n)
            return;
        const bool up = decimals[static_cast<size_t>(n)] >= '5';
        decimals.resize(static_cast<size_t>(n));
        if (!up)
            return;
        for (int i = n - 1; i >= 0; --i) {
            if (decimals[i] != '9') {
                ++decimals[i];
                return;
            }
            decimals[i] = '0';
        }
        IncrementInteger();
    }

    // The integer digits without leading zeros.
    int SignificantIntegerStart() const
    {
        int start = 0;
        while (start < IntegerLength() && integer[static_cast<size_t>(start)] == '0')
            ++start;
        return start;
    }
};

// Finds the closest fraction with denominators up to m - 1; the first pair
// within 1e-6 wins at once, else the smallest error, the earlier on ties.
// The whole 1/1 is the first candidate: a fraction that rounds to a whole
// is one, not 2/2.
void ClosestFraction(double f, int64_t m, int64_t& numerator, int64_t& denominator)
{
    numerator = denominator = 0;
    double best = 1.0;
    for (int64_t d = 1; d < m; ++d) {
        const double scaled = f * static_cast<double>(d);
        int64_t n = static_cast<int64_t>(std::floor(scaled));
        if (scaled - static_cast<double>(n) > 0.5)
            ++n;
        if (n < 1)
            continue;
        const double error = std::fabs(f - static_cast<double>(n) / static_cast<double>(d));
        if (error <= 1e-6) {
            numerator = n, denominator = d;
            return;
        }
        if (error < best) {
            best = error;
            numerator = n, denominator = d;
        }
    }
}

// A fraction with a denominator written in the code, or without a whole
// part (the whole number joins the numerator): "3/8", "11/8", " 6/16".
// digits keeps the whole part, or becomes zero when the code has none.
void FormatFraction(const CNumberFormat& format, double x, CDigits& digits, std::u16string& text)
{
    // Beyond 2^53 no fraction is left to show, and a numerator would overflow.
    if (!(x * (format.fixedDenominator > 0 ? format.fixedDenominator : 10000) < 9e15)) {
        digits.Read(std::round(x));
        return;
    }
    const double whole = format.fractionWithoutWhole ? 0 : std::floor(x);
    int64_t numerator = 0, denominator = format.fixedDenominator;
    if (denominator > 0) {
        numerator = std::llround((x - whole) * static_cast<double>(denominator));
    } else {
        const int n = std::min(format.decimalZeros + format.decimalQuestions + format.decimalHashes, 4);
        int64_t m = 1;
        for (int i = 0; i < n; ++i)
            m *= 10;
        const double f = x - std::floor(x);
        ClosestFraction(f, std::max<int64_t>(m, 3), numerator, denominator);
        if (denominator == 0)
            denominator = 1, numerator = std::llround(f);
        numerator += static_cast<int64_t>(std::floor(x)) * denominator;
    }
    if (format.fractionWithoutWhole) {
        digits.Read(0);
    } else {
        digits.Read(whole);
        if (numerator >= denominator) {
            // A fraction that rounds to a whole carries into the integer.
            digits.IncrementInteger();
            return;
        }
        if (numerator == 0)
            return;
    }
    std::u16string number;
    AppendInt(number, numerator);
    while (static_cast<int32_t>(number.size()) < format.numeratorZeros)
        number.insert(number.begin(), u'0');
    while (static_cast<int32_t>(number.size()) < format.numeratorZeros + format.numeratorQuestions)
        number.insert(number.begin(), u' ');
    text = number + u'/';
    AppendInt(text, denominator);
}

// The exponent step of a scientific code: engineering codes ("##0.0E+0")
// keep the exponent a multiple of their integer placeholders.
int ExponentFor(const CNumberFormat& format, double x, int& integerDigits)
{
    const int placeholders = format.integerZeros + format.integerQuestions + format.integerHashes;
    if (x == 0) {
        integerDigits = 1;
        return 0;
    }
    const int magnitude = static_cast<int>(std::floor(std::log10(x)));
    if (format.integerHashes > 0 && placeholders > 1) {
        const int step = placeholders;
        const int exponent = static_cast<int>(std::floor(static_cast<double>(magnitude) / step)) * step;
        integerDigits = step;
        return exponent;
    }
    integerDigits = std::max(placeholders, 1);
    return magnitude - (integerDigits - 1);
}

// The integer part of a code with literals among its digits ("00-00"): the
// zeros to fill, then the significant digits; the literals keep their
// places from the right, and those left of every digit shown stand before
// the first. Kept out of the common digit loop.
[[gnu::noinline]] void AppendDigitsAmongLiterals(std::u16string& number, const CNumberFormat& format,
                                                 const char* significantDigits, int zeros, int significant)
{
    const int digitCount = zeros + significant;
    for (const auto& literal : format.innerLiterals)
        if (literal.placesRight >= digitCount)
            number += literal.text;
    for (int i = 0; i < digitCount; ++i) {
        if (format.thousandsSeparator != 0 && i > 0 && (digitCount - i) % 3 == 0)
            number += format.thousandsSeparator;
        for (const auto& literal : format.innerLiterals)
            if (i > 0 && literal.placesRight == digitCount - i)
                number += literal.text;
        number += i < zeros ? u'0' : static_cast<char16_t>(significantDigits[i - zeros]);
    }
}

void FormatNumber(FormattedValue& out, const CNumberFormat& format, const _st_variant& value, bool showMinus)
{
    if (value.IsString()) {
        // A text section without "@" shows its literal text alone (";;;" hides the text).
        for (const CRuns* runs : {&format.prefix, &format.suffix})
            for (const CRun& run : *runs)
                out.trailing.push_back({run.text, run.spacing});
        return;
    }
    if (!value.IsNumber()) {
        out.trailing.push_back({value.ToString(), false});
        return;
    }
    const double v = value.ToDouble();
    const bool negative = v < 0;
    double x = std::fabs(v);
    x *= format.percentScale;
    if (format.scale != 1.0)
        x /= format.scale;

    const int decimalsWanted = format.decimalZeros + format.decimalQuestions + format.decimalHashes;
    int exponent = 0;
    CDigits digits;
    bool ok = std::isfinite(x);
    if (ok && format.exponentDigits > 0) {
        int integerDigits = 1;
        exponent = ExponentFor(format, x, integerDigits);
        for (int pass = 0; pass < 2; ++pass) {
            double mantissa = x / std::pow(10.0, exponent);
            if (!format.decimalPoint)
                mantissa = std::round(mantissa);
            ok = digits.Read(mantissa);
            if (!ok)
                break;
            if (format.decimalPoint && !format.fraction)
                digits.RoundDecimals(decimalsWanted);
            // Rounding may carry into one digit more than the exponent allows.
            const int significant = digits.IntegerLength() - digits.SignificantIntegerStart();
            if (significant <= integerDigits || x == 0)
                break;
            exponent += format.integerHashes > 0 && integerDigits > 1 ? integerDigits : 1;
        }
    } else if (ok && format.percent && !format.fraction && format.percentScale <= 1e6) {
        // Percent digits are the value's own, the point moved: no binary
        // product to round the other way.
        ok = digits.Read(std::fabs(v) / format.scale);
        digits.ShiftPoint(static_cast<int>(std::lround(std::log10(format.percentScale))));
        if (!format.decimalPoint)
            digits.RoundDecimals(0);
    } else if (ok) {
        if (!format.decimalPoint)
            x = std::round(x);
        ok = digits.Read(x);
    }
    if (!ok) {
        out.trailing.push_back({value.ToString(), false});
        return;
    }

    std::u16string decimalText;
    if (format.decimalPoint && format.fraction && (format.fixedDenominator > 0 || format.fractionWithoutWhole)) {
        FormatFraction(format, x, digits, decimalText);
    } else if (format.decimalPoint && format.fraction) {
        const int n = std::min(decimalsWanted, 4);  // bounded search: denominators below 10000
        if (n == 0) {
            AppendAscii(decimalText, digits.decimals.data(), digits.decimals.size());
        } else {
            int64_t m = 1;
            for (int i = 0; i < n; ++i)
                m *= 10;
            const double f = x - std::floor(x);
            if (f > 1.0 / static_cast<double>(m) && m > 2) {
                int64_t numerator = 0, denominator = 0;
                ClosestFraction(f, m, numerator, denominator);
                if (denominator != 0 && numerator >= denominator) {
                    // A fraction that rounds to a whole carries into the integer.
                    digits.IncrementInteger();
                } else if (denominator != 0) {
                    AppendInt(decimalText, numerator);
                    decimalText += u'/';
                    AppendInt(decimalText, denominator);
                }
            }
        }
    } else if (format.decimalPoint) {
        digits.RoundDecimals(decimalsWanted);
        std::string& places = digits.decimals;
        const size_t zerosWanted = static_cast<size_t>(std::max({format.decimalZeros, format.decimalPlacesShown, 0}));
        if (places.size() < zerosWanted)
            places.resize(zerosWanted, '0');
        // Optional places ('#', '?') drop their trailing zeros.
        while (places.size() > zerosWanted && places.back() == '0')
            places.pop_back();
        AppendAscii(decimalText, places.data(), places.size());
        while (static_cast<int>(decimalText.size()) < format.decimalZeros + format.decimalQuestions)
            decimalText += u' ';
    }

    // A section of literal text alone shows only its text.
    const bool noDigits = format.integerZeros + format.integerQuestions + format.integerHashes + decimalsWanted == 0 &&
                          !format.fraction && format.exponentDigits == 0 && !format.percent;
    std::u16string number;
    const int start = digits.SignificantIntegerStart();
    const int significant = digits.IntegerLength() - start;
    int pad = 0;
    const int zerosWanted = std::min(format.integerZeros, 20);
    const int widthWanted = std::min(format.integerZeros + format.integerQuestions, 20);
    const int zeros = std::max(0, zerosWanted - significant);
    const int spaces = std::max(0, widthWanted - std::max(significant, zerosWanted));
    for (; pad < spaces; ++pad)
        number += u' ';
    const int digitCount = zeros + significant;
    if (format.innerLiterals.empty()) {
        // Most codes have no literals among their digits: their loop looks
        // for none.
        for (int i = 0; i < digitCount; ++i) {
            if (format.thousandsSeparator != 0 && i > 0 && (digitCount - i) % 3 == 0)
                number += format.thousandsSeparator;
            number += i < zeros ? u'0' : static_cast<char16_t>(digits.integer[static_cast<size_t>(start + i - zeros)]);
        }
    } else {
        AppendDigitsAmongLiterals(number, format, digits.integer.data() + start, zeros, significant);
    }
    // A fraction with no whole part and no fraction still shows its zero.
    if (format.fraction && format.decimalPoint && decimalText.empty() && digitCount == 0)
        number += u'0';
    // An explicit decimal point shows even without decimals ("0." of 1 is "1.").
    if (format.decimalPoint && (!decimalText.empty() || (!format.fraction && format.decimalSeparator == u"."))) {
        number += format.decimalSeparator;
        number += decimalText;
    } else if (format.fraction && format.wholeDecimalsLength > 1) {
        // A whole number under "0.0 ?/?" keeps its decimal places.
        number += format.decimalSeparator.substr(0, static_cast<size_t>(format.wholeDecimalsLength));
    }
    if (format.exponentDigits > 0) {
        number += format.exponentLetter;
        if (exponent < 0)
            number += u'-';
        else if (format.exponentPlus)
            number += u'+';
        AppendInt(number, exponent < 0 ? -exponent : exponent, format.exponentDigits);
    }

    // A negative number the format rounds to zero shows no minus: -0.0001 is "0".
    bool shownZero = true;
    for (int i = start; i < digits.IntegerLength(); ++i)
        shownZero = shownZero && digits.integer[static_cast<size_t>(i)] == '0';
    for (char16_t ch : std::u16string_view(decimalText).substr(0, decimalText.find(u'/')))
        shownZero = shownZero && !(ch >= u'1' && ch <= u'9');
    if (showMinus && negative && !shownZero)
        out.trailing.push_back({u"-", false});
    for (const CRun& run : format.prefix)
        out.trailing.push_back({run.text, run.spacing});
    if (!noDigits)
        out.trailing.push_back({std::move(number), false});
    for (const CRun& run : format.suffix)
        out.trailing.push_back({run.text, run.spacing});
}

std::u16string GeneralFormatText(const _st_variant& value, double offset)
{
    switch (value.Type()) {
    case VariantType::Number:
        return GuardGeneral(SixDecimals(value.ToDouble()), value.ToDouble());
    case VariantType::Date: {
        const double serial = value.ToDouble();
        if (!InCalendar(serial, offset))
            return GuardGeneral(SixDecimals(serial), serial);
        int year = 0, month = 0, day = 0;
        CalendarDate(std::floor(serial) + offset, year, month, day);
        std::u16string out;
        AppendInt(out, month);
        out += u'/';
        AppendInt(out, day);
        out += u'/';
        AppendInt(out, year);
        return out;
    }
    case VariantType::String: return std::u16string(value.GetString());
    case VariantType::Boolean: return value.ToBool() ? u"TRUE" : u"FALSE";
    default: return {};
    }
}

class CApplyFormat final : public Visitors::CFormat {
public:
    CApplyFormat(FormattedValue& out, const _st_variant& value, bool showMinus, bool date1904)
        : m_out(out), m_value(value), m_showMinus(showMinus), m_date1904(date1904)
    {
    }
    using Visitors::CFormat::Visit;

    void Visit(const CNumberFormat& format) override { FormatNumber(m_out, format, m_value, m_showMinus); }
    void Visit(const CGeneralFormat& format) override
    {
        for (const CRun& run : format.prefix)
            m_out.trailing.push_back({run.text, run.spacing});
        // A section chosen for negative numbers shows the magnitude.
        if (!m_showMinus && m_value.IsNumber() && m_value.ToDouble() < 0)
            m_out.trailing.push_back(
                {GeneralFormatText(_st_variant(-m_value.ToDouble(), m_value.Type()), DateOffset()), false});
        else
            m_out.trailing.push_back({GeneralFormatText(m_value, DateOffset()), false});
        for (const CRun& run : format.suffix)
            m_out.trailing.push_back({run.text, run.spacing});
    }
    void Visit(const CDateFormat& format) override
    {
        double serial = m_value.ToDouble();
        const double offset = DateOffset();
        // An elapsed time ("[h]:mm:ss") below zero shows its magnitude after a
        // minus: -36:30:00; one that shows as zero takes none.
        std::optional<size_t> minusAt;
        if (serial < 0 && ShowsElapsedTime(format)) {
            if (m_showMinus) {
                minusAt = m_out.trailing.size();
                m_out.trailing.push_back({u"-", false});
            }
            serial = -serial;
        }
        if (!InCalendar(serial, offset)) {
            // Outside the calendar a date code has nothing to show.
            m_out.trailing.push_back({m_value.ToString(), false});
            return;
        }
        int fractionPlaces = 0;
        for (const auto& item : format.items)
            if (const auto* value = dynamic_cast<const Date::CItemValue*>(item.Get());
                value != nullptr && value->kind >= Date::KindSecondTenths && value->kind <= Date::KindSecondThousandths)
                fractionPlaces = std::max(fractionPlaces, value->kind - Date::KindSecondTenths + 1);
        const CDateParts parts = SplitSerial(serial, offset, fractionPlaces);
        bool shownZero = true;
        for (const auto& item : format.items) {
            std::u16string text;
            CFormatDateItem visitor(parts, format, text);
            std::as_const(*item).Accept(static_cast<Visitors::Date::CItem&>(visitor));
            if (dynamic_cast<const Date::CItemText*>(item.Get()) == nullptr &&
                text.find_first_of(u"123456789") != std::u16string::npos)
                shownZero = false;
            m_out.trailing.push_back({std::move(text), false});
        }
        if (minusAt && shownZero)
            m_out.trailing.erase(m_out.trailing.begin() + static_cast<std::ptrdiff_t>(*minusAt));
    }

private:
    static bool ShowsElapsedTime(const CDateFormat& format)
    {
        for (const auto& item : format.items)
            if (dynamic_cast<const Date::CItemTimeInHours*>(item.Get()) != nullptr ||
                dynamic_cast<const Date::CItemTimeInMinutes*>(item.Get()) != nullptr ||
                dynamic_cast<const Date::CItemTimeInSeconds*>(item.Get()) != nullptr)
                return true;
        return false;
    }

    // The offset is found only by the date and General visits that use it.
    double DateOffset() const { return Utils::DateSystemOffset(m_date1904); }

    FormattedValue& m_out;
    const _st_variant& m_value;
    bool m_showMinus;
    bool m_date1904;
};

bool ConditionHolds(const CSection& section, const _st_variant& value, const IConditionEvaluator* evaluator)
{
    const CConditionTest& test = section.conditionTest;
    // A plain number is compared exactly: 1E-07 is not "[=0]", as a
    // formula's comparison, which rounds, would have it.
    if (evaluator && section.condition && !test.valid)
        return evaluator->EvaluateCondition(*section.condition, value);
    if (!test.valid || !value.IsNumber())
        return false;
    const double v = value.ToDouble();
    switch (test.op) {
    case CConditionTest::Equal: return v == test.operand;
    case CConditionTest::NotEqual: return v != test.operand;
    case CConditionTest::Less: return v < test.operand;
    case CConditionTest::LessEqual: return v <= test.operand;
    case CConditionTest::Greater: return v > test.operand;
    case CConditionTest::GreaterEqual: return v >= test.operand;
    default: return false;
    }
}

// A condition that no number of zero or above meets ("[<0]", "[<=-1]") is
// the negative numbers' section: it shows their magnitude, as the second
// section of a plain format does. Every other condition shows the sign.
bool TakesOnlyNegatives(const CConditionTest& test)
{
    if (!test.valid)
        return false;
    return (test.op == CConditionTest::Less && test.operand <= 0) ||
           (test.op == CConditionTest::LessEqual && test.operand < 0) ||
           (test.op == CConditionTest::Equal && test.operand < 0);
}

bool IsTextSection(const CSection& section)
{
    const auto* general = dynamic_cast<const CGeneralFormat*>(section.format.Get());
    return general && general->text;
}

// The section a number is shown by; none when the code has only sections of
// text, and the number shows as General does, sign and all.
const CSection* ChooseSection(const std::vector<CSection>& sections, const _st_variant& value,
                              const IConditionEvaluator* evaluator, bool& showMinus)
{
    // A section of text ("@", "m/d/yyyy;@") is never a number's: a negative
    // number under "0.00;@" is "-5.00", not the magnitude shown as text.
    std::vector<const CSection*> numbers;
    for (const CSection& section : sections)
        if (!IsTextSection(section))
            numbers.push_back(&section);
    showMinus = true;
    if (numbers.empty())
        return nullptr;
    bool anyCondition = false;
    for (const CSection& section : sections)
        anyCondition = anyCondition || section.condition || section.conditionTest.op != CConditionTest::None;
    if (anyCondition) {
        const CSection* firstPlain = nullptr;
        for (const CSection* section : numbers) {
            const bool hasCondition = section->condition || section->conditionTest.op != CConditionTest::None;
            if (hasCondition && ConditionHolds(*section, value, evaluator)) {
                showMinus = !TakesOnlyNegatives(section->conditionTest);
                return section;
            }
            if (!hasCondition && !firstPlain)
                firstPlain = section;
        }
        return firstPlain;
    }
    size_t wanted = 0;
    if (value.IsNumber()) {
        const double v = value.ToDouble();
        wanted = v > 0 ? 0 : v < 0 ? 1 : 2;
    }
    if (wanted >= numbers.size())
        return numbers[0];
    showMinus = false;
    return numbers[wanted];
}

// The section a text is shown by: the fourth, or a section of text
// ("@", "\"Name: \"@") among fewer; none when the code has neither, and the
// text shows as it is.
const CSection* TextSection(const std::vector<CSection>& sections)
{
    if (sections.size() >= 4)
        return &sections[3];
    for (const CSection& section : sections)
        if (IsTextSection(section))
            return &section;
    return nullptr;
}

} // namespace format_value_detail

void ApplyFormat(Spreadsheet::FormattedValue& out, const CParsedFormat& format, const _st_variant& value,
                 const IConditionEvaluator* evaluator, bool date1904)
{
    using namespace format_value_detail;
    out.color = Spreadsheet::Color();
    out.leading.clear();
    out.trailing.clear();
    out.fill.clear();
    if (!format || format->empty())
        return;
    bool showMinus = false;
    const CSection* section = value.IsString() ? TextSection(*format) : ChooseSection(*format, value, evaluator, showMinus);
    if (!section) {
        if (value.IsString())
            out.trailing.push_back({std::u16string(value.GetString()), false});
        else if (value.IsNumber())
            out.trailing.push_back({GeneralDisplayText(value), false});
        return;
    }
    CApplyFormat visitor(out, value, showMinus, date1904);
    std::as_const(*section->format).Accept(static_cast<Visitors::CFormat&>(visitor));
    for (const CRun& run : section->preFill)
        out.leading.push_back({run.text, run.spacing});
    out.fill = section->fill;
    if (section->color.Type != Spreadsheet::Color::Automatic)
        out.color = section->color;
}

void ApplyInternalFormat(Spreadsheet::FormattedValue& out, std::uint16_t id, const _st_variant& value, bool date1904)
{
    using namespace format_value_detail;
    out = FormattedValue();
    std::u16string text;
    if (id == 0xFFFF && value.Type() != VariantType::Date) {
        switch (value.Type()) {
        // A cell without a format shows numbers as General does.
        case VariantType::Number: text = GuardGeneral(SixDecimals(value.ToDouble()), value.ToDouble()); break;
        case VariantType::String: text = value.GetString(); break;
        case VariantType::Boolean: text = value.ToBool() ? u"TRUE" : u"FALSE"; break;
        default: break;
        }
        out.trailing.push_back({std::move(text), false});
        return;
    }
    const double serial = value.ToDouble();
    const double offset = Utils::DateSystemOffset(date1904);
    const CDateParts parts = InCalendar(serial, offset) ? SplitSerial(serial, offset, 0) : CDateParts();
    const int hour12 = parts.hours > 12 ? parts.hours - 12 : parts.hours;
    const std::u16string_view marker = parts.hours >= 12 ? u"PM" : u"AM";
    switch (id) {
    case 0xFFFF:
    case 0xFFFE:
        AppendInt(text, parts.month), text += u'/', AppendInt(text, parts.day), text += u'/', AppendInt(text, parts.year);
        break;
    case 0xFFFD:
        AppendInt(text, parts.month, 2), text += u'.', AppendInt(text, parts.day, 2), text += u'.';
        AppendInt(text, parts.year % 100, 2);
        break;
    case 0xFFFC:
        AppendInt(text, parts.month, 2), text += u'/', AppendInt(text, parts.day, 2), text += u'/', AppendInt(text, parts.year);
        break;
    case 0xFFFB: text = Utils::MonthName(parts.month, true), text += u'-', AppendInt(text, parts.year % 100); break;
    case 0xFFFA:
        text = Utils::MonthName(parts.month, false), text += u' ', AppendInt(text, parts.day, 2), text += u", ";
        AppendInt(text, parts.year);
        break;
    case 0xFFF9: AppendInt(text, parts.day), text += u'-', text += Utils::MonthName(parts.month, true); break;
    case 0xFFF8: AppendInt(text, parts.day); break;
    case 0xFFF7: AppendInt(text, parts.year, 4); break;
    case kNoValueFormat: break;
    case 0xFFCE: AppendInt(text, parts.hours), text += u':', AppendInt(text, parts.minutes, 2); break;
    case 0xFFCD:
        AppendInt(text, hour12), text += u':', AppendInt(text, parts.minutes, 2), text += u' ', text += marker;
        break;
    case 0xFFCC:
        AppendInt(text, parts.hours), text += u':', AppendInt(text, parts.minutes, 2), text += u':';
        AppendInt(text, parts.seconds, 2);
        break;
    case 0xFFCB:
        AppendInt(text, hour12), text += u':', AppendInt(text, parts.minutes, 2), text += u':';
        AppendInt(text, parts.seconds, 2), text += u' ', text += marker;
        break;
    default: break;
    }
    out.trailing.push_back({std::move(text), false});
}

bool GeneralTakesExponent(double value)
{
    return value != 0 && std::fabs(value) < 1e-4;
}

std::u16string GeneralDisplayText(const _st_variant& value)
{
    std::u16string text = value.ToString();
    if (value.IsNumber())
        return format_value_detail::GuardGeneral(std::move(text), value.ToDouble());
    return text;
}

void FormatByCode(Spreadsheet::FormattedValue& out, std::u16string_view code, const _st_variant& value,
                  const IConditionEvaluator* evaluator, bool date1904)
{
    if (code.empty()) {
        out = Spreadsheet::FormattedValue(GeneralDisplayText(value));
        return;
    }
    ApplyFormat(out, ParseFormat(code), value, evaluator, date1904);
}

std::u16string PlainText(const Spreadsheet::FormattedValue& value)
{
    std::u16string out;
    for (const auto* runs : {&value.leading, &value.trailing})
        for (const auto& run : *runs)
            out += run.skip ? std::u16string(run.text.size(), u' ') : run.text;
    return out;
}

} // namespace FormatProcessor
