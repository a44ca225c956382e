/*
 * Maps single UTF-16 units between cases by searching constant tables; units that match no table,
 * surrogates among them, come back unchanged. The string versions map a copy unit by unit, so the
 * length never changes. Equality folds to capitals but ordering folds to small letters, so the two
 * can disagree: 0x017F equals s in EqualsNoCase, yet sorts after it in CompareNoCase.
 */
#include "foundation/CharCase.h"

#include <algorithm>

namespace Utils {
namespace {

// Blocks where capital and small letters alternate, the capital first.
struct AlternatingRange {
    char16_t first, last;
};
// Both ends are inclusive. 0x0130 and 0x0131 are left out because they are no pair: each belongs
// to a form of the letter i.
constexpr AlternatingRange kAlternating[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F},
    {0x1E00, 0x1E95}, {0x1EA0, 0x1EFF},
};

// Blocks of capitals whose small letters lie a fixed distance above.
struct ShiftedRange {
    char16_t first, last;
    char16_t distance;
};
// The bounds are those of the capitals. The gap at 0x00D7 keeps the multiplication sign from
// turning into the division sign, 0x00F7.
constexpr ShiftedRange kShifted[] = {
    {u'A', u'Z', 0x20}, {0x00C0, 0x00D6, 0x20}, {0x00D8, 0x00DE, 0x20},
    {0x0388, 0x038A, 0x25}, {0x038E, 0x038F, 0x3F}, {0x0391, 0x03A1, 0x20}, {0x03A3, 0x03AB, 0x20},
    {0x0400, 0x040F, 0x50}, {0x0410, 0x042F, 0x20}, {0x0531, 0x0556, 0x30}, {0xFF21, 0xFF3A, 0x20},
};

// Single pairs {capital, small}.
struct CasePair {
    char16_t upper, lower;
};
constexpr CasePair kPairs[] = {{0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x04C0, 0x04CF}};

// Small letters whose capital maps back to another small letter.
constexpr CasePair kUpperOnly[] = {{0x039C, 0x00B5}, {u'I', 0x0131}, {u'S', 0x017F}, {0x03A3, 0x03C2}};

} // namespace

char16_t ToUpper(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    for (const auto& r : kShifted)
        if (c >= r.first + r.distance && c <= r.last + r.distance)
            return static_cast<char16_t>(c - r.distance);
    // Parity counts from the block's start, since some blocks begin at an odd code: 0x013A has
    // offset 1 from 0x0139 and becomes 0x0139.
    for (const auto& r : kAlternating)
        if (c >= r.first && c <= r.last)
            return ((c - r.first) % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    for (const auto& p : kPairs)
        if (c == p.lower)
            return p.upper;
    for (const auto& p : kUpperOnly)
        if (c == p.lower)
            return p.upper;
    return c;
}

char16_t ToLower(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    for (const auto& r : kShifted)
        if (c >= r.first && c <= r.last)
            return static_cast<char16_t>(c + r.distance);
    for (const auto& r : kAlternating)
        if (c >= r.first && c <= r.last)
            return ((c - r.first) % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    for (const auto& p : kPairs)
        if (c == p.upper)
            return p.lower;
    // One way only: ToUpper turns i into plain I.
    if (c == 0x0130) // capital I with dot above
        return u'i';
    return c;
}

std::u16string ToUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = ToUpper(c);
    return out;
}

std::u16string ToLower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = ToLower(c);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    // Identical units skip the table searches.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i]))
            return false;
    return true;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Folding down puts the underscore, 0x5F, before the letters; folding up would put it
        // after Z.
        const char16_t x = ToLower(a[i]), y = ToLower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace Utils
