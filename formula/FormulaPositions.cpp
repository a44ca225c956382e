/*
 * Indexes formulas by sheet: single-cell ones in per-column lists sorted by row, wider ones in one
 * list with a map from pointer to place. Add and Remove both choose the list from Origin and
 * Extent, so a formula must be removed while these still give what they gave when it was added.
 * Remove empties entries in place and compacts a list once at least half of it is empty.
 */
#include "formula/FormulaPositions.h"

#include "formula/Formula.h"

#include <algorithm>

namespace CalculationEngine {

std::vector<CFormulaPositions::Entry>::const_iterator CFormulaPositions::LowerBound(const std::vector<Entry>& rows, int32_t row)
{
    // Emptied entries keep their row, so the list stays sorted and this search stays valid between
    // sweeps.
    return std::lower_bound(rows.begin(), rows.end(), row, [](const Entry& e, int32_t r) { return e.row < r; });
}

void CFormulaPositions::Add(CFormula& formula)
{
    const _st_origin origin = formula.Origin();
    if (!origin.IsValid())
        return;
    if (origin.sheet >= m_sheets.size())
        m_sheets.resize(origin.sheet + 1u);
    SheetPositions& sheet = m_sheets[origin.sheet];
    const _st_ref extent = formula.Extent();
    if (!extent.IsSingleCell() || extent.sheet != origin.sheet) {
        sheet.wideAt.emplace(&formula, sheet.wide.size());
        sheet.wide.push_back({extent, &formula});
        return;
    }
    std::vector<Entry>& rows = sheet.columns[extent.range.first.column].rows;
    // Searching for row + 1 places a new entry behind equal rows: 5 added to 3, 5, 8 gives 3, 5,
    // 5, 8.
    const int32_t row = extent.range.first.row;
    // Rows mostly arrive in order: append when possible.
    if (rows.empty() || rows.back().row <= row)
        rows.push_back({row, &formula});
    else
        rows.insert(rows.begin() + (LowerBound(rows, row + 1) - rows.begin()), Entry{row, &formula});
}

void CFormulaPositions::Remove(CFormula& formula)
{
    const _st_origin origin = formula.Origin();
    if (!origin.IsValid() || origin.sheet >= m_sheets.size())
        return;
    SheetPositions& sheet = m_sheets[origin.sheet];
    const _st_ref extent = formula.Extent();
    if (!extent.IsSingleCell() || extent.sheet != origin.sheet) {
        // The first entry of the formula goes, as a search would find it.
        const auto [first, last] = sheet.wideAt.equal_range(&formula);
        auto held = first;
        for (auto it = first; it != last; ++it)
            if (it->second < held->second)
                held = it;
        if (held == last)
            return;
        sheet.wide[held->second].formula = nullptr;
        sheet.wideAt.erase(held);
        // With four entries the first removal gives 2, which is below 4, and the second gives 4,
        // which triggers the sweep.
        if (++sheet.wideEmptied * 2 >= sheet.wide.size()) {
            std::erase_if(sheet.wide, [](const Wide& w) { return w.formula == nullptr; });
            sheet.wideEmptied = 0;
            // The sweep shifts the remaining entries, so every stored place must be rebuilt.
            sheet.wideAt.clear();
            for (size_t k = 0; k < sheet.wide.size(); ++k)
                sheet.wideAt.emplace(sheet.wide[k].formula, k);
        }
        return;
    }
    const auto column = sheet.columns.find(extent.range.first.column);
    if (column == sheet.columns.end())
        return;
    ColumnPositions& positions = column->second;
    std::vector<Entry>& rows = positions.rows;
    const int32_t row = extent.range.first.row;
    auto it = rows.begin() + (LowerBound(rows, row) - rows.begin());
    while (it != rows.end() && it->row == row && it->formula != &formula)
        ++it;
    if (it == rows.end() || it->row != row)
        return;
    it->formula = nullptr;
    if (++positions.emptied * 2 >= rows.size()) {
        std::erase_if(rows, [](const Entry& e) { return e.formula == nullptr; });
        positions.emptied = 0;
        // Erasing the column destroys rows and positions too, so nothing may use them afterwards.
        if (rows.empty())
            sheet.columns.erase(column);
    }
}

} // namespace CalculationEngine
