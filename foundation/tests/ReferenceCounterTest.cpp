/*
 * Checks a use counter that refuses to go below zero: the extra release throws CAssertException
 * and leaves the count at 0, not wrapped to the largest unsigned value.
 */
#include "foundation/Assert.h"
#include "foundation/ReferenceCounter.h"

#include <gtest/gtest.h>

TEST(ReferenceCounter, CountsUsesAndRefusesReleaseAtZero)
{
    Spreadsheet::ReferenceCounter counter;
    EXPECT_EQ(counter.Count(), 0u);
    counter.Increment();
    counter.Increment();
    counter.Release();
    EXPECT_EQ(counter.Count(), 1u);
    counter.Release();
    try {
        counter.Release();
        FAIL() << "release at 0 was accepted";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"Release:Invalid Reference Count");
    }
    EXPECT_EQ(counter.Count(), 0u);
}
