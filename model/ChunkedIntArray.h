#pragma once
// A growable array of i32 stored in chunks of 65,536 entries, so growing it
// never moves what is already stored.

#include <cstdint>
#include <memory>
#include <vector>

namespace Spreadsheet {

class ChunkedIntArray {
public:
    static constexpr int32_t kChunkBits = 16;
    static constexpr int32_t kChunkSize = 1 << kChunkBits;

    explicit ChunkedIntArray(int32_t capacity) : m_capacity(capacity) {}

    int32_t Length() const { return m_length; }
    int32_t& operator[](int32_t i) { return m_chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
    int32_t operator[](int32_t i) const { return m_chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }

    // Sets the length (at most the capacity), adding chunks as needed; new
    // entries are left for the caller to fill. Answers the new length.
    int32_t Resize(int32_t length);
    void Clear();

private:
    std::vector<std::unique_ptr<int32_t[]>> m_chunks;
    int32_t m_length = 0;
    int32_t m_capacity;
};

} // namespace Spreadsheet
