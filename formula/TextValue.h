#pragma once
// Typed text to values: numbers, percentages, dates, times and Booleans, with
// the number format a date text implies, and the fast number conversion of
// the formula lexer and the book readers.

#include <cstdint>
#include "foundation/StringRef.h"

#include <string_view>

class _st_variant;

namespace Utils {

// Format identifiers answered by ParseValue; 0xFFFF is no format.
enum DateFormatId : uint16_t {
    DateMonthDayYear = 0xFFFE,     // m/d/y as typed
    DateMonthYear = 0xFFFB,        // m/y, the first of the month
    DateDayMonth = 0xFFF9,         // d/m of the current year
    DateSwappedParts = 0xFFF6,     // parts swapped because one was above 12
};

// Sets value and format from typed text; text that is nothing else stays a
// string. Never fails. Dates count in a date system whose serials lie
// dateOffset days below the 1900 system's (Utils::DateSystemOffset, from the
// book's date system; VBA's own dates are the 1900 system's): a date becomes
// that system's serial, and a date before its first day stays text.
void ParseValue(_st_variant& value, std::u16string_view text, uint16_t& format, double dateOffset);
// The date step of ParseValue: false, value unchanged, when not a date.
bool ParseDate(_st_variant& value, std::u16string_view text, uint16_t& format);
// Same, giving the serial date.
bool ParseDateSerial(std::u16string_view text, double& serial, uint16_t& format);
// Hours, minutes and seconds separated by ':' (spaces ignored) to a fraction
// of a day; false, value unchanged, for any other text.
bool ParseTime(std::u16string_view text, double& value);
// A typed number: digits, one '.', a leading '-', an 'E' exponent and a
// final '%' (divided by 100). False when the text is not such a number.
bool ParseTypedNumber(std::u16string_view text, double& value);

// The number of a number text, reading exactly the given span whatever the
// process locale; the longest number at its start, 0 when there is none.
double StringToDouble(CStringRef text);

} // namespace Utils
