/*
 * Answers questions about how a cell is shown by reading its number format code as text, along
 * with its alignment, lock and width. CellLookInfo takes the upper-case info type and sends the
 * format code to one of three scanners: the letters, the colour of later sections, or the
 * parentheses. The scanners share the splitter and the colour test, keep no state, and work on
 * views into the caller's text, which must outlive the call. A code that fits no known pattern
 * yields empty text, not a guess.
 */
#include "formula/functions/CellLook.h"

#include <string>
#include <vector>

namespace FunctionFactory {

namespace {

// The sections of a code, split at semicolons outside quotes and escapes.
std::vector<std::u16string_view> Sections(std::u16string_view code)
{
    // There is at least one section, even for an empty code, and a trailing semicolon adds an
    // empty one. The code 0";";0 gives two sections, since the quoted semicolon does not split.
    std::vector<std::u16string_view> sections;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == u'"')
            quoted = !quoted;
        else if (!quoted && (code[i] == u'\\' || code[i] == u'_'))
            ++i;
        else if (!quoted && code[i] == u';') {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(code.substr(start));
    return sections;
}

bool IsCurrencySign(char16_t c) { return c == u'$' || c == u'\u00A3' || c == u'\u00A5' || c == u'\u20AC'; }

// A bracketed colour ("[Red]", "[Color12]"); conditions, elapsed times and
// locales ("[<0]", "[h]", "[$-409]") are no colour.
bool IsColour(std::u16string_view bracketed)
{
    if (bracketed.size() < 3 || bracketed.front() != u'[' || bracketed.back() != u']')
        return false;
    const char16_t first = bracketed[1];
    if (!((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')))
        return false;
    // Elapsed times repeat one letter, as in [hh], so two different letters settle it as a colour:
    // [Red] is decided at its e.
    for (const char16_t c : bracketed.substr(1, bracketed.size() - 2))
        if (c != first)
            return true;
    return !(first == u'h' || first == u'H' || first == u'm' || first == u'M' || first == u's' || first == u'S');
}

// The section's digit placeholders and number signs with colours and plain
// literal text left out; empty when the section holds anything that settles
// no letters (a currency sign, a bracket that is no colour).
std::u16string Placeholders(std::u16string_view section)
{
    std::u16string kept;
    for (size_t i = 0; i < section.size(); ++i) {
        const char16_t c = section[i];
        if (c == u'"') {
            const size_t close = section.find(u'"', i + 1);
            // An unclosed quote makes the length npos, so the literal runs to the end of the
            // section and is still searched for currency signs.
            const size_t length = close == std::u16string_view::npos ? close : close - i - 1;
            const std::u16string_view literal = section.substr(i + 1, length);
            for (const char16_t l : literal)
                if (IsCurrencySign(l))
                    return {};
            if (close == std::u16string_view::npos)
                break;
            i = close;
        } else if (c == u'\\') {
            if (i + 1 < section.size() && IsCurrencySign(section[i + 1]))
                return {};
            ++i;
        } else if (c == u'[') {
            const size_t close = section.find(u']', i);
            if (close == std::u16string_view::npos || !IsColour(section.substr(i, close - i + 1)))
                return {};
            i = close;
        } else {
            // Bare currency signs, date letters and spacers are kept on purpose: they break the
            // pattern FormatLetters looks for, so its answer stays empty.
            kept += c;
        }
    }
    return kept;
}

// "F2", ",0", "P2" or "S2" for the fixed, thousands, percent and scientific
// codes of one section ("0.00", "#,##0", "0.00%", "0.00E+00"); empty for any
// other code, whose letters are not settled.
std::u16string FormatLetters(std::u16string_view code)
{
    const std::vector<std::u16string_view> sections = Sections(code);
    // With two or more sections, no single section speaks for all values.
    if (sections.size() != 1)
        return {};
    const std::u16string digits = Placeholders(sections.front());
    size_t i = 0;
    bool thousands = false;
    while (i < digits.size() && (digits[i] == u'#' || digits[i] == u',' || digits[i] == u'0')) {
        thousands = thousands || digits[i] == u',';
        ++i;
    }
    // The whole part must end in 0. This turns away a lone #, a trailing comma as in "0,", and the
    // empty text Placeholders returns for a section it rejects.
    if (i == 0 || digits[i - 1] != u'0')
        return {};
    int decimals = 0;
    if (i < digits.size() && digits[i] == u'.') {
        for (++i; i < digits.size() && digits[i] == u'0'; ++i)
            ++decimals;
        if (decimals == 0)
            return {};
    }
    // What follows the digits picks the letter and must match completely. For 0.00E+00 two
    // decimals are counted, E+00 is left, and the answer is S2; #,##0 leaves nothing and has a
    // comma, so it gives ",0".
    const std::u16string_view rest = std::u16string_view(digits).substr(i);
    char16_t letter;
    if (rest.empty())
        letter = thousands ? u',' : u'F';
    else if (rest == u"%" && !thousands)
        letter = u'P';
    else if ((rest == u"E+00" || rest == u"e+00") && !thousands)
        letter = u'S';
    else
        return {};
    std::u16string letters(1, letter);
    for (const char c : std::to_string(decimals))
        letters += static_cast<char16_t>(c);
    return letters;
}

// A colour in a section for other than positive numbers: how such a cell
// answers is not settled.
bool ColoursNegatives(std::u16string_view code)
{
    const std::vector<std::u16string_view> sections = Sections(code);
    // Starts at the second section, so [Red]0 does not count while 0;[Red]0 does.
    for (size_t s = 1; s < sections.size(); ++s)
        for (size_t i = sections[s].find(u'['); i != std::u16string_view::npos; i = sections[s].find(u'[', i + 1)) {
            const size_t close = sections[s].find(u']', i);
            if (close != std::u16string_view::npos && IsColour(sections[s].substr(i, close - i + 1)))
                return true;
        }
    return false;
}

// A parenthesis outside quotes, escapes and spacers ("_)"), in any section.
bool HasParentheses(std::u16string_view code)
{
    // In 0_);(0) the first parenthesis is skipped as a spacer's width and the second one counts;
    // 0_) alone has none.
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == u'"')
            quoted = !quoted;
        else if (!quoted && (code[i] == u'\\' || code[i] == u'_'))
            ++i;
        else if (!quoted && (code[i] == u'(' || code[i] == u')'))
            return true;
    }
    return false;
}

// General shares the mark of Left, as text without a set alignment is shown at the left.
std::u16string Prefix(CCellLook::Horizontal horizontal)
{
    switch (horizontal) {
    case CCellLook::Horizontal::General:
    case CCellLook::Horizontal::Left: return u"'";
    case CCellLook::Horizontal::Center: return u"^";
    case CCellLook::Horizontal::Right: return u"\"";
    default: return {};
    }
}

} // namespace

// Keep this list in step with the branches of CellLookInfo: a kind named only here would be
// answered with empty text.
bool IsCellLookInfo(std::u16string_view info)
{
    return info == u"FORMAT" || info == u"COLOR" || info == u"PARENTHESES" || info == u"PREFIX" ||
           info == u"PROTECT" || info == u"WIDTH";
}

_st_variant CellLookInfo(std::u16string_view info, const CCellLook* look, const _st_variant& value)
{
    // Must come first, as the branches below read through look.
    if (look == nullptr)
        return std::u16string();
    const std::u16string_view code = look->numberFormat;
    if (info == u"FORMAT")
        return FormatLetters(code);
    if (info == u"COLOR")
        return ColoursNegatives(code) ? _st_variant(std::u16string()) : _st_variant(0.0);
    if (info == u"PARENTHESES")
        return HasParentheses(code) ? _st_variant(std::u16string()) : _st_variant(0.0);
    // Only text has a prefix; a number answers empty text however it is aligned.
    if (info == u"PREFIX")
        return value.IsString() ? Prefix(look->horizontal) : std::u16string();
    if (info == u"PROTECT")
        return look->locked ? 1.0 : 0.0;
    // A negative width stands for one that is not settled, so it is answered with empty text; zero
    // is a real width and is returned as a number.
    if (info == u"WIDTH")
        return look->width < 0 ? _st_variant(std::u16string()) : _st_variant(static_cast<double>(look->width));
    return std::u16string();
}

} // namespace FunctionFactory
