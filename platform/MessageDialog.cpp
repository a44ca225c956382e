#include "platform/MessageDialog.h"

#include "platform/GtkToplevel.h"
#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/Utf8Text.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

namespace message_dialog_detail {

MessageScript& Script()
{
    static MessageScript script;
    return script;
}

struct Button {
    const char* label;
    int answer;
};

std::vector<Button> Buttons(unsigned flags)
{
    switch (flags & 0xF) {
    case 1: return {{"_OK", 1}, {"_Cancel", 2}};
    case 2: return {{"_Abort", 3}, {"_Retry", 4}, {"_Ignore", 5}};
    case 3: return {{"_Yes", 6}, {"_No", 7}, {"_Cancel", 2}};
    case 4: return {{"_Yes", 6}, {"_No", 7}};
    case 5: return {{"_Retry", 4}, {"_Cancel", 2}};
    default: return {{"_OK", 1}};
    }
}

GtkMessageType Icon(unsigned flags)
{
    switch (flags & 0x70) {
    case 16: return GTK_MESSAGE_ERROR;
    case 32: return GTK_MESSAGE_QUESTION;
    case 48: return GTK_MESSAGE_WARNING;
    case 64: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
    }
}

// Closing the dialog by its frame answers Cancel when there is one, else the
// only button's answer.
int ClosedAnswer(const std::vector<Button>& buttons)
{
    for (const Button& button : buttons)
        if (button.answer == 2)
            return 2;
    return buttons.size() == 1 ? buttons.front().answer : 2;
}

// A box shows at most this many lines of this many characters, and this
// many characters in all: a formula of ten thousand characters or a list of
// thousands of lines would otherwise make a box larger than any screen,
// with its buttons out of reach. What is cut ends in an ellipsis.
constexpr std::size_t kShownLineLength = 300;
constexpr std::size_t kShownLines = 30;
constexpr std::size_t kShownCharacters = 2400;
// The width the text wraps at, in characters.
constexpr int kWrapWidthChars = 80;

std::u16string ShownText(const std::u16string& text)
{
    std::u16string shown;
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        if (lines == kShownLines || shown.size() >= kShownCharacters) {
            shown += u'\u2026';
            break;
        }
        const std::size_t room = std::min(kShownLineLength, kShownCharacters - shown.size());
        if (lines > 0)
            shown += u'\n';
        const std::size_t length = end - start;
        shown.append(text, start, std::min(length, room));
        if (length > room)
            shown += u'\u2026';
        ++lines;
        start = end + 1;
    }
    return shown;
}

// The texts of the dialog's message area wrap anywhere in a word, not only
// between words, and at a width that fits a screen.
void WrapMessageLabels(GtkWidget* dialog)
{
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child; child = child->next) {
        if (!GTK_IS_LABEL(child->data))
            continue;
        GtkLabel* label = GTK_LABEL(child->data);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(label, kWrapWidthChars);
    }
    g_list_free(children);
}

} // namespace message_dialog_detail

void SetMessageScript(MessageScript script) { message_dialog_detail::Script() = std::move(script); }

int FirstButtonAnswer(unsigned flags) { return message_dialog_detail::Buttons(flags).front().answer; }

int DefaultButtonAnswer(unsigned flags)
{
    const auto buttons = message_dialog_detail::Buttons(flags);
    const std::size_t chosen = (flags >> 8) & 0xF;
    return buttons[chosen < buttons.size() ? chosen : 0].answer;
}

int ShowMessageDialog(const MessageRequest& request, const Window* owner)
{
    using namespace message_dialog_detail;
    CountModalRun();
    if (Script())
        return Script()(request);
    if (!RealWindowsAvailable()) {
        std::fprintf(stderr, "%s\n", Platform::ToUtf8(request.text).c_str());
        return DefaultButtonAnswer(request.flags);
    }
    const std::vector<Button> buttons = Buttons(request.flags);
    GtkWidget* dialog = gtk_message_dialog_new(ToplevelOf(owner), GTK_DIALOG_MODAL, Icon(request.flags),
                                               GTK_BUTTONS_NONE, "%s", Platform::ToUtf8(ShownText(request.text)).c_str());
    WrapMessageLabels(dialog);
    gtk_window_set_title(GTK_WINDOW(dialog), Platform::ToUtf8(request.title).c_str());
    for (const Button& button : buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), button.label, button.answer);
    // Enter presses the default button and it has the focus, so a key
    // pressed by habit answers what the caller chose as the safe answer.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), DefaultButtonAnswer(request.flags));
    if (GtkWidget* chosen = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), DefaultButtonAnswer(request.flags)))
        gtk_widget_grab_focus(chosen);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response > 0 ? response : ClosedAnswer(buttons);
}

} // namespace Platform
