#pragma once
// The system's message box: a text, a title, a set of buttons and an icon,
// shown modal until the user answers. Flags and answers use the message-box
// numbers the rest of the program speaks (buttons in the low four bits: 0 OK,
// 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5
// Retry/Cancel; icons 16 error, 32 question, 48 warning, 64 information;
// 256 and 512 make the second or third button the default, else the first;
// answers 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
//
// A script installed for tests (and for runs without a display) answers in
// place of the dialog; without either the text goes to stderr and the
// answer is the default button's.

#include <functional>
#include <string>

namespace Platform {

class Window;

struct MessageRequest {
    std::u16string text;
    std::u16string title;
    unsigned flags = 0;
};

using MessageScript = std::function<int(const MessageRequest&)>;
// Replaces the script; an empty one shows real dialogs again.
void SetMessageScript(MessageScript script);

// The owner, when it is one of the program's real windows, stays behind.
int ShowMessageDialog(const MessageRequest& request, const Window* owner = nullptr);

// The answer of the first button of a flag set (OK, Abort, Yes or Retry).
int FirstButtonAnswer(unsigned flags);
// The answer of the flag set's default button.
int DefaultButtonAnswer(unsigned flags);

} // namespace Platform
