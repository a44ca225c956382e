// A VBA user form in a real window: a mouse click on its button runs the
// button's Click procedure, and typing into its text box runs the box's
// Change procedure, both writing cells of the book.

#include "app/Factory.h"
#include "app/Form.h"
#include "app/Frame.h"
#include "vba/objects/UserForm.h"

#include "app/gui_tests/InProcessBook.h"
#include "proxies/ControlProxyFactory.h"
#include "storage/xml/book/Storage.h"
#include "vba/objects/ObjectHost.h"

#include "controls/ControlPainter.h"
#include "foundation/BytesStream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Project.h"
#include "platform/Font.h"
#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"
#include "vba/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool RunXdoForForm(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

const char* const kFormBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"gui-forms-0001\" serial=\"5A\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
    "<Project><Forms><Form className=\"UserForm1\" caption=\"Order Form\" width=\"3000\" height=\"2000\" "
    "showModal=\"0\" startupPosition=\"2\"><Controls>"
    "<Button name=\"OK\" caption=\"OK\" left=\"100\" top=\"-100\" width=\"1000\" height=\"400\" />"
    "<TextBox name=\"TextBox1\" left=\"100\" top=\"-800\" width=\"2000\" height=\"300\" />"
    "</Controls></Form></Forms><Modules><CodeModule name=\"Module1\"><Code>"
    "Sub Open1(): UserForm1.Show: End Sub\n"
    "</Code></CodeModule><ObjectModule name=\"UserForm1\"><Code>"
    "Sub OK_Click(): Sheet1.Range(\"A1\").Value = \"clicked\": End Sub\n"
    "Sub TextBox1_Change(): Sheet1.Range(\"A2\").Value = TextBox1.Text: End Sub\n"
    "Sub UserForm_QueryClose(Cancel As Integer, CloseMode As Integer)\n"
    "    Sheet1.Range(\"A3\").Value = \"asked\": Cancel = True\nEnd Sub\n"
    "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule></Modules></Project></Book>";

class UserFormGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        app = new Spreadsheet::Application;
        in_process_book::InstallProgramServices(app);
        book = in_process_book::OpenXmlBook(*app, kFormBook);
        ASSERT_TRUE(book);
    }
    void TearDown() override
    {
        if (book)
            book->GetProject().Forms().Item(0)->Hide();
        in_process_book::CloseBookAndRemoveServices(app, book);
    }
    std::string Text(std::int32_t row) const
    {
        const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*book->GetSheets().Item(0u));
        const Spreadsheet::Cell* cell = sheet.FindCell(row, 0);
        return cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string();
    }

    Spreadsheet::Application* app = nullptr;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

TEST_F(UserFormGui, AClickRunsTheButtonsProcedureAndTypingTheBoxsChange)
{
    VBE::CEngine::Instance().RunMacro(u"Open1", book.Get());
    auto& form = dynamic_cast<WinLib::CForm<VBE::CForm<Spreadsheet::Vba::Form>>&>(*book->GetProject().Forms().Item(0));
    Platform::RealWindow* window = form.Dialog().DialogWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Platform::PumpEvents([&] { return window->NativeId() != 0 && window->IsVisible(); }, 3000));
    Platform::PumpEvents([] { return false; }, 500);
    const auto clickAt = [&](Platform::IntPoint client) {
        const Platform::IntPoint at = window->ClientToScreen(client);
        return RunXdoForForm("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                             " click 1");
    };
    // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down.
    ASSERT_TRUE(clickAt({30, 25}));
    EXPECT_TRUE(Platform::PumpEvents([&] { return Text(0) == "clicked"; }, 3000));
    // The text box: 0.8 to 1.1 inch down.
    ASSERT_TRUE(clickAt({40, 90}));
    Platform::PumpEvents([] { return false; }, 300);
    ASSERT_TRUE(RunXdoForForm("xdotool type --delay 30 'abc'"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return Text(1) == "abc"; }, 3000)) << Text(1);
}

// The close of a modeless form asked inside a deeper loop (a callback of a
// loop run inside a callback of the form's own) runs none of the form's
// code there and leaves the form; asked from the form's own loop it asks
// the form's QueryClose. The model's application here is a plain one, not
// the program's: the check is the form's all the same.
TEST_F(UserFormGui, ACloseAskedInsideADeeperLoopRunsNoneOfTheFormsCode)
{
    VBE::CEngine::Instance().RunMacro(u"Open1", book.Get());
    auto& form = dynamic_cast<WinLib::CForm<VBE::CForm<Spreadsheet::Vba::Form>>&>(*book->GetProject().Forms().Item(0));
    Platform::RealWindow* window = form.Dialog().DialogWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Platform::PumpEvents([&] { return window->NativeId() != 0 && window->IsVisible(); }, 3000));
    Platform::Timeouts timers;
    std::optional<bool> deeper;
    timers.Start(0, [&] {
        timers.Start(0, [&] { deeper = form.Dialog().OnCloseRequest(); });
        Platform::PumpEvents([&] { return deeper.has_value(); }, 3000);
    });
    ASSERT_TRUE(Platform::PumpEvents([&] { return deeper.has_value(); }, 5000));
    EXPECT_FALSE(*deeper) << "the form closed inside the deeper loop";
    EXPECT_EQ(Text(2), "") << "the form's code ran inside the deeper loop";
    std::optional<bool> own;
    timers.Start(0, [&] { own = form.Dialog().OnCloseRequest(); });
    ASSERT_TRUE(Platform::PumpEvents([&] { return own.has_value(); }, 3000));
    EXPECT_FALSE(*own) << "QueryClose set Cancel";
    EXPECT_EQ(Text(2), "asked");
}

} // namespace
