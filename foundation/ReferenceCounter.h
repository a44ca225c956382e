#pragma once
// How many cells, rows and columns refer to a shared format by index. The
// count only informs; it never deletes the format.

#include <cstdint>

namespace Spreadsheet {

class ReferenceCounter {
public:
    virtual ~ReferenceCounter() = default;

    void Increment() noexcept { ++m_count; }
    void Add(std::uint32_t count) noexcept { m_count += count; }
    // Fails with "Release:Invalid Reference Count" when the count is already 0.
    void Release();
    std::uint32_t Count() const noexcept { return m_count; }

private:
    std::uint32_t m_count = 0;
};

} // namespace Spreadsheet
