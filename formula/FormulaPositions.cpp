#include "formula/FormulaPositions.h"

#include "formula/Formula.h"

#include <algorithm>

namespace CalculationEngine {

std::vector<CFormulaPositions::Entry>::const_iterator CFormulaPositions::LowerBound(const std::vector<Entry>& rows, int32_t row)
{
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
        sheet.wide.push_back({extent, &formula});
        return;
    }
    std::vector<Entry>& rows = sheet.columns[extent.range.first.column];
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
    std::erase_if(sheet.wide, [&](const Wide& w) { return w.formula == &formula; });
    const _st_ref extent = formula.Extent();
    const auto column = sheet.columns.find(extent.range.first.column);
    if (column == sheet.columns.end())
        return;
    std::erase_if(column->second, [&](const Entry& e) { return e.formula == &formula; });
}

} // namespace CalculationEngine
