#pragma once
// The pattern match of the VBA Like operator.

#include <string_view>

namespace Utils {

// Whether the whole text matches the whole pattern. Pattern tokens: "?" one
// character, "#" one digit, "*" any run (also none), "[...]" one character of
// a list of characters and ranges ("a-c"), negated by a leading "!" and
// running to the end of the pattern when it has no "]"; any other character
// stands for itself. With ignoreCase, single letters compare without case
// (lists compare character codes as they are); with trimSpaces, spaces at the
// start and end of the text are ignored.
bool Like(std::u16string_view text, std::u16string_view pattern, bool ignoreCase = false, bool trimSpaces = false);

} // namespace Utils
