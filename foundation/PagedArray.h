#pragma once
// A set of 32-bit integers kept in up to 256 pages of 65536 entries, each page
// allocated when the first element falls into it.

#include <array>
#include <cstdint>
#include <memory>

namespace Utils {

class CPagedArray {
public:
    static constexpr std::uint32_t kPageSize = 65536;
    static constexpr std::uint32_t kPageCount = 256;
    static constexpr std::uint32_t kCapacity = kPageSize * kPageCount;

    CPagedArray() = default;
    CPagedArray(CPagedArray&&) noexcept = default;
    CPagedArray& operator=(CPagedArray&&) noexcept = default;

    std::uint32_t Count() const { return m_count; }

    // Stores the value at index Count(); a full array throws CAssertException.
    void Append(std::uint32_t value);

    // Position of the first element not less than the value, by binary search
    // over sorted elements: Count() when all are smaller, Invalid<uint32_t>
    // when the array is empty.
    std::uint32_t Find(std::uint32_t value) const;

    // Inserts the value in ascending order unless it is there already.
    void InsertSorted(std::uint32_t value);

    // The element at index; 0 where no page holds the index.
    std::uint32_t Item(std::uint32_t index) const;

    // Frees every page.
    void Clear();

private:
    std::uint32_t& Slot(std::uint32_t index);

    std::array<std::unique_ptr<std::uint32_t[]>, kPageCount> m_pages;
    std::uint32_t m_count = 0;
};

} // namespace Utils
