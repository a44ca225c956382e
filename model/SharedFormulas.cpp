/*
 * Ties shared formulas to the cells of their ranges. A formula can get its range, its formula
 * index and its datasheet in any order; the call that completes them binds the cells. Shift only
 * changes ranges and leaves the cells alone.
 */
#include "model/SharedFormulas.h"

#include "model/Datasheet.h"


namespace Spreadsheet {

const Book* SharedFormula::GetBook() const { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

Book* SharedFormula::GetBook() { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

void SharedFormula::BindCells()
{
    // Both ends of the range are included. The callers test CanBind first, so m_datasheet is set
    // here.
    for (int32_t row = m_range.first.row; row <= m_range.last.row; ++row)
        for (int32_t column = m_range.first.column; column <= m_range.last.column; ++column)
            if (Cell* cell = m_datasheet->GetCell(row, column, true)) {
                if (m_index != NoIndex)
                    cell->SetSharedFormula(m_index);
                else
                    GiveOwnFormula(*cell);
            }
}

void SharedFormula::SetIndex(std::uint32_t formulaIndex)
{
    if (formulaIndex == m_formulaIndex)
        return;
    m_formulaIndex = formulaIndex;
    if (CanBind())
        BindCells();
}

void SharedFormula::SetRange(const _st_range& range)
{
    if (range == m_range)
        return;
    m_range = range;
    if (CanBind())
        BindCells();
    OnRangeChanged();
}

SharedFormulas::~SharedFormulas()
{
    // A formula held elsewhere may outlive the collection; without a datasheet CanBind is false
    // and GetBook answers null.
    for (auto& item : m_items)
        item->m_datasheet = nullptr;
}

std::uint16_t SharedFormulas::Add(SharedPtr<SharedFormula> formula)
{
    const bool full = m_items.size() >= SharedFormula::NoIndex;
    const auto index = full ? SharedFormula::NoIndex : static_cast<std::uint16_t>(m_items.size());
    // Must be set before BindCells, which chooses by it between the shared index and an own
    // formula.
    formula->m_index = index;
    if (!full)
        m_items.push_back(formula);
    formula->m_datasheet = m_datasheet;
    if (formula->CanBind()) {
        formula->OnBeforeBinding();
        formula->BindCells();
    }
    return index;
}

void SharedFormulas::Shift(const RangeShift& change)
{
    for (auto& item : m_items) {
        if (change.Misses(item->m_range))
            continue;
        item->m_range = change.Apply(item->m_range);
        item->OnRangeChanged();
    }
}

} // namespace Spreadsheet
