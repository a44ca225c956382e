#pragma once
// Hands out the storage indexes that key the cell grid. An index comes back
// once its row or column object is gone and its grid entries are cleared, so
// repeated inserts and removals never run out of indexes.

#include <cstdint>
#include <vector>

namespace Spreadsheet {

class StorageIndexes {
public:
    explicit StorageIndexes(int32_t capacity) : m_capacity(capacity) {}

    // The most recently returned index, else the next fresh one; -1 when all
    // are in use.
    int32_t Take()
    {
        if (!m_free.empty()) {
            const int32_t index = m_free.back();
            m_free.pop_back();
            return index;
        }
        return m_next < m_capacity ? m_next++ : -1;
    }
    void Give(int32_t index)
    {
        if (index >= 0 && index < m_next)
            m_free.push_back(index);
    }
    int32_t InUse() const { return m_next - static_cast<int32_t>(m_free.size()); }

private:
    int32_t m_capacity;
    int32_t m_next = 0;
    std::vector<int32_t> m_free;
};

} // namespace Spreadsheet
