// Macros the main frame runs on its own: procedures that OnKey gave to
// keys, and selection-change handlers driven by the grid view.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Utf.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/Project.h"
#include "platform/HeadlessWindow.h"
#include "tools/tests/DialogTestSupport.h"
#include "vba/Engine.h"

namespace AppTest {
namespace {

// Both code strings go into the XML as element text without escaping, so a macro passed here must
// not contain < or &; double quotes do no harm there. The sheet's code goes into an object module
// with the sheet's own name, and that is where the grid's event handlers are put.
std::string FrameMacroBook(const std::string& code, const std::string& sheetCode)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-test-0003\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
           code + "</Code></CodeModule><ObjectModule name=\"Sheet1\"><Code>" + sheetCode +
           "</Code></ObjectModule></Modules></Project></Book>";
}

// Starts the program on a book with macros, puts its main frame on a headless window and collects
// the errors the program would report. A test checks a macro by what it leaves in A1 and in
// reports.
class FrameMacroFixture : public CStartedProgram {
protected:
    // An ASSERT that fails in here ends only Open, not the test body that called it, which is why
    // TearDown still has to check frame for null.
    void Open(const std::string& code, const std::string& sheetCode = "")
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", FrameMacroBook(code, sheetCode)}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        frame = Quillan::CFrames::Main();
        ASSERT_NE(frame, nullptr);
        frame->AttachSystemWindow(window);
        auto* application = dynamic_cast<Quillan::CApplication*>(&Spreadsheet::Application::Instance());
        ASSERT_NE(application, nullptr);
        // Each reported error is kept as its number, a space and its message, for example "28 Out
        // of stack space", so a test can compare both at once.
        application->showErrorReport = [this](const Spreadsheet::Vba::Error& error) {
            reports.push_back(std::to_string(error.number) + " " + Utils::ToUtf8(error.message));
        };
        // The keys pressed on the frame's window carry their modifiers.
        Platform::SetInput(&clock);
        // The window needs the focus first, then the frame hands it on to the grid; the keys a
        // test presses afterwards are meant for the cells.
        window.FocusIn();
        frame->FocusMainView();
    }
    void TearDown() override
    {
        // The input source is taken away while the clock still exists, and the frame lets go of
        // the window before the base class shuts the program down. Both objects are fixture
        // members and die only after this method.
        Platform::SetInput(nullptr);
        if (frame && frame->GetWindow())
            frame->Detach();
        CStartedProgram::TearDown();
    }
    void Run(const char16_t* procedure) { VBE::CEngine::Instance().RunMacro(procedure, book, false); }
    // Gives an empty string for a missing sheet, a missing cell and an empty cell alike, so an
    // empty result does not tell whether the cell exists.
    std::u16string A1() const
    {
        const auto* sheet = dynamic_cast<const Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(0, 0) : nullptr;
        return cell ? cell->Value().ToString() : std::u16string();
    }

    // Declared before the window, whose initializer takes it: members are built in this order and
    // destroyed in reverse, so the clock outlives the window.
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {1000, 700}, {50, 60}};
    Spreadsheet::Book* book = nullptr;
    Quillan::CFrame* frame = nullptr;
    std::vector<std::string> reports;
};

// Virtual-key codes: a letter's code is that of its capital in ASCII, so 0x4B is K and 0x4D is M.
constexpr unsigned kKeyK = 0x4B;
constexpr unsigned kKeyM = 0x4D;
constexpr unsigned kKeyF5 = 0x74;

TEST_F(FrameMacroFixture, AnAssignedKeyRunsItsProcedureWithExactlyItsModifiers)
{
    // Made first: its clock must not take the keys' modifiers over.
    dialog_test::CScriptedWindows windows;
    // In an OnKey string ^ stands for Ctrl and % for Alt. Mark adds 1 to A1 each time, so the
    // cell's number is the count of runs so far. Unassign leaves out the procedure, which gives
    // the key back to the program.
    Open("Sub Assign()\n"
         "    Application.OnKey \"^k\", \"Mark\"\n"
         "    Application.OnKey \"{F5}\", \"Mark\"\n"
         "    Application.OnKey \"%m\", \"Mark\"\n"
         "End Sub\n"
         "Sub Unassign()\n"
         "    Application.OnKey \"^k\"\n"
         "End Sub\n"
         "Sub Mark()\n"
         "    Range(\"A1\").Value = Range(\"A1\").Value + 1\n"
         "End Sub\n");
    Run(u"Assign");
    window.KeyDown(kKeyK, {true, false});
    EXPECT_EQ(A1(), u"1");
    // The same letter with other modifiers, or none, is not the assigned key
    // (a plain letter starts editing the cell, which Escape ends).
    window.KeyDown(kKeyK, {true, true});
    window.KeyDown(kKeyK);
    window.KeyDown(27);
    EXPECT_EQ(A1(), u"1");
    // An assignment takes the key from the program: F5 opens no Go To.
    window.KeyDown(kKeyF5);
    EXPECT_EQ(A1(), u"2");
    EXPECT_TRUE(windows.made.empty());

    // Alt comes with the key message: Alt+M is assigned, Alt+K is not.
    window.KeyDown(kKeyK, {true, false, true});
    // Ctrl is held here as well, so the added Alt alone is enough to keep ^k from matching, and
    // the count stays at 2.
    EXPECT_EQ(A1(), u"2");
    window.KeyDown(kKeyM, {false, false, true});
    EXPECT_EQ(A1(), u"3");

    Run(u"Unassign");
    window.KeyDown(kKeyK, {true, false});
    EXPECT_EQ(A1(), u"3");
    EXPECT_TRUE(reports.empty());
}

TEST_F(FrameMacroFixture, AssignedKeysWaitWhileACellIsEdited)
{
    // Mark writes to B1 rather than A1, so a run of the macro cannot be mixed up with the text
    // being typed into A1.
    Open("Sub Assign()\n"
         "    Application.OnKey \"^k\", \"Mark\"\n"
         "End Sub\n"
         "Sub Mark()\n"
         "    Range(\"B1\").Value = 1\n"
         "End Sub\n");
    Run(u"Assign");
    // The key 0x37 and the character 7 together start the edit, as a real key press would; the
    // next assertion makes sure of it before Ctrl+K is tried.
    window.KeyDown(0x37);
    window.Char(u'7');
    ASSERT_TRUE(frame->BarSite().IsEditing());
    window.KeyDown(kKeyK, {true, false});
    window.KeyDown(13);
    EXPECT_EQ(A1(), u"7");
    const auto* sheet = dynamic_cast<const Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    // Row 0, column 1 is B1. It is looked at after Enter has ended the edit, so the macro neither
    // ran during the edit nor was kept back to run afterwards.
    EXPECT_EQ(sheet->FindCell(0, 1), nullptr);
}

TEST_F(FrameMacroFixture, ASelectionChangeHandlerThatSelectsAgainEndsWithOneOutOfStackReport)
{
    // C3 is in row 3, so the handler selects D4; that is in row 4, so the next call selects C3
    // again. Each selection differs from the last one and raises the event anew, inside the
    // handler that made it, until the stack is used up.
    Open("Sub Start()\n"
         "    Range(\"C3\").Select\n"
         "End Sub\n",
         "Sub Worksheet_SelectionChange(ByVal Target)\n"
         "    Range(\"A1\").Value = Range(\"A1\").Value + 1\n"
         "    If Target.Row = 3 Then Range(\"D4\").Select Else Range(\"C3\").Select\n"
         "End Sub\n");
    Run(u"Start");
    // However many handlers are nested when the error comes, it must reach the user once, not once
    // for each level.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "28 Out of stack space");
    // The handler ran many times over before the stack ran out.
    EXPECT_GT(std::stoi(Utils::ToUtf8(A1())), 10);
}

TEST_F(FrameMacroFixture, TheProgramsWindowScrollsItsTabsQuietlyAndKeepsTheOtherMembers)
{
    // The two calls only have to pass without an error, once for each named argument. Reading Zoom
    // afterwards shows that the window object still answers its other members: A1 gets 100.
    Open("Sub Tabs()\n"
         "    ActiveWindow.ScrollWorkbookTabs Sheets:=1\n"
         "    ActiveWindow.ScrollWorkbookTabs Position:=1\n"
         "    Range(\"A1\").Value = ActiveWindow.Zoom\n"
         "End Sub\n");
    Run(u"Tabs");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(A1(), u"100");
}

} // namespace
} // namespace AppTest
