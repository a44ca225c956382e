// The print preview window and the sheet choice window, in the started
// program: a print request opens the preview over the main window, the
// preview's bar works on its own ribbon tab, and the bar's "Select Sheets"
// shows the sheet choice.
#include "AppTestSupport.h"
#include "tools/tests/DialogTestSupport.h"

#include "app/Frame.h"
#include "app/Window.h"
#include "tools/PrintPreviewDialog.h"
#include "tools/PrintPreviewSheets.h"
#include "vba/Engine.h"
#include "foundation/Utf.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/HeadlessWindow.h"
#include "print/PreviewControl.h"
#include "print/SelectSheets.h"

#include <gtest/gtest.h>

namespace AppTest {
namespace {

namespace PrintSource = Spreadsheet::Print::Source;

// Runs the print windows inside a started program without a real screen. Open loads the book,
// takes the main frame and gives it a headless window, so a test calls it before it touches book
// or frame. A test then puts its checks into windows.modalScript, which runs while a dialog's
// DoModal is under way, and looks at the outcome once that call has returned. The last fixture
// does the same for print requests that start in VBA code.
class PrintDialogsFixture : public CStartedProgram {
protected:
    // Returns void because the ASSERT macros can only be used in functions without a result.
    void Open()
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        frame = Quillan::CFrames::Main();
        ASSERT_NE(frame, nullptr);
        frame->AttachSystemWindow(window);
        // Both sheets get their own name in the first cell, so neither is blank when a test counts
        // pages.
        for (std::uint32_t i = 0; i < 2; ++i) {
            auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(i));
            ASSERT_NE(sheet, nullptr);
            sheet->GetCell(0, 0, true)->SetValue(_st_variant(sheet->Name()));
        }
    }
    void TearDown() override
    {
        // The frame is null if Open did not get that far, and has no window if the test detached
        // it already. Detaching comes here because the window member is destroyed right after
        // TearDown.
        if (frame && frame->GetWindow())
            frame->Detach();
        CStartedProgram::TearDown();
    }
    Spreadsheet::Sheet* SheetAt(std::uint32_t index) const { return book->GetSheets().Item(index); }

    // The order of these members matters: clock refers into windows, and window is built on clock,
    // so each must be declared after the one it uses.
    dialog_test::CScriptedWindows windows;
    Platform::VirtualClock& clock = windows.clock;
    Platform::HeadlessWindow window{clock, {1000, 700}, {50, 60}};
    // Book and frame belong to the program. They are null until Open has run.
    Spreadsheet::Book* book = nullptr;
    Quillan::CFrame* frame = nullptr;
};

// The tab a ribbon control sits on.
const Spreadsheet::Vba::Control* RibbonTabOf(const Spreadsheet::Vba::Control* control,
                                       const Spreadsheet::Vba::Controls::MultiPage& ribbon)
{
    // Climbs until the parent is the ribbon itself, so the result is the ribbon's direct child. A
    // null control, or one that is not under this ribbon, ends as null.
    while (control && control->Parent() != &ribbon)
        control = control->Parent();
    return control;
}

TEST_F(PrintDialogsFixture, APrintRequestOpensThePreviewOverTheMainWindow)
{
    Open();
    // The request's source lives on the caller's stack: the window keeps
    // its own.
    bool shown = false;
    // Must be set before PrintOut, which returns only after the modal window has ended.
    windows.modalScript = [&](dialog_test::CScriptedWindow& dialog) {
        shown = true;
        EXPECT_EQ(dialog.Title(), u"Print Preview");
        const Platform::IntPoint at = dialog.ScreenPosition();
        // Position and size are those the fixture gave the main window, 50, 60 and 1000 by 700,
        // with one pixel of slack.
        EXPECT_NEAR(at.x, 50, 1);
        EXPECT_NEAR(at.y, 60, 1);
        EXPECT_NEAR(dialog.ClientSize().cx, 1000, 1);
        EXPECT_NEAR(dialog.ClientSize().cy, 700, 1);
        EXPECT_EQ(dialog.options.owner, &window);
    };
    book->PrintOut(Spreadsheet::Print::Options(true));
    // The expectations above sit in the script, so without this check a request that opened no
    // window would pass unnoticed.
    EXPECT_TRUE(shown);
    EXPECT_EQ(windows.log.back(), "modal ended");
}

TEST_F(PrintDialogsFixture, ThePreviewWindowsBarPrintsTheSourceOnItsOwnTab)
{
    Open();
    auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(true);
    // The 3 is followed through the test: the bar's copies control must show it, and the caller's
    // object must still hold it at the end.
    options->copies = 3;
    Tools::CPrintPreviewDlg dialog(PrintSource::Sheet(SheetAt(1)), *options);
    bool shown = false;
    windows.modalScript = [&](dialog_test::CScriptedWindow&) {
        shown = true;
        PrintLib::PrintBar::CSite& bar = dialog.Bar();
        const auto& ribbon = *dialog.GetRibbon();
        // Exactly one tab is required before Item(0) is used below.
        ASSERT_EQ(ribbon.Count(), 1u);
        EXPECT_EQ(ribbon.Item(0)->Name(), u"Tab.Print");
        auto* tab = dynamic_cast<Spreadsheet::Vba::Controls::UserForm*>(ribbon.Item(0).Get());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->Caption(), u"Print");
        // Climbing from the print button must end at this very tab, which shows that the bar sits
        // on the dialog's ribbon and not on the main frame's.
        EXPECT_EQ(RibbonTabOf(bar.Model(u"Btn.Print"), ribbon), ribbon.Item(0).Get());

        // The preview shows the source's sheet with the request's options.
        ASSERT_NE(bar.Preview(), nullptr);
        EXPECT_EQ(bar.Preview()->PageCount(), 1u);
        EXPECT_EQ(bar.Control(u"Edit.PageCount").text, u"1");
        EXPECT_TRUE(bar.Control(u"Btn.Sheet").pushed);
        EXPECT_EQ(bar.Control(u"Spin.Copies").value, 3);
        Spreadsheet::Vba::Controls::PrintPreview& model = dialog.PreviewModel();
        EXPECT_TRUE(model.Visible());
        EXPECT_EQ(model.Width(), dialog.ClientArea().Width());
        EXPECT_GT(model.Height(), 0);

        // The bar's sources work on the window's preview.
        bar.Command(u"Btn.Book");
        // The source is now the whole book: two sheets of one page each make 2 pages where the
        // single sheet gave 1.
        EXPECT_TRUE(bar.Control(u"Btn.Book").pushed);
        EXPECT_EQ(bar.Preview()->PageCount(), 2u);
        // Comes after Btn.Book on purpose, since both sheets are then the source and both must
        // take the orientation.
        bar.Command(u"Btn.Landscape");
        EXPECT_EQ(SheetAt(0)->GetPageSettings().orientation, 1);
        EXPECT_EQ(SheetAt(1)->GetPageSettings().orientation, 1);
    };
    dialog.DoModal();
    EXPECT_TRUE(shown);
    // The caller's options are its own.
    EXPECT_EQ(options->copies, 3);
}

TEST_F(PrintDialogsFixture, TheSheetChoiceTakesTheTickedSheetsAndRefusesNone)
{
    Open();
    // The list passed in is the starting selection, so only the first sheet's row opens with a
    // tick.
    PrintLib::CSelectSheetsDlg choice({SheetAt(0)});
    choice.Open(book);
    Tools::CSelectSheetsWindow dialog(choice);
    Spreadsheet::Vba::Controls::ListItems& rows = *dialog.Sheets().Rows();
    ASSERT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.Item(0)->Value(0), _st_variant(u"Sheet1"));
    EXPECT_EQ(rows.Item(0)->CheckState(), 1);
    EXPECT_EQ(rows.Item(1)->CheckState(), 0);

    bool shown = false;
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
        shown = true;
        EXPECT_EQ(window.Title(), u"Select Sheets");
        // Takes away the only tick, so Select has nothing to accept: it must warn and leave the
        // window open.
        rows.Item(0)->SetCheckState(0);
        dialog.SelectButton().OnClick();
        EXPECT_EQ(messages.back(), u"Please, select at least one worksheet to be printed.");
        EXPECT_TRUE(window.HasHandle()) << "an empty choice keeps the window open";
        // Ticked in reverse, second row first, while the selection checked below is in sheet
        // order.
        rows.Item(1)->SetCheckState(1);
        rows.Item(0)->SetCheckState(1);
        dialog.SelectButton().OnClick();
    };
    // DoModal answers 1 for Select and, further down, 2 for Cancel.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(choice.Selection(), (std::vector<Spreadsheet::Sheet*>{SheetAt(0), SheetAt(1)}));

    PrintLib::CSelectSheetsDlg cancelled({SheetAt(1)});
    cancelled.Open(book);
    windows.modalScript = [&](dialog_test::CScriptedWindow&) {};
    Tools::CSelectSheetsWindow other(cancelled);
    // Set only now because the script refers to the window built on the line before.
    windows.modalScript = [&](dialog_test::CScriptedWindow&) { other.CancelButton().OnClick(); };
    EXPECT_EQ(other.DoModal(), 2);
    // Cancel leaves the selection the choice was made with.
    EXPECT_EQ(cancelled.Selection(), std::vector<Spreadsheet::Sheet*>{SheetAt(1)});
}

TEST_F(PrintDialogsFixture, TheSheetChoiceLaysOutForItsSize)
{
    Open();
    PrintLib::CSelectSheetsDlg choice({});
    choice.Open(book);
    Tools::CSelectSheetsWindow dialog(choice);
    struct LayoutCase {
        int width, height;
    };
    // One tall and one wide size show that the layout follows both measures. No modal loop is
    // needed, as Layout is called directly.
    for (const LayoutCase& c : {LayoutCase{5000, 4200}, LayoutCase{8000, 2000}}) {
        dialog.Layout(c.width, c.height);
        const auto& prompt = dialog.Prompt();
        EXPECT_EQ(prompt.Left(), 40);
        // Top counts downwards as negative numbers, so -40 lies 40 below the upper edge.
        EXPECT_EQ(prompt.Top(), -40);
        EXPECT_EQ(prompt.Width(), c.width - 80);
        EXPECT_EQ(prompt.Height(), 250);
        const auto& select = dialog.SelectButton();
        const auto& cancel = dialog.CancelButton();
        // For a height of 4200 the buttons start at 3910 and, being 250 high, end at 4160, which
        // leaves 40 below them.
        EXPECT_EQ(select.Top(), -(c.height - 40 - 250));
        EXPECT_EQ(cancel.Top(), select.Top());
        EXPECT_EQ(select.Width(), 1000);
        EXPECT_EQ(select.Height(), 250);
        EXPECT_LT(select.Left() + select.Width(), cancel.Left());
        EXPECT_EQ(select.Left() - 0, c.width - (cancel.Left() + cancel.Width())) << "the row is centred";
        const auto& list = dialog.Sheets();
        EXPECT_EQ(list.Left(), 40);
        // 330 is the upper margin of 40, the prompt's 250 and a gap of 40.
        EXPECT_EQ(list.Top(), -330);
        EXPECT_EQ(list.Width(), c.width - 80);
        // With a height of 4200 this makes the list 3910 - 40 - 330 = 3540 high; with 2000 it is
        // 1340.
        EXPECT_EQ(-list.Top() + list.Height() + 40, -select.Top()) << "the list ends 40 above the buttons";
    }
}

TEST_F(PrintDialogsFixture, TheFramesPrintOptionsOutliveLeavingThePrintTab)
{
    Open();
    frame->ShowPrintPreview(true);
    // Both values go in through the bar's own handlers, the way a user's input would.
    frame->PrintBar().OnSpinChanged(3);
    frame->PrintBar().OnTextChanged(PrintLib::PrintBar::kPageRange, u"2-");
    // Leaving and entering again is the point of the test: the options are read only after the
    // second entry.
    frame->ShowPrintPreview(false);
    frame->ShowPrintPreview(true);
    const Spreadsheet::Print::Options* options = frame->PreviewModel()->Options();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->copies, 3);
    EXPECT_EQ(options->pages, u"2-");
    // The control must show the kept value too, not just the options object behind it.
    EXPECT_EQ(frame->PrintBar().Control(PrintLib::PrintBar::kCopiesSpin).value, 3);
    frame->ShowPrintPreview(false);
}

TEST_F(PrintDialogsFixture, SelectSheetsOnThePrintTabShowsTheChoiceAndAClosedChoiceChangesNothing)
{
    Open();
    frame->ShowPrintPreview(true);
    PrintLib::PrintBar::CSite& bar = frame->PrintBar();
    ASSERT_NE(bar.Preview(), nullptr);
    using Runner = int (*)(PrintLib::CSelectSheetsDlg&);
    // target gives a pointer only when the stored callable has exactly this type, so Runner has to
    // match the signature of RunSelectSheets.
    const Runner* runner = bar.runSelectSheets.target<Runner>();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(*runner, &Tools::RunSelectSheets);

    std::u16string title;
    // The script notes the title and clicks nothing, so the window ends without a choice and the
    // single sheet stays the source.
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) { title = window.Title(); };
    bar.Command(u"Btn.SelectedSheets");
    EXPECT_EQ(title, u"Select Sheets");
    EXPECT_TRUE(bar.Control(u"Btn.Sheet").pushed);
    EXPECT_FALSE(bar.Control(u"Btn.SelectedSheets").pushed);
    EXPECT_EQ(bar.Preview()->PageCount(), 1u);
    // The window going while previewing takes the preview's view with it:
    // the bar lets go of it rather than keep a dangling view.
    frame->Detach();
    EXPECT_EQ(bar.Preview(), nullptr);
    // Has no expectation of its own: the command must simply return when there is no preview.
    bar.Command(u"Btn.Next");
}

// Print requests from VBA reach the preview window, once each.
class PrintFromVba : public CStartedProgram {
protected:
    dialog_test::CScriptedWindows windows;
};

TEST_F(PrintFromVba, PrintOutAndPrintPreviewOpenThePreviewWindow)
{
    // The code is pasted into the XML as it stands, so it must not contain characters such as < or
    // &.
    const std::string code = "Sub SheetPreview()\nActiveSheet.PrintPreview\nEnd Sub\n"
                             "Sub SheetPrint()\nActiveSheet.PrintOut Copies:=2\nEnd Sub\n"
                             "Sub BookPrint()\nActiveWorkbook.PrintOut\nEnd Sub\n"
                             "Sub SheetsPrint()\nWorksheets.PrintOut\nEnd Sub\n";
    const std::string bookXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<Book docID=\"app-test-0003\" serial=\"5A\">"
                                "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
                                "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
                                "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
                                code + "</Code></CodeModule></Modules></Project></Book>";
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", bookXml}})));
    Spreadsheet::Book* book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
    std::vector<std::u16string> titles;
    // Only records the title, so each preview ends at once and the macro can go on.
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) { titles.push_back(window.Title()); };
    for (const char16_t* procedure : {u"SheetPreview", u"SheetPrint", u"BookPrint", u"SheetsPrint"}) {
        // Emptied for each procedure, so the comparison below demands exactly one window; a second
        // would add another title.
        titles.clear();
        VBE::CEngine::Instance().RunMacro(procedure, book, false);
        EXPECT_EQ(titles, std::vector<std::u16string>{u"Print Preview"}) << Utils::ToUtf8(procedure);
    }
    // An error in a macro must not hide behind a message box.
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace AppTest
