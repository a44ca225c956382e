/*
 * Files range indexes by the area or name they cover and finds them again from a changed
 * reference. Register puts an area in exactly one of a sheet's two trees: areas of full height by
 * columns alone, the others by rows and then columns. FindRanges therefore has to ask both. Names
 * bypass the trees and use a table indexed by reference.sheet.
 */
#include "formula/DependencyIndex.h"

#include <algorithm>

namespace CalculationEngine {

namespace {

// Keeps the list ascending and free of duplicates, so registering an index twice under one name or
// node changes nothing: adding 5 to {3, 7} gives {3, 5, 7}, adding 7 leaves it alone.
void AddSorted(std::vector<uint32_t>& ranges, uint32_t index)
{
    const auto place = std::lower_bound(ranges.begin(), ranges.end(), index);
    if (place == ranges.end() || *place != index)
        ranges.insert(place, index);
}

} // namespace

CDependencyIndex::CDependencyIndex() = default;
CDependencyIndex::~CDependencyIndex() = default;

void CDependencyIndex::Register(const _st_ref& reference, uint32_t rangeIndex)
{
    if (reference.IsName()) {
        if (m_names.size() <= reference.sheet)
            m_names.resize(reference.sheet + 1u);
        AddSorted(m_names[reference.sheet], rangeIndex);
        return;
    }
    // The sheet number becomes an index below, so NoSheet must be turned away before m_sheets is
    // resized to fit it.
    if (!reference.IsArea() || reference.sheet == _st_ref::NoSheet)
        return;
    const _st_range& r = reference.range;
    if (r.first.row < 0 || r.first.column < 0 || r.last.row < r.first.row || r.last.column < r.first.column)
        return;
    if (m_sheets.size() <= reference.sheet)
        m_sheets.resize(reference.sheet + 1u);
    auto& sheet = m_sheets[reference.sheet];
    if (!sheet)
        sheet = std::make_unique<SheetIndex>();
    auto addRange = [rangeIndex](Ranges& ranges) { AddSorted(ranges, rangeIndex); };
    // Rows cannot narrow down such an area: full-height columns 0 to 2 take one insert of that
    // span.
    if (r.first.row == 0 && r.last.row == _st_range::LastRow) {
        sheet->wholeColumns.Insert(r.first.column, r.last.column, addRange);
        return;
    }
    // A row node gets its column tree on first use, which is why FindRanges tests the pointer.
    sheet->rows.Insert(r.first.row, r.last.row, [&](RowPayload& row) {
        if (!row.columns)
            row.columns = std::make_unique<ColumnTree>();
        row.columns->Insert(r.first.column, r.last.column, addRange);
    });
}

void CDependencyIndex::FindRanges(const _st_ref& reference, void (*mark)(void*, uint32_t), void* context) const
{
    auto markAll = [&](const Ranges& ranges) {
        for (uint32_t index : ranges)
            mark(context, index);
    };
    if (reference.IsName()) {
        if (reference.sheet < m_names.size())
            markAll(m_names[reference.sheet]);
        return;
    }
    if (!reference.IsArea() || reference.sheet >= m_sheets.size() || !m_sheets[reference.sheet])
        return;
    const SheetIndex& sheet = *m_sheets[reference.sheet];
    const _st_range& r = reference.range;
    if (r.IsSingleCell()) {
        sheet.wholeColumns.Find(r.first.column, markAll);
        sheet.rows.Find(r.first.row, [&](const RowPayload& row) {
            if (row.columns)
                row.columns->Find(r.first.column, markAll);
        });
        return;
    }
    sheet.wholeColumns.FindOverlapping(r.first.column, r.last.column, markAll);
    sheet.rows.FindOverlapping(r.first.row, r.last.row, [&](const RowPayload& row) {
        if (row.columns)
            row.columns->FindOverlapping(r.first.column, r.last.column, markAll);
    });
}

} // namespace CalculationEngine
