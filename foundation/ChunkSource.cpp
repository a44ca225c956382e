#include "foundation/ChunkSource.h"

#include "foundation/AsanPoison.h"
#include "platform/BulkMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace Utils {

namespace {
constexpr std::size_t kChunksPerBlock = Platform::kBulkBlockBytes / CChunkSource::kChunkBytes;
static_assert(Platform::kBulkBlockBytes % CChunkSource::kChunkBytes == 0);
static_assert(kChunksPerBlock >= 1 && kChunksPerBlock <= 32);
constexpr std::uint32_t kAllChunks = kChunksPerBlock == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << kChunksPerBlock) - 1;
} // namespace

CChunkSource::~CChunkSource()
{
    for (const Block& block : m_blocks)
        Platform::FreeBulkBlock(reinterpret_cast<void*>(block.base));
}

CChunkSource& CChunkSource::Shared()
{
    static CChunkSource* source = new CChunkSource;
    return *source;
}

CChunkSource::Block* CChunkSource::Find(std::uintptr_t base)
{
    const auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), base,
                                     [](const Block& block, std::uintptr_t key) { return block.base < key; });
    return it != m_blocks.end() && it->base == base ? &*it : nullptr;
}

void* CChunkSource::Take(bool zero)
{
    unsigned char* chunk = nullptr;
    bool dirty = false;
    {
        std::lock_guard lock(m_mutex);
        // The newest blocks are the likeliest to have room.
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
            const std::uint32_t room = ~it->used & kAllChunks;
            if (!room)
                continue;
            // A chunk never handed out is still zero: take one of those first.
            const std::uint32_t clean = room & ~it->dirty;
            const int index = std::countr_zero(clean ? clean : room);
            const std::uint32_t bit = std::uint32_t{1} << index;
            dirty = (it->dirty & bit) != 0;
            it->used |= bit;
            it->dirty &= ~bit;
            chunk = reinterpret_cast<unsigned char*>(it->base) + std::size_t(index) * kChunkBytes;
            break;
        }
        if (!chunk) {
            m_blocks.reserve(m_blocks.size() + 1);  // nothing to undo when this throws
            const auto base = reinterpret_cast<std::uintptr_t>(Platform::AllocateBulkBlock());
            const auto at = std::lower_bound(m_blocks.begin(), m_blocks.end(), base,
                                             [](const Block& block, std::uintptr_t key) { return block.base < key; });
            m_blocks.insert(at, Block{base, 1, 0});
            chunk = reinterpret_cast<unsigned char*>(base);
            // The block's other chunks are out of bounds until handed out.
            PoisonMemory(chunk, Platform::kBulkBlockBytes);
        }
        ++m_chunksOut;
    }
    UnpoisonMemory(chunk, kChunkBytes);
    if (dirty && zero)
        std::memset(chunk, 0, kChunkBytes);
    // A taker that skips the clearing promises to write before it reads; in
    // the checked build a chunk it gets is never zero, so a field some
    // constructor forgets reads the same garbage in every run.
    if (!zero && kAddressSanitizer)
        std::memset(chunk, 0xA5, kChunkBytes);
    return chunk;
}

void CChunkSource::Give(void* chunk) noexcept
{
    if (!chunk)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(chunk);
    const std::uintptr_t base = address & ~(std::uintptr_t{Platform::kBulkBlockBytes} - 1);
    void* emptied = nullptr;
    {
        std::lock_guard lock(m_mutex);
        Block* block = Find(base);
        if (!block)
            return;
        const std::uint32_t bit = std::uint32_t{1} << ((address - base) / kChunkBytes);
        if (!(block->used & bit))
            return;
        block->used &= ~bit;
        block->dirty |= bit;
        PoisonMemory(chunk, kChunkBytes);
        --m_chunksOut;
        if (!block->used) {
            emptied = reinterpret_cast<void*>(base);
            m_blocks.erase(m_blocks.begin() + (block - m_blocks.data()));
        }
    }
    // The system call outside the lock: other takers need not wait for it.
    // The system may map the same addresses again for anyone.
    if (emptied)
        UnpoisonMemory(emptied, Platform::kBulkBlockBytes);
    Platform::FreeBulkBlock(emptied);
}

std::size_t CChunkSource::BlocksHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

std::size_t CChunkSource::ChunksOut() const
{
    std::lock_guard lock(m_mutex);
    return m_chunksOut;
}

} // namespace Utils
