/*
 * Checks the two-way map between item indexes and positions among the visible items. Position(i)
 * is the number of visible items up to and including i, less one, so a hidden item answers with
 * the nearest visible one before it; Item goes the other way, and both answer -1 when there is
 * nothing to return. SetHidden, Insert and Remove change the map, and later questions must reflect
 * them. Small cases with worked numbers come first, then a long pseudo-random run is compared with
 * a plain list of flags.
 */
#include "model/VisibleItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using Spreadsheet::VisibleItems;

namespace {

// Empty types are enough to instantiate the template: these tests look at indexes and never at row
// contents.
struct FakeRow {};
struct FakeRows {};

constexpr int32_t kRows = 1048576;

class VisibleRows : public ::testing::Test {
protected:
    FakeRows rows;
    VisibleItems<FakeRow, FakeRows> map{&rows, kRows};
};

} // namespace

TEST(VisibleItems, RefusesNullCollection)
{
    try {
        VisibleItems<FakeRow, FakeRows> map(nullptr, 16);
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"VisibleItems: Collection is NULL");
    }
}

TEST_F(VisibleRows, IdentityWhileNothingHidden)
{
    EXPECT_EQ(map.Position(1000), 1000);
    EXPECT_EQ(map.Item(1000), 1000);
    // Showing rows that were never hidden must not take the count below zero.
    map.SetHidden(3, 5, false);
    EXPECT_EQ(map.HiddenCount(), 0);
    EXPECT_EQ(map.Position(4), 4);
}

TEST_F(VisibleRows, HiddenRunShiftsLaterPositions)
{
    map.SetHidden(2, 3, true);
    EXPECT_EQ(map.HiddenCount(), 2);
    // Two hidden rows lie before row 4, so 4 becomes 2; hidden rows 2 and 3 both answer 1, the
    // position of the visible row before them.
    EXPECT_EQ(map.Position(4), 2);
    EXPECT_EQ(map.Item(2), 4);
    EXPECT_EQ(map.Position(2), 1);
    EXPECT_EQ(map.Position(3), 1);
    EXPECT_EQ(map.Position(10000), 9998);
    EXPECT_EQ(map.Item(9998), 10000);

    map.SetHidden(2, 3, true); // already hidden: nothing moves
    EXPECT_EQ(map.HiddenCount(), 2);

    map.SetHidden(3, 3, false);
    EXPECT_EQ(map.HiddenCount(), 1);
    EXPECT_EQ(map.Position(3), 2);
    EXPECT_EQ(map.Item(2), 3);
    EXPECT_EQ(map.Position(10000), 9999);
}

TEST_F(VisibleRows, HiddenFirstRowHasNoPosition)
{
    map.SetHidden(0, 0, true);
    // No visible row comes before row 0, so the count of zero less one gives -1.
    EXPECT_EQ(map.Position(0), -1);
    EXPECT_EQ(map.Item(0), 1);
}

TEST_F(VisibleRows, RemovingHiddenRowsRestoresIdentity)
{
    map.SetHidden(2, 3, true);
    map.RemoveList({2, 3});
    EXPECT_EQ(map.HiddenCount(), 0);
    EXPECT_EQ(map.Position(2), 2);

    map.SetHidden(2, 3, true);
    // The second argument is a count here, whereas SetHidden takes the last index: rows 3 to 7 go
    // and row 2 stays hidden.
    map.Remove(3, 5); // one hidden, four visible (two beyond the arrays)
    EXPECT_EQ(map.HiddenCount(), 1);
    EXPECT_EQ(map.Position(3), 2);
    EXPECT_EQ(map.Item(2), 3);
}

TEST_F(VisibleRows, InsertKeepsHiddenRowsHidden)
{
    map.SetHidden(5, 6, true);
    // The insertion point lies before the hidden run, so the run moves by three, from 5 and 6 to 8
    // and 9.
    map.Insert(2, 3); // hidden rows are now 8 and 9
    EXPECT_EQ(map.HiddenCount(), 2);
    EXPECT_EQ(map.Position(2), 2) << "inserted rows are visible";
    EXPECT_EQ(map.Position(7), 7);
    EXPECT_EQ(map.Position(8), 7);
    EXPECT_EQ(map.Position(10), 8);
    EXPECT_EQ(map.Item(8), 10);
}

TEST(VisibleItems, InsertNearCapacityDropsTheTail)
{
    FakeRows rows;
    VisibleItems<FakeRow, FakeRows> map(&rows, 100);
    map.SetHidden(1, 1, true);
    map.SetHidden(98, 99, true);
    // Row 1 moves to 6 and stays hidden, while 98 and 99 would move to 103 and 104, past the
    // capacity of 100, and drop out of the count.
    map.Insert(0, 5);
    EXPECT_EQ(map.HiddenCount(), 1);
    EXPECT_EQ(map.Position(6), 5);
    EXPECT_EQ(map.Position(99), 98);
}

TEST_F(VisibleRows, OutOfRangeInputIsRefused)
{
    map.SetHidden(2, 3, true); // the arrays now hold entries
    // One input is asked both ways, as an item index and as a position, with the answer expected
    // for each.
    struct Case {
        int32_t input;
        int32_t position;
        int32_t item;
    };
    // With two rows hidden the last position is kRows - 3, which holds the last row, kRows - 1. So
    // kRows - 2 is still a valid item but one past the last position.
    for (const Case& c : {Case{-1, -1, -1}, Case{-70000, -1, -1}, Case{kRows, -1, -1},
                          Case{kRows - 2, kRows - 4, -1}, Case{kRows - 3, kRows - 5, kRows - 1}}) {
        EXPECT_EQ(map.Position(c.input), c.position) << c.input;
        EXPECT_EQ(map.Item(c.input), c.item) << c.input;
    }
}

// A range hidden or shown over rows already so counts each row once: row 5
// hidden, then rows 3 to 7, hides five rows; showing 2 to 8 shows them all.
TEST_F(VisibleRows, ARangeOverRowsAlreadyHiddenCountsEachRowOnce)
{
    map.SetHidden(5, 5, true);
    map.SetHidden(3, 7, true);
    EXPECT_EQ(map.HiddenCount(), 5);
    EXPECT_EQ(map.Position(8), 3);
    EXPECT_EQ(map.Item(3), 8);
    map.SetHidden(6, 6, false);
    map.SetHidden(2, 8, false);
    EXPECT_EQ(map.HiddenCount(), 0);
    EXPECT_EQ(map.Position(8), 8);
    EXPECT_EQ(map.Item(3), 3);
}

// Changes in any order, with questions asked between some of them and not
// others, answer as a plain list of flags does: the map brings what a run of
// changes left stale up to date when asked.
TEST(VisibleItems, AnswersAsAPlainListThroughAnyRunOfChanges)
{
    constexpr int32_t kCapacity = 120;
    FakeRows rows;
    VisibleItems<FakeRow, FakeRows> map(&rows, kCapacity);
    std::vector<bool> hidden(kCapacity, false);
    uint32_t seed = 12345;
    // Returns 0 to bound - 1 from a fixed seed, so a failing step comes back on the next run. The
    // shift drops the low bits, which repeat quickly in such a generator.
    const auto next = [&seed](int32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(bound));
    };
    for (int step = 0; step < 4000; ++step) {
        const int32_t at = next(kCapacity);
        // Every seventh step may take up to 60 items, the others up to 4, so ranges often run past
        // the end; the map gets them unclipped while the list is clipped.
        const int32_t count = 1 + next(step % 7 == 0 ? 60 : 4);
        switch (next(5)) {
        case 0:
        case 1: {
            const bool hide = next(3) != 0;
            map.SetHidden(at, at + count - 1, hide);
            for (int32_t i = at; i < std::min(at + count, kCapacity); ++i)
                hidden[static_cast<size_t>(i)] = hide;
            break;
        }
        case 2:
            map.Insert(at, count);
            hidden.insert(hidden.begin() + at, static_cast<size_t>(count), false);
            // Inserting pushes the tail off the end; removing, below, fills the end with visible
            // items.
            hidden.resize(kCapacity);
            break;
        case 3:
            map.Remove(at, count);
            hidden.erase(hidden.begin() + at, hidden.begin() + std::min(at + count, kCapacity));
            hidden.resize(kCapacity, false);
            break;
        default:
            break;
        }
        if (next(4) != 0)
            continue;  // several changes before the next question
        int32_t visible = 0;
        for (int32_t i = 0; i < kCapacity; ++i) {
            if (!hidden[static_cast<size_t>(i)]) {
                ASSERT_EQ(map.Item(visible), i) << "step " << step;
                ++visible;
            }
            // The count already includes item i if it is visible, so the same formula serves
            // hidden items too.
            ASSERT_EQ(map.Position(i), visible - 1) << "step " << step << " item " << i;
        }
        ASSERT_EQ(map.HiddenCount(), kCapacity - visible) << "step " << step;
        // One past the last visible position holds no item.
        ASSERT_EQ(map.Item(visible), -1) << "step " << step;
    }
}
