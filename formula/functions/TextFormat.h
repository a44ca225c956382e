#pragma once
// The number formats TEXT understands until the book's number-format engine
// takes over: digit placeholders '0' and '#', a decimal point, thousands
// commas, '%', quoted and other literal characters around the number.

#include <string>
#include <string_view>

namespace FunctionFactory {

// False for a format it cannot apply.
bool FormatNumberText(double value, std::u16string_view format, std::u16string& out);

} // namespace FunctionFactory
