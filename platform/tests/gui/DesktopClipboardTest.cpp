// The desktop clipboard against another program (xclip) on a virtual display.

#include "platform/Clipboard.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the command while the main loop serves selection requests; its
// standard output, or nothing after five seconds.
std::string RunServing(std::vector<const char*> argv)
{
    argv.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid, nullptr, &out, nullptr, nullptr))
        return "<spawn failed>";
    bool done = false;
    g_child_watch_add(pid, [](GPid child, gint, gpointer flag) { *static_cast<bool*>(flag) = true; g_spawn_close_pid(child); }, &done);
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    std::string text;
    char buffer[256];
    for (ssize_t n; done && (n = read(out, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out);
    return text;
}

void Spin(bool& until)
{
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!until && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace

// The desktop's clipboard, on a display.
class DesktopClipboard : public testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr)) {
            // Under CI a missing display is a failure, by hand a skip.
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true")
                FAIL() << "no display to open windows on";
            GTEST_SKIP() << "no display";
        }
        clipboard = Platform::NewDesktopClipboard();
        ASSERT_NE(clipboard, nullptr);
    }

    std::unique_ptr<Platform::IClipboard> clipboard;
};

TEST_F(DesktopClipboard, AnotherProgramReadsTheOfferAndTakesTheClipboard)
{
    int renders = 0;
    bool lost = false;
    ASSERT_TRUE(clipboard->OfferText(
        [&] {
            ++renders;
            return std::u16string(u"1\t2\r\n3\t\u00E9");
        },
        [&] { lost = true; }));
    EXPECT_TRUE(clipboard->IsOwner());
    EXPECT_EQ(renders, 0); // nothing is rendered before someone asks

    EXPECT_EQ(RunServing({"xclip", "-selection", "clipboard", "-o"}), "1\t2\r\n3\t\xC3\xA9");
    EXPECT_GE(renders, 1);
    EXPECT_FALSE(lost);

    // xclip stays in the background (its output closed, so that nothing
    // waits on it) as the new owner until it loses the selection.
    RunServing({"sh", "-c", "printf other | xclip -selection clipboard -i >/dev/null 2>&1"});
    Spin(lost);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(clipboard->IsOwner());
    std::u16string text;
    EXPECT_TRUE(clipboard->GetText(text));
    EXPECT_EQ(text, u"other");
    clipboard->SetText(u"done"); // ends the background xclip
}

// A cell text holding half of a surrogate pair reaches the other program
// with the replacement character in that place, not as an empty clipboard.
TEST_F(DesktopClipboard, AnUnpairedSurrogateReachesAnotherProgramAsTheReplacement)
{
    ASSERT_TRUE(clipboard->OfferText([] { return std::u16string{u'x', char16_t(0xD83D), u'\t', u'y'}; }, [] {}));
    EXPECT_EQ(RunServing({"xclip", "-selection", "clipboard", "-o"}), "x\xEF\xBF\xBD\ty");
}
