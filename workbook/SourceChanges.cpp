#include "workbook/BookImpl.h"

#include "model/Book.h"
#include "model/RangeShift.h"
#include "model/Sheet.h"
#include "model/Sheets.h"

#include "foundation/CharCase.h"
#include "foundation/SheetName.h"

#include <algorithm>
#include <optional>

namespace WbLib {

namespace source_changes_detail {

// The sheet's index in the book now; NoSheet once it has gone.
std::uint16_t IndexOf(const Spreadsheet::Book& book, const Spreadsheet::Sheet* sheet)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (sheets.Item(i) == sheet)
            return sheet->SheetIndex();
    return _st_ref::NoSheet;
}

// Whether the change, made right after the noted one, moves every row or
// column as the noted one and it together do: inserts where the last one
// began or inside what it inserted, removals where the last one was or
// right before it. A macro inserting or deleting line by line so keeps one
// change, not one for each line.
bool JoinChange(CReferenceChange& noted, const CReferenceChange& change)
{
    if (noted.rows != change.rows || noted.inserted != change.inserted)
        return false;
    const std::int64_t end = std::int64_t{noted.first} + noted.count;
    if (noted.inserted) {
        if (change.first < noted.first || change.first > end)
            return false;
        // More than a sheet's lines pushes every line after the first off.
        const std::int64_t limit = std::int64_t{noted.rows ? _st_range::LastRow : _st_range::LastColumn} + 1;
        noted.count = static_cast<std::int32_t>(std::min<std::int64_t>(end + change.count - noted.first, limit));
        return true;
    }
    if (change.first == noted.first) {
        noted.count += change.count;
        return true;
    }
    if (std::int64_t{change.first} + change.count == noted.first) {
        noted.first = change.first;
        noted.count += change.count;
        return true;
    }
    return false;
}

// The end of a sheet name that stands bare before "!" (a letter, digit,
// "_", "." or any character past ASCII), from at.
std::size_t BareNameEnd(std::u16string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] >= 0x80 || text[at] == u'_' || text[at] == u'.' ||
                                (text[at] >= u'0' && text[at] <= u'9') || (text[at] >= u'a' && text[at] <= u'z') ||
                                (text[at] >= u'A' && text[at] <= u'Z')))
        ++at;
    return at;
}

// The sheet names of a reference's "Name!", "'Name'!" or "First:Last!"
// prefix, each by the function's answer (nullopt keeps it). Strings and
// what is not followed by "!" stay.
// A name's answer that writes the whole reference #REF!: no sheet is
// named so, as a sheet's name cannot begin with "[".
constexpr std::u16string_view RemovedSheet = u"[removed]";

// The end of the reference after a prefix's "!" at: cells, rows, columns,
// a range of them or a name of the sheet.
std::size_t ReferenceEnd(std::u16string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == u'$' || text[at] == u':' || BareNameEnd(text, at) > at))
        at = text[at] == u'$' || text[at] == u':' ? at + 1 : BareNameEnd(text, at);
    return at;
}

template <class Rename>
std::u16string RenameSheetsIn(std::u16string_view text, Rename&& rename)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'"') {
            const std::size_t end = text.find(u'"', i + 1);
            const std::size_t stop = end == std::u16string_view::npos ? text.size() : end + 1;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        // A prefix: one name or two joined by ":", then "!".
        std::vector<std::u16string> names;
        std::size_t at = i;
        bool prefix = false;
        while (at < text.size()) {
            std::u16string name;
            if (text[at] == u'\'') {
                std::size_t k = at + 1;
                for (; k < text.size(); ++k) {
                    if (text[k] != u'\'')
                        name += text[k];
                    else if (k + 1 < text.size() && text[k + 1] == u'\'')
                        name += text[++k];
                    else
                        break;
                }
                if (k >= text.size())
                    break;
                at = k + 1;
                // A quoted "First:Last" holds both names.
                if (const std::size_t colon = name.find(u':'); colon != std::u16string::npos) {
                    names.push_back(name.substr(0, colon));
                    name = name.substr(colon + 1);
                }
            } else {
                const bool startsName =
                    (at == 0 || BareNameEnd(text, at - 1) == at - 1) && !(text[at] >= u'0' && text[at] <= u'9');
                const std::size_t end = startsName ? BareNameEnd(text, at) : at;
                if (end == at)
                    break;
                name.assign(text.substr(at, end - at));
                at = end;
            }
            names.push_back(std::move(name));
            if (at < text.size() && text[at] == u'!') {
                prefix = true;
                break;
            }
            if (at < text.size() && text[at] == u':' && names.size() == 1)
                ++at;
            else
                break;
        }
        // Another book's sheets ("[1]Sheet!") are not this book's.
        if (i > 0 && text[i - 1] == u']')
            prefix = false;
        if (!prefix) {
            // Not a prefix: the first character goes as it is; a bare word
            // goes whole, so that its tail is not read as a name.
            const std::size_t end = BareNameEnd(text, i);
            const std::size_t stop = end > i ? end : i + 1;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        bool renamed = false, removed = false;
        for (std::u16string& name : names)
            if (std::optional<std::u16string> now = rename(name)) {
                removed = removed || *now == RemovedSheet;
                name = std::move(*now);
                renamed = true;
            }
        if (removed) {
            out += u"#REF!";
            i = ReferenceEnd(text, at + 1);
            continue;
        }
        if (!renamed) {
            out.append(text.substr(i, at - i));
        } else if (names.size() == 2 && (Spreadsheet::SheetNameNeedsQuotes(names[0]) ||
                                         Spreadsheet::SheetNameNeedsQuotes(names[1]))) {
            std::u16string both = names[0] + u":" + names[1];
            out += u'\'';
            for (const char16_t k : both)
                out.append(k == u'\'' ? u"''" : std::u16string(1, k));
            out += u'\'';
        } else {
            Spreadsheet::AppendSheetName(out, names[0]);
            if (names.size() == 2) {
                out += u':';
                Spreadsheet::AppendSheetName(out, names[1]);
            }
        }
        i = at;
    }
    return out;
}

} // namespace source_changes_detail

void CBookImpl::ForgetSourceChanges()
{
    m_sourceChanges.clear();
    m_sourceSheetNames.clear();
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        m_sourceSheetNames.emplace_back(sheets.Item(i), sheets.Item(i)->Name());
}

bool CBookImpl::HasSourceChanges() const
{
    if (!m_sourceChanges.empty())
        return true;
    using namespace source_changes_detail;
    return std::any_of(m_sourceSheetNames.begin(), m_sourceSheetNames.end(), [&](const auto& then) {
        return !then.first || (IndexOf(m_book, then.first) != _st_ref::NoSheet && then.first->Name() != then.second);
    });
}

std::u16string CBookImpl::SourceSheetNamesNow(std::u16string_view text) const
{
    using namespace source_changes_detail;
    // A removed sheet stays listed without its object: the source's texts
    // naming it name its cells #REF!, as the book's own formulas do.
    bool renamed = false;
    for (const auto& [sheet, name] : m_sourceSheetNames)
        renamed = renamed || !sheet || (IndexOf(m_book, sheet) != _st_ref::NoSheet && sheet->Name() != name);
    if (!renamed)
        return std::u16string(text);
    return RenameSheetsIn(text, [&](const std::u16string& name) -> std::optional<std::u16string> {
        for (const auto& [sheet, then] : m_sourceSheetNames)
            if (Utils::EqualsNoCase(then, name)) {
                if (!sheet)
                    return std::u16string(RemovedSheet);
                return IndexOf(m_book, sheet) == _st_ref::NoSheet || sheet->Name() == then
                           ? std::nullopt
                           : std::optional<std::u16string>(sheet->Name());
            }
        return std::nullopt;
    });
}

std::u16string CBookImpl::SheetRenamedIn(std::u16string_view text, std::u16string_view before, std::u16string_view now)
{
    using namespace source_changes_detail;
    return RenameSheetsIn(text, [&](const std::u16string& name) -> std::optional<std::u16string> {
        return Utils::EqualsNoCase(name, before) ? std::optional<std::u16string>(now) : std::nullopt;
    });
}

std::u16string CBookImpl::SheetRemovedIn(std::u16string_view text, std::u16string_view name)
{
    using namespace source_changes_detail;
    return RenameSheetsIn(text, [&](const std::u16string& named) -> std::optional<std::u16string> {
        return Utils::EqualsNoCase(named, name) ? std::optional<std::u16string>(std::u16string(RemovedSheet)) : std::nullopt;
    });
}

Spreadsheet::Sheet* CBookImpl::SourceSheetNamed(std::u16string_view name) const
{
    for (const auto& [sheet, then] : m_sourceSheetNames)
        if (Utils::EqualsNoCase(then, name))
            return source_changes_detail::IndexOf(m_book, sheet) == _st_ref::NoSheet
                       ? nullptr
                       : const_cast<Spreadsheet::Sheet*>(sheet);
    return nullptr;
}

void CBookImpl::NoteSourceChange(const CReferenceChange& change)
{
    const Spreadsheet::Sheet* sheet = m_book.GetSheets().Item(change.sheet);
    if (!sheet)
        return;
    if (!m_sourceChanges.empty() && m_sourceChanges.back().sheet == sheet &&
        source_changes_detail::JoinChange(m_sourceChanges.back().change, change))
        return;
    m_sourceChanges.push_back({sheet, change});
}

void CBookImpl::ForgetSourceChangesOf(const Spreadsheet::Sheet& sheet)
{
    std::erase_if(m_sourceChanges, [&](const CSourceChange& noted) { return noted.sheet == &sheet; });
    // The removed sheet's source name is kept, without the object (whose
    // address a later sheet may take).
    for (auto& then : m_sourceSheetNames)
        if (then.first == &sheet)
            then.first = nullptr;
}

std::u16string CBookImpl::SourceFormulaNow(std::u16string_view text, const Spreadsheet::Sheet* sheet)
{
    using namespace source_changes_detail;
    std::u16string now = SourceSheetNamesNow(text);
    const std::uint16_t index = sheet ? IndexOf(m_book, sheet) : _st_ref::NoSheet;
    if (sheet && index == _st_ref::NoSheet)
        return now;
    // Sheets added, moved or removed since a change count from where its
    // sheet stands now.
    for (const CSourceChange& noted : m_sourceChanges) {
        CReferenceChange change = noted.change;
        change.sheet = IndexOf(m_book, noted.sheet);
        if (change.sheet != _st_ref::NoSheet)
            now = AdjustFormulaText(change, now, index);
    }
    return now;
}

std::vector<_st_range> CBookImpl::SourceRangesNow(std::vector<_st_range> ranges, const Spreadsheet::Sheet& sheet) const
{
    for (const CSourceChange& noted : m_sourceChanges) {
        if (noted.sheet != &sheet)
            continue;
        const Spreadsheet::RangeShift shift{noted.change.first, noted.change.count, noted.change.rows,
                                            !noted.change.inserted};
        for (_st_range& range : ranges)
            if (range.IsValid())
                range = shift.Apply(range);
    }
    std::erase_if(ranges, [](const _st_range& range) { return !range.IsValid(); });
    return ranges;
}

std::int32_t CBookImpl::SourceLineNow(std::int32_t index, bool rows, const Spreadsheet::Sheet& sheet) const
{
    for (const CSourceChange& noted : m_sourceChanges) {
        if (noted.sheet != &sheet || noted.change.rows != rows || index < 0)
            continue;
        index = Spreadsheet::RangeShift{noted.change.first, noted.change.count, rows, !noted.change.inserted}.ApplyTo(
            index);
    }
    return index;
}

_st_point CBookImpl::SourceCellNow(_st_point cell, const Spreadsheet::Sheet& sheet) const
{
    for (const CSourceChange& noted : m_sourceChanges) {
        if (noted.sheet != &sheet)
            continue;
        const Spreadsheet::RangeShift shift{noted.change.first, noted.change.count, noted.change.rows,
                                            !noted.change.inserted};
        std::int32_t& along = noted.change.rows ? cell.row : cell.column;
        const std::int32_t now = shift.ApplyTo(along);
        along = now >= 0 ? now : shift.removal ? std::min(shift.position, shift.Limit()) : shift.Limit();
    }
    return cell;
}

void CBookImpl::SourceRuleNow(std::vector<_st_range>& ranges, std::vector<std::u16string>& texts,
                              const Spreadsheet::Sheet& sheet)
{
    using namespace source_changes_detail;
    const std::uint16_t index = IndexOf(m_book, &sheet);
    if (index == _st_ref::NoSheet)
        return;
    for (std::u16string& text : texts)
        text = SourceSheetNamesNow(text);
    for (const CSourceChange& noted : m_sourceChanges) {
        CReferenceChange change = noted.change;
        change.sheet = IndexOf(m_book, noted.sheet);
        if (change.sheet == _st_ref::NoSheet)
            continue;
        if (noted.sheet == &sheet && !ranges.empty()) {
            if (const auto move = RuleFirstCellMove(ranges, change, index))
                for (std::u16string& text : texts)
                    text = KeptFormulaTextAt(text, move->first, move->second);
            const Spreadsheet::RangeShift shift{change.first, change.count, change.rows, !change.inserted};
            for (_st_range& range : ranges)
                if (range.IsValid())
                    range = shift.Apply(range);
            std::erase_if(ranges, [](const _st_range& range) { return !range.IsValid(); });
        }
        for (std::u16string& text : texts)
            text = AdjustFormulaText(change, text, index);
    }
}

} // namespace WbLib
