#pragma once
// Values turned into text where a formula needs text (&, CONCATENATE, LEN,
// the text arguments of functions): numbers with up to 15 significant
// digits, no trailing zeros, and the E form for very large and very small
// numbers, as a spreadsheet shows them in a general cell.

#include <string>

class _st_variant;

namespace Utils {

// 1234567.891 -> "1234567.891", 1/3 -> "0.333333333333333", 1E-300 ->
// "1E-300", 1E+20 -> "1E+20", -0 -> "0".
std::u16string NumberToText(double value);

// The text of a number, date, Boolean or string; the empty text for
// anything else.
std::u16string ValueToText(const _st_variant& value);
void AppendValueText(const _st_variant& value, std::u16string& out);

} // namespace Utils
