#include "formula/DependentMap.h"

#include "EngineTestBook.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using CalculationEngine::CDependentMap;
using EngineTest::CTestCell;
using EngineTest::CTestFormula;

std::vector<CFormula*> Readers(const CDependentMap::CList& list) { return {list.begin(), list.end()}; }

} // namespace

// Builds and later additions in random order against a plain map of lists:
// counted lists filled short, filled exactly and overfilled, keys never
// counted, lists that move and the last list that grows in place.
TEST(DependentMapTest, KeepsEveryListAcrossBuildsAndLaterReaders)
{
    constexpr int kCells = 12;
    constexpr int kFormulas = 12;
    std::vector<CTestCell> cells(kCells);
    std::vector<CTestFormula> formulas(kFormulas);
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    CDependentMap map;
    for (int round = 0; round < 20; ++round) {
        // Keys 0..kCells-1 are cells, the rest formulas.
        std::map<int, std::vector<CFormula*>> expected;
        const auto add = [&](int key, CFormula* reader) {
            if (key < kCells)
                map.Add(cells[size_t(key)], reader);
            else
                map.Add(formulas[size_t(key - kCells)], reader);
            expected[key].push_back(reader);
        };
        const auto check = [&] {
            for (int key = 0; key < kCells + kFormulas; ++key) {
                const CDependentMap::CList list =
                    key < kCells ? map.Find(cells[size_t(key)]) : map.Find(formulas[size_t(key - kCells)]);
                EXPECT_EQ(Readers(list), expected[key]) << "round " << round << ", key " << key;
            }
        };

        map.Clear();
        std::vector<std::pair<int, CFormula*>> planned;
        for (int n = pick(30); n > 0; --n) {
            const int key = pick(kCells + kFormulas);
            planned.emplace_back(key, &formulas[size_t(pick(kFormulas))]);
        }
        std::vector<uint32_t> lists;
        for (const auto& [key, reader] : planned)
            lists.push_back(key < kCells ? map.Count(cells[size_t(key)]) : map.Count(formulas[size_t(key - kCells)]));
        for (int key = 0; key < kCells + kFormulas; ++key)
            EXPECT_TRUE((key < kCells ? map.Find(cells[size_t(key)]) : map.Find(formulas[size_t(key - kCells)])).empty());
        map.Reserve();
        // Every other round the lists Count answered place the readers, as a
        // build of the engine places them.
        const bool byList = round % 2 == 1;
        // Some counted readers never come, as when a reader is already listed.
        for (size_t k = 0; k < planned.size(); ++k) {
            if (pick(4) == 0)
                continue;
            const auto& [key, reader] = planned[k];
            if (byList) {
                map.Place(lists[k], reader);
                expected[key].push_back(reader);
            } else {
                add(key, reader);
            }
        }
        if (byList)
            map.Seal();
        check();
        for (int n = pick(40); n > 0; --n)
            add(pick(kCells + kFormulas), &formulas[size_t(pick(kFormulas))]);
        check();
    }
}

TEST(DependentMapTest, UsesCountedRoomBeforeGrowing)
{
    CTestCell a, b;
    CTestFormula r1, r2, r3;
    CDependentMap map;
    map.Count(a);
    map.Count(a);
    map.Count(a);
    map.Count(b);
    map.Reserve();
    // A key counted once holds its reader in its list: room for a's three.
    EXPECT_EQ(map.Entries(), 3u);
    map.Add(b, &r1);
    map.Add(a, &r1);
    EXPECT_EQ(map.Entries(), 3u);
    // Room left from the build takes later readers in place.
    map.Add(a, &r2);
    map.Add(a, &r3);
    EXPECT_EQ(map.Entries(), 3u);
    EXPECT_EQ(Readers(map.Find(a)), (std::vector<CFormula*>{&r1, &r2, &r3}));
    // The last list grows in place, a full one before it moves.
    map.Add(b, &r2);
    map.Add(a, &r1);
    EXPECT_EQ(Readers(map.Find(a)), (std::vector<CFormula*>{&r1, &r2, &r3, &r1}));
    EXPECT_EQ(Readers(map.Find(b)), (std::vector<CFormula*>{&r1, &r2}));
}

// Readers placed through the counted lists leave the room they did not use
// marked: later readers fill it in place, as after readers added by key.
TEST(DependentMapTest, PlacedListsKeepTheirRoomForLaterReaders)
{
    CTestCell a, b;
    CTestFormula r1, r2, r3;
    CDependentMap map;
    const uint32_t listA = map.Count(a);
    EXPECT_EQ(map.Count(a), listA);
    map.Count(a);
    const uint32_t listB = map.Count(b);
    EXPECT_NE(listA, listB);
    map.Reserve();
    map.Place(listB, &r1);
    map.Place(listA, &r1);
    EXPECT_TRUE(map.EndsWith(listA, &r1));
    EXPECT_FALSE(map.EndsWith(listA, &r2));
    map.Seal();
    EXPECT_EQ(map.Entries(), 3u);
    map.Add(a, &r2);
    map.Add(a, &r3);
    EXPECT_EQ(map.Entries(), 3u);
    EXPECT_EQ(Readers(map.Find(a)), (std::vector<CFormula*>{&r1, &r2, &r3}));
    EXPECT_EQ(Readers(map.Find(b)), (std::vector<CFormula*>{&r1}));
    // A counted list none was placed in takes its first reader in place.
    CTestCell c;
    map.Clear();
    map.Count(c);
    map.Count(a);
    map.Reserve();
    map.Place(a.DependentList(), &r2);
    map.Seal();
    map.Add(c, &r3);
    EXPECT_EQ(map.Entries(), 0u);
    EXPECT_EQ(Readers(map.Find(c)), (std::vector<CFormula*>{&r3}));
    EXPECT_EQ(Readers(map.Find(a)), (std::vector<CFormula*>{&r2}));
}
