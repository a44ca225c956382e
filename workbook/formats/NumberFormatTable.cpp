/*
 * Turns a format identifier into a parsed format, and a value plus an identifier into display
 * runs. Parsed codes sit in a map inside CFormatCache: Added fills it from the table's text, while
 * Find parses built-in codes on first request, so const lookups also write to it. FormatById picks
 * a path by value type first and by identifier second. Classification works on the parsed
 * sections, whereas the decimal commands edit the code text directly, section by section, and
 * never parse it.
 */
#include "workbook/formats/NumberFormatTable.h"

#include "foundation/CastVisitor.h"
#include "foundation/Variant.h"
#include "model/Book.h"

namespace FormatProcessor {

// The first day or year item settles the answer. A section without one counts as time, whatever
// else it holds.
bool ShowsDate(const CDateFormat& format)
{
    for (const auto& item : format.items) {
        Utils::CCastVisitor<const Date::CItemValue, Visitors::Date::CItem> cast;
        std::as_const(*item).Accept(static_cast<Visitors::Date::CItem&>(cast));
        if (const Date::CItemValue* value = cast.Result()) {
            switch (value->kind) {
            case Date::KindDay:
            case Date::KindDay2:
            case Date::KindYear:
            case Date::KindYear2:
            case Date::KindYear4:
            case Date::KindDayShort:
            case Date::KindDayLong:
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

namespace format_table_detail {

bool IsDigitPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

// Copies a section of a code with one decimal more or less; `out` gets it.
void ChangeSection(std::u16string_view section, bool increase, std::u16string& out)
{
    // Fractions have no decimal places to change.
    bool quoted = false;
    // Quoted and escaped characters are passed over, so the slash in 0"km/h" does not make the
    // section a fraction.
    for (size_t i = 0; i < section.size(); ++i) {
        if (section[i] == u'"')
            quoted = !quoted;
        else if (!quoted && (section[i] == u'\\' || section[i] == u'_' || section[i] == u'*'))
            ++i;
        else if (!quoted && section[i] == u'/') {
            out += section;
            return;
        }
    }
    // These flags start afresh with each section, although out already holds the sections before
    // it.
    bool sawPlaceholder = false;
    bool hasPoint = false;
    bool inserted = false;
    for (size_t i = 0; i < section.size(); ++i) {
        const char16_t c = section[i];
        // Only a point outside quotes, escapes and brackets reaches this test, because those
        // groups are copied whole further down. With "0.00" the run is "00": increasing writes
        // ".000" and decreasing writes ".0". With "0.0" a decrease writes nothing here, leaving
        // "0".
        if (c == u'.') {
            hasPoint = true;
            size_t end = i + 1;
            while (end < section.size() && IsDigitPlaceholder(section[end]))
                ++end;
            const std::u16string_view run = section.substr(i + 1, end - i - 1);
            if (increase) {
                out += u'.';
                out += run;
                out += u'0';
            } else if (run.size() > 1) {
                out += u'.';
                out += run.substr(0, run.size() - 1);
            }
            // Decreasing the last decimal drops the point with it.
            sawPlaceholder = true;
            // The loop's own increment then lands on the first character after the decimals.
            i = end - 1;
            continue;
        }
        // A comma is copied here so that it does not end the digits; otherwise increasing "#,##0"
        // would put the new decimal after the first "#".
        if (IsDigitPlaceholder(c) || c == u',') {
            sawPlaceholder = sawPlaceholder || IsDigitPlaceholder(c);
            out += c;
            continue;
        }
        // The first character after the digits is where a missing decimal part belongs, so "0%"
        // becomes "0.0%". The inserted flag limits this to one place per section, and it is set
        // even when a trailing "?" keeps the decimal out.
        if (increase && sawPlaceholder && !hasPoint && !inserted) {
            if (out.empty() || out.back() != u'?')
                out += u".0";
            inserted = true;
        }
        // Quoted text, escapes, spacing, fills and bracket groups are copied whole.
        size_t end = i + 1;
        // An unclosed quote or bracket takes the rest of the section, so its characters are never
        // read as digits or a point.
        if (c == u'"') {
            const size_t close = section.find(u'"', i + 1);
            end = close == std::u16string_view::npos ? section.size() : close + 1;
        } else if (c == u'[') {
            const size_t close = section.find(u']', i + 1);
            end = close == std::u16string_view::npos ? section.size() : close + 1;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            end = std::min(i + 2, section.size());
        }
        out += section.substr(i, end - i);
        i = end - 1;
    }
    // Covers sections that end in their digits, where no later character triggered the insertion:
    // "#,##0" becomes "#,##0.0".
    if (increase && sawPlaceholder && !hasPoint && !inserted && (out.empty() || out.back() != u'?'))
        out += u".0";
}

// Fills out with the text as its one trailing run, as a FormattedValue made
// of the text would: out keeps its runs' room, since a caller formats value
// after value into one result.
void ShowOwnText(Spreadsheet::FormattedValue& out, std::u16string text)
{
    // The result is reused between values, so a colour left by the previous one must be reset too.
    out.color = Spreadsheet::Color();
    out.leading.clear();
    out.fill.clear();
    out.trailing.clear();
    out.trailing.push_back({std::move(text), false});
}

} // namespace format_table_detail

std::u16string_view FormatKindName(std::uint8_t kind)
{
    // The order must match the values of EFormatKind, since the kind is used as the index.
    static constexpr std::u16string_view kNames[] = {u"General", u"Number", u"Currency",   u"Accounting", u"Date",
                                                     u"Time",    u"Percentage", u"Text", u"Custom"};
    return kind < std::size(kNames) ? kNames[kind] : std::u16string_view();
}

std::uint8_t ClassifyFormat(const CParsedFormat& format)
{
    if (!format || format->empty())
        return KindGeneral;
    const std::vector<CSection>& sections = *format;
    // Dates are looked for in all sections before the section count matters, so a code with
    // several sections is still a date or time if one of them is. The first date section found
    // decides which.
    for (const CSection& section : sections) {
        Utils::CCastVisitor<const CDateFormat, Visitors::CFormat> cast;
        std::as_const(*section.format).Accept(static_cast<Visitors::CFormat&>(cast));
        if (const CDateFormat* date = cast.Result())
            return ShowsDate(*date) ? KindDate : KindTime;
    }
    Utils::CCastVisitor<const CNumberFormat, Visitors::CFormat> numberCast;
    std::as_const(*sections[0].format).Accept(static_cast<Visitors::CFormat&>(numberCast));
    const CNumberFormat* number = numberCast.Result();
    if (sections.size() > 1) {
        // Accounting needs exactly four sections, a number format in the first and a non-empty
        // preFill there; other codes of several sections are Custom.
        if (sections.size() == 4 && number && !sections[0].preFill.empty())
            return KindAccounting;
        return KindCustom;
    }
    if (number) {
        // Percent is tested first, so a percentage with a thousands separator is not taken for a
        // currency.
        if (number->percent)
            return KindPercentage;
        if (!number->prefix.empty() || number->thousandsSeparator != 0)
            return KindCurrency;
        return KindNumber;
    }
    return KindGeneral;
}

std::u16string ChangeDecimals(std::u16string_view code, bool increase)
{
    // The command works in a buffer of this size; longer results are refused.
    constexpr size_t kLimit = 4096;
    std::u16string out;
    size_t start = 0;
    bool quoted = false;
    // Running one step past the end flushes the last section, which has no semicolon after it. The
    // separators are put back as they were, so empty sections survive.
    for (size_t i = 0; i <= code.size(); ++i) {
        if (i < code.size()) {
            // An escaped quote is stepped over and does not open quoted text.
            if (code[i] == u'"')
                quoted = !quoted;
            else if (!quoted && code[i] == u'\\')
                ++i;
            if (i < code.size() && (quoted || code[i] != u';'))
                continue;
        }
        format_table_detail::ChangeSection(code.substr(start, std::min(i, code.size()) - start), increase, out);
        if (i < code.size())
            out += u';';
        start = i + 1;
    }
    // Returning the input unchanged lets the table's command see that nothing changed and keep the
    // identifier.
    if (out.size() >= kLimit)
        return std::u16string(code);
    return out;
}

// Replaces an entry already cached for the identifier, including one parsed from a built-in code.
void CFormatCache::Added(Id id) { m_parsed[id] = CEntry{ParseFormat(m_table.Text(id)), true}; }

const CFormatCache::CEntry* CFormatCache::Cached(Id id) const
{
    const auto found = m_parsed.find(id);
    if (found == m_parsed.end())
        return nullptr;
    // Only stored entries are checked against the table. Built-in ones normally have no text there
    // and would otherwise be dropped on each lookup.
    if (found->second.stored && m_table.Text(id).empty()) {
        m_parsed.erase(found);
        return nullptr;
    }
    return &found->second;
}

CParsedFormat CFormatCache::Find(Id id) const
{
    // A cached stored code comes before both the internal range and the built-in codes.
    if (const CEntry* entry = Cached(id))
        return entry->parsed;
    if (id >= kFirstInternalFormat)
        return {};
    const std::u16string_view code = BuiltInFormatCode(id);
    if (code.empty())
        return {};
    CParsedFormat parsed = ParseFormat(code);
    // Marked as not stored, so that Cached keeps it while the table's text is empty. Identifiers
    // without a code are not cached.
    m_parsed[id] = CEntry{parsed, false};
    return parsed;
}

void CFormatCache::FormatById(Spreadsheet::FormattedValue& out, Id id, const _st_variant& value) const
{
    // Errors, texts and empty values are settled before the identifier's format is looked at for
    // the rest; an error shows its own text under all formats.
    if (value.IsError()) {
        format_table_detail::ShowOwnText(out, value.ToString());
        return;
    }
    if (value.IsString()) {
        // A code's text section shows a text; without one the text shows as it is.
        if (const CParsedFormat parsed = Find(id))
            ApplyFormat(out, parsed, value, evaluator, UsesDate1904());
        else
            format_table_detail::ShowOwnText(out, value.ToString());
        return;
    }
    if (value.IsEmpty()) {
        out = Spreadsheet::FormattedValue();
        return;
    }
    // Passes the cached format on directly. If Cached has just dropped a stale stored code, the
    // steps below fall back to the built-in code, the General display or the internal formats.
    if (const CEntry* entry = Cached(id)) {
        ApplyFormat(out, entry->parsed, value, evaluator, UsesDate1904());
        return;
    }
    if (id < kFirstInternalFormat) {
        if (const CParsedFormat parsed = Find(id)) {
            ApplyFormat(out, parsed, value, evaluator, UsesDate1904());
            return;
        }
        format_table_detail::ShowOwnText(out, GeneralDisplayText(value));
        return;
    }
    ApplyInternalFormat(out, id, value, UsesDate1904());
}

bool CFormatCache::UsesDate1904() const
{
    // The table's own accessor, called directly: every formatted value asks.
    const Spreadsheet::Book* book = m_table.Spreadsheet::NumberFormats::GetBook();
    // A table without a book does not use the 1904 system.
    return book && book->UsesDate1904();
}

std::uint8_t CFormatCache::Kind(Id id) const
{
    // These identifiers have fixed kinds, answered without consulting the cache, so a code stored
    // under one of them does not change its kind.
    if (id == 49)
        return KindText;
    if ((id >= 1 && id <= 4) || (id >= 9 && id <= 11) || id == 48)
        return KindNumber;
    return ClassifyFormat(Find(id));
}

std::u16string CFormatCache::Code(Id id) const
{
    const std::u16string& text = m_table.Text(id);
    return text.empty() ? std::u16string(BuiltInFormatCode(id)) : text;
}

} // namespace FormatProcessor
