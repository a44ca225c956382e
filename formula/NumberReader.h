#pragma once
// The one reader of number text in the formula engine. The lexer, the
// criteria, the conversions of text operands and VALUE all read through it,
// so that a text means the same number wherever it is used.

#include <cstdint>
#include <string_view>

namespace Utils {

enum class ENumberRead : uint8_t { NotNumber, Number, OutOfRange };

// Plain decimal text and nothing else: digits, an optional point with
// digits, an optional exponent "E"/"e" with an optional sign. The value is
// the double nearest the decimal; up to 15 digits without point or exponent
// are accumulated exactly. A value beyond the double range is OutOfRange.
ENumberRead ReadDecimal(std::string_view text, double& value);

// Text that stands for a number where one is needed (an operand, an
// argument, a criterion, VALUE): surrounding spaces are ignored; a sign, a
// leading "$", thousands separators, an exponent, a final "%", parentheses
// for a negative number; a whole number and a fraction ("1 1/2"); a date
// (2024-01-31, 1/31/2024, 31-Jan-2024, Jan 31 2024), a time (14:30,
// 2:30 PM, 1:02:03.5) or a date and a time. The empty text and anything
// else are no number. Dates count in a date system whose serials lie
// dateOffset days below the 1900 system's (Utils::DateSystemOffset, from the
// book's date system; VBA's own dates are the 1900 system's), and a date
// before its first day is no number.
bool ReadNumberText(std::u16string_view text, double& value, double dateOffset);

// The date and time forms of ReadNumberText alone.
bool ReadDateTimeText(std::u16string_view text, double& value);

// A two-digit year as typed: 00-29 are 2000-2029, 30-99 are 1930-1999.
int ExpandTwoDigitYear(int year);

} // namespace Utils
