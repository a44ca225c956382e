// Timers belong to their owner: ids, stops and the end of an owner touch no
// other owner's timers, and a timer of an owner that is gone never runs.

#include "platform/Timeouts.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the default main context until nothing more is due within a while.
void RunLoopFor(int ms)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    while (g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
}

} // namespace

TEST(Timeouts, EachOwnerStopsAndEndsOnlyItsOwnTimers)
{
    std::string ran;
    Platform::Timeouts first, second;
    auto third = std::make_unique<Platform::Timeouts>();
    // The owners give the same ids; each stop and end below reaches one
    // owner's timer only.
    const unsigned a = first.Start(0, [&] { ran += 'a'; });
    const unsigned b = second.Start(0, [&] { ran += 'b'; });
    const unsigned c = third->Start(0, [&] { ran += 'c'; });
    ASSERT_EQ(a, b);
    ASSERT_EQ(b, c);
    first.Start(0, [&] { ran += 'd'; });
    first.Stop(a);
    third.reset();
    RunLoopFor(50);
    EXPECT_EQ(ran, "bd");
    EXPECT_EQ(first.Waiting(), 0u);
    EXPECT_EQ(second.Waiting(), 0u);
}

TEST(Timeouts, ACallbackMayStartStopOrEndItsOwnersTimers)
{
    std::string ran;
    auto owner = std::make_unique<Platform::Timeouts>();
    const unsigned late = owner->Start(30, [&] { ran += "late"; });
    owner->Start(0, [&] {
        ran += "first ";
        owner->Stop(late);
        owner->Start(0, [&] {
            ran += "second";
            // The owner ends inside one of its own callbacks.
            owner.reset();
        });
        owner->Start(10, [&] { ran += " never"; });
    });
    RunLoopFor(80);
    EXPECT_EQ(ran, "first second");
    EXPECT_EQ(owner, nullptr);
}
