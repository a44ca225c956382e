/*
 * Checks three axis helpers against tables of worked results: rounding a value to a multiple of a
 * step, choosing a step for a range, and deriving bounds and a step from a single value. Each test
 * runs its table with the inputs traced into failure messages, then feeds input that has no usable
 * answer. Such input must give the value back unchanged, a step of 0, or false.
 */
#include "foundation/AxisScale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Utils;

TEST(AxisScale, RoundToStep)
{
    const struct {
        // Up means towards plus infinity, not away from zero: -7 by 5 goes up to -5 and down to
        // -10. Strict leaves a value that is already a multiple: 10 goes up to 15, but stays 10
        // without it.
        bool up, strict;
        double value, step, expected;
    } cases[] = {
        {true, true, 10, 5, 15}, {true, true, -10, 5, -5}, {false, false, 7, 5, 5}, {true, false, -7, 5, -5},
        {true, false, 7, 5, 10}, {false, false, -7, 5, -10}, {false, true, 10, 5, 5}, {false, true, -10, 5, -15},
        {true, false, 10, 5, 10}, {true, true, 0, 5, 5}, {false, true, 0, 5, -5}, {true, false, 0.7, 0.25, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << c.strict << " " << c.value << " by " << c.step);
        EXPECT_DOUBLE_EQ(RoundToStep(c.up, c.strict, c.value, c.step), c.expected);
    }
    // A step that is no step leaves the value alone rather than making NaN.
    EXPECT_EQ(RoundToStep(true, true, 7, 0), 7);
    EXPECT_EQ(RoundToStep(false, false, 7, -5), 7);
    // NaN fails every ordered comparison, so a test for step <= 0 alone would let it through.
    EXPECT_EQ(RoundToStep(true, false, 7, std::numeric_limits<double>::quiet_NaN()), 7);
}

TEST(AxisScale, NiceStep)
{
    const struct {
        // With use125 the steps are 1, 2 or 5 times a power of ten, otherwise powers of ten only:
        // 0..37 gives 5 or 10. The use125 rows need at most ten steps: 0..20 takes 2, while 0..21
        // would need more and takes 5.
        bool use125;
        double low, high, expected;
    } cases[] = {
        {true, 0, 37, 5}, {true, 0, 0.8, 0.1}, {false, 0, 37, 10}, {false, 0, 0.8, 0.1},
        {true, 0, 1, 0.2}, {true, 0, 20, 2}, {true, 0, 21, 5}, {true, 0, 1000, 100}, {true, 0, 1001, 200},
        {true, -50, 50, 10}, {true, 0, 0.3, 0.05}, {false, 0, 0.3, 0.01}, {true, 10, 10.002, 0.0002},
        {false, 0, 1e300, 1e299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.use125 << " " << c.low << ".." << c.high);
        EXPECT_DOUBLE_EQ(NiceStep(c.use125, c.low, c.high), c.expected);
    }
    for (bool use125 : {true, false}) {
        EXPECT_EQ(NiceStep(use125, 5, 5), 0);
        EXPECT_EQ(NiceStep(use125, 6, 5), 0);
        EXPECT_EQ(NiceStep(use125, 0, std::numeric_limits<double>::infinity()), 0);
        EXPECT_EQ(NiceStep(use125, 0, std::numeric_limits<double>::quiet_NaN()), 0);
        EXPECT_GT(NiceStep(use125, 0, 1e-300), 0); // tiny ranges end too
    }
}

TEST(AxisScale, AxisBounds)
{
    const struct {
        // The bounds enclose the value and lie a whole number of steps apart, but need not be
        // multiples of the step: 37 gives 30..130, five steps of 20. A negative value mirrors the
        // bounds, so -37 gives -130..-30.
        double value, low, high, step;
    } cases[] = {
        {37, 30, 130, 20}, {-37, -130, -30, 20}, {5, -5, 7, 2}, {10, 0, 12, 2}, {0.37, 0.3, 1.3, 0.2},
        {1, 0, 1.2, 0.2}, {1e12, 0, 1.2e12, 2e11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        double low = 0, high = 0, step = 0;
        ASSERT_TRUE(AxisBounds(c.value, low, high, step));
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
        EXPECT_DOUBLE_EQ(step, c.step);
    }
    // The accepted size ends between 1e12, which the table above expects to work, and 1e13.
    for (double none : {0.0, 1e13, 1e-14, std::numeric_limits<double>::quiet_NaN()}) {
        double low = 1, high = 2, step = 3;
        EXPECT_FALSE(AxisBounds(none, low, high, step));
        // A refusal leaves the outputs at 1, 2 and 3, hence the sum of 6.
        EXPECT_EQ(low + high + step, 6);
    }
}
