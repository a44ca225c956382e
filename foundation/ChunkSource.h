#pragma once
// Chunks of a fixed size carved from the system's bulk blocks, shared by the
// slot arenas of a process. An arena past its first heap blocks takes chunks
// here instead of whole bulk blocks, so that only the last block of all
// arenas together is partly used, not the last block of each arena: every
// bulk block is cleared in full by the system on its first touch. A chunk is
// zero when handed out, unless its taker asks for it as the last holder left
// it (Take). A block goes back to the system once all its chunks
// are back; until then its free chunks go to the next taker. Safe to use
// from several threads.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Utils {

class CChunkSource {
public:
    // Bulk blocks are a whole number of chunks, and chunks are aligned to
    // their size.
    static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

    CChunkSource() = default;
    // Every chunk must be back by then.
    ~CChunkSource();
    CChunkSource(const CChunkSource&) = delete;
    CChunkSource& operator=(const CChunkSource&) = delete;

    // The process's source; never destroyed, so that arenas living until
    // static destruction can still give their chunks back.
    static CChunkSource& Shared();

    // kChunkBytes of zero memory; throws std::bad_alloc when the system
    // refuses. Without zero, a chunk handed out before comes as its last
    // holder left it: for a taker that writes every byte before it reads it.
    void* Take(bool zero = true);
    void Give(void* chunk) noexcept;

    std::size_t BlocksHeld() const;
    std::size_t ChunksOut() const;

private:
    struct Block {
        std::uintptr_t base;
        std::uint32_t used;   // a bit per chunk handed out
        std::uint32_t dirty;  // a bit per chunk handed out before and not cleared since
    };
    Block* Find(std::uintptr_t base);

    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
    std::size_t m_chunksOut = 0;
};

} // namespace Utils
