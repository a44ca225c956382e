#pragma once
// Search, split and replace on UTF-16 text.

#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// Exact, case-sensitive equality.
bool IsSameString(std::u16string_view a, std::u16string_view b);

// Clears the list, then appends the pieces between separators, empty pieces
// included: "a;b;" by ";" gives "a", "b", "". A text without the separator
// is one piece; an empty separator leaves the list empty.
void Split(std::u16string_view text, std::u16string_view separator, std::vector<std::u16string>& list);

// Replaces the pattern left to right, at most count times (-1: all), never
// looking again inside text it has inserted; returns the number replaced.
int ReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement, int count = -1);

// Replaces every occurrence found in one left-to-right scan of the original
// text, ignoring letter case when asked; returns the number replaced.
int ReplaceText(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement, bool ignoreCase);

// Whether the pattern occurs in the text, ignoring letter case.
bool ContainsNoCase(std::u16string_view text, std::u16string_view pattern);

// Each word capitalised and the rest of it in small letters, the words joined
// by single spaces; punctuation and white space between words are dropped.
std::u16string ProperCase(std::u16string_view text);

// True when a character above U+00FF occurs.
bool HasWideChars(std::u16string_view text);

// A text longer than two characters that starts with '"' loses its first
// and last character; any other text is returned unchanged.
std::u16string Unquote(std::u16string_view text);

} // namespace Utils
