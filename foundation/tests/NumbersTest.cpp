/*
 * Checks the tolerant comparisons, the conversions from double to int, and a percentile that takes
 * numbers in any order. The percentile is held against the reading of a sorted copy, so the two
 * functions must agree exactly.
 */
#include "foundation/Numbers.h"
#include "foundation/Percentile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace Utils;

TEST(Numbers, ToleranceIsOneTenMillionth)
{
    EXPECT_TRUE(AreEqual(1.0, 1.0 + 5e-8));
    EXPECT_TRUE(AreEqual(1.0 + 5e-8, 1.0));
    EXPECT_FALSE(AreEqual(1.0, 1.0 + 2e-7));
    EXPECT_FALSE(AreEqual(1.0 + 2e-7, 1.0));
    EXPECT_TRUE(IsZero(9e-8));
    EXPECT_TRUE(IsZero(-9e-8));
    // The bound is exclusive: a value of exactly 1e-7 no longer counts as zero.
    EXPECT_FALSE(IsZero(1e-7));
    EXPECT_FALSE(IsZero(-1e-7));
}

TEST(Numbers, RoundToIntRoundsHalfAwayFromZeroForBothSigns)
{
    // The negative halves matter most: floor(x + 0.5) would turn -2.5 into -2, not -3.
    const struct {
        double x;
        int expected;
    } cases[] = {
        {0.7, 1}, {-0.7, -1}, {1.7, 2}, {-1.7, -2}, {2.5, 3}, {-2.5, -3},
        {0.49, 0}, {-0.49, 0}, {0.5, 1}, {-0.5, -1}, {3.0, 3}, {-3.0, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundToInt(c.x), c.expected);
    }
}

TEST(Numbers, IntConversionsSaturateInsteadOfOverflowing)
{
    constexpr int top = std::numeric_limits<int>::max();
    constexpr int bottom = std::numeric_limits<int>::min();
    // A plain cast of a double outside the int range is undefined behaviour in C++, so the limits
    // have to be tested before converting.
    EXPECT_EQ(RoundToInt(1e300), top);
    EXPECT_EQ(RoundToInt(-1e300), bottom);
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
    EXPECT_EQ(TruncToInt(std::numeric_limits<double>::infinity()), top);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(2.9), 2);
}

TEST(Numbers, PercentileOfNumbersInAnyOrderIsTheSortedReading)
{
    // Ties, one number, two numbers and shuffled runs, at the ends, between
    // neighbours and exactly on a rank.
    std::mt19937 random(7);
    const std::vector<std::vector<double>> sets = {
        {5}, {2, 9}, {3, 3, 3}, {10, 0, 2.5}, {7, 1, 7, 1, 4, 4, 9, -2},
    };
    std::vector<std::vector<double>> all = sets;
    for (int n : {10, 101, 1000}) {
        std::vector<double> numbers;
        // Quarter steps from 0 to 12.25 give only 50 distinct values, so the run of 1000 is sure
        // to hold ties.
        for (int i = 0; i < n; ++i)
            numbers.push_back(static_cast<double>(random() % 50) / 4.0);
        all.push_back(numbers);
    }
    for (const auto& numbers : all) {
        std::vector<double> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        for (double k : {0.0, 0.1, 0.25, 0.5, 0.9, 0.999, 1.0}) {
            // A fresh shuffled copy for each k keeps one call's input order from influencing the
            // next.
            std::vector<double> shuffled = numbers;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(PercentileOf(shuffled, k), PercentileOfSorted(sorted, k)) << numbers.size() << " at " << k;
        }
    }
}
