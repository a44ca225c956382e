#pragma once
// The array formulas of a datasheet, as far as the grid needs them: each
// covers a range that row and column changes must not cut.

#include "foundation/CellRange.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet {

class ArrayFormula : public Object {
public:
    explicit ArrayFormula(const _st_range& range) : m_range(range) {}
    const _st_range& Range() const { return m_range; }
    void SetRange(const _st_range& range) { m_range = range; }

private:
    _st_range m_range;
};

class ArrayFormulas : public Object {
public:
    // Answers the new formula's index.
    uint16_t Add(const _st_range& range);
    ArrayFormula* Item(uint32_t index) const { return index < m_items.size() ? m_items[index].Get() : nullptr; }
    uint32_t Count() const { return static_cast<uint32_t>(m_items.size()); }

    // The formula that an insertion or removal at position would cut (the
    // position lies inside it after its first row or column), else null.
    ArrayFormula* CutBy(int32_t position, bool rows) const;
    // The formula that removing [position, position + count) would cut: the
    // span overlaps it without covering it whole.
    ArrayFormula* CutByRemoval(int32_t position, int32_t count, bool rows) const;
    // Moves the formulas at or after the position.
    void ShiftForInsert(int32_t position, int32_t count, bool rows);
    // Moves the formulas after the removed span; one inside it loses its range.
    void ShiftForRemove(int32_t position, int32_t count, bool rows);

private:
    std::vector<SharedPtr<ArrayFormula>> m_items;
};

} // namespace Spreadsheet
