#include "model/ArrayFormulas.h"

#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Datasheet.h"
#include "model/Factory.h"

namespace Spreadsheet {

namespace array_formulas_detail {
int32_t First(const _st_range& r, bool rows) { return rows ? r.first.row : r.first.column; }
int32_t Last(const _st_range& r, bool rows) { return rows ? r.last.row : r.last.column; }
} // namespace array_formulas_detail

const Book* ArrayFormula::GetBook() const { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

Book* ArrayFormula::GetBook() { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

void ArrayFormula::BindCells(std::uint16_t index)
{
    const _st_range& r = m_range.range;
    if (!m_datasheet || !r.IsValid())
        return;
    for (int32_t row = r.first.row; row <= r.last.row; ++row) {
        for (int32_t column = r.first.column; column <= r.last.column; ++column) {
            Cell* cell = index == NoIndex ? m_datasheet->FindCell(row, column) : m_datasheet->GetCell(row, column, true);
            if (cell)
                cell->SetArrayFormula(index);
        }
    }
}

void ArrayFormula::SetIndex(std::uint16_t index)
{
    if (m_datasheet && m_index != NoIndex)
        BindCells(NoIndex);
    m_index = index;
    if (m_datasheet && index != NoIndex)
        BindCells(index);
}

// The formula does not listen to its sheet: every event of the sheet would
// reach each of its array formulas, and removing them one by one would cost
// their count squared.
void ArrayFormula::Attach(Datasheet* datasheet)
{
    m_datasheet = datasheet;
    if (datasheet)
        m_range.sheet = datasheet->SheetIndex();
}

void ArrayFormula::MoveTo(const _st_range& range)
{
    m_range.range = range;
    OnRangeMoved();
}

std::u16string ArrayFormula::FormulaText() const
{
    const Book* book = GetBook();
    return book ? book->ArrayFormulaText(*this) : std::u16string();
}

ArrayFormulas::~ArrayFormulas()
{
    for (auto& item : m_items)
        item->m_datasheet = nullptr;
}

std::uint16_t ArrayFormulas::Add(SharedPtr<ArrayFormula> formula)
{
    const auto index = static_cast<std::uint16_t>(m_items.size());
    formula->SetIndex(index);
    m_items.push_back(formula);
    formula->Attach(m_datasheet);
    if (!formula->Reference().IsRefError())
        formula->BindCells(index);
    return index;
}

std::uint16_t ArrayFormulas::Add(const _st_range& range)
{
    const _st_ref reference(m_datasheet ? m_datasheet->SheetIndex() : _st_ref::NoSheet, range);
    return Add(SharedPtr<ArrayFormula>::Adopt(Factory::Current().CreateArrayFormula(reference)));
}

void ArrayFormulas::Remove(ArrayFormula* formula)
{
    std::size_t position = 0;
    while (position < m_items.size() && m_items[position].Get() != formula)
        ++position;
    if (position == m_items.size())
        return;
    const SharedPtr<ArrayFormula> held = m_items[position];
    // Unbound first: receivers see the member cells as plain cells, so that
    // what read the array through them reads the cells from now on.
    formula->SetIndex(ArrayFormula::NoIndex);
    FireEvent(Object_Event<ArrayFormula>(formula, EventTypes::ArrayFormulas_Removed));
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < m_items.size(); ++i)
        m_items[i]->SetIndex(static_cast<std::uint16_t>(i));
    formula->Attach(nullptr);
}

ArrayFormula* ArrayFormulas::CutBy(int32_t position, bool rows) const
{
    for (const auto& item : m_items) {
        const _st_range& r = item->Range();
        if (r.IsValid() && position > array_formulas_detail::First(r, rows) && position <= array_formulas_detail::Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

ArrayFormula* ArrayFormulas::CutByRemoval(int32_t position, int32_t count, bool rows) const
{
    const int64_t end = int64_t{position} + count - 1;
    for (const auto& item : m_items) {
        const _st_range& r = item->Range();
        if (!r.IsValid() || end < array_formulas_detail::First(r, rows) || position > array_formulas_detail::Last(r, rows))
            continue;
        if (position > array_formulas_detail::First(r, rows) || end < array_formulas_detail::Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

void ArrayFormulas::Shift(const RangeShift& change)
{
    for (auto& item : m_items) {
        const _st_range& r = item->Range();
        if (!change.Misses(r))
            item->MoveTo(change.Apply(r));
    }
}

} // namespace Spreadsheet
