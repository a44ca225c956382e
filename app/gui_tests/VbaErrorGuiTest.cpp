// A macro that fails with no error handler of its own shows the program's
// error window in a real display; its Close button ends it and the macro's
// run returns.

#include "app/Application.h"
#include "app/Factory.h"
#include "app/Frame.h"

#include "app/gui_tests/InProcessBook.h"
#include "proxies/ControlProxyFactory.h"
#include "storage/xml/book/Storage.h"
#include "vba/objects/ObjectHost.h"

#include "controls/ControlPainter.h"
#include "foundation/BytesStream.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/Project.h"
#include "platform/Font.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"
#include "vba/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool RunXdoForError(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

const char* const kFailingBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"gui-error-0001\" serial=\"5A\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
    "<Project><Modules><CodeModule name=\"Module1\"><Code>"
    "Sub Fails()\nb = 0\nx = 1 Mod b\nSheet1.Range(\"A1\").Value = \"not reached\"\nEnd Sub\n"
    "</Code></CodeModule></Modules></Project></Book>";

// Waits, without blocking the loop the window runs in, for the error
// window; then focuses it and presses Close, the second button in tab order
// (Send Report holds the focus first).
void PressCloseOnTheErrorWindow(Platform::Timeouts& timers, bool& pressed, int tries = 40)
{
    timers.Start(250, [&timers, &pressed, tries] {
        if (!RunXdoForError("xdotool search --onlyvisible --name '^Error$'")) {
            if (tries > 0)
                PressCloseOnTheErrorWindow(timers, pressed, tries - 1);
            return;
        }
        pressed = RunXdoForError("xdotool search --onlyvisible --name '^Error$' windowfocus --sync") &&
                  RunXdoForError("xdotool key Tab") && RunXdoForError("xdotool key Return");
    });
}

class VbaErrorGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        app = new Quillan::CApplication;
        in_process_book::InstallProgramServices(app);
        book = in_process_book::OpenXmlBook(*app, kFailingBook);
        ASSERT_TRUE(book);
    }
    void TearDown() override
    {
        in_process_book::CloseBookAndRemoveServices(app, book);
    }

    Quillan::CApplication* app = nullptr;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Platform::Timeouts timers;
};

TEST_F(VbaErrorGui, AnUnhandledErrorShowsTheErrorWindowAndCloseEndsIt)
{
    bool pressed = false;
    PressCloseOnTheErrorWindow(timers, pressed);
    // Should Return not reach Close, Escape still ends the window, and the
    // test fails instead of waiting for ever.
    bool escaped = false;
    const unsigned safety = timers.Start(10000, [&escaped] {
        escaped = RunXdoForError("xdotool search --onlyvisible --name '^Error$' windowfocus --sync key Escape");
    });
    VBE::CEngine::Instance().RunMacro(u"Fails", book.Get(), false);
    timers.Stop(safety);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(escaped);
    // The failing statement ended the macro.
    const Spreadsheet::Cell* a1 = dynamic_cast<const Spreadsheet::Datasheet&>(*book->GetSheets().Item(0u)).FindCell(0, 0);
    EXPECT_TRUE(!a1 || a1->Value().IsEmpty());
}

} // namespace
