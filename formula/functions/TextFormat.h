#pragma once
// The number formats TEXT understands until the book's number-format engine
// takes over: digit placeholders '0' and '#', a decimal point, thousands
// commas, '%', quoted and other literal characters around the number.

#include <string>
#include <string_view>

class _st_variant;

namespace FunctionFactory {

// The number-format engine's format-by-code, which the workbook layer
// installs so that this library needs no knowledge of it. TEXT() uses it for
// every value it formats once installed, and its own reader before.
// date1904: the book counts its dates from 1904. False, out untouched, for
// a value the code cannot show (a date code's number outside the calendar).
using TextFormatter = bool (*)(const _st_variant& value, std::u16string_view code, bool date1904, std::u16string& out);
void SetTextFormatter(TextFormatter formatter);
TextFormatter InstalledTextFormatter();

// False for a format it cannot apply.
bool FormatNumberText(double value, std::u16string_view format, std::u16string& out);

} // namespace FunctionFactory
