/*
 * Sizes the array in whole chunks; shrinking frees none, so old values reappear when it grows
 * again.
 */
#include "model/ChunkedIntArray.h"

#include <algorithm>

namespace Spreadsheet {

int32_t ChunkedIntArray::Resize(int32_t length)
{
    length = std::clamp(length, 0, m_capacity);
    // 65,536 entries need one chunk, 65,537 need two.
    const size_t chunks = (static_cast<size_t>(length) + kChunkSize - 1) >> kChunkBits;
    while (m_chunks.size() < chunks)
        m_chunks.push_back(std::make_unique<int32_t[]>(kChunkSize));
    m_length = length;
    return m_length;
}

void ChunkedIntArray::Clear()
{
    m_chunks.clear();
    m_length = 0;
}

} // namespace Spreadsheet
