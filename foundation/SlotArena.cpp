#include "foundation/SlotArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Utils {

CSlotArena::CSlotArena(std::size_t slotSize, CChunkSource& source, bool zeroSlots)
    : m_slotSize((slotSize + 7) & ~std::size_t{7}), m_source(&source), m_zeroSlots(zeroSlots)
{
}

CSlotArena::~CSlotArena()
{
    for (const Block& block : m_blocks) {
        UnpoisonMemory(block.base, std::size_t(block.end - block.base));
        if (block.bulk)
            m_source->Give(block.base);
        else
            std::free(block.base);
    }
}

void CSlotArena::AddBlock()
{
    m_blocks.reserve(m_blocks.size() + 1);  // nothing to undo when this throws
    Block block{};
    if (m_blocks.size() < kHeapBlocks || m_slotSize * 64 > CChunkSource::kChunkBytes) {
        // The first heap block holds kFirstHeapBytes (or one slot), each next
        // one twice as many.
        const std::size_t first = std::max<std::size_t>(kFirstHeapBytes / m_slotSize, 1);
        const std::size_t slots = first << std::min(m_blocks.size(), kHeapBlocks - 1);
        // calloc leaves fresh memory as the system zeroed it.
        block.base = static_cast<unsigned char*>(std::calloc(slots, m_slotSize));
        if (!block.base)
            throw std::bad_alloc();
        block.end = block.base + slots * m_slotSize;
    } else {
        block.base = static_cast<unsigned char*>(m_source->Take(m_zeroSlots));
        block.end = block.base + CChunkSource::kChunkBytes / m_slotSize * m_slotSize;
        block.bulk = true;
    }
    m_blocks.push_back(block);
    // Slots not handed out yet are out of bounds until Take.
    PoisonMemory(block.base, std::size_t(block.end - block.base));
    m_next = block.base;
    m_end = block.end;
}

} // namespace Utils
