#include "foundation/AsanPoison.h"
#include "foundation/BlockPool.h"
#include "foundation/BulkAllocator.h"
#include "foundation/ChunkSource.h"
#include "foundation/ObjectArena.h"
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

// A calculation array grown entry by entry, as a book's formulas are added:
// from a quarter megabyte on it is mapped in whole huge pages and fills
// each to its end before it moves again, keeping what it holds.
TEST(SlotArenaTest, HugeVectorIsMappedFromAQuarterMegabyteAndFillsItsHugePages)
{
    Utils::HugeVector<std::uint64_t> values;
    for (std::uint64_t k = 0; k < 300'000; ++k) {
        Utils::ReserveOneMore(values);
        values.push_back(k * 3);
        if (values.size() * sizeof(std::uint64_t) <= Platform::kHugeFromBytes)
            continue;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % Platform::kBulkBlockBytes, 0u) << k;
        ASSERT_EQ(values.capacity() * sizeof(std::uint64_t) % Platform::kBulkBlockBytes, 0u) << k;
    }
    for (std::uint64_t k = 0; k < values.size(); ++k)
        ASSERT_EQ(values[k], k * 3);
}


// The one-more test at each edge of its growth: an array with room is left
// where it is (the engine calls this for every formula it takes), a full
// one grows (empty, one entry, just under and exactly at the mapped size)
// to the size its policy gives, keeping its entries.
TEST(SlotArenaTest, ReserveOneMoreGrowsOnlyAFullArray)
{
    constexpr std::size_t kMapped = Platform::kHugeFromBytes / sizeof(std::uint64_t);
    constexpr std::size_t kBlock = Platform::kBulkBlockBytes / sizeof(std::uint64_t);
    struct Case {
        std::size_t size;
        std::size_t capacity;
        std::size_t grownTo;  // capacity after the call; `capacity` when it had room
    };
    const Case cases[] = {
        {0, 0, 16},
        {0, 1, 1},
        {1, 1, 16},
        {1, 2, 2},
        {15, 16, 16},
        {16, 16, 32},
        {kMapped / 2 - 1, kMapped / 2 - 1, kMapped - 2},  // doubled, still on the heap
        {kMapped / 2, kMapped / 2, kBlock},               // doubled reaches the mapped size: a whole block
        {kBlock - 1, kBlock, kBlock},
        {kBlock, kBlock, 2 * kBlock},
        {kBlock + 1, kBlock + 1, 3 * kBlock},  // rounded up to whole blocks
    };
    for (const Case& c : cases) {
        Utils::HugeVector<std::uint64_t> values;
        values.reserve(c.capacity);
        for (std::size_t k = 0; k < c.size; ++k)
            values.push_back(k * 5 + 1);
        ASSERT_EQ(values.capacity(), c.capacity) << c.size;
        const std::uint64_t* before = values.data();
        Utils::ReserveOneMore(values);
        EXPECT_EQ(values.capacity(), c.grownTo) << c.size << " of " << c.capacity;
        if (c.size < c.capacity)
            EXPECT_EQ(values.data(), before) << c.size;
        ASSERT_EQ(values.size(), c.size);
        for (std::size_t k = 0; k < c.size; ++k)
            ASSERT_EQ(values[k], k * 5 + 1) << c.size;
        values.push_back(7);
        EXPECT_EQ(values.capacity(), c.grownTo) << c.size;  // the entry it made room for fits
    }
}
// Under the address sanitizer, memory an arena or pool holds but has not
// handed out reads as out of bounds, as a freed heap block would.
using SlotArenaPoisonDeathTest = ::testing::Test;

TEST_F(SlotArenaPoisonDeathTest, TouchingAFreedOrUnusedSlotIsReported)
{
    if (!Utils::kAddressSanitizer)
        GTEST_SKIP() << "needs the address sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Pool = Utils::CBlockPool<40, 8>;
    auto* freed = static_cast<volatile unsigned char*>(Pool::Instance().Take());
    freed[39] = 1;  // in use: fine
    Pool::Instance().Give(const_cast<unsigned char*>(freed));
    EXPECT_DEATH(freed[8] = 1, "use-after-poison");

    Utils::CSlotArena arena(64);
    auto* slot = static_cast<volatile unsigned char*>(arena.Take());
    slot[63] = 1;
    EXPECT_DEATH(slot[64] = 1, "use-after-poison");  // the next slot, not yet handed out

    // A pool hands the same slot out again, usable in full.
    auto* again = static_cast<unsigned char*>(Pool::Instance().Take());
    EXPECT_EQ(again, const_cast<unsigned char*>(freed));
    std::memset(again, 0, 40);
    Pool::Instance().Give(again);
}

TEST_F(SlotArenaPoisonDeathTest, ChunksOutsideTheirTakerAreReported)
{
    if (!Utils::kAddressSanitizer)
        GTEST_SKIP() << "needs the address sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Utils::CChunkSource source;
    auto* first = static_cast<volatile unsigned char*>(source.Take());
    auto* second = static_cast<unsigned char*>(source.Take());
    first[Utils::CChunkSource::kChunkBytes - 1] = 1;
    source.Give(second);
    EXPECT_DEATH(second[0] = 1, "use-after-poison");
    if (Platform::kBulkBlockBytes > 2 * Utils::CChunkSource::kChunkBytes) {
        EXPECT_DEATH(first[2 * Utils::CChunkSource::kChunkBytes] = 1, "use-after-poison");
    }
    source.Give(const_cast<unsigned char*>(first));
}

// Objects destroyed one by one give their slots to the next ones made, and
// the arena destroys only the objects still alive.
TEST(ObjectArenaTest, DestroyedSlotsServeNewObjectsAndOnlyLiveOnesDieWithTheArena)
{
    struct Counted {
        explicit Counted(int& alive) : count(alive) { ++count; }
        ~Counted() { --count; }
        int& count;
        char payload[40] = {};
    };
    int alive = 0;
    {
        Utils::CObjectArena<Counted> arena;
        std::vector<Counted*> made;
        for (int i = 0; i < 100; ++i)
            made.push_back(arena.Make(alive));
        for (int round = 0; round < 1000; ++round) {
            for (int i = 0; i < 50; ++i)
                arena.Destroy(made[size_t(i)]);
            for (int i = 0; i < 50; ++i)
                made[size_t(i)] = arena.Make(alive);
        }
        EXPECT_EQ(alive, 100);
        EXPECT_EQ(arena.SlotCount(), 100u) << "the churn took no new slots";
        arena.Destroy(made[7]);
        EXPECT_EQ(alive, 99);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
