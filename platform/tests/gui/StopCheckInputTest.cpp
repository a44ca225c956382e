// The stop check that running code asks for drops the user's keys, unless
// the code takes its input itself (it called DoEvents since the last
// check): then the keys wait for its next DoEvents, whenever they came.

#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtk/gtk.h>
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
        Platform::RunningCodeEvents events;
        for (int check = 0; check < 3; ++check)
            EXPECT_FALSE(events.HandleWatchingForStop(keepInput));
        EXPECT_EQ(handler.typed, u"") << "a check handles no input";
        EXPECT_FALSE(events.HandleTakingStop(false));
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
    Platform::RunningCodeEvents events;
    EXPECT_FALSE(events.HandleWatchingForStop(true));
    EXPECT_EQ(handler->typed, u"");
    // The code closes the window and lets go of what handled it.
    window.reset();
    handler.reset();
    EXPECT_FALSE(events.HandleTakingStop(false));
    EXPECT_EQ(other.typed, u"");
    second->SetHandler(nullptr);
}

namespace {

// Code run by a key that DoEvents handles: its own stop check runs, and
// then the user presses Escape, still within that DoEvents.
class CCheckingKeys : public Platform::WindowHandler {
public:
    explicit CCheckingKeys(Platform::RunningCodeEvents& events) : m_events(events) {}
    void OnChar(char16_t character, unsigned, unsigned) override
    {
        typed += character;
        if (character != u'a')
            return;
        innerStop = m_events.HandleWatchingForStop(false);
        GdkEvent* escape = gtk_get_current_event();
        ASSERT_NE(escape, nullptr);
        escape->key.keyval = GDK_KEY_Escape;
        gdk_event_put(escape);
        gdk_event_free(escape);
    }
    std::u16string typed;
    bool innerStop = true;

private:
    Platform::RunningCodeEvents& m_events;
};

} // namespace

// A stop check inside a DoEvents hands the DoEvents its watch back: Escape
// pressed after the check, in the same DoEvents, stops the code rather than
// reaching the sheet.
TEST(StopCheckInput, EscapeAfterAStopCheckInsideDoEventsStillStopsTheCode)
{
    BRINDLE_REQUIRE_DISPLAY();
    Platform::RunningCodeEvents events;
    CCheckingKeys handler(events);
    auto window = RealDisplay::FocusedWindow(u"Typing", &handler);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(RealDisplay::RunQuietly("xdotool type 'a'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(events.HandleTakingStop(false));
    EXPECT_FALSE(handler.innerStop);
    EXPECT_EQ(handler.typed, u"a");
    window->SetHandler(nullptr);
    window->Close();
}

namespace {

// Keys typed and closes asked for, the close kept from happening.
class CTypedKeysAndCloses : public CTypedKeys {
public:
    bool OnCloseRequest() override
    {
        ++closes;
        return false;
    }
    int closes = 0;
};

} // namespace

// Before a box shows, the keys typed meanwhile are dropped, not kept for a
// later DoEvents (the box would take them, or they would start code inside
// it), while a close asked for reaches its window there: under the box's
// grab the toolkit would let it go. Escape is the user's stop.
TEST(StopCheckInput, BeforeABoxKeysAreDroppedAndACloseReachesItsWindow)
{
    BRINDLE_REQUIRE_DISPLAY();
    CTypedKeysAndCloses handler;
    auto window = RealDisplay::FocusedWindow(u"Typing", &handler);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(RealDisplay::RunQuietly("xdotool type --delay 5 'abc'"));
    ASSERT_TRUE(Platform::SendCloseRequest(window->NativeId()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Platform::RunningCodeEvents events;
    EXPECT_FALSE(events.HandleBeforeBox());
    EXPECT_EQ(handler.closes, 1) << "the close did not reach its window before the box";
    EXPECT_FALSE(events.HandleTakingStop(false));
    EXPECT_EQ(handler.typed, u"") << "keys waiting before a box were kept or handled";
    EXPECT_EQ(handler.closes, 1);
    ASSERT_TRUE(RealDisplay::RunQuietly("xdotool key Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(events.HandleBeforeBox());
    window->SetHandler(nullptr);
    window->Close();
}
