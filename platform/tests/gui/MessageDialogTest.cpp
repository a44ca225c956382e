// The system's message box on a real display: whatever its text, the box
// fits the screen with its buttons inside it.

#include "platform/MessageDialog.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The box as it was shown: its size, where it stood, and the screen's.
struct CMeasuredBox {
    int width = 0, height = 0, x = 0, y = 0;
    GdkRectangle screen{};
    std::string text, title;
    bool seen = false;
};

// Measures the shown message box, then answers it with its first button.
gboolean MeasureMessageBox(gpointer data)
{
    auto* box = static_cast<CMeasuredBox*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            continue;
        GtkWindow* window = GTK_WINDOW(item->data);
        gtk_window_get_size(window, &box->width, &box->height);
        gtk_window_get_position(window, &box->x, &box->y);
        gchar* text = nullptr;
        g_object_get(item->data, "text", &text, nullptr);
        box->text = text ? text : "";
        g_free(text);
        box->title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window))),
                                 &box->screen);
        box->seen = true;
        gtk_dialog_response(GTK_DIALOG(window), 1);
    }
    g_list_free(windows);
    return box->seen ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(MessageDialogOnScreen, AFormulaOfTenThousandCharactersFitsTheScreen)
{
    BRINDLE_REQUIRE_DISPLAY();
    std::u16string formula = u"=1+";
    while (formula.size() < 10000)
        formula += u"SUM(A1:B2)+";
    const std::u16string texts[] = {
        u"The formula contains an error.\n" + formula,
        std::u16string(4000, u'x') + u"\n" + std::u16string(200, u'\n') + u"end",
    };
    for (const std::u16string& text : texts) {
        CMeasuredBox box;
        g_timeout_add(50, MeasureMessageBox, &box);
        Platform::MessageRequest request;
        request.text = text;
        request.title = u"Brindle";
        request.flags = 16;
        EXPECT_EQ(Platform::ShowMessageDialog(request), 1);
        ASSERT_TRUE(box.seen);
        EXPECT_LE(box.width, box.screen.width);
        EXPECT_LE(box.height, box.screen.height);
        EXPECT_GT(box.width, 200);
    }
}

// A text the toolkit can't take whole (an unpaired surrogate, as VBA's
// ChrW(&HD800) makes) still shows, with the replacement character in its
// place, in the box and in its title.
TEST(MessageDialogOnScreen, AnUnpairedSurrogateShowsAsTheReplacementAndTheRestStays)
{
    BRINDLE_REQUIRE_DISPLAY();
    CMeasuredBox box;
    g_timeout_add(50, MeasureMessageBox, &box);
    Platform::MessageRequest request;
    request.text = std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)} + u"c";
    request.title = std::u16string{char16_t(0xDFFF), u'T'};
    request.flags = 0;
    EXPECT_EQ(Platform::ShowMessageDialog(request), 1);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
    EXPECT_EQ(box.title, "\xEF\xBF\xBDT");
}

} // namespace
