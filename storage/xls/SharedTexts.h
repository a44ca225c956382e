#pragma once
// The shared-string table of a load as cell values, decoded while the SST is
// read: no string object of the record is made for them, and each cell copies
// the value of its text (copies share the characters).

#include "foundation/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Xls::Load {

class CSharedTexts {
public:
    // One string of the table: its characters as the record holds them
    // (8-bit, or 16-bit units with wide) and its character count.
    void Add(const std::uint8_t* characters, std::size_t bytes, bool wide, std::uint16_t count);
    void Reserve(std::size_t count) { m_values.reserve(count); }

    // Whether an SST was read.
    bool Read() const noexcept { return m_read; }
    void SetRead() noexcept { m_read = true; }
    std::size_t Size() const noexcept { return m_values.size(); }
    // The value of string i; Empty for a string of no characters, whose cells
    // keep only their format.
    const _st_variant& Value(std::size_t i) const noexcept { return m_values[i]; }
    // Two bytes for each character the strings' counts give, for the budget.
    std::uint64_t TextBytes() const noexcept { return m_textBytes; }

private:
    std::vector<_st_variant> m_values;
    std::u16string m_scratch;
    std::uint64_t m_textBytes = 0;
    bool m_read = false;
};

} // namespace Xls::Load
