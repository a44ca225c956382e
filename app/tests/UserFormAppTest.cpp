// User forms of a started program: shown from VBA in their dialog, clicked
// and typed into through the form host, and list boxes bound to cells.

#include "AppTestSupport.h"
#include "tools/tests/DialogTestSupport.h"

#include "app/Application.h"
#include "app/Form.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/ModelEventTypes.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Project.h"
#include "platform/GoldenImage.h"
#include "vba/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace AppTest;
namespace V = Spreadsheet::Vba;
namespace VC = Spreadsheet::Vba::Controls;

std::string UserFormBook(const std::string& cells, const std::string& controls, const std::string& formCode,
                         const std::string& code)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-forms-0001\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>" +
           cells +
           "</Cells></Datasheet></Sheets>"
           "<Project><Forms><Form className=\"UserForm1\" caption=\"Order\" width=\"3000\" height=\"2000\" "
           "showModal=\"0\" startupPosition=\"0\"><Controls>" +
           controls +
           "</Controls></Form></Forms><Modules><CodeModule name=\"Module1\"><Code>" + code +
           "</Code></CodeModule><ObjectModule name=\"UserForm1\"><Code>" + formCode +
           "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule></Modules></Project></Book>";
}

class UserFormApp : public CStartedProgram {
protected:
    void StartBook(const std::string& xml)
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", xml}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        ASSERT_EQ(Utf(book->GetConsole().Text()), "");
    }
    static std::string Utf(const std::u16string& text) { return Utils::ToUtf8(text); }
    void Run(const char16_t* macro) { VBE::CEngine::Instance().RunMacro(macro, book); }
    V::Form& Form() const { return *book->GetProject().Forms().Item(0); }
    template <class T>
    T& Control(const char16_t* name) const
    {
        for (unsigned i = 0; i < Form().Count(); ++i)
            if (Form().Item(i)->Name() == name)
                return dynamic_cast<T&>(*Form().Item(i));
        throw std::runtime_error("no control");
    }
    Spreadsheet::Datasheet& Sheet() const
    {
        return dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(0u));
    }
    std::string Text(std::int32_t row, std::int32_t column) const
    {
        const Spreadsheet::Cell* cell = Sheet().FindCell(row, column);
        return cell ? Utf(cell->Value().ToString()) : std::string();
    }
    void Put(std::int32_t row, std::int32_t column, const _st_variant& value)
    {
        Sheet().GetCell(row, column, true)->SetValue(value);
    }
    // A program of its own for the book runs Open1 and ends; the messages
    // it showed stay.
    void RunOpen1InItsOwnProgram(const std::string& xml)
    {
        Quillan::CQuillanApp program;
        program.SetProgramPath(
            WriteProgram(AddResources(MinimalElf(), WithTrailer(MakeArchive({{"book.xml", xml}}))).bytes));
        ASSERT_TRUE(program.InitInstance());
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        messages.clear();
        Run(u"Open1");
        booksAfterRun = Spreadsheet::Application::Instance().GetBooks().Count();
        program.ExitInstance();
        book = nullptr;
        windows.made.clear();
    }

    dialog_test::CScriptedWindows windows;
    Spreadsheet::Book* book = nullptr;
    // The books still open when Open1 returned, before the program ended.
    unsigned booksAfterRun = 0;
};

TEST_F(UserFormApp, ClicksAndTypingThroughTheFormHostRunTheFormsProcedures)
{
    StartBook(UserFormBook(
        "",
        "<Button name=\"OK\" caption=\"OK\" left=\"0\" top=\"0\" width=\"1000\" height=\"400\" />"
        "<TextBox name=\"TextBox1\" left=\"0\" top=\"-600\" width=\"2000\" height=\"300\" />",
        "Sub UserForm_Initialize(): Sheet1.Range(\"A1\").Value = Sheet1.Range(\"A1\").Value + 1: End Sub\n"
        "Sub OK_Click(): Sheet1.Range(\"A2\").Value = \"clicked \" &amp; TypeName(Me): End Sub\n"
        "Sub TextBox1_Change(): Sheet1.Range(\"A3\").Value = TextBox1.Text: End Sub\n"
        "Sub TextBox1_KeyPress(KeyAscii): If KeyAscii = 97 Then KeyAscii = 0\nEnd Sub\n",
        "Sub Open1(): UserForm1.Show: End Sub\n"));
    Run(u"Open1");
    Run(u"Open1");
    EXPECT_EQ(Text(0, 0), "1");
    ASSERT_EQ(windows.made.size(), 1u);
    Platform::HeadlessWindow& window = windows.made[0]->Headless();
    window.LButtonDown({20, 10});
    window.LButtonUp({20, 10});
    EXPECT_EQ(Text(1, 0), "clicked Form");
    window.LButtonDown({20, 65});
    window.LButtonUp({20, 65});
    for (char16_t c : std::u16string(u"abc"))
        window.Char(c);
    EXPECT_EQ(Control<VC::TextBox>(u"TextBox1").Text(), u"bc");
    EXPECT_EQ(Text(2, 0), "bc");
}

TEST_F(UserFormApp, ListsFillFromTheirRangeAndFollowTheirCell)
{
    StartBook(UserFormBook(
        "<c c=\"0\" r=\"0\" s=\"Name\" /><c c=\"1\" r=\"0\" s=\"Qty\" /><c c=\"2\" r=\"0\" s=\"x\" />"
        "<c c=\"3\" r=\"0\" s=\"y\" />"
        "<c c=\"0\" r=\"1\" s=\"a\" /><c c=\"1\" r=\"1\" v=\"1\" /><c c=\"0\" r=\"2\" s=\"b\" />"
        "<c c=\"1\" r=\"2\" v=\"2\" /><c c=\"0\" r=\"3\" s=\"c\" /><c c=\"1\" r=\"3\" v=\"3\" />"
        "<c c=\"0\" r=\"4\" s=\"d\" /><c c=\"3\" r=\"1\" s=\"c\" /><c c=\"3\" r=\"2\" s=\"b\" />",
        "<ListBox name=\"List1\" rowSource=\"Sheet1!A2:B5\" controlSource=\"Sheet1!D2\" />"
        "<ListBox name=\"List2\" rowSource=\"Sheet1!A1:D1\" />"
        "<ComboBox name=\"Combo1\" rowSource=\"Sheet1!A2:A5\" controlSource=\"Sheet1!D3\" />",
        "",
        "Sub Formula(): Sheet1.Range(\"B5\").Formula = \"=B4*10\": End Sub\n"
        "Sub Change(): Sheet1.Range(\"B4\").Value = 7: End Sub\n"
        "Sub Shorter(): UserForm1.List1.RowSource = \"Sheet1!A2:B3\": End Sub\n"));
    auto& list = Control<VC::List>(u"List1");
    ASSERT_EQ(list.Rows()->Count(), 4u);
    EXPECT_EQ(list.GetColumns()->Count(), 2u);
    EXPECT_EQ(list.Rows()->Item(3)->Value(0).ToString(), u"d");
    EXPECT_EQ(list.Rows()->Item(1)->Value(1).ToDouble(), 2.0);
    EXPECT_EQ(list.GetColumns()->Item(1)->Caption(), u"Qty");
    auto& across = Control<VC::List>(u"List2");
    ASSERT_EQ(across.Rows()->Count(), 4u);
    EXPECT_EQ(across.Rows()->Item(3)->Value(0).ToString(), u"y");
    EXPECT_EQ(across.Rows()->Item(3)->ColumnCount(), 1u);

    // The linked cell chose the row at opening; the combo took its cell too.
    EXPECT_EQ(list.Rows()->ListIndex(), 2u);
    EXPECT_EQ(Control<VC::ComboBox>(u"Combo1").Rows()->ListIndex(), 1u);
    EXPECT_EQ(Control<VC::ComboBox>(u"Combo1").Text(), u"b");

    // The cell moves the selection; the selection writes the cell once.
    Put(1, 3, _st_variant(u"b"));
    EXPECT_EQ(list.Rows()->ListIndex(), 1u);
    struct CCellWrites : EventService::CReceiver {
        void OnEventFired(const EventService::CEvent& event) override
        {
            writes += event.GetId() == Spreadsheet::EventTypes::Cell_ValueChanged;
        }
        int writes = 0;
    } writes;
    writes.Subscribe(book->BookSender());
    list.Rows()->SetListIndex(0);
    EXPECT_EQ(writes.writes, 1);
    EXPECT_EQ(Text(1, 3), "a");
    EXPECT_EQ(list.Rows()->ListIndex(), 0u);
    writes.UnsubscribeAll();

    // A recalculation shows the range's new values and keeps the selection.
    Run(u"Formula");
    list.Rows()->SetListIndex(3);
    Run(u"Change");
    EXPECT_EQ(list.Rows()->Item(3)->Value(1).ToDouble(), 70.0);
    EXPECT_EQ(list.Rows()->ListIndex(), 3u);

    // A shorter range from VBA refills the list.
    Run(u"Shorter");
    EXPECT_EQ(list.Rows()->Count(), 2u);
}

// Cells written with events off are announced by range when events come
// back on: a list bound to one of them shows its new value whichever route
// wrote it.
TEST_F(UserFormApp, ABoundListFollowsItsCellWrittenWithEventsOff)
{
    const struct {
        const char* what;
        const char* code;
    } routes[] = {
        {"a cell copied onto it", "Sheet1.Range(\"E1\").Copy Sheet1.Range(\"D3\")"},
        {"a cell copied, then pasted", "Sheet1.Range(\"E1\").Copy\n    Sheet1.Range(\"D3\").PasteSpecial"},
        {"a cell cut onto it", "Sheet1.Range(\"E1\").Cut Sheet1.Range(\"D3\")"},
        {"a replace", "Sheet1.Range(\"D1:D5\").Replace \"b\", \"c\""},
        {"code with events off",
         "Application.EnableEvents = False\n    Sheet1.Range(\"D3\").Value = \"c\"\n"
         "    Application.EnableEvents = True"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        StartBook(UserFormBook("<c c=\"0\" r=\"1\" s=\"a\" /><c c=\"0\" r=\"2\" s=\"b\" /><c c=\"0\" r=\"3\" s=\"c\" />"
                               "<c c=\"3\" r=\"2\" s=\"b\" /><c c=\"4\" r=\"0\" s=\"c\" />",
                               "<ComboBox name=\"Combo1\" rowSource=\"Sheet1!A2:A4\" controlSource=\"Sheet1!D3\" />",
                               "",
                               std::string("Sub Go()\n    ") + route.code + "\nEnd Sub\n"));
        auto& combo = Control<VC::ComboBox>(u"Combo1");
        ASSERT_EQ(combo.Text(), u"b");
        Run(u"Go");
        EXPECT_EQ(Text(2, 3), "c");
        EXPECT_EQ(combo.Text(), u"c");
        EXPECT_EQ(combo.Rows()->ListIndex(), 2u);
        Stop();
    }
}

TEST_F(UserFormApp, AFramesCaptionSitsOnItsTopBorderAndItsControlsTakeTheMouse)
{
    StartBook(UserFormBook(
        "",
        "<Frame name=\"Frame1\" caption=\"Delivery\" left=\"150\" top=\"-150\" width=\"2600\" height=\"1300\">"
        "<Controls>"
        "<CheckBox name=\"Express\" caption=\"Express\" left=\"100\" top=\"0\" width=\"1200\" height=\"250\" />"
        "<Button name=\"Send\" caption=\"Send\" left=\"100\" top=\"-400\" width=\"1000\" height=\"400\" />"
        "</Controls></Frame>"
        "<Button name=\"Close\" caption=\"Close\" left=\"1750\" top=\"-1550\" width=\"1000\" height=\"350\" />",
        "Sub Send_Click(): Sheet1.Range(\"A1\").Value = \"sent\": End Sub\n",
        "Sub Open1(): UserForm1.Show: End Sub\n"));
    Run(u"Open1");
    ASSERT_EQ(windows.made.size(), 1u);
    Platform::HeadlessWindow& window = windows.made[0]->Headless();

    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "app/tests/data") + "/golden";
    // Text edges may differ by a shade between font rasterisers.
    const Platform::ImageSurface image = windows.made[0]->PaintPlaced();
    ASSERT_GT(image.Width(), 0);
    EXPECT_EQ(Platform::CompareWithGolden(image, folder, "user_form_frame", Platform::RenderTolerance()), "");

    // The frame passes the mouse on: its button, placed below the caption,
    // takes the click.
    window.LButtonDown({40, 85});
    window.LButtonUp({40, 85});
    EXPECT_EQ(Text(0, 0), "sent");
}

// The user's stop inside code that a macro called, whatever caught it on the
// way (the calculation calling a cell's function, Application.Run, a modal
// form's event, the form's Initialize): the macro ends there, nothing after
// the stop runs, the modal form goes (or is never shown), and the stop is
// reported once.
TEST_F(UserFormApp, TheUsersStopInCodeAMacroCalledEndsTheMacro)
{
    StartBook(UserFormBook(
        "",
        "<Button name=\"OK\" caption=\"OK\" left=\"0\" top=\"0\" width=\"1000\" height=\"400\" />",
        "Sub UserForm_Initialize()\nIf Sheet1.Range(\"B1\").Value = \"spin\" Then\nSheet1.Range(\"B1\").Value = \"\"\nDo: Loop\n"
        "End If\nEnd Sub\n"
        "Sub OK_Click(): Do: Loop: End Sub\n",
        "Function Slow(x): Do: Loop: End Function\n"
        "Sub Spin(): Do: Loop: End Sub\n"
        "Sub ByRecalculation(): Sheet1.Range(\"D1\").Formula = \"=Slow(1)\": Sheet1.Range(\"A5\").Value = \"after\": End Sub\n"
        "Sub ByRun(): Application.Run \"Spin\": Sheet1.Range(\"A5\").Value = \"after\": End Sub\n"
        "Sub ByFormEvent(): UserForm1.Show 1: Sheet1.Range(\"A5\").Value = \"after\": End Sub\n"
        "Sub ByInitialize(): Sheet1.Range(\"B1\").Value = \"spin\": UserForm1.Show 1\n"
        "    Sheet1.Range(\"A5\").Value = \"after\": End Sub\n"));
    auto& application = dynamic_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance());
    std::vector<std::int32_t> reports;
    application.showErrorReport = [&reports](const Spreadsheet::Vba::Error& error) { reports.push_back(error.number); };
    bool shown = false, stillShown = false;
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
        shown = true;
        window.Headless().LButtonDown({20, 10});
        window.Headless().LButtonUp({20, 10});
        stillShown = window.IsVisible() && window.Headless().HasHandle();
    };
    VBE::CEngine& engine = VBE::CEngine::Instance();
    // The user presses the stop key at once: the first check reads it.
    engine.SetInterruptCheck([] { return true; });
    // A backstop: code that is never stopped ends anyway.
    engine.SetStepBudget(300000000);
    for (const char16_t* macro : {u"ByRecalculation", u"ByRun", u"ByInitialize", u"ByFormEvent"}) {
        SCOPED_TRACE(Utf(macro));
        reports.clear();
        shown = stillShown = false;
        Put(4, 0, _st_variant());
        Run(macro);
        EXPECT_EQ(Text(4, 0), "");
        EXPECT_EQ(reports, std::vector<std::int32_t>{18});
        EXPECT_FALSE(stillShown) << "the form stays after its event was stopped";
        if (std::u16string_view(macro) == u"ByInitialize")
            EXPECT_FALSE(shown) << "the form shows after its Initialize was stopped";
    }
    engine.SetStepBudget(0);
    engine.SetInterruptCheck(nullptr);
}

// A combo box bound to a cell shows the cell's new value while the cell's
// change is under way; its Change procedure runs then, inside the macro
// that wrote the cell (code on a modal form sees its own controls' Change
// while the form is up), and deleting the cell's row, clearing the cells
// being written or writing them again there leaves the write sound.
TEST_F(UserFormApp, ABoundControlsChangeRunsWithinTheChangeOfItsCell)
{
    const struct {
        const char* what;
        const char* change;
    } changes[] = {
        {"its row deleted", "Sheet1.Rows(1).Delete"},
        {"the written cells cleared", "Sheet1.Range(\"A1:A3\").Clear"},
        {"the written cells written again", "Sheet1.Range(\"A1:A3\").Value = 9"},
    };
    const struct {
        const char* what;
        const char* write;
    } writes[] = {
        {"a block written", "Sheet1.Range(\"A1:A3\").Value = 2"},
        {"one cell written", "Sheet1.Range(\"A1\").Value = 3"},
    };
    for (const auto& change : changes)
        for (const auto& write : writes) {
            SCOPED_TRACE(std::string(change.what) + " / " + write.what);
            const std::string xml = UserFormBook(
                "<c c=\"1\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" v=\"2\" /><c c=\"1\" r=\"2\" v=\"3\" />",
                "<ComboBox name=\"Combo1\" rowSource=\"Sheet1!B1:B3\" controlSource=\"Sheet1!A1\" />",
                std::string("Public Runs As Integer\nSub Combo1_Change()\n    Runs = Runs + 1\n"
                            "    If Runs &gt; 1 Then Exit Sub\n    MsgBox \"change\"\n    ") +
                    change.change + "\nEnd Sub\n",
                std::string("Sub Open1(): UserForm1.Show: End Sub\nSub Go()\n    ") + write.write +
                    "\n    MsgBox \"after\"\nEnd Sub\n");
            Quillan::CQuillanApp program;
            program.SetProgramPath(WriteProgram(AddResources(MinimalElf(), WithTrailer(MakeArchive({{"book.xml", xml}}))).bytes));
            ASSERT_TRUE(program.InitInstance());
            book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
            Run(u"Open1");
            messages.clear();
            Run(u"Go");
            // The control's procedure ran once, before the macro went on.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0], u"change");
            EXPECT_EQ(messages[1], u"after");
            program.ExitInstance();
            windows.made.clear();
        }
    Stop();
}

} // namespace

// A modal form's own event procedure (a button's click, a text box's Change
// or KeyPress as the user types, the form's Initialize) unloads or hides
// the form, unloads and shows it again, or ends the code, while the click
// or the key that raised it is still being handled by the control and the
// window: the control and the window stay whole until that handling is
// over, and the macro that showed the form goes on.
TEST_F(UserFormApp, AModalFormsOwnEventUnloadingOrShowingItAgainLeavesWhatItsInputHolds)
{
    const char* const events[] = {"OK_Click()", "TextBox1_Change()", "TextBox1_KeyPress(KeyAscii)",
                                  "UserForm_Initialize()"};
    const char* const acts[] = {"Unload Me", "Me.Hide", "Unload UserForm1: UserForm1.Show 1", "End"};
    // The user clicks OK, then types into the text box and clicks OK again.
    windows.modalScript = [](dialog_test::CScriptedWindow& window) {
        Platform::HeadlessWindow& w = window.Headless();
        const std::function<void()> inputs[] = {
            [&] { w.LButtonDown({20, 10}); }, [&] { w.LButtonUp({20, 10}); },  [&] { w.LButtonDown({20, 65}); },
            [&] { w.LButtonUp({20, 65}); },   [&] { w.Char(u'a'); },           [&] { w.Char(u'b'); },
            [&] { w.LButtonDown({20, 10}); }, [&] { w.LButtonUp({20, 10}); }};
        for (const auto& input : inputs) {
            if (!w.HasHandle())
                return;
            input();
        }
    };
    for (const char* event : events)
        for (const char* act : acts) {
            SCOPED_TRACE(std::string(event) + " / " + act);
            const std::string xml = UserFormBook(
                "",
                "<Button name=\"OK\" caption=\"OK\" left=\"0\" top=\"0\" width=\"1000\" height=\"400\" />"
                "<TextBox name=\"TextBox1\" left=\"0\" top=\"-600\" width=\"2000\" height=\"300\" />",
                std::string("Public Runs As Integer\nSub ") + event +
                    "\n    Runs = Runs + 1\n    If Runs &gt; 1 Then Exit Sub\n    MsgBox \"event\"\n    " + act +
                    "\nEnd Sub\n",
                "Sub Open1(): UserForm1.Show 1: MsgBox \"after\": End Sub\n");
            RunOpen1InItsOwnProgram(xml);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], u"event");
            if (std::string_view(act) != "End")
                EXPECT_EQ(messages.back(), u"after");
        }
    Stop();
}

// The same for the other controls' own routes to an event: a check box's,
// an option button's or a toggle button's click, a scroll bar's arrow held
// down (the press and the timer's ticks run its Change), and the window's
// close box asking UserForm_QueryClose.
TEST_F(UserFormApp, EveryControlsOwnEventUnloadingOrShowingItsModalFormAgainLeavesWhatItsInputHolds)
{
    struct Case {
        std::string control;
        const char* event;
        std::function<void(dialog_test::CScriptedWindow&, Platform::VirtualClock&)> input;
    };
    const auto click = [](dialog_test::CScriptedWindow& s, Platform::VirtualClock&) {
        Platform::HeadlessWindow& w = s.Headless();
        w.LButtonDown({20, 62});
        if (w.HasHandle())
            w.LButtonUp({20, 62});
    };
    // The arrow that moves the value away from its minimum.
    const auto hold = [](int y) {
        return [y](dialog_test::CScriptedWindow& s, Platform::VirtualClock& clock) {
            Platform::HeadlessWindow& w = s.Headless();
            w.LButtonDown({10, y});
            for (int tick = 0; tick < 20 && w.HasHandle(); ++tick)
                clock.Advance(100);
            if (w.HasHandle())
                w.LButtonUp({10, y});
        };
    };
    const char* const wide = "left=\"0\" top=\"-600\" width=\"2000\" height=\"1200\"";
    const char* const tall = "left=\"0\" top=\"-600\" width=\"300\" height=\"1200\"";
    const Case cases[] = {
        {"<CheckBox name=\"C\" caption=\"C\" " + std::string(wide) + " />", "C_Click()", click},
        {"<OptionButton name=\"C\" caption=\"C\" " + std::string(wide) + " />", "C_Change()", click},
        {"<OptionButton name=\"C\" caption=\"C\" " + std::string(wide) + " />", "C_Click()", click},
        {"<ToggleButton name=\"C\" caption=\"C\" " + std::string(wide) + " />", "C_Click()", click},
        {"<Scrollbar name=\"C\" max=\"100\" " + std::string(tall) + " />", "C_Change()", hold(165)},
        {"<Label name=\"C\" caption=\"C\" left=\"0\" top=\"-600\" width=\"1000\" height=\"400\" />",
         "UserForm_QueryClose(Cancel As Integer, CloseMode As Integer)",
         [](dialog_test::CScriptedWindow& s, Platform::VirtualClock&) { s.RequestClose(); }},
    };
    const char* const acts[] = {"Unload Me", "Me.Hide", "Unload UserForm1: UserForm1.Show 1"};
    for (const Case& c : cases)
        for (const char* act : acts) {
            SCOPED_TRACE(c.control + " " + c.event + " / " + act);
            windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
                c.input(window, windows.clock);
            };
            const std::string xml = UserFormBook(
                "", c.control,
                std::string("Sub ") + c.event + "\n    Runs = Runs + 1\n    If Runs &gt; 1 Then Exit Sub\n"
                    "    MsgBox \"event\"\n    " + act + "\nEnd Sub\n",
                "Public Runs As Integer\nSub Open1(): UserForm1.Show 1: MsgBox \"after\": End Sub\n");
            RunOpen1InItsOwnProgram(xml);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], u"event");
            EXPECT_EQ(messages.back(), u"after");
        }
    Stop();
}

namespace {

// A modal form's procedure (its Initialize, a button's click) closes the
// book, its window or the program, deletes a sheet, or unloads the form
// while its Show is under way: the form, its window and the book
// go once the code has ended, the code that showed the form does not go on
// after its book went, and it does after the rest.
TEST_F(UserFormApp, AModalFormsProcedureClosingTheBookOrUnloadingTheFormEndsCleanly)
{
    const char* const events[] = {"OK_Click()", "UserForm_Initialize()"};
    const struct {
        const char* act;
        bool closes;
    } acts[] = {
        {"ThisWorkbook.Close", true},
        {"Application.Quit", true},
        {"ActiveWindow.Close", true},
        {"ThisWorkbook.Close: Me.Caption = \"x\"", true},
        {"Worksheets(1).Delete", false},
        {"Unload Me", false},
        {"Me.Hide: Unload Me", false},
        {"Unload Me: OK.Caption = \"x\"", false},
    };
    // The user clicks OK twice, then closes the form.
    windows.modalScript = [](dialog_test::CScriptedWindow& window) {
        Platform::HeadlessWindow& w = window.Headless();
        for (int click = 0; click < 2 && w.HasHandle(); ++click) {
            w.LButtonDown({20, 10});
            if (w.HasHandle())
                w.LButtonUp({20, 10});
        }
        if (w.HasHandle())
            window.RequestClose();
    };
    for (const char* event : events)
        for (const auto& act : acts) {
            SCOPED_TRACE(std::string(event) + " / " + act.act);
            const std::string xml = UserFormBook(
                "", "<Button name=\"OK\" caption=\"OK\" left=\"0\" top=\"0\" width=\"1000\" height=\"400\" />",
                std::string("Public Runs As Integer\nSub ") + event +
                    "\n    Runs = Runs + 1\n    If Runs &gt; 1 Then Exit Sub\n    MsgBox \"event\"\n    " + act.act +
                    "\nEnd Sub\n",
                "Sub Open1(): UserForm1.Show 1: MsgBox \"after\": End Sub\n");
            RunOpen1InItsOwnProgram(xml);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0], u"event");
            EXPECT_EQ(booksAfterRun, act.closes ? 0u : 1u);
            EXPECT_EQ(messages.back(), act.closes ? u"event" : u"after");
        }
    Stop();
}

} // namespace
