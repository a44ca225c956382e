/*
 * Checks a map that covers a fixed range of positions with runs of equal values. The tests change
 * the map by setting, inserting, removing or rebuilding positions, then compare its complete run
 * list with the expected one. Two rules run through the expected results: the runs cover the whole
 * domain without gaps, and neighbours with equal values are joined. The last test checks both
 * rules after each step of a longer sequence, using a plain array as the reference.
 */
#include "model/IntervalValues.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Spreadsheet::IntervalValues;

namespace {

constexpr int32_t kMaxRow = 0xFFFFF;

using RunList = std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>>;

// Flattens the runs into nested pairs that can be compared with ==. Values are cast to int32_t so
// that bool maps share the same literals, with false as 0 and true as 1.
template <typename T>
RunList RunsOf(const IntervalValues<T>& map)
{
    RunList runs;
    for (const auto& [interval, value] : map.GetRuns())
        runs.push_back({{interval.first, interval.last}, static_cast<int32_t>(value)});
    return runs;
}

// Runs [0, 9] = 1 and [10, max] = 2.
IntervalValues<int32_t> TwoRuns()
{
    IntervalValues<int32_t> map(0, kMaxRow, 2);
    map.Set(0, 9, 1);
    return map;
}

} // namespace

TEST(IntervalValues, SetSplitsAndJoinsRuns)
{
    IntervalValues<int32_t> heights(0, kMaxRow, 177);
    EXPECT_EQ(heights.Get(123456), 177);

    EXPECT_TRUE(heights.Set(3, 3, 5));
    EXPECT_EQ(RunsOf(heights), (RunList{{{0, 2}, 177}, {{3, 3}, 5}, {{4, kMaxRow}, 177}}));
    // Giving position 3 its old value back makes three equal neighbours, which have to collapse
    // into a single run.
    EXPECT_TRUE(heights.Set(3, 3, 177));
    EXPECT_EQ(heights.RunCount(), 1u);

    EXPECT_TRUE(heights.Set(5, 9, 300));
    EXPECT_EQ(heights.RunCount(), 3u);
    EXPECT_EQ(heights.Get(5, 9), 300);
    // RunLast gives the end of the run that holds the position: 0 lies in [0, 4], 7 in [5, 9] and
    // 10 in the run that reaches the end.
    EXPECT_EQ(heights.RunLast(0), 4);
    EXPECT_EQ(heights.RunLast(7), 9);
    EXPECT_EQ(heights.RunLast(10), kMaxRow);
    EXPECT_EQ(heights.RunLast(kMaxRow + 5), kMaxRow + 5) << "outside the domain: the position itself";
    // The range lies inside a run that already holds 300, so nothing changes and Set reports
    // false.
    EXPECT_FALSE(heights.Set(6, 7, 300));
    EXPECT_TRUE(heights.Set(5, 9, 177));
    EXPECT_EQ(RunsOf(heights), (RunList{{{0, kMaxRow}, 177}}));
}

TEST(IntervalValues, SetAcrossRunsKeepsOuterValues)
{
    auto map = TwoRuns();
    EXPECT_EQ(map.Get(8, 12), 2) << "spanning two runs answers the default";
    // The range cuts both runs: [0, 9] keeps 0 to 4, and the second run now starts at 21.
    EXPECT_TRUE(map.Set(5, 20, 7));
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 4}, 1}, {{5, 20}, 7}, {{21, kMaxRow}, 2}}));
}

TEST(IntervalValues, WholeDomainAndOutsideDomain)
{
    IntervalValues<bool> hidden(0, kMaxRow, false);
    EXPECT_TRUE(hidden.Set(0, kMaxRow, true));
    EXPECT_FALSE(hidden.Set(0, kMaxRow, true));
    // A range that sticks out at either end is rejected as a whole, not clipped; the run count of
    // 1 below confirms that 0 to 4 kept their value.
    EXPECT_FALSE(hidden.Set(-1, 4, false));
    EXPECT_FALSE(hidden.Set(5, kMaxRow + 1, false));
    EXPECT_FALSE(hidden.Get(kMaxRow + 1)) << "outside the domain answers the default";
    EXPECT_EQ(hidden.RunCount(), 1u);
}

TEST(IntervalValues, SetDefaultChangesOnlyDefaultRuns)
{
    auto map = TwoRuns();
    // The run that held the old default 2 takes 9, and the run set to 1 stays. The second call
    // makes the default equal to that 1, so both runs join.
    map.SetDefault(9);
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 9}, 1}, {{10, kMaxRow}, 9}}));
    map.SetDefault(1);
    EXPECT_EQ(RunsOf(map), (RunList{{{0, kMaxRow}, 1}}));
}

TEST(IntervalValues, SetListTrue)
{
    IntervalValues<bool> hidden(0, kMaxRow, false);
    EXPECT_FALSE(hidden.SetListTrue({}));
    // Consecutive positions form one run: 2, 3 and 4 become [2, 4], while 8 stands alone.
    EXPECT_TRUE(hidden.SetListTrue({2, 3, 4, 8}));
    EXPECT_EQ(RunsOf(hidden), (RunList{{{0, 1}, 0}, {{2, 4}, 1}, {{5, 7}, 0}, {{8, 8}, 1}, {{9, kMaxRow}, 0}}));
}

TEST(IntervalValues, InsertGrowsTheRunItFallsInto)
{
    IntervalValues<int32_t> map(0, kMaxRow, 0);
    map.Set(3, 6, 1);
    // Position 4 lies inside [3, 6], so the two new positions take that run's value and its end
    // moves from 6 to 8.
    map.Insert(4, 2);
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 2}, 0}, {{3, 8}, 1}, {{9, kMaxRow}, 0}}));
}

TEST(IntervalValues, InsertNeverRunsPastTheDomain)
{
    IntervalValues<int32_t> map(0, 0x3FFF, 0);
    map.Set(0x3FF0, 0x3FFA, 1);
    map.Set(0x3FFB, 0x3FFD, 2);
    // The first run grows by 8 to end at 0x3FF7. The run of 1 would then cover 0x3FF8 to 0x4002
    // and is cut at 0x3FFF; the run of 2 would start at 0x4003 and drops out.
    map.Insert(100, 8);
    const RunList runs = RunsOf(map);
    EXPECT_EQ(runs, (RunList{{{0, 0x3FF7}, 0}, {{0x3FF8, 0x3FFF}, 1}}));
    map.Insert(0, 0x10000);
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 0x3FFF}, 0}}));
}

TEST(IntervalValues, RemoveClosesTheGap)
{
    auto map = TwoRuns();
    // Positions 5 to 7 go, so old 8 and 9 move down to 5 and 6, and the first run ends at 6.
    map.Remove(5, 3);
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 6}, 1}, {{7, kMaxRow}, 2}}));

    // Removing a whole run joins the neighbours that now meet.
    IntervalValues<int32_t> three(0, kMaxRow, 0);
    three.Set(10, 19, 5);
    three.Remove(10, 10);
    EXPECT_EQ(RunsOf(three), (RunList{{{0, kMaxRow}, 0}}));

    // Removing up to the end keeps the domain covered.
    IntervalValues<int32_t> tail(0, 99, 0);
    tail.Set(90, 99, 4);
    // All positions from 80 on are removed, and the freed end is filled with the value of the last
    // run, 4, not with the default 0.
    tail.Remove(80, 20);
    EXPECT_EQ(RunsOf(tail), (RunList{{{0, 79}, 0}, {{80, 99}, 4}}));
}

TEST(IntervalValues, RemoveListAndRebuild)
{
    auto map = TwoRuns();
    map.RemoveList({5, 6, 7});
    EXPECT_EQ(RunsOf(map), (RunList{{{0, 6}, 1}, {{7, kMaxRow}, 2}}));

    auto rebuilt = TwoRuns();
    // Each entry names the old position whose value moves here: old 20, 0, 21 and 1 give 2, 1, 2,
    // 1. Positions after the list take the default 2, although old 4 to 9 held 1.
    rebuilt.Rebuild({20, 0, 21, 1});
    EXPECT_EQ(RunsOf(rebuilt), (RunList{{{0, 0}, 2}, {{1, 1}, 1}, {{2, 2}, 2}, {{3, 3}, 1}, {{4, kMaxRow}, 2}}));
}

// Sets of runs that grow the run before them, one short of the run they cut
// into, up to its end and across it, against a position-by-position copy:
// every position holds what was set last, and no two neighbouring runs hold
// the same value.
TEST(IntervalValues, SetsMatchAPlainArray)
{
    constexpr int32_t last = 15;
    const std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> sets = {
        {{0, 0}, 1}, {{1, 1}, 1}, {{2, 4}, 1}, {{5, 14}, 1},  // grown up to one short of the domain's end
        {{15, 15}, 1},                                          // the last position: one run again
        {{6, 9}, 2}, {{10, 11}, 3}, {{12, 12}, 1},              // a run of 1 after 3
        {{10, 10}, 2}, {{11, 11}, 2},                           // 2 grows over all of 3, meeting 1
        {{13, 14}, 1}, {{3, 3}, 4}, {{4, 4}, 4}, {{5, 5}, 1},   // 1 grows into 2 by one
    };
    IntervalValues<int32_t> map(0, last, 0);
    std::vector<int32_t> plain(last + 1, 0);
    for (const auto& [range, value] : sets) {
        map.Set(range.first, range.second, value);
        // The end of std::fill is exclusive while the range includes its last position, hence the
        // + 1.
        std::fill(plain.begin() + range.first, plain.begin() + range.second + 1, value);
        for (int32_t p = 0; p <= last; ++p)
            ASSERT_EQ(map.Get(p), plain[p]) << "position " << p << " after setting " << range.first << ".." << range.second;
        const RunList runs = RunsOf(map);
        for (size_t i = 1; i < runs.size(); ++i) {
            // Each run has to start right after the one before it, which rules out gaps and
            // overlaps that single lookups might hide.
            ASSERT_EQ(runs[i].first.first, runs[i - 1].first.second + 1);
            ASSERT_NE(runs[i].second, runs[i - 1].second) << "runs of one value stay joined";
        }
    }
}
