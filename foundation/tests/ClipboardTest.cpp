/*
 * Checks the clipboard text functions against clipboards installed through Platform::SetClipboard
 * rather than the system's own. The fixture installs an in-memory clipboard before each test and
 * removes it afterwards. One test swaps in a clipboard that refuses everything, then puts the
 * first back to see what it still holds.
 */
#include "foundation/Clipboard.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

using namespace Utils;

namespace {

// Stands for a clipboard that another program holds open.
class BusyClipboard final : public Platform::IClipboard {
public:
    bool SetText(std::u16string_view) override { return false; }
    bool GetText(std::u16string&) override { return false; }
    bool HasText() override { return false; }
};

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetClipboard(&m_clipboard); }
    void TearDown() override { Platform::SetClipboard(nullptr); }
    Platform::InMemoryClipboard m_clipboard;
};

} // namespace

TEST_F(ClipboardTest, SetGetAndAvailable)
{
    // Reading an empty clipboard succeeds: the old text is replaced by an empty string, although
    // no text is reported as available.
    std::u16string text = u"stale";
    EXPECT_FALSE(IsClipboardTextAvailable());
    EXPECT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, u"");

    SetClipboardText(u"a\tb\r\n\u4E2D");
    EXPECT_TRUE(IsClipboardTextAvailable());
    EXPECT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, u"a\tb\r\n\u4E2D");

    // The clipboard's text ends at its terminator, as on every system clipboard.
    SetClipboardText(std::u16string_view(u"ab\0cd", 5));
    EXPECT_EQ(GetClipboardText(), u"ab");

    SetClipboardText(u"");
    // Text that was set but is empty still counts as available.
    EXPECT_TRUE(IsClipboardTextAvailable());
    EXPECT_EQ(GetClipboardText(), u"");
}

TEST_F(ClipboardTest, BusyClipboardIsLeftAlone)
{
    SetClipboardText(u"kept");
    BusyClipboard busy;
    Platform::SetClipboard(&busy);
    SetClipboardText(u"lost");
    std::u16string text = u"unchanged";
    EXPECT_FALSE(GetClipboardText(text));
    // This overload has no result flag, so a refused read comes back as empty text.
    EXPECT_EQ(GetClipboardText(), u"");
    EXPECT_FALSE(IsClipboardTextAvailable());

    Platform::SetClipboard(&m_clipboard);
    EXPECT_EQ(GetClipboardText(), u"kept");
}
