#include "foundation/BlockPool.h"
#include "foundation/BulkAllocator.h"
#include "foundation/SlotArena.h"

#include "platform/BulkMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Past the heap blocks into the system's bulk blocks: every slot is fresh
// zero memory, aligned, apart from the others, and visited once in order.
TEST(SlotArenaTest, SlotsAreZeroDistinctAndVisitedInOrder)
{
    for (const std::size_t size : {std::size_t{24}, std::size_t{88}, std::size_t{8192}}) {
        Utils::CSlotArena arena(size);
        const std::size_t count = 3 * Platform::kBulkBlockBytes / size;
        std::vector<void*> taken;
        for (std::size_t k = 0; k < count; ++k) {
            auto* slot = static_cast<unsigned char*>(arena.Take());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) % (size % 16 == 0 ? 16 : 8), 0u) << size;
            ASSERT_TRUE(slot[0] == 0 && slot[size - 1] == 0) << size << " slot " << k;
            std::memset(slot, 0xAB, size);  // overlapping slots would show below
            taken.push_back(slot);
        }
        std::vector<void*> visited;
        arena.ForEach([&](void* slot) { visited.push_back(slot); });
        EXPECT_EQ(visited, taken) << size;
        for (void* slot : taken)
            ASSERT_EQ(static_cast<unsigned char*>(slot)[size - 1], 0xAB) << size;
    }
}

TEST(SlotArenaTest, PoolHandsOutFreedObjectsAgain)
{
    struct Item {
        std::uint64_t words[5];
    };
    auto& pool = Utils::CBlockPool<sizeof(Item), alignof(Item)>::Instance();
    void* a = pool.Take();
    void* b = pool.Take();
    EXPECT_NE(a, b);
    pool.Give(a);
    EXPECT_EQ(pool.Take(), a);
    EXPECT_NE(pool.Take(), b);
    pool.Give(b);
}

// Growing past a megabyte moves the array into mapped memory and back to the
// heap as it shrinks, keeping what it holds.
TEST(SlotArenaTest, BulkVectorKeepsItsEntriesAcrossTheMappedSize)
{
    Utils::BulkVector<std::uint32_t> values;
    for (std::uint32_t k = 0; k < 3'000'000; ++k)
        values.push_back(k * 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % Platform::kBulkBlockBytes, 0u);
    values.resize(1000);
    values.shrink_to_fit();
    values.insert(values.begin(), 5);
    ASSERT_EQ(values.size(), 1001u);
    EXPECT_EQ(values[0], 5u);
    for (std::uint32_t k = 0; k < 1000; ++k)
        ASSERT_EQ(values[k + 1], k * 7);
}

} // namespace
