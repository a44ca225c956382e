#pragma once
// Slots of one size carved from growing blocks, for the objects a book holds
// by the hundred thousand (cells, rows, formula objects, cell-table blocks).
// The first blocks come from the heap and double, so that a small book stays
// small; past those, blocks are chunks of the system's bulk blocks (huge
// pages where granted), so that filling a big book costs few page traps, and
// the chunks come from a source shared by all arenas, so that each arena
// leaves at most part of a chunk unused, not part of a bulk block. They go
// back to the source when the arena goes. A slot is zero
// when first handed out, unless the arena is made for objects built in
// their slots (zeroSlots false: an object arena), which read nothing there
// before their constructor writes it. Nothing is freed before the arena goes, and the
// arena destroys no object: its owner does that (ForEach visits every slot
// handed out).

#include "foundation/AsanPoison.h"
#include "foundation/ChunkSource.h"

#include <cstddef>
#include <vector>

namespace Utils {

class CSlotArena {
public:
    // Slots are aligned to 8 bytes, and to 16 when the size is a multiple of 16.
    explicit CSlotArena(std::size_t slotSize, CChunkSource& source = CChunkSource::Shared(), bool zeroSlots = true);
    ~CSlotArena();
    CSlotArena(const CSlotArena&) = delete;
    CSlotArena& operator=(const CSlotArena&) = delete;

    void* Take()
    {
        if (m_next == m_end)
            AddBlock();
        void* slot = m_next;
        m_next += m_slotSize;
        UnpoisonMemory(slot, m_slotSize);
        return slot;
    }
    std::size_t SlotSize() const { return m_slotSize; }

    // The heap blocks hold this many bytes (for a slot size dividing
    // kFirstHeapBytes) before chunks take over: a few dozen kilobytes, since
    // fresh small pages cost the system several times what a huge page
    // costs per byte. The first is small, since a book holds an arena per
    // sheet for each kind of object and most sheets hold few of them; the
    // doubling still reaches 32 KB blocks before the chunks.
    static constexpr std::size_t kFirstHeapBytes = 256;
    static constexpr std::size_t kHeapBlocks = 8;
    static constexpr std::size_t kHeapStageBytes = kFirstHeapBytes * ((std::size_t{1} << kHeapBlocks) - 1);

    template <typename F>
    void ForEach(F&& f) const
    {
        for (const Block& block : m_blocks) {
            const unsigned char* end = &block == &m_blocks.back() ? m_next : block.end;
            for (unsigned char* slot = block.base; slot < end; slot += m_slotSize)
                f(static_cast<void*>(slot));
        }
    }

private:
    struct Block {
        unsigned char* base;
        unsigned char* end;
        bool bulk;
    };
    void AddBlock();

    std::size_t m_slotSize;
    CChunkSource* m_source;
    bool m_zeroSlots;
    std::vector<Block> m_blocks;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
};

} // namespace Utils
