/*
 * Checks that a console joins its lines into one text, prefixes them, stops at a size limit and
 * tells subscribers when the text changes. The fixture gives each test a fresh console with a
 * counting receiver subscribed to it, so a test writes lines and then compares both the text and
 * the count.
 */
#include "foundation/Console.h"
#include "foundation/EventReceiver.h"
#include "foundation/SharedPtr.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Spreadsheet;

namespace {

class ConsoleWindow : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == EventTypes::Console_TextChanged)
            ++refreshes;
    }
    int refreshes = 0;
};

struct ConsoleTest : testing::Test {
    // Both members are built before this body runs; window, declared last, is destroyed first.
    ConsoleTest() { window.Subscribe(console.Get()); }
    SharedPtr<Console> console = MakeShared<Console>();
    ConsoleWindow window;
};

} // namespace

TEST_F(ConsoleTest, PrefixedLinesAreJoinedAndAnnounced)
{
    console->WriteLine(u"plain");
    console->SetPrefix(u"VBA> ");
    console->WriteLine(u"first");
    // An empty line adds no text and sends no notice, so four writes give three refreshes.
    console->WriteLine(u"");
    console->WriteLine(u"second");
    EXPECT_EQ(console->Text(), u"plain\r\nVBA> first\r\nVBA> second");
    EXPECT_EQ(window.refreshes, 3);
}

TEST_F(ConsoleTest, TakesNoMoreLinesOnceTheLimitIsReached)
{
    const std::u16string line(999, u'x');
    console->WriteLine(line);
    console->WriteLine(line); // 999 + 2 + 999 = 2000
    ASSERT_EQ(console->Text().size(), 2000u);
    console->WriteLine(u"ignored");
    EXPECT_EQ(console->Text().size(), 2000u);
    // The refused third line sends no notice.
    EXPECT_EQ(window.refreshes, 2);

    // A line that starts below the limit is taken whole.
    Console other;
    other.WriteLine(std::u16string(1999, u'y'));
    other.WriteLine(u"whole line");
    EXPECT_EQ(other.Text().size(), 1999u + 2 + 10);
    other.WriteLine(u"ignored");
    EXPECT_EQ(other.Text().size(), 1999u + 2 + 10);
}

TEST_F(ConsoleTest, PrefixScopeRestoresThePreviousPrefix)
{
    console->SetPrefix(u"VBA> ");
    try {
        // Unwinding destroys the scope before the handler runs, which puts "VBA> " back.
        ConsolePrefix scope(*console, u"FC> ");
        console->WriteLine(u"#NAME?");
        throw std::runtime_error("compile failed");
    } catch (const std::runtime_error&) {
    }
    console->WriteLine(u"after");
    EXPECT_EQ(console->Text(), u"FC> #NAME?\r\nVBA> after");
}
