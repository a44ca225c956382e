#include "model/ArrayFormulas.h"

namespace Spreadsheet {

namespace {
int32_t& First(_st_range& r, bool rows) { return rows ? r.first.row : r.first.column; }
int32_t& Last(_st_range& r, bool rows) { return rows ? r.last.row : r.last.column; }
int32_t First(const _st_range& r, bool rows) { return rows ? r.first.row : r.first.column; }
int32_t Last(const _st_range& r, bool rows) { return rows ? r.last.row : r.last.column; }
} // namespace

uint16_t ArrayFormulas::Add(const _st_range& range)
{
    auto* formula = new ArrayFormula(range);
    m_items.push_back(SharedPtr<ArrayFormula>::Adopt(formula));
    return static_cast<uint16_t>(m_items.size() - 1);
}

ArrayFormula* ArrayFormulas::CutBy(int32_t position, bool rows) const
{
    for (const auto& item : m_items) {
        const _st_range& r = item->Range();
        if (r.IsValid() && position > First(r, rows) && position <= Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

ArrayFormula* ArrayFormulas::CutByRemoval(int32_t position, int32_t count, bool rows) const
{
    const int64_t end = int64_t{position} + count - 1;
    for (const auto& item : m_items) {
        const _st_range& r = item->Range();
        if (!r.IsValid() || end < First(r, rows) || position > Last(r, rows))
            continue;
        if (position > First(r, rows) || end < Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

void ArrayFormulas::ShiftForInsert(int32_t position, int32_t count, bool rows)
{
    for (auto& item : m_items) {
        _st_range r = item->Range();
        if (!r.IsValid() || First(r, rows) < position)
            continue;
        First(r, rows) += count;
        Last(r, rows) += count;
        item->SetRange(r);
    }
}

void ArrayFormulas::ShiftForRemove(int32_t position, int32_t count, bool rows)
{
    const int64_t end = int64_t{position} + count;
    for (auto& item : m_items) {
        _st_range r = item->Range();
        if (!r.IsValid() || Last(r, rows) < position)
            continue;
        if (First(r, rows) >= end) {
            First(r, rows) -= count;
            Last(r, rows) -= count;
            item->SetRange(r);
        } else {
            item->SetRange(_st_range()); // removed with its rows or columns
        }
    }
}

} // namespace Spreadsheet
