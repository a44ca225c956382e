#pragma once
// The application singleton as this program makes it: its factory is the
// application's, its message boxes are the system's, and the workbook
// engine runs the books' VBA.

#include "model/Application.h"

namespace Quillan {

class CApplication : public Spreadsheet::Application {
public:
    CApplication();

    // The system message box over the main frame; an empty title is the
    // application's caption.
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override;
};

} // namespace Quillan
