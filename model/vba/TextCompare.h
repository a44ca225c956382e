#pragma once
// Letter-case-insensitive comparison of names and reference texts: folds only
// A-Z to a-z, the same in every locale.

#include <string_view>

namespace Spreadsheet::Vba {

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// Negative, zero or positive, as the folded texts order.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

} // namespace Spreadsheet::Vba
