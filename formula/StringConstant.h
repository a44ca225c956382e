#pragma once
// String constants as written in formulas: between double quotes, with each
// quote inside doubled.

#include <optional>
#include <string>
#include <string_view>

namespace FormulaParser {

// The characters of a string lexem ("a""b" gives a"b), decoded from UTF-8;
// nullopt when the lexem does not end with its closing quote.
std::optional<std::u16string> UnquoteString(std::string_view lexem);
// The string written back as a constant: "a""b" for a"b.
std::u16string QuoteString(std::u16string_view text);

} // namespace FormulaParser
