/*
 * Recognises dates, times, numbers and Booleans in typed text and converts number texts to
 * doubles. ParseValue tries a date, then a number, then the two Boolean words, and otherwise keeps
 * the text; a date it finds is then moved into the caller's date system. The parsers scan by hand
 * and write their outputs only on success, so a failed attempt leaves nothing behind for the next
 * one. Times are not part of that chain and are read only through ParseTime.
 */
#include "formula/TextValue.h"

#include "formula/NumberReader.h"
#include "formula/SerialDate.h"

#include "foundation/CharCase.h"
#include "foundation/Variant.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace Utils {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// from_chars leaves the value alone on overflow; report the limit instead,
// as the C conversion does.
double OutOfRange(std::string_view text)
{
    const size_t e = text.find_first_of("eE");
    const bool negativeExponent = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    const bool negative = !text.empty() && text[0] == '-';
    // "1E-400" is too small and gives 0, "1E400" is too large and gives infinity; the sign is put
    // back below.
    const double magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

// The number at the start of text; consumed receives how many characters it took.
double ConvertPrefix(std::string_view text, size_t& consumed)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    consumed = static_cast<size_t>(end - text.data());
    if (error == std::errc::invalid_argument) {
        consumed = 0;
        return 0;
    }
    if (error == std::errc::result_out_of_range)
        return OutOfRange(text.substr(0, consumed));
    return value;
}

} // namespace

// ReadDecimal gets the whole text first. What it answers neither as a number nor as out of range
// falls through to the prefix conversion, where "12abc" gives 12.
double StringToDouble(CStringRef ref)
{
    const std::string_view text = ref.View();
    if (text.empty())
        return 0;
    double value = 0;
    switch (ReadDecimal(text, value)) {
    case ENumberRead::Number: return value;
    case ENumberRead::OutOfRange: return std::numeric_limits<double>::infinity();
    default: break;
    }
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    // from_chars accepts a leading minus but no plus and no blanks, so these are stepped over
    // first.
    if (start < text.size() && text[start] == '+')
        ++start;
    size_t consumed = 0;
    return ConvertPrefix(text.substr(start), consumed);
}

bool ParseTypedNumber(std::u16string_view text, double& value)
{
    if (text.empty() || !(text[0] == u'-' || text[0] == u'.' || IsDigit(text[0])))
        return false;
    bool point = false, signedExponent = false, digit = false, percent = false;
    std::string narrow;
    narrow.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) {
            digit = true;
        } else if (c == u'.') {
            if (point)
                return false;
            point = true;
        } else if (c == u'-') {
            if (i != 0)
                return false;
        } else if (c == u'E') {
            if (signedExponent)
                return false;
            // The sign is taken together with its E, since the branch for '-' accepts one only at
            // the start of the text. In "1E-5" the loop therefore never meets the minus by itself.
            if (i + 1 < text.size() && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                signedExponent = true;
                narrow.push_back('E');
                narrow.push_back(static_cast<char>(text[++i]));
                continue;
            }
        } else if (c == u'%') {
            // The percent sign must be the last character. It is not copied to narrow, so the
            // conversion sees a plain number.
            if (i + 1 != text.size())
                return false;
            percent = true;
            continue;
        } else {
            return false;
        }
        narrow.push_back(static_cast<char>(c));
    }
    // Texts such as "-", "." or "-.%" pass the scan but hold no digit.
    if (!digit)
        return false;
    // The conversion must take the whole text: "1E" or "1E2E3" stay text
    // rather than becoming a number that ignores part of what was typed.
    const bool negative = !narrow.empty() && narrow[0] == '-';
    double number = 0;
    // The minus is cut off before the conversion and applied afterwards. A number out of range is
    // refused here too, so such text stays text.
    if (ReadDecimal(std::string_view(narrow).substr(negative ? 1 : 0), number) != ENumberRead::Number)
        return false;
    if (negative)
        number = -number;
    value = percent ? number / 100 : number;
    return true;
}

// Splits the text at slashes into two or three numbers, decides which is month, day and year, and
// checks the result against the calendar. Both outputs are set only at the very end.
bool ParseDateSerial(std::u16string_view text, double& serial, uint16_t& format)
{
    int parts[3] = {0, 0, 0};
    int count = 0, digits = 0;
    // The loop runs one step past the last character, so that the end of the text closes the last
    // part just as a slash does.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'/') {
            if (digits == 0 || count == 3)
                return false;  // empty part, or more than three parts
            if (parts[count] < 1 || parts[count] > 3000)
                return false;
            ++count;
            digits = 0;
            continue;
        }
        // The test of count comes before the write below and keeps it inside parts. At most four
        // digits per part also keep the sum far from overflowing an int.
        if (!IsDigit(text[i]) || count == 3 || ++digits > 4)
            return false;
        parts[count] = parts[count] * 10 + (text[i] - u'0');
    }
    // A single number such as "12" is left for the number step.
    if (count < 2)
        return false;
    const int a = parts[0], b = parts[1];
    int month, day, year;
    uint16_t id;
    // One order for two and three parts: month first, unless the first part
    // cannot be a month. Two-digit years 00-29 are 2000-2029, 30-99 1930-1999.
    if (count == 3) {
        year = ExpandTwoDigitYear(parts[2]);
        month = a, day = b, id = DateMonthDayYear;
        // 25/12/2020 has no month 25, so it is read as 25 December and marked as swapped.
        if (a > 12)
            month = b, day = a, id = DateSwappedParts;
    } else if (b > 31 && a <= 12) {
        // A second part above 31 cannot be a day: 3/32 is 1 March 1932, while 3/31 goes to the
        // branch below as 31 March of the current year.
        year = ExpandTwoDigitYear(b);
        month = a, day = 1, id = DateMonthYear;
    } else {
        // The year comes from the local clock, so the same text gives another serial next year,
        // and 2/29 is a date only when the current year has that day.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        year = localtime_r(&now, &local) != nullptr ? local.tm_year + 1900 : 1900;
        month = a, day = b, id = DateDayMonth;
        if (a > 12)
            month = b, day = a, id = DateSwappedParts;
    }
    // A day or month the calendar does not have is not a date: 2/30/2020
    // stays text instead of rolling over into March.
    if (month > 12 || day > DaysInMonth(month, year, false))
        return false;
    serial = DateToSerial(month, year, day);
    format = id;
    return true;
}

// "1:30" gives (3600 + 1800) / 86400 = 0.0625. The fields have no upper limit, so "36:00" gives
// 1.5, a day and a half.
bool ParseTime(std::u16string_view text, double& value)
{
    double fields[3] = {0, 0, 0};
    int field = 0;
    bool digit = false;
    for (char16_t c : text) {
        if (c == u' ')
            continue;
        if (c == u':') {
            ++field;
            continue;
        }
        if (!IsDigit(c))
            return false;
        digit = true;
        if (field < 3)
            fields[field] = fields[field] * 10 + (c - u'0');
    }
    if (!digit)
        return false;
    value = (fields[0] * 3600 + fields[1] * 60 + fields[2]) / 86400;
    return true;
}

bool ParseDate(_st_variant& value, std::u16string_view text, uint16_t& format)
{
    double serial;
    uint16_t id;
    if (!ParseDateSerial(text, serial, id))
        return false;
    // The Date type is what ParseValue later looks for to tell a serial that must be moved from a
    // plain number.
    value = _st_variant(serial, VariantType::Date);
    format = id;
    return true;
}

namespace {

// ParseValue in the 1900 date system.
void ParseValue1900(_st_variant& value, std::u16string_view text, uint16_t& format)
{
    if (ParseDate(value, text, format))
        return;
    // A date has set its own format and returned; whatever follows has none.
    format = 0xFFFF;
    double number;
    if (text.empty())
        value = _st_variant();
    else if (ParseTypedNumber(text, number))
        value = number;
    else if (EqualsNoCase(text, u"TRUE"))
        value = true;
    else if (EqualsNoCase(text, u"FALSE"))
        value = false;
    else
        value = text;
}

} // namespace

void ParseValue(_st_variant& value, std::u16string_view text, uint16_t& format, double dateOffset)
{
    ParseValue1900(value, text, format);
    // Only dates depend on the date system; a typed number keeps its value.
    if (dateOffset == 0 || value.Type() != VariantType::Date)
        return;
    // With the offset 1462, 1/1/1904 becomes serial 0 and 12/31/1903 becomes -1, which is before
    // the first day.
    const double serial = value.ToDouble() - dateOffset;
    if (serial < 0) {
        // text is read again after value was overwritten, so it must not point into value's own
        // string. The format the date had set is withdrawn as well.
        value = text;
        format = 0xFFFF;
        return;
    }
    value = _st_variant(serial, VariantType::Date);
}

} // namespace Utils
