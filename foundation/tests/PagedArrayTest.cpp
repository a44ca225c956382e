/*
 * Exercises an array of 32-bit values stored in pages, filled either by appending or by sorted
 * insertion that drops duplicates. Find relies on ascending order, which Append does not establish
 * in these tests; they append ascending values themselves.
 */
#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/PagedArray.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Utils;

namespace {

std::vector<std::uint32_t> Items(const CPagedArray& a)
{
    std::vector<std::uint32_t> items;
    for (std::uint32_t i = 0; i < a.Count(); ++i)
        items.push_back(a.Item(i));
    return items;
}

} // namespace

TEST(PagedArray, InsertSortedKeepsAscendingUniqueValues)
{
    CPagedArray a;
    for (std::uint32_t v : {5u, 3u, 5u, 9u})
        a.InsertSorted(v);
    EXPECT_EQ(Items(a), (std::vector<std::uint32_t>{3, 5, 9}));
    a.InsertSorted(4);
    a.InsertSorted(0);
    a.InsertSorted(10);
    EXPECT_EQ(Items(a), (std::vector<std::uint32_t>{0, 3, 4, 5, 9, 10}));
}

TEST(PagedArray, FindGivesTheFirstElementNotLess)
{
    CPagedArray a;
    // An empty array answers Invalid, whereas a value above every element gives the count, as 31
    // does below.
    EXPECT_EQ(a.Find(1), Invalid<std::uint32_t>);
    for (std::uint32_t v : {10u, 20u, 30u})
        a.Append(v);
    EXPECT_EQ(a.Find(5), 0u);
    EXPECT_EQ(a.Find(10), 0u);
    EXPECT_EQ(a.Find(11), 1u);
    EXPECT_EQ(a.Find(30), 2u);
    EXPECT_EQ(a.Find(31), 3u);
}

TEST(PagedArray, ElementsCrossPageBoundaries)
{
    CPagedArray a;
    // Ten elements past one page force a second page.
    const std::uint32_t n = CPagedArray::kPageSize + 10;
    for (std::uint32_t i = 0; i < n; ++i)
        a.Append(2 * i);
    // Inserting at the front moves every element, across the page boundary.
    a.InsertSorted(1);
    EXPECT_EQ(a.Count(), n + 1);
    EXPECT_EQ(a.Item(1), 1u);
    // The 1 lands at index 1, so the value from old index i, 2 * i, now sits at i + 1; here i is
    // kPageSize - 1.
    EXPECT_EQ(a.Item(CPagedArray::kPageSize), 2 * (CPagedArray::kPageSize - 1));
    EXPECT_EQ(a.Item(n), 2 * (n - 1));
    EXPECT_EQ(a.Find(2 * (n - 1)), n);

    // Indexes without a page, or beyond every page, read as 0.
    EXPECT_EQ(a.Item(CPagedArray::kPageSize * 5), 0u);
    EXPECT_EQ(a.Item(CPagedArray::kCapacity + 7), 0u);

    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Item(0), 0u);
}
