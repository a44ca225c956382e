/*
 * Checks the defaults of new sort settings and how a header narrows the sorted range.
 */
#include "model/SortSettings.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(SortTest, NewSortHasNoHeaderAndCoversTheWholeRange)
{
    Sort::Sort sort(nullptr);
    EXPECT_EQ(sort.Header, Sort::Sort::NoHeader);
    EXPECT_EQ(sort.MatchCase, 0);
    EXPECT_EQ(sort.Orientation, 1);
    EXPECT_EQ(sort.SortMethod, 1);
    EXPECT_FALSE(sort.range.IsValid());
    EXPECT_TRUE(sort.GetFields().Empty());
    sort.range = _st_range::FromText("A1:C10");
    EXPECT_EQ(sort.SortedRange(), sort.range);
    // With a header the first row is left out: A1:C10 sorts as A2:C10.
    sort.Header = 1;
    EXPECT_EQ(sort.SortedRange(), _st_range::FromText("A2:C10"));
}
