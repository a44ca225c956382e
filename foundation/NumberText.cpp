#include "foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace Utils {
namespace {

constexpr size_t kNoPosition = std::string_view::npos;

template <typename Char>
bool IsDigit(Char c) { return c >= '0' && c <= '9'; }

template <typename Char>
bool IsNumberText(std::basic_string_view<Char> text)
{
    const size_t n = text.size();
    size_t i = (n > 0 && text[0] == '-') ? 1 : 0;
    size_t lastSeparator = kNoPosition;
    bool point = false;
    bool digit = false;
    // Where a separator, the point or the end of the integer part may stand.
    const auto groupEnds = [&](size_t pos) { return lastSeparator == kNoPosition || pos == lastSeparator + 4; };
    for (; i < n; ++i) {
        const Char c = text[i];
        if (IsDigit(c)) {
            digit = true;
        } else if (c == ',') {
            if (point || !groupEnds(i))
                return false;
            lastSeparator = i;
        } else if (c == '.') {
            if (point || !groupEnds(i))
                return false;
            point = true;
        } else if (c == 'E' || c == 'e') {
            break;
        } else {
            return false;
        }
    }
    if (!digit || (!point && !groupEnds(i)))
        return false;
    if (i == n)
        return true;
    // The exponent: a sign and at least one digit, nothing else.
    if (i + 1 >= n || (text[i + 1] != '+' && text[i + 1] != '-') || i + 2 >= n)
        return false;
    for (size_t k = i + 2; k < n; ++k)
        if (!IsDigit(text[k]))
            return false;
    return true;
}

// from_chars leaves the value alone when the text is out of the double range;
// tell overflow from underflow by the decimal exponent of the first
// significant digit.
double OutOfRange(std::string_view number)
{
    const bool negative = !number.empty() && number[0] == '-';
    const size_t expAt = number.find_first_of("Ee");
    const std::string_view mantissa = number.substr(negative ? 1 : 0, expAt == kNoPosition ? kNoPosition : expAt - (negative ? 1 : 0));
    const size_t pointAt = mantissa.find('.');
    const long long intDigits = static_cast<long long>(pointAt == kNoPosition ? mantissa.size() : pointAt);
    long long digitIndex = 0, firstSignificant = -1;
    for (char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0') {
            firstSignificant = digitIndex;
            break;
        }
        ++digitIndex;
    }
    long long exponent = 0;
    if (expAt != kNoPosition) {
        // The exponent's sign is optional here: StringToDouble reads "1e5".
        const bool signed_ = expAt + 1 < number.size() && (number[expAt + 1] == '+' || number[expAt + 1] == '-');
        for (char c : number.substr(expAt + (signed_ ? 2 : 1)))
            exponent = std::min(exponent * 10 + (c - '0'), 1000000LL);
        if (signed_ && number[expAt + 1] == '-')
            exponent = -exponent;
    }
    const bool overflow = firstSignificant >= 0 && intDigits - 1 - firstSignificant + exponent >= 0;
    const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

template <typename Char>
double ParseNumberText(std::basic_string_view<Char> text)
{
    if (!IsNumberText(text))
        return 0.0;
    std::string ascii;
    ascii.reserve(text.size());
    for (Char c : text)
        if (c != ',')
            ascii.push_back(static_cast<char>(c));
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range)
        return OutOfRange(ascii);
    return value;
}

} // namespace

template <typename Char>
std::basic_string<Char> FormatNumber(double value)
{
    // Twelve decimals of the largest double need a little over 320 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    if (text.find('.') != kNoPosition) {
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    // A zero shows without a sign, whether it was made negative (0 * -1) or
    // is a tiny negative rounded away: "-0" reads as a different number.
    if (text == "-0")
        text.remove_prefix(1);
    return std::basic_string<Char>(text.begin(), text.end());
}

template std::string FormatNumber<char>(double);
template std::u16string FormatNumber<char16_t>(double);

bool IsNumber(std::string_view text) { return IsNumberText(text); }
bool IsNumber(std::u16string_view text) { return IsNumberText(text); }

double ParseNumber(std::string_view text) { return ParseNumberText(text); }

// Plain decimals of up to 15 digits ("-123.25"), most numbers a file
// holds: the digits and the power of ten are both exact doubles, so the one
// rounded division gives the nearest double, as the full reading does.
static std::optional<double> ShortDecimal(std::string_view text)
{
    size_t pos = text.size() > 0 && text[0] == '-' ? 1 : 0;
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            if (++count > 15)
                return std::nullopt;
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point && count > 0) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || (point && decimals == 0))
        return std::nullopt;
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double value = static_cast<double>(digits) / kTens[decimals];
    return text[0] == '-' ? -value : value;
}

double StringToDouble(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (const auto plain = ShortDecimal(text))
        return *plain;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range)
        return OutOfRange(text.substr(0, static_cast<size_t>(end - text.data())));
    return value;
}
double ParseNumber(std::u16string_view text) { return ParseNumberText(text); }

} // namespace Utils
