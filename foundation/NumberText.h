#pragma once
// Plain number text: "-1,234.5", "12e+3". Reading and writing never depend
// on the process locale, and readers look at exactly the span they are given.

#include <string>
#include <string_view>

namespace Utils {

// The number with twelve decimals, then trailing zeros and a trailing point
// dropped: 2.5 -> "2.5", 3 -> "3", 0.1 + 0.2 -> "0.3". The default form is
// UTF-16; FormatNumber<char> gives the 8-bit form.
template <typename Char = char16_t>
std::basic_string<Char> FormatNumber(double value);

extern template std::string FormatNumber<char>(double);
extern template std::u16string FormatNumber<char16_t>(double);

// True for a plain number: an optional leading "-", digits with ","
// thousands separators three digits apart, at most one "." where a separator
// could stand, and at most one exponent "E"/"e" that is followed by a sign
// and digits. The mantissa needs a digit, and after the first separator the
// integer part must end where the next separator could stand.
bool IsNumber(std::string_view text);
bool IsNumber(std::u16string_view text);

// The value of a text IsNumber accepts (separators skipped); 0 for any other
// text. Beyond the double range the result is +-infinity or +-0.
double ParseNumber(std::string_view text);
double ParseNumber(std::u16string_view text);

// The double that a plain number text without separators denotes: an
// optional sign, digits with an optional fraction and exponent ("1e5",
// "-2.5E-3"), read without the locale and exactly (subnormals included).
// Reading stops at the first byte that does not belong; a text without a
// leading number gives 0; beyond the double range +-infinity, below it +-0.
double StringToDouble(std::string_view text);

} // namespace Utils
