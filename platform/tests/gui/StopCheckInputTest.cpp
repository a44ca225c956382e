// The stop check that running code asks for drops the user's keys, unless
// the code takes its input itself (it called DoEvents since the last
// check): then the keys wait for its next DoEvents, whenever they came.

#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

class CTypedKeys : public Platform::WindowHandler {
public:
    void OnChar(char16_t character, unsigned, unsigned) override { typed += character; }
    std::u16string typed;
};

} // namespace

TEST(StopCheckInput, KeysTypedDuringTheCheckReachTheCodesNextDoEventsOrAreDropped)
{
    BRINDLE_REQUIRE_DISPLAY();
    for (const bool keepInput : {true, false}) {
        SCOPED_TRACE(keepInput ? "code that takes its input" : "code that does not");
        CTypedKeys handler;
        auto window = RealDisplay::FocusedWindow(u"Typing", &handler);
        ASSERT_NE(window, nullptr);
        // Typed while no loop runs; every one of them is read by the checks
        // below, the first of which takes what the display has sent.
        ASSERT_TRUE(RealDisplay::RunQuietly("xdotool type --delay 5 'abc'"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int check = 0; check < 3; ++check)
            EXPECT_FALSE(Platform::HandlePendingEventsWatchingForStop(keepInput));
        EXPECT_EQ(handler.typed, u"") << "a check handles no input";
        EXPECT_FALSE(Platform::HandlePendingEventsTakingStop(false));
        EXPECT_EQ(handler.typed, keepInput ? u"abc" : u"");
        window->SetHandler(nullptr);
        window->Close();
    }
}

// Keys kept for the code's next DoEvents whose window the code closed in
// between reach nothing: neither the window's handler, gone with it, nor
// another window.
TEST(StopCheckInput, KeysKeptForAWindowClosedBeforeTheNextDoEventsReachNothing)
{
    BRINDLE_REQUIRE_DISPLAY();
    CTypedKeys other;
    auto second = RealDisplay::FocusedWindow(u"Other", &other);
    ASSERT_NE(second, nullptr);
    auto handler = std::make_unique<CTypedKeys>();
    auto window = RealDisplay::FocusedWindow(u"Typing", handler.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(RealDisplay::RunQuietly("xdotool type --delay 5 'abc'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Platform::HandlePendingEventsWatchingForStop(true));
    EXPECT_EQ(handler->typed, u"");
    // The code closes the window and lets go of what handled it.
    window.reset();
    handler.reset();
    EXPECT_FALSE(Platform::HandlePendingEventsTakingStop(false));
    EXPECT_EQ(other.typed, u"");
    second->SetHandler(nullptr);
}
