#pragma once
// Where the engine's formulas stand on their sheets, so that the formulas
// inside a range precedent are found without visiting every cell of it.
// Entries are candidates only: the caller confirms each against the cell.

#include "foundation/CellReference.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class CFormula;

namespace CalculationEngine {

class CFormulaPositions {
public:
    // Formulas standing for one cell are kept by column and row; those with
    // a larger extent (array and shared formulas) in a short list per sheet.
    void Add(CFormula& formula);
    void Remove(CFormula& formula);
    void Clear() { m_sheets.clear(); }

    // Calls visit(row, column, formula) for every cell formula inside the
    // area, and visitWide(formula, overlap) for every wider formula
    // overlapping it. An entry may be stale (its formula moved or gone):
    // compare the pointer with the cell's formula before using it.
    template <class Visit, class VisitWide>
    void ForEachIn(const _st_ref& area, Visit&& visit, VisitWide&& visitWide) const
    {
        if (area.sheet >= m_sheets.size())
            return;
        const SheetPositions& sheet = m_sheets[area.sheet];
        const _st_range& r = area.range;
        for (auto column = sheet.columns.lower_bound(r.first.column);
             column != sheet.columns.end() && column->first <= r.last.column; ++column) {
            const std::vector<Entry>& rows = column->second.rows;
            for (auto it = LowerBound(rows, r.first.row); it != rows.end() && it->row <= r.last.row; ++it)
                if (it->formula)
                    visit(it->row, column->first, it->formula);
        }
        ForEachWideIn(area, visitWide);
    }
    // Whether an entry of a cell formula (maybe stale) lies inside the
    // area: an area of values alone is answered by a look at its columns.
    bool AnyCellFormulaIn(const _st_ref& area) const
    {
        if (area.sheet >= m_sheets.size())
            return false;
        const SheetPositions& sheet = m_sheets[area.sheet];
        const _st_range& r = area.range;
        for (auto column = sheet.columns.lower_bound(r.first.column);
             column != sheet.columns.end() && column->first <= r.last.column; ++column) {
            const std::vector<Entry>& rows = column->second.rows;
            const auto it = LowerBound(rows, r.first.row);
            if (it != rows.end() && it->row <= r.last.row)
                return true;
        }
        return false;
    }
    // The wider formulas of ForEachIn alone.
    template <class VisitWide>
    void ForEachWideIn(const _st_ref& area, VisitWide&& visitWide) const
    {
        if (area.sheet >= m_sheets.size())
            return;
        for (const Wide& wide : m_sheets[area.sheet].wide) {
            if (!wide.formula || !wide.extent.IsArea() || !area.Overlaps(wide.extent))
                continue;
            _st_ref overlap = area;
            overlap.Intersect(wide.extent);
            visitWide(wide.formula, overlap);
        }
    }

private:
    struct Entry {
        int32_t row;
        CFormula* formula;
    };
    struct Wide {
        _st_ref extent;
        CFormula* formula;
    };
    // A removed entry is emptied in place, found by its row; the emptied
    // ones go in one sweep once they are as many as the held ones, so that
    // removing a whole column of formulas costs no more than adding it.
    struct ColumnPositions {
        std::vector<Entry> rows;
        size_t emptied = 0;
    };
    // A wide formula's entry is found through its place in the list, so
    // that removing the array and shared formulas one by one costs a look-up
    // each, not a search of the list.
    struct SheetPositions {
        std::map<int32_t, ColumnPositions> columns;
        std::vector<Wide> wide;
        std::unordered_multimap<const CFormula*, size_t> wideAt;
        size_t wideEmptied = 0;
    };

    static std::vector<Entry>::const_iterator LowerBound(const std::vector<Entry>& rows, int32_t row);

    std::vector<SheetPositions> m_sheets;
};

} // namespace CalculationEngine
