// Start-up: the storages it registers, the guard around callbacks, the
// command bars and the About box.
#include "AppTestSupport.h"
#include "tools/tests/DialogTestSupport.h"

#include "app/AboutDialog.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"
#include "model/Storage.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "platform/RealWindow.h"

namespace AppTest {
namespace {

using StartUp = CStartedProgram;

// Start must have run first, since it fills the application's storage table. The table is compared
// by position, so the order of the entries matters as well as their content, and the file filter
// is then checked to leave out the hidden formats.
TEST_F(StartUp, RegistersTheFourStoragesAndOffersOnlyTheXmlFormat)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    const Spreadsheet::Storages& storages = Spreadsheet::Application::Instance().GetStorages();
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u".xls", u"Microsoft Excel 2003 Workbook"},
        {u".xlsm", u"Microsoft Excel Macro-Enabled Workbook"},
        {u".xlsx", u"Microsoft Excel Workbook"},
        {u".xml", u"Velmora XML Spreadsheet"},
    };
    // A wrong count ends the test here, so the loop never indexes past the end of the entries.
    ASSERT_EQ(storages.Entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& entry = storages.Entries()[i];
        EXPECT_EQ(entry.extension, expected[i].first);
        EXPECT_EQ(entry.description, expected[i].second);
        // Positions 0 to 2 are the three workbook formats, which carry both hidden flags; position
        // 3, the XML format, carries neither.
        const bool hidden = i < 3;
        EXPECT_EQ(entry.storage->hidden, hidden);
        EXPECT_EQ(entry.storage->hiddenUnlessAll, hidden);
    }
    // One visible format gives one pair of description and pattern, closed by a double bar. A
    // storage that lost its hidden flag would show up here as an extra pair.
    EXPECT_EQ(storages.FileFilter(false, u""), u"Velmora XML Spreadsheet (*.xml)|*.xml||");
}

// Each workbook format goes to its own storage: a book that is not there
// fails with one message and leaves the open books alone.
TEST_F(StartUp, AWorkbookThatCannotBeOpenedIsReportedOnce)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    for (const char16_t* path : {u"/tmp/none/book.xlsx", u"/tmp/none/book.xlsm", u"/tmp/none/book.xls"}) {
        // Without this the second path would count the first one's message too and see 2 instead
        // of 1.
        messages.clear();
        EXPECT_EQ(application.OpenBook(path), nullptr);
        EXPECT_EQ(messages.size(), 1u) << Utils::ToUtf8(path);
        // The one book is the one Start loaded; a failed open neither adds a book nor closes that
        // one.
        EXPECT_EQ(application.GetBooks().Count(), 1u);
    }
}

// RunGuarded has to catch whatever the callback throws, put its text into messages and return
// normally. If an exception got through, the test would end before the third callback.
TEST_F(StartUp, AFailureInACallbackIsShownAndTheNextOneRuns)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Platform::RunGuarded([] { Utils::Assert(false, u"OnCommand: Something is wrong"); });
    // A plain standard exception shows that the guard is not limited to failed assertions; its
    // what() text is reported unchanged.
    Platform::RunGuarded([] { throw std::runtime_error("not an assertion"); });
    int ran = 0;
    Platform::RunGuarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    // Two failures give two messages and the successful callback adds none. The count is asserted
    // because the next lines index the vector.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], u"OnCommand: Something is wrong");
    EXPECT_EQ(messages[1], u"not an assertion");
}

// Both bars are looked up by name, then the About command is run against a book with known product
// data, so the title of the dialog shows which book supplied the text.
TEST_F(StartUp, BuildsTheCommandBarsAndAnswersTheAboutCommand)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Menu::Bars& bars = Spreadsheet::Application::Instance().GetCommandBars();
    EXPECT_NE(bars.IndexOf(u"Worksheet Menu Bar"), Spreadsheet::Storages::None);
    EXPECT_NE(bars.IndexOf(u"Cell"), Spreadsheet::Storages::None);

    Spreadsheet::Book* book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
    Spreadsheet::ProductInfo product;
    product.product = u"Demo";
    product.version = u"1.2";
    book->SetProduct(product);
    book->Activate();
    // The scripted windows and their script must be in place before the command runs, because the
    // script is called while the dialog is modal and records its title.
    dialog_test::CScriptedWindows windows;
    std::vector<std::u16string> shown;
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) { shown.push_back(window.Title()); };
    // The menu's tag is written qvrCmd.Help.About, so this spelling also checks that commands are
    // matched without regard to case.
    EXPECT_TRUE(app.ExecuteCommand(u"QVRCMD.help.about"));
    // The Exit item exists in the menu, yet ExecuteCommand answers false for its tag.
    EXPECT_FALSE(app.ExecuteCommand(u"qvrCmd.File.Exit"));
    EXPECT_EQ(shown, std::vector<std::u16string>{u"About Demo"});
}

// "name" for a popup followed by its items, "caption=tag" per command, "-"
// per separator.
std::vector<std::u16string> DescribeMenu(const Spreadsheet::Menu::ControlParent& parent)
{
    // The result is flat: a popup's heading is followed by its items with no closing mark, so a
    // command after a popup would read as one of its items.
    std::vector<std::u16string> lines;
    for (const auto& control : parent.GetControls()) {
        if (control->GetKind() == Spreadsheet::Menu::KindSeparator) {
            lines.push_back(u"-");
        } else if (const auto* popup = Spreadsheet::Cast::To<const Spreadsheet::Menu::ControlParent>(control.Get());
                   popup && control->GetKind() == Spreadsheet::Menu::KindPopup) {
            // The brackets keep a popup's caption apart from a command's line, which has an equals
            // sign.
            lines.push_back(u"[" + popup->Caption() + u"]");
            for (const std::u16string& line : DescribeMenu(*popup))
                lines.push_back(line);
        } else {
            lines.push_back(control->Caption() + u"=" + control->Tag());
        }
    }
    return lines;
}

// The order of the bars is part of what is checked, and two of them share a name, so they can be
// told apart only by position.
TEST_F(StartUp, TheBarsAreTheModelsMenuThenTheProgramsThenTheContextBars)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Menu::Bars& bars = Spreadsheet::Application::Instance().GetCommandBars();
    std::vector<std::u16string> names;
    for (const auto& bar : bars)
        names.push_back(bar->Name());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Worksheet Menu Bar", u"Worksheet Menu Bar", u"Standard",
                                                  u"Formatting", u"CalcInspector", u"Cell", u"TextBox"}));
    // Position 1 is the second bar named Worksheet Menu Bar, the one holding the program's own
    // commands; a lookup by name could not say which of the two it meant.
    EXPECT_EQ(DescribeMenu(*bars.Item(1)),
              (std::vector<std::u16string>{u"[File]", u"Open ...=qvrCmd.File.Import", u"-",
                                           u"Save=qvrCmd.File.Export", u"Save As ...=qvrCmd.File.ExportAs", u"-",
                                           u"Print Preview=qvrCmd.File.PrintPreview", u"Print=qvrCmd.File.Print",
                                           u"-", u"Exit=qvrCmd.File.Exit", u"[View]",
                                           u"New Window=qvrCmd.View.NewWindow", u"[Help]",
                                           u"About=qvrCmd.Help.About"}));
    EXPECT_TRUE(DescribeMenu(*bars.Item(2)).empty());
}

// Three inputs are tried in turn: full product data, empty data and no book at all.
TEST(AboutBox, TextsComeFromTheActiveBooksProductInformation)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    Spreadsheet::ProductInfo product;
    product.product = u"Demo";
    product.version = u"1.2";
    product.further = u"d";
    product.copyright = u"c";
    product.company = u"co";
    book->SetProduct(product);
    const Quillan::AboutTexts texts = Quillan::MakeAboutTexts(book.Get());
    EXPECT_EQ(texts.lines[0], u"Demo, 1.2");
    EXPECT_EQ(texts.lines[1], u"d");
    EXPECT_EQ(texts.lines[2], u"c");
    EXPECT_EQ(texts.lines[3], u"co");
    EXPECT_EQ(texts.caption, u"About Demo");

    // The separator and the caption's prefix stay when the fields are empty: no product and no
    // version still give a comma and a space.
    book->SetProduct({});
    const Quillan::AboutTexts empty = Quillan::MakeAboutTexts(book.Get());
    EXPECT_EQ(empty.lines[0], u", ");
    EXPECT_EQ(empty.lines[1], u"");
    EXPECT_EQ(empty.caption, u"About ");

    // A null book is accepted and gives a placeholder text for the first line.
    EXPECT_EQ(Quillan::MakeAboutTexts(nullptr).lines[0], u"Product Name + Version");
}

TEST(AboutBox, ShowsTheIconAndTheFourLinesAndEndsWithOkOrEscape)
{
    dialog_test::CScriptedWindows windows;
    Quillan::AboutTexts texts;
    texts.lines = {u"Demo, 1.2", u"d", u"c", u"co"};
    texts.caption = u"About Demo";
    // Each way of closing gets a new dialog, so the second pass does not depend on the state the
    // first one left.
    for (const bool escape : {false, true}) {
        Quillan::CAboutDlg dialog(texts);
        std::u16string title;
        // The script runs inside DoModal and must end the dialog itself, by key or by button.
        windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
            title = window.Title();
            // 27 is the key code of Escape.
            if (escape)
                dialog.OnKeyDown(27, 1, 0);
            else
                dialog.OkButton().OnClick();
        };
        // OK ends the dialog with 1, Escape with 0.
        EXPECT_EQ(dialog.DoModal(), escape ? 0 : 1);
        EXPECT_EQ(title, u"About Demo");
        // The controls are read after DoModal has returned, so they must outlive the modal window.
        for (std::size_t i = 0; i < texts.lines.size(); ++i)
            EXPECT_EQ(dialog.Line(i).Caption(), texts.lines[i]);
        // The lines stand one under another, right of the icon.
        EXPECT_GT(dialog.Line(0).Top(), dialog.Line(3).Top());
        EXPECT_GT(dialog.Line(0).Left(), dialog.Icon().Left() + dialog.Icon().Width());
        const std::vector<std::uint8_t>& icon = dialog.Icon().PictureData();
        // The guard keeps the iterators below within the data.
        ASSERT_GT(icon.size(), 8u);
        // A PNG file starts with an eight-byte signature whose bytes 1 to 3 are these letters;
        // byte 0 is not a letter and is skipped.
        EXPECT_EQ(std::string(icon.begin() + 1, icon.begin() + 4), "PNG");
    }
}

} // namespace
} // namespace AppTest
