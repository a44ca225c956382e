#include "platform/MessageDialog.h"

#include "platform/GtkToplevel.h"
#include "platform/RealWindow.h"
#include "platform/Utf8Text.h"

#include <gtk/gtk.h>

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
    if (Script())
        return Script()(request);
    if (!RealWindowsAvailable()) {
        std::fprintf(stderr, "%s\n", Platform::ToUtf8(request.text).c_str());
        return DefaultButtonAnswer(request.flags);
    }
    const std::vector<Button> buttons = Buttons(request.flags);
    GtkWidget* dialog = gtk_message_dialog_new(ToplevelOf(owner), GTK_DIALOG_MODAL, Icon(request.flags),
                                               GTK_BUTTONS_NONE, "%s", Platform::ToUtf8(request.text).c_str());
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
