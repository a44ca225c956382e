#pragma once
// Letter case of UTF-16 text, the same on every machine: the simple one-to-one
// mappings of the Latin, Greek, Cyrillic, Armenian and full-width letters,
// with no dependence on the process locale.

#include <string>
#include <string_view>

namespace Utils {

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);

// Equal lengths and equal characters once both are upper-cased.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// -1, 0 or 1 comparing the lower-cased texts unit by unit, a prefix first.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

} // namespace Utils
