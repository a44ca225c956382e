#include "model/SharedFormulas.h"

#include "model/Datasheet.h"

#include <algorithm>

namespace Spreadsheet {

namespace {
int32_t& First(_st_range& r, bool rows) { return rows ? r.first.row : r.first.column; }
int32_t& Last(_st_range& r, bool rows) { return rows ? r.last.row : r.last.column; }
} // namespace

const Book* SharedFormula::GetBook() const { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

Book* SharedFormula::GetBook() { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

void SharedFormula::BindCells()
{
    for (int32_t row = m_range.first.row; row <= m_range.last.row; ++row)
        for (int32_t column = m_range.first.column; column <= m_range.last.column; ++column)
            if (Cell* cell = m_datasheet->GetCell(row, column, true))
                cell->SetSharedFormula(m_index);
}

void SharedFormula::SetIndex(std::uint16_t formulaIndex)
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
    for (auto& item : m_items)
        item->m_datasheet = nullptr;
}

std::uint16_t SharedFormulas::Add(SharedPtr<SharedFormula> formula)
{
    const auto index = static_cast<std::uint16_t>(m_items.size());
    formula->m_index = index;
    m_items.push_back(formula);
    formula->m_datasheet = m_datasheet;
    if (formula->CanBind()) {
        formula->OnBeforeBinding();
        formula->BindCells();
    }
    return index;
}

void SharedFormulas::CutBackAt(std::int32_t position, bool rows)
{
    for (auto& item : m_items) {
        _st_range r = item->m_range;
        if (!r.IsValid() || position <= First(r, rows) || position > Last(r, rows))
            continue;
        _st_range dropped = r;
        First(dropped, rows) = position;
        Last(r, rows) = position - 1;
        item->m_range = r;
        if (m_datasheet)
            for (int32_t row = dropped.first.row; row <= dropped.last.row; ++row)
                for (int32_t column = dropped.first.column; column <= dropped.last.column; ++column)
                    if (Cell* cell = m_datasheet->FindCell(row, column); cell && cell->SharedFormulaIndex() == item->m_index)
                        cell->SetSharedFormula(Cell::NoIndex);
        item->OnRangeChanged();
    }
}

void SharedFormulas::Shift(std::int32_t position, std::int32_t count, bool rows)
{
    const int32_t limit = rows ? Datasheet::LastRow : Datasheet::LastColumn;
    for (auto& item : m_items) {
        _st_range r = item->m_range;
        if (!r.IsValid() || Last(r, rows) < position)
            continue;
        if (First(r, rows) == 0 && Last(r, rows) == limit)
            continue;
        auto move = [&](int32_t& end) {
            if (end >= position)
                end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{end} + count, position, limit));
        };
        move(First(r, rows));
        move(Last(r, rows));
        item->SetRange(r);
    }
}

} // namespace Spreadsheet
