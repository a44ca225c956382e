#pragma once
// The program's start and end: the application object, the order of
// start-up (window manager, application singleton, image painter, the four
// storages, control views, the packed book, the main frame, the command
// bars), the guarded main loop and the order of shut-down; and the About box.

#include "foundation/EventReceiver.h"
#include "platform/Clipboard.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace Quillan {

class CShapeMacros;

// Every window of the program carries this class name.
inline constexpr const char* kProgramClassName = "Velmora.Brindle.App.1";

class CQuillanApp : public EventService::CReceiver {
public:
    CQuillanApp();
    ~CQuillanApp() override;

    // False when no book opened ("Invalid file" has been shown): the program
    // ends without a main loop.
    bool InitInstance();
    // The main loop, until the last frame closes; a failure inside a
    // callback is shown and the loop goes on.
    void Run();
    int ExitInstance();

    // True when the command was handled: "qvrCmd.Help.About" (any case)
    // shows the About box.
    virtual bool ExecuteCommand(const std::u16string& name);
    // The application's menu bars.
    virtual void CreateCommandBars();
    // Command-bar commands as they are executed.
    void OnEventFired(const EventService::CEvent& event) override;

    // The program file the packed book comes from; the running program's by
    // default.
    void SetProgramPath(std::string path) { m_programPath = std::move(path); }

private:
    std::string m_programPath;
    // Runs the macros of the opened book's sheet shapes.
    std::vector<std::unique_ptr<CShapeMacros>> m_shapeMacros;
    // The desktop's clipboard while the program runs, so that what the user
    // copies reaches other programs and theirs can be pasted.
    std::unique_ptr<Platform::IClipboard> m_desktopClipboard;
};

// The About box's texts: the product line, description, copyright, company
// and the caption, from the active book's product information.
struct AboutTexts {
    std::array<std::u16string, 4> lines{u"Product Name + Version", u"Product Description", u"Copyright",
                                        u"Company"};
    std::u16string caption = u"About Quillan";
};
AboutTexts MakeAboutTexts(const Spreadsheet::Book* activeBook);
void ShowAboutBox();

// The whole program: start, loop, end; the process's exit status.
int RunProgram();

} // namespace Quillan
