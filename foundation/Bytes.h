#pragma once
// Byte vectors filled from and read into memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Utils {

// Reading position in a block of memory the cursor does not own.
struct MemoryCursor {
    std::size_t position = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Grows the vector by count bytes copied from data.
void AppendBytes(std::vector<std::uint8_t>& bytes, const void* data, std::size_t count);

// Copies bytes at the cursor into the vector and advances the cursor: count
// bytes (the vector resized to count first), or as many as the vector holds
// when count is Invalid<uint32_t>. Reading past the end of the memory throws
// CAssertException and leaves vector and cursor unchanged.
void ReadBytes(MemoryCursor& cursor, std::vector<std::uint8_t>& bytes, std::uint32_t count);

} // namespace Utils
