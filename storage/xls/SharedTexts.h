#pragma once
// The shared-string table of a load as cell values, decoded while the SST is
// read: no string object of the record is made for them, and each cell copies
// the value of its text (copies share the characters).

#include "foundation/Variant.h"
#include "workbook/LoadBudget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Xls::Load {

class CSharedTexts {
public:
    // Each string is spent against the budget before it is kept, so that a
    // table of millions of strings is refused before it is held.
    explicit CSharedTexts(WbLib::CLoadBudget& budget) : m_budget(budget) {}

    // One string of the table: its characters as the record holds them
    // (8-bit, or 16-bit units with wide) and its character count. Throws
    // Serialization::CException past the budget.
    void Add(const std::uint8_t* characters, std::size_t bytes, bool wide, std::uint16_t count);
    // Room for the count a table gives, up to a million: the count is the
    // file's word, the budget is spent string by string.
    void Reserve(std::size_t count) { m_values.reserve(std::min<std::size_t>(count, std::size_t{1} << 20)); }

    // Whether an SST was read.
    bool Read() const noexcept { return m_read; }
    void SetRead() noexcept { m_read = true; }
    std::size_t Size() const noexcept { return m_values.size(); }
    // The value of string i: a text, the empty one included (a cell that
    // holds it is not blank).
    const _st_variant& Value(std::size_t i) const noexcept { return m_values[i]; }

private:
    WbLib::CLoadBudget& m_budget;
    std::vector<_st_variant> m_values;
    std::u16string m_scratch;
    bool m_read = false;
};

} // namespace Xls::Load
