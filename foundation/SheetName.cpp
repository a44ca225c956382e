/*
 * Decides whether a sheet name can stand bare in reference text and writes it accordingly. A name
 * is first checked character by character, then against the two cell notations it could be
 * mistaken for. AppendSheetName asks that question itself, so callers pass the raw name.
 */
#include "foundation/SheetName.h"

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 0x20 : c; }

size_t SkipDigits(std::u16string_view s, size_t i)
{
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    return i;
}

// One to three letters and digits: an A1 cell such as B3 or XFD10.
bool ReadsAsA1Cell(std::u16string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsAsciiLetter(s[i]))
        ++i;
    // "B3" passes with one letter; "AB" fails for want of digits and "ABCD1" for its fourth
    // letter.
    return i >= 1 && i <= 3 && i < s.size() && SkipDigits(s, i) == s.size();
}

// R, C, R2, C3, RC, R1C1 and the like.
bool ReadsAsR1C1(std::u16string_view s)
{
    size_t i = 0;
    if (i < s.size() && Upper(s[i]) == u'R')
        i = SkipDigits(s, i + 1);
    if (i < s.size() && Upper(s[i]) == u'C')
        i = SkipDigits(s, i + 1);
    // Both letters are optional above, so i > 0 keeps a text with neither from matching.
    return i > 0 && i == s.size();
}

} // namespace

namespace Spreadsheet {

bool SheetNameNeedsQuotes(std::u16string_view name)
{
    // The empty test must come first, as name[0] is read next.
    if (name.empty() || IsDigit(name[0]))
        return true;
    for (char16_t c : name) {
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'_')
            return true;
    }
    return ReadsAsA1Cell(name) || ReadsAsR1C1(name);
}

void AppendSheetName(std::u16string& out, std::u16string_view name)
{
    if (!SheetNameNeedsQuotes(name)) {
        out += name;
        return;
    }
    out += u'\'';
    for (char16_t c : name) {
        out += c;
        // "It's" becomes 'It''s'.
        if (c == u'\'')
            out += u'\'';
    }
    out += u'\'';
}

} // namespace Spreadsheet
