/*
 * Writes a number as text by a small format code and holds the formatter that can be installed in
 * its place. FormatNumberText first splits the code into prefix, digit pattern and suffix, then
 * derives digit counts from the pattern, scales and rounds the value, and at last trims or pads
 * the printed digits. It leaves out untouched when it returns false, since its refusals come
 * before the first write.
 */
#include "formula/functions/TextFormat.h"

#include "formula/functions/NumberRules.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace FunctionFactory {

namespace {

// Null until SetTextFormatter runs; one pointer serves the whole process, and passing null removes
// it.
TextFormatter s_textFormatter = nullptr;

bool IsPlaceholder(char16_t ch) { return ch == u'0' || ch == u'#'; }

} // namespace

void SetTextFormatter(TextFormatter formatter) { s_textFormatter = formatter; }
TextFormatter InstalledTextFormatter() { return s_textFormatter; }

bool FormatNumberText(double value, std::u16string_view format, std::u16string& out)
{
    // Only the first section: the one of positive numbers.
    const size_t semicolon = format.find(u';');
    if (semicolon != std::u16string_view::npos)
        format = format.substr(0, semicolon);
    std::u16string prefix, suffix;
    size_t firstPlaceholder = std::u16string_view::npos, lastPlaceholder = 0;
    int percents = 0;
    bool inQuote = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t ch = format[i];
        if (ch == u'"') {
            inQuote = !inQuote;
            continue;
        }
        if (!inQuote && (IsPlaceholder(ch) || ((ch == u'.' || ch == u',') && firstPlaceholder != std::u16string_view::npos))) {
            if (firstPlaceholder == std::u16string_view::npos)
                firstPlaceholder = i;
            lastPlaceholder = i;
            continue;
        }
        // The sign is counted for scaling and, with no continue here, is still shown as a literal.
        if (!inQuote && ch == u'%')
            ++percents;
        if (!inQuote && ch == u'\\' && i + 1 < format.size())
            continue;
        (firstPlaceholder == std::u16string_view::npos ? prefix : suffix) += ch;
    }
    if (firstPlaceholder == std::u16string_view::npos) {
        out = prefix;
        return true;
    }
    const std::u16string_view number = format.substr(firstPlaceholder, lastPlaceholder - firstPlaceholder + 1);
    const size_t point = number.find(u'.');
    const std::u16string_view integer = number.substr(0, point);
    const std::u16string_view fraction = point == std::u16string_view::npos ? std::u16string_view() : number.substr(point + 1);
    const bool grouping = integer.find(u',') != std::u16string_view::npos;
    int minInteger = 0, required = 0, decimals = 0;
    for (char16_t ch : integer)
        minInteger += ch == u'0';
    // required is the place of the last '0', so "#0" needs two decimals and "0#" needs one of at
    // most two.
    for (char16_t ch : fraction) {
        if (IsPlaceholder(ch)) {
            ++decimals;
            if (ch == u'0')
                required = decimals;
        }
    }
    // 0.125 under "0%" becomes 12.5 and then 13; rounding before scaling would lose the digits.
    for (int i = 0; i < percents; ++i)
        value *= 100;
    value = RoundDigits(value, decimals, ERounding::HalfAwayFromZero);
    if (!std::isfinite(value) || std::fabs(value) >= 1e300)
        return false;
    // A code may ask for more decimals than any fixed buffer holds.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, std::fabs(value));
    if (length <= 0)
        return false;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, std::fabs(value));
    text.pop_back();
    std::string whole = text.substr(0, text.find('.'));
    std::string part = decimals > 0 ? text.substr(text.find('.') + 1) : std::string();
    // 1.5 under "0.0##" prints as 1.500 and is cut to 1.5.
    while (static_cast<int>(part.size()) > required && !part.empty() && part.back() == '0')
        part.pop_back();
    if (whole == "0" && minInteger == 0)
        whole.clear();
    while (static_cast<int>(whole.size()) < minInteger)
        whole.insert(whole.begin(), '0');
    out.clear();
    // Tested on the rounded value, so -0.004 under "0.00" shows no minus; the sign precedes the
    // prefix, as in -$5.
    if (value < 0)
        out += u'-';
    out += prefix;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes where the count of digits left is a multiple of three: 1234567 gets one
        // before indexes 1 and 4.
        if (grouping && i > 0 && (whole.size() - i) % 3 == 0)
            out += u',';
        out += static_cast<char16_t>(whole[i]);
    }
    if (!part.empty() || (decimals > 0 && required > 0))
        out += u'.';
    for (char ch : part)
        out += static_cast<char16_t>(ch);
    out += suffix;
    return true;
}

} // namespace FunctionFactory
