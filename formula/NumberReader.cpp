/*
 * Turns typed text into a number by trying one form after another: a plain number, a whole number
 * with a fraction, then a date or time. A plain number is scanned into bare ASCII digits, which
 * ReadDecimal converts. Dates and times are first cut into tokens; those from the hour on go to
 * TimeOf, those before it to DateOf. ReadNumberText works in the 1900 date system and shifts a
 * date by the caller's offset at the end. No state is kept between calls, but the local clock
 * supplies a year left out of a date.
 */
#include "formula/NumberReader.h"

#include "formula/SerialDate.h"

#include "foundation/CharCase.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace Utils {

namespace number_reader_detail {

bool IsDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetterChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// A mantissa with optional thousands groups: the first group of one to
// three digits, each further group of exactly three, all before the point.
bool Mantissa(std::u16string_view text, size_t& i, std::string& ascii)
{
    // Moves i past the mantissa and appends it to ascii without its commas; on false both may be
    // part way, so the caller gives up on the text.
    const size_t start = i;
    size_t run = 0;
    bool grouped = false, digits = false;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (IsDigitChar(c)) {
            ascii.push_back(static_cast<char>(c));
            ++run;
            digits = true;
            ++i;
        } else if (c == u',' && digits && i + 1 < text.size() && IsDigitChar(text[i + 1])) {
            // A comma closes the group before it: in 1234,567 the first group has four digits, in
            // 12,34,567 the second has two, and both are refused. A comma with no digit after it
            // is not taken here and stays for the caller, which finds text left over.
            if ((grouped && run != 3) || (!grouped && run > 3))
                return false;
            grouped = true;
            run = 0;
            ++i;
        } else {
            break;
        }
    }
    // The last group has no comma behind it to check it: 1,23 ends with a run of two.
    if (grouped && run != 3)
        return false;
    if (i < text.size() && text[i] == u'.') {
        ascii.push_back('.');
        ++i;
        while (i < text.size() && IsDigitChar(text[i])) {
            ascii.push_back(static_cast<char>(text[i++]));
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        size_t p = i + 1;
        std::string exponent = "E";
        if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
            exponent.push_back(static_cast<char>(text[p++]));
        if (p < text.size() && IsDigitChar(text[p])) {
            while (p < text.size() && IsDigitChar(text[p]))
                exponent.push_back(static_cast<char>(text[p++]));
            ascii += exponent;
            i = p;
        } else {
            return false;  // "1E" is no number
        }
    }
    return i > start;
}

// Sign, currency, parentheses, groups and percent around a mantissa.
ENumberRead PlainNumber(std::u16string_view text, double& value)
{
    size_t i = 0;
    bool negative = false, parenthesised = false, currency = false;
    // Tried before and after the sign, so $-5 and -$5 are both read. The flag lets one dollar
    // through: in $-$5 the second stays and Mantissa finds no digit.
    auto takeCurrency = [&] {
        if (!currency && i < text.size() && text[i] == u'$') {
            currency = true;
            ++i;
        }
    };
    if (i < text.size() && text[i] == u'(') {
        parenthesised = negative = true;
        ++i;
    }
    takeCurrency();
    bool hasSign = false;
    // Parentheses already mean a minus, so a sign inside them is not taken and (-5) is refused.
    if (!parenthesised && i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        hasSign = true;
        ++i;
        while (i < text.size() && text[i] == u' ')  // "- 5"
            ++i;
    }
    takeCurrency();
    std::string ascii;
    if (!Mantissa(text, i, ascii))
        return ENumberRead::NotNumber;
    // A minus may also follow the number: "5-".
    if (!hasSign && !parenthesised && i + 1 == text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    bool percent = false;
    // Looks past blanks without moving i, so they are used up only when a percent sign follows: (5
    // %) is read, (5 ) is not. The percent is looked for ahead of the closing parenthesis, hence
    // (5%) is -0.05 and (5)% is no number.
    size_t beforePercent = i;
    while (beforePercent < text.size() && text[beforePercent] == u' ')  // "5 %"
        ++beforePercent;
    if (beforePercent < text.size() && text[beforePercent] == u'%') {
        percent = true;
        i = beforePercent + 1;
    }
    if (parenthesised) {
        if (i >= text.size() || text[i] != u')')
            return ENumberRead::NotNumber;
        ++i;
    }
    if (i != text.size())
        return ENumberRead::NotNumber;
    // ascii holds no sign, so percent and minus are applied to the finished double. A value too
    // large keeps its own answer, which stops ReadNumberText1900 from trying the text as a
    // fraction or a date.
    const ENumberRead read = ReadDecimal(ascii, value);
    if (read != ENumberRead::Number)
        return read;
    if (percent)
        value /= 100;
    if (negative)
        value = -value;
    return ENumberRead::Number;
}

// "1 1/2", "-3 3/4": a whole number, one space and a proper fraction.
bool MixedFraction(std::u16string_view text, double& value)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative)
        ++i;
    // Stops after 15 digits, which an int64_t holds without overflow; a sixteenth digit is left in
    // place and fails the test for the blank, the slash or the end that follows.
    auto integer = [&](int64_t& out) {
        const size_t start = i;
        out = 0;
        while (i < text.size() && IsDigitChar(text[i]) && i - start < 15)
            out = out * 10 + (text[i++] - u'0');
        return i > start;
    };
    int64_t whole, numerator, denominator;
    if (!integer(whole) || i >= text.size() || text[i] != u' ')
        return false;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (!integer(numerator) || i >= text.size() || text[i] != u'/')
        return false;
    ++i;
    // A zero denominator is refused before the division, and 1 3/2 because its fraction is not
    // below one; 1 0/5 passes and is 1.
    if (!integer(denominator) || i != text.size() || denominator == 0 || numerator >= denominator)
        return false;
    // The sign belongs to the sum: -3 3/4 is -(3 + 0.75) = -3.75, where adding to -3 would give
    // -2.25.
    const double magnitude = static_cast<double>(whole) + static_cast<double>(numerator) / static_cast<double>(denominator);
    value = negative ? -magnitude : magnitude;
    return true;
}

// The pieces of a date or time text: numbers, words and separators.
struct CToken {
    enum EKind : uint8_t { Number, Word, Separator } kind;
    std::u16string_view text;
    int64_t number = 0;
};

bool Tokenize(std::u16string_view text, std::vector<CToken>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char16_t c = text[i];
        if (IsDigitChar(c)) {
            int64_t n = 0;
            while (i < text.size() && IsDigitChar(text[i])) {
                // Nine digits at most, so the later casts of number to int cannot overflow.
                if (i - start >= 9)
                    return false;
                n = n * 10 + (text[i++] - u'0');
            }
            out.push_back({CToken::Number, text.substr(start, i - start), n});
        } else if (IsLetterChar(c)) {
            while (i < text.size() && IsLetterChar(text[i]))
                ++i;
            out.push_back({CToken::Word, text.substr(start, i - start)});
        } else if (c == u'/' || c == u'-' || c == u' ' || c == u',' || c == u':' || c == u'.') {
            // Runs of spaces (and a comma followed by spaces) count as one.
            ++i;
            // Jan 31, 2024 thus has one separator between 31 and 2024. Other separators do not
            // take the blanks after them: 1/ 2 gives two in a row, which DateOf refuses.
            while (i < text.size() && text[i] == u' ' && (c == u' ' || c == u','))
                ++i;
            out.push_back({CToken::Separator, text.substr(start, 1)});
        } else {
            return false;
        }
    }
    return true;
}

// Gives 1 to 12, or 0 for no month. Case is ignored; three letters or the whole name will do, and
// Sept for the ninth month, so Jan and January match but Janu does not.
int MonthOfWord(std::u16string_view word)
{
    if (word.size() < 3)
        return 0;
    for (int m = 1; m <= 12; ++m) {
        const std::u16string name = MonthName(m, false);
        if (word.size() <= name.size() && EqualsNoCase(word, std::u16string_view(name).substr(0, word.size())) &&
            (word.size() == 3 || word.size() == name.size() || (m == 9 && word.size() == 4)))
            return m;
    }
    return 0;
}

// The year for dates typed without one, by local time: the same text 31 Jan gets another serial
// next year. Should the conversion fail, the year is 1900.
int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    return localtime_r(&now, &local) != nullptr ? local.tm_year + 1900 : 1900;
}

// Checks the parts before the conversion, month ahead of day, so DaysInMonth is asked about real
// months only. 2023-02-29 fails here, and serial is left as it was.
bool SerialOf(int year, int month, int day, double& serial)
{
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year, false))
        return false;
    serial = DateToSerial(month, year, day);
    return true;
}

// The typed length decides, not the value: 24 is 2024, while 0024 stays 24 and SerialOf refuses it
// as before 1900.
int TokenYear(const CToken& t) { return t.text.size() <= 2 ? ExpandTwoDigitYear(static_cast<int>(t.number)) : static_cast<int>(t.number); }

// The date part: tokens [0, count) with separators between.
bool DateOf(const std::vector<CToken>& t, size_t count, double& serial)
{
    std::vector<const CToken*> parts;
    char16_t separator = 0;
    bool spaced = false;
    for (size_t k = 0; k < count; ++k) {
        if (t[k].kind == CToken::Separator) {
            const char16_t s = t[k].text[0];
            // Separators must stand singly between two parts; a colon or a point belongs to a
            // time.
            if (s == u':' || s == u'.' || k == 0 || k + 1 == count || t[k - 1].kind == CToken::Separator)
                return false;
            // 1/31-2024 is refused. A blank or a comma beside a dash passes here and matters only
            // to the numeric forms below, so Jan 31-2024 is read.
            if ((s == u'/' || s == u'-') && separator != 0 && separator != s)
                return false;
            if (s == u'/' || s == u'-')
                separator = s;
            else
                spaced = true;
            continue;
        }
        if (k > 0 && t[k - 1].kind != CToken::Separator)
            return false;
        parts.push_back(&t[k]);
    }
    auto isNumber = [&](size_t k) { return parts[k]->kind == CToken::Number; };
    const size_t n = parts.size();
    if (n < 2 || n > 3)
        return false;
    if (isNumber(0) && isNumber(1)) {
        // Only the separators '/' and '-' join numeric dates ("1 1/0" is none).
        if (separator == 0 || spaced)
            return false;
        const int a = static_cast<int>(parts[0]->number), b = static_cast<int>(parts[1]->number);
        if (n == 3) {
            if (!isNumber(2))
                return false;
            if (parts[0]->text.size() == 4)  // year first: 2024-01-31
                return SerialOf(a, b, static_cast<int>(parts[2]->number), serial);
            return SerialOf(TokenYear(*parts[2]), a, b, serial);
        }
        if (parts[0]->text.size() == 4)  // 2024-01: the first of the month
            return SerialOf(a, b, 1, serial);
        // Two numbers are month and day unless the second cannot be a day: 1/31 is this year's
        // January 31, 1/45 is January 1, 1945.
        if (b > 31 || parts[1]->text.size() == 4)  // 1/2024: the first of the month
            return SerialOf(TokenYear(*parts[1]), a, 1, serial);
        return SerialOf(CurrentYear(), a, b, serial);
    }
    // With a month name: 31-Jan-2024, 31 Jan, Jan 31 2024, Jan 31, Jan-2024.
    if (isNumber(0) && !isNumber(1)) {
        const int month = MonthOfWord(parts[1]->text);
        if (month == 0)
            return false;
        if (n == 3)
            return isNumber(2) && SerialOf(TokenYear(*parts[2]), month, static_cast<int>(parts[0]->number), serial);
        return SerialOf(CurrentYear(), month, static_cast<int>(parts[0]->number), serial);
    }
    if (!isNumber(0) && isNumber(1)) {
        const int month = MonthOfWord(parts[0]->text);
        if (month == 0)
            return false;
        if (n == 3)
            return isNumber(2) && SerialOf(TokenYear(*parts[2]), month, static_cast<int>(parts[1]->number), serial);
        // Jan 31 is a day of this year and Jan 45 is January 1, 1945. Feb 30 is still taken for a
        // day, as 30 is not above 31, and fails in SerialOf.
        if (parts[1]->number > 31 || parts[1]->text.size() == 4)
            return SerialOf(TokenYear(*parts[1]), month, 1, serial);
        return SerialOf(CurrentYear(), month, static_cast<int>(parts[1]->number), serial);
    }
    return false;
}

// The time part: h:mm, h:mm:ss, h:mm:ss.fff, each with an optional AM/PM.
bool TimeOf(const std::vector<CToken>& t, size_t from, double& fraction)
{
    // The lambdas number and separator move k only on a match, so a failed try leaves the token
    // for the next one. The tokens must be used up to the last.
    size_t k = from;
    auto number = [&](int64_t& out, std::u16string_view* digits = nullptr) {
        if (k >= t.size() || t[k].kind != CToken::Number)
            return false;
        out = t[k].number;
        if (digits != nullptr)
            *digits = t[k].text;
        ++k;
        return true;
    };
    auto separator = [&](char16_t s) {
        if (k < t.size() && t[k].kind == CToken::Separator && t[k].text[0] == s) {
            ++k;
            return true;
        }
        return false;
    };
    int64_t hours = 0, minutes = 0, seconds = 0;
    double partSecond = 0;
    if (!number(hours))
        return false;
    // "6 PM": an hour alone is a time only with its AM or PM.
    const bool hourOnly = !separator(u':');
    if (!hourOnly && (!number(minutes) || minutes > 59))
        return false;
    if (!hourOnly && separator(u':')) {
        if (!number(seconds) || seconds > 59)
            return false;
        if (separator(u'.')) {
            std::u16string_view digits;
            int64_t part = 0;
            if (!number(part, &digits))
                return false;
            // The count of digits keeps leading zeros: .05 gives 5 / 100, not 5 / 10.
            partSecond = static_cast<double>(part) / std::pow(10.0, static_cast<double>(digits.size()));
        }
    }
    if (k < t.size()) {
        separator(u' ');
        if (k + 1 != t.size() || t[k].kind != CToken::Word)
            return false;
        const std::u16string_view word = t[k].text;
        const bool am = EqualsNoCase(word, u"AM") || EqualsNoCase(word, u"A");
        const bool pm = EqualsNoCase(word, u"PM") || EqualsNoCase(word, u"P");
        // The twelve-hour clock has no hour 0 or 13. An hour alone needs both letters: 6:00 P is a
        // time, 6 P is not.
        if ((!am && !pm) || hours < 1 || hours > 12 || (hourOnly && word.size() != 2))
            return false;
        // 12 AM becomes 0 and 12 PM becomes 12; 2 PM becomes 14.
        hours = (hours % 12) + (pm ? 12 : 0);
        ++k;
    } else if (hourOnly) {
        return false;
    }
    if (hours > 9999)
        return false;
    // As part of a day: 14:30 is 52200 / 86400, about 0.604. Hours past 24 are kept, so 30:00 is
    // 1.25.
    fraction = (static_cast<double>(hours) * 3600 + static_cast<double>(minutes) * 60 + static_cast<double>(seconds) + partSecond) / 86400;
    return k == t.size();
}

} // namespace number_reader_detail

int ExpandTwoDigitYear(int year) { return year < 30 ? 2000 + year : year < 100 ? 1900 + year : year; }

ENumberRead ReadDecimal(std::string_view text, double& value)
{
    if (text.empty())
        return ENumberRead::NotNumber;
    bool allDigits = text.size() <= 15;
    for (char c : text)
        allDigits = allDigits && c >= '0' && c <= '9';
    if (allDigits) {
        // Fifteen digits stay below 2^53: the sum is exact.
        double v = 0;
        for (char c : text)
            v = v * 10 + (c - '0');
        value = v;
        return ENumberRead::Number;
    }
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (end != text.data() + text.size() && error != std::errc::result_out_of_range)
        return ENumberRead::NotNumber;
    if (error == std::errc::invalid_argument)
        return ENumberRead::NotNumber;
    // from_chars gives the same error at both ends of the range and leaves v unchanged, so the
    // sign of the exponent tells them apart: 1E-999 is 0, 1E999 is OutOfRange.
    if (error == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has no double.
        const size_t e = text.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') {
            value = 0;
            return ENumberRead::Number;
        }
        return ENumberRead::OutOfRange;
    }
    if (!std::isfinite(v))
        return ENumberRead::OutOfRange;
    value = v;
    return ENumberRead::Number;
}

// Finds the token where the time begins, then reads from there to the end as a time and what
// stands before it as a date. A plain 45000 has neither form and gives false, which ReadNumberText
// relies on.
bool ReadDateTimeText(std::u16string_view text, double& value)
{
    using namespace number_reader_detail;
    text = Trimmed(text);
    std::vector<CToken> tokens;
    if (text.empty() || !Tokenize(text, tokens))
        return false;
    // Where the time starts: the number before the first ':', or an hour
    // followed by AM or PM at the end ("6 PM").
    size_t timeAt = tokens.size();
    for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].kind == CToken::Separator && tokens[k].text[0] == u':') {
            if (k == 0)
                return false;
            // In 2024-01-31 14:30 the colon is token 7, so the time starts at token 6, the 14.
            timeAt = k - 1;
            break;
        }
    if (timeAt == tokens.size() && tokens.back().kind == CToken::Word &&
        (EqualsNoCase(tokens.back().text, u"AM") || EqualsNoCase(tokens.back().text, u"PM"))) {
        size_t hour = tokens.size() - 1;
        if (hour > 0 && tokens[hour - 1].kind == CToken::Separator && tokens[hour - 1].text[0] == u' ')
            --hour;
        if (hour > 0 && tokens[hour - 1].kind == CToken::Number)
            timeAt = hour - 1;
    }
    double date = 0, time = 0;
    if (timeAt < tokens.size() && !TimeOf(tokens, timeAt, time))
        return false;
    if (timeAt == 0) {
        value = time;
        return true;
    }
    size_t dateEnd = timeAt;
    if (timeAt < tokens.size()) {
        // A space stands between the date and the time.
        if (tokens[timeAt - 1].kind != CToken::Separator || tokens[timeAt - 1].text[0] != u' ')
            return false;
        dateEnd = timeAt - 1;
    }
    if (!DateOf(tokens, dateEnd, date))
        return false;
    value = date + time;
    return true;
}

namespace {

// ReadNumberText in the 1900 date system.
bool ReadNumberText1900(std::u16string_view text, double& value)
{
    using namespace number_reader_detail;
    const std::u16string_view given = text;
    text = Trimmed(text);
    if (text.empty())
        return false;
    double number = 0;
    switch (PlainNumber(text, number)) {
    case ENumberRead::Number: value = number; return true;
    case ENumberRead::OutOfRange: return false;
    default: break;
    }
    // Blanks may stand around a number, not around a date or a time:
    // " 10 " is 10, " 2024-01-10 " is no number.
    const bool padded = text.size() != given.size();
    if (MixedFraction(text, number) || (!padded && ReadDateTimeText(text, number))) {
        value = number;
        return true;
    }
    return false;
}

} // namespace

bool ReadNumberText(std::u16string_view text, double& value, double dateOffset)
{
    using namespace number_reader_detail;
    double number = 0;
    if (!ReadNumberText1900(text, number))
        return false;
    // A time alone is a fraction of a day in either system; a date moves.
    double dateTime = 0;
    // The text is read a second time to learn whether the number came from a date: 45000 is a
    // plain number and keeps its value. With an offset of 1462, a date of serial 45322 becomes
    // 43860, and one of serial 1000 would fall below 0 and is refused.
    if (dateOffset != 0 && number >= 1 && ReadDateTimeText(Trimmed(text), dateTime)) {
        number -= dateOffset;
        if (number < 0)
            return false;
    }
    value = number;
    return true;
}

} // namespace Utils
