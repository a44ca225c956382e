#include "model/VisibleItems.h"

#include <gtest/gtest.h>

using Spreadsheet::VisibleItems;

namespace {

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
        FAIL();
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"VisibleItems: Collection is NULL");
    }
}

TEST_F(VisibleRows, IdentityWhileNothingHidden)
{
    EXPECT_EQ(map.Position(1000), 1000);
    EXPECT_EQ(map.Item(1000), 1000);
    map.SetHidden(3, 5, false);
    EXPECT_EQ(map.HiddenCount(), 0);
    EXPECT_EQ(map.Position(4), 4);
}

TEST_F(VisibleRows, HiddenRunShiftsLaterPositions)
{
    map.SetHidden(2, 3, true);
    EXPECT_EQ(map.HiddenCount(), 2);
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
    map.Remove(3, 5); // one hidden, four visible (two beyond the arrays)
    EXPECT_EQ(map.HiddenCount(), 1);
    EXPECT_EQ(map.Position(3), 2);
    EXPECT_EQ(map.Item(2), 3);
}

TEST_F(VisibleRows, InsertKeepsHiddenRowsHidden)
{
    map.SetHidden(5, 6, true);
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
    map.Insert(0, 5);
    EXPECT_EQ(map.HiddenCount(), 1);
    EXPECT_EQ(map.Position(6), 5);
    EXPECT_EQ(map.Position(99), 98);
}

TEST_F(VisibleRows, OutOfRangeInputIsRefused)
{
    map.SetHidden(2, 3, true); // the arrays now hold entries
    struct Case {
        int32_t input;
        int32_t position;
        int32_t item;
    };
    for (const Case& c : {Case{-1, -1, -1}, Case{-70000, -1, -1}, Case{kRows, -1, -1},
                          Case{kRows - 2, kRows - 4, -1}, Case{kRows - 3, kRows - 5, kRows - 1}}) {
        EXPECT_EQ(map.Position(c.input), c.position) << c.input;
        EXPECT_EQ(map.Item(c.input), c.item) << c.input;
    }
}
