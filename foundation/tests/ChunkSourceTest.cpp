#include "foundation/ChunkSource.h"
#include "foundation/SlotArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Utils::CChunkSource;
using Utils::CSlotArena;

// An arena of this many slots of this size has filled its heap blocks (256
// bytes to 32 KB, doubling) and the given number of chunks, exactly where the size
// divides 16 KB.
std::size_t SlotsIntoChunks(std::size_t size, std::size_t chunks)
{
    return CSlotArena::kHeapStageBytes / size + chunks * CChunkSource::kChunkBytes / size;
}

// Takes slots, checks each is zero, and stamps it with the arena's mark.
std::vector<unsigned char*> TakeStamped(CSlotArena& arena, std::size_t count, unsigned char mark)
{
    std::vector<unsigned char*> slots;
    for (std::size_t k = 0; k < count; ++k) {
        auto* slot = static_cast<unsigned char*>(arena.Take());
        for (std::size_t b = 0; b < arena.SlotSize(); ++b)
            if (slot[b] != 0) {
                ADD_FAILURE() << "slot " << k << " of size " << arena.SlotSize() << " not zero";
                return slots;
            }
        std::memset(slot, mark, arena.SlotSize());
        slots.push_back(slot);
    }
    return slots;
}

bool AllStamped(const CSlotArena& arena, unsigned char mark)
{
    bool all = true;
    arena.ForEach([&](void* slot) {
        const auto* bytes = static_cast<const unsigned char*>(slot);
        for (std::size_t b = 0; b < arena.SlotSize(); ++b)
            all = all && bytes[b] == mark;
    });
    return all;
}

// Arenas of several sizes, filled in turn, share the source's blocks: their
// slots stay apart, the chunks they hold fill blocks before new ones are
// mapped, and every block goes back as the arenas go.
TEST(ChunkSourceTest, ArenasShareBlocksWithoutOverlapAndGiveThemBack)
{
    CChunkSource source;
    {
        std::vector<std::unique_ptr<CSlotArena>> arenas;
        const std::size_t sizes[] = {16, 56, 72, 1024};
        for (const std::size_t size : sizes)
            arenas.push_back(std::make_unique<CSlotArena>(size, source));
        // Two rounds, so that each arena's chunks interleave with the others'.
        for (int round = 0; round < 2; ++round)
            for (std::size_t a = 0; a < arenas.size(); ++a)
                TakeStamped(*arenas[a], SlotsIntoChunks(sizes[a], 1) / 2 + 1, static_cast<unsigned char>(0x10 + a));
        for (std::size_t a = 0; a < arenas.size(); ++a)
            EXPECT_TRUE(AllStamped(*arenas[a], static_cast<unsigned char>(0x10 + a))) << sizes[a];
        const std::size_t chunks = source.ChunksOut();
        EXPECT_GE(chunks, arenas.size());
        const std::size_t perBlock = (std::size_t{2} << 20) / CChunkSource::kChunkBytes;
        EXPECT_EQ(source.BlocksHeld(), (chunks + perBlock - 1) / perBlock);
    }
    EXPECT_EQ(source.ChunksOut(), 0u);
    EXPECT_EQ(source.BlocksHeld(), 0u);
}

// A chunk given back while its block stays goes to the next arena, cleared.
TEST(ChunkSourceTest, ChunksGivenBackAreHandedOutAgainAsZero)
{
    CChunkSource source;
    CSlotArena keeper(64, source);  // keeps the block mapped
    TakeStamped(keeper, SlotsIntoChunks(64, 1), 0x77);
    ASSERT_EQ(source.BlocksHeld(), 1u);
    ASSERT_EQ(source.ChunksOut(), 1u);
    const std::size_t perBlock = (std::size_t{2} << 20) / CChunkSource::kChunkBytes;
    {
        // The block's other chunks, so that the next arena only finds used ones.
        CSlotArena first(64, source);
        TakeStamped(first, SlotsIntoChunks(64, perBlock - 1), 0xAB);
        EXPECT_EQ(source.BlocksHeld(), 1u);
    }
    EXPECT_EQ(source.ChunksOut(), 1u);
    CSlotArena second(64, source);
    TakeStamped(second, SlotsIntoChunks(64, 2), 0xCD);  // fails on a leftover 0xAB
    EXPECT_EQ(source.BlocksHeld(), 1u);
    EXPECT_TRUE(AllStamped(keeper, 0x77));
    EXPECT_TRUE(AllStamped(second, 0xCD));

    // Chunks straight from the source are aligned to their size.
    void* chunk = source.Take();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chunk) % CChunkSource::kChunkBytes, 0u);
    source.Give(chunk);
}

// Arenas made, filled and dropped on several threads at once through the
// shared source.
TEST(ChunkSourceTest, ArenasOnSeveralThreadsStayApart)
{
    CChunkSource source;
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&source, &faults, t] {
            for (int round = 0; round < 6; ++round) {
                const auto mark = static_cast<unsigned char>(1 + t * 8 + round);
                CSlotArena arena(48 + 8 * std::size_t(t), source);
                for (std::size_t k = 0, n = SlotsIntoChunks(arena.SlotSize(), 3); k < n; ++k) {
                    auto* slot = static_cast<unsigned char*>(arena.Take());
                    faults[t] += slot[0] != 0 || slot[arena.SlotSize() - 1] != 0;
                    std::memset(slot, mark, arena.SlotSize());
                }
                faults[t] += !AllStamped(arena, mark);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
    EXPECT_EQ(source.ChunksOut(), 0u);
    EXPECT_EQ(source.BlocksHeld(), 0u);
}

} // namespace
