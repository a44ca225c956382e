/*
 * Matches and orders UTF-16 texts unit by unit after folding both sides.
 */
#include "model/vba/TextCompare.h"

namespace Spreadsheet::Vba {
namespace {

char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i]);
        const char16_t y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shared part is equal here, so the shorter text comes first: "ab" against "ABC" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Texts of different length never match, which saves the scan.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

} // namespace Spreadsheet::Vba
