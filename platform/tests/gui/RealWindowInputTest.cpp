// The keys held during a real window's click, as its handler reads them,
// whatever headless clock a test made or dropped since the display opened.

#include "platform/HeadlessWindow.h"
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

class CKeysAtClick : public Platform::WindowHandler {
public:
    void OnLButtonDown(Platform::IntPoint) override { shift = Platform::Input().ShiftDown(); }
    std::optional<bool> shift;
};

} // namespace

TEST(RealWindowInput, ShiftHeldOnAClickIsSeenBesideAHeadlessClock)
{
    BRINDLE_REQUIRE_DISPLAY();
    // A clock alive during the click, and one made and dropped before it:
    // each once installed itself as the provider of the keys.
    for (const bool clockAlive : {true, false}) {
        SCOPED_TRACE(clockAlive ? "a headless clock alive" : "a headless clock dropped");
        auto clock = std::make_unique<Platform::VirtualClock>();
        if (!clockAlive)
            clock.reset();
        CKeysAtClick handler;
        auto window = RealDisplay::FocusedWindow(u"Keys", &handler);
        ASSERT_NE(window, nullptr);
        const Platform::IntPoint at = window->ClientToScreen({60, 40});
        ASSERT_TRUE(RealDisplay::RunQuietly("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                               " keydown shift click 1 keyup shift"));
        EXPECT_TRUE(Platform::PumpEvents([&] { return handler.shift.has_value(); }, 3000));
        EXPECT_EQ(handler.shift, std::optional<bool>(true));
        window->SetHandler(nullptr);
        window->Close();
        clock.reset();
    }
}

// A test's close request for a window that has just gone (a box its program
// answered meanwhile) answers false, and the display's error for the unknown
// window does not end the test program.
TEST(RealWindowInput, ACloseRequestForAWindowThatWentAnswersFalse)
{
    BRINDLE_REQUIRE_DISPLAY();
    CKeysAtClick handler;
    auto window = RealDisplay::FocusedWindow(u"Gone", &handler);
    ASSERT_NE(window, nullptr);
    const unsigned long id = window->NativeId();
    EXPECT_TRUE(Platform::SendCloseRequest(id));
    window->SetHandler(nullptr);
    window->Close();
    window.reset();
    Platform::PumpEvents([] { return false; }, 300);
    EXPECT_FALSE(Platform::SendCloseRequest(id));
    Platform::PumpEvents([] { return false; }, 300);
}
