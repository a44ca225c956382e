#include "workbook/BookImpl.h"

#include "model/Book.h"
#include "model/RangeShift.h"
#include "model/Sheet.h"
#include "model/Sheets.h"

#include <algorithm>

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

} // namespace source_changes_detail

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
}

std::u16string CBookImpl::SourceFormulaNow(std::u16string_view text, const Spreadsheet::Sheet& sheet)
{
    using namespace source_changes_detail;
    std::u16string now(text);
    const std::uint16_t index = IndexOf(m_book, &sheet);
    if (index == _st_ref::NoSheet)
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

void CBookImpl::SourceFormatNow(std::vector<_st_range>& ranges, std::vector<std::u16string>& texts,
                                const Spreadsheet::Sheet& sheet)
{
    using namespace source_changes_detail;
    const std::uint16_t index = IndexOf(m_book, &sheet);
    if (index == _st_ref::NoSheet)
        return;
    for (const CSourceChange& noted : m_sourceChanges) {
        CReferenceChange change = noted.change;
        change.sheet = IndexOf(m_book, noted.sheet);
        if (change.sheet == _st_ref::NoSheet)
            continue;
        if (noted.sheet == &sheet && !ranges.empty()) {
            const Spreadsheet::RangeShift shift{change.first, change.count, change.rows, !change.inserted};
            const _st_point before = ranges.front().first;
            const _st_point after = shift.removal ? shift.FirstCellLeftBefore(ranges) : before;
            if (after != before)
                for (std::u16string& text : texts)
                    text = KeptFormulaTextAt(text, {index, before.row, before.column}, {index, after.row, after.column});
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
