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
