/*
 * Searches, splits, replaces and recapitalises UTF-16 text, one code unit at a time. Both public
 * replace functions end in one loop that looks for matches in one string and copies from another
 * at the same positions, which is how case can be ignored while the untouched text keeps its
 * letters. The functions share no state, and only the replace functions and the split write to
 * their arguments.
 */
#include "foundation/Strings.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <climits>

namespace Utils {
namespace {

constexpr size_t kNone = std::u16string_view::npos;

// Builds the result apart and assigns it last, so that views of the text stay
// valid throughout and inserted text is never searched again.
int ReplaceFound(std::u16string& text, std::u16string_view searched, std::u16string_view pattern,
                 std::u16string_view replacement, int count)
{
    // An empty pattern matches everywhere without moving the scan on, and the limit below is
    // tested only after a replacement, so both cases must end here.
    if (pattern.empty() || count == 0)
        return 0;
    std::u16string result;
    int replaced = 0;
    size_t from = 0;
    for (size_t at = searched.find(pattern); at != kNone; at = searched.find(pattern, from)) {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + pattern.size();
        ++replaced;
        // A negative count never equals the running total and so sets no limit; the second test
        // keeps the counter from overflowing.
        if (replaced == count || replaced == INT_MAX)
            break;
    }
    if (replaced == 0)
        return 0;
    // A match at the very end leaves the start equal to the size, which append accepts as an empty
    // tail.
    result.append(text, from, kNone);
    text = std::move(result);
    return replaced;
}

bool IsWordSeparator(char16_t c)
{
    constexpr std::u16string_view separators = u" \r\n\t,.;![]()'+-*/=\\^&%{}@";
    return separators.find(c) != kNone;
}

} // namespace

bool IsSameString(std::u16string_view a, std::u16string_view b) { return a == b; }

void Split(std::u16string_view text, std::u16string_view separator, std::vector<std::u16string>& list)
{
    // Neither view may point into the list's own strings, which end here.
    list.clear();
    if (separator.empty())
        return;
    size_t from = 0;
    for (size_t at = text.find(separator); at != kNone; at = text.find(separator, from)) {
        list.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    // Runs even without a match, so an empty text gives one empty piece.
    list.emplace_back(text.substr(from));
}

int ReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement, int count)
{
    return ReplaceFound(text, text, pattern, replacement, count < 0 ? -1 : count);
}

int ReplaceText(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement, bool ignoreCase)
{
    if (!ignoreCase)
        return ReplaceFound(text, text, pattern, replacement, -1);
    // Case mapping keeps every character in place, so positions found in the
    // upper-cased copies are positions in the text.
    const std::u16string upperText = ToUpper(text), upperPattern = ToUpper(pattern);
    return ReplaceFound(text, upperText, upperPattern, replacement, -1);
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view pattern)
{
    const auto same = [](char16_t a, char16_t b) { return a == b || ToUpper(a) == ToUpper(b); };
    // With both ranges empty, search returns the end although the pattern counts as found, hence
    // the extra test.
    return std::search(text.begin(), text.end(), pattern.begin(), pattern.end(), same) != text.end() || pattern.empty();
}

// The apostrophe and hyphen separate words too: "o'neil-SMITH" gives "O Neil Smith".
std::u16string ProperCase(std::u16string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsWordSeparator(text[i]))
            ++i;
        // Trailing separators end the scan here; the read of a first letter below needs a
        // character left.
        if (i == text.size())
            break;
        if (!out.empty())
            out.push_back(u' ');
        out.push_back(ToUpper(text[i++]));
        for (; i < text.size() && !IsWordSeparator(text[i]); ++i)
            out.push_back(ToLower(text[i]));
    }
    return out;
}

bool HasWideChars(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

std::u16string Unquote(std::u16string_view text)
{
    if (text.size() > 2 && text.front() == u'"')
        return std::u16string(text.substr(1, text.size() - 2));
    return std::u16string(text);
}

} // namespace Utils
