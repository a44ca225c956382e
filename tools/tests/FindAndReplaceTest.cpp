// Find, replace and go to through a real layered book and its window, with
// the application's message boxes recorded; the dialogs on scripted windows.

#include "tools/FindDialog.h"
#include "tools/GoToDialog.h"

#include "tools/tests/DialogTestSupport.h"

#include "controls/ControlVba.h"
#include "controls/FrameView.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "proxies/ControlProxyFactory.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"
#include "workbook/Factory.h"
#include "workbook/extractors/Selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records message boxes instead of showing them. Each call adds one entry to both lists, so the
// same index gives a message and its flags. It answers 1, the value of an OK button, and drops the
// title.
class CFindRecordingApp : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string&) override
    {
        messages.push_back(prompt);
        icons.push_back(flags);
        return 1;
    }
    std::vector<std::u16string> messages;
    std::vector<int> icons;
};

// Builds a book with one sheet and a window and makes it the active book. The site under test is
// handed no book or window, so the tests select cells in this window and read the result back from
// it.
class FindReplaceBook : public ::testing::Test {
protected:
    FindReplaceBook() : app(new CFindRecordingApp)
    {
        // The application is installed before its reference is released, since the fixture uses
        // the raw pointer for the rest of its life.
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        // Installed for every test here, because the dialogs need it for their controls; the
        // destructor takes it off again.
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        book->Open();
        // The window has to be added before ActiveWindow is asked for below.
        book->GetWindows().Add(app->GetFactory().CreateWindow(*book));
        app->SetActiveBook(book.Get());
        window = book->ActiveWindow();
    }
    ~FindReplaceBook() override
    {
        // The book goes while the application and the proxy factory are still installed. The
        // window pointer belongs to the book and must not be used after this.
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // Makes the cell if it is not there yet. Only the first corner of the address counts, so "B2"
    // and "B2:C3" would write the same cell.
    Spreadsheet::Cell& Put(const char* a1, const _st_variant& value)
    {
        const _st_range r = _st_range::FromText(a1);
        Spreadsheet::Cell* cell = sheet->GetCell(r.first.row, r.first.column, true);
        cell->SetValue(value);
        return *cell;
    }
    std::u16string Text(const char* a1)
    {
        const _st_range r = _st_range::FromText(a1);
        // Looks the cell up without making it, so reading has no effect on the sheet; a cell that
        // does not exist reads as empty text.
        const Spreadsheet::Cell* cell = sheet->FindCell(r.first.row, r.first.column);
        return cell ? cell->Value().ToString() : std::u16string();
    }
    // The reference names sheet 0, the fixture's only sheet.
    void Select(const char* a1) { SpreadsheetExtractors::SelectInWindow(*window, _st_ref(0, _st_range::FromText(a1))); }
    _st_range Active() { return SpreadsheetExtractors::ActiveCellOfWindow(*window).range; }
    static _st_range Cell(const char* a1) { return _st_range::FromText(a1); }

    CFindRecordingApp* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::Window* window = nullptr;
    Tools::FindAndReplace::CSite site;
};

TEST_F(FindReplaceBook, FindNextWrapsRoundAndEndsOnTheActiveCell)
{
    // Both texts contain "ab" when case is ignored, one of them in the middle of the word.
    Put("A1", _st_variant(std::u16string(u"xAbx")));
    Put("C5", _st_variant(std::u16string(u"AB")));
    Select("A1");
    site.FindBox().SetText(u"ab");
    // The search starts after the active cell A1, so C5 comes first. The next search runs past the
    // last cell and comes round to A1.
    site.FindNext();
    EXPECT_EQ(Active(), Cell("C5"));
    site.FindNext();
    EXPECT_EQ(Active(), Cell("A1"));
    EXPECT_TRUE(app->messages.empty());

    site.FindBox().SetText(u"zz");
    site.FindNext();
    // A failed search leaves the selection where it was.
    EXPECT_EQ(Active(), Cell("A1"));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"We couldn't find what you are looking for.");
    // 16 is the error icon of a Windows message box.
    EXPECT_EQ(app->icons[0], 16);
}

TEST_F(FindReplaceBook, FindSeesTheWholeTextOfLongCells)
{
    // A match past the 1023rd character is still a match: no cut of the
    // compared texts.
    const std::u16string pad(1018, u'x');
    // 1018 letters and the 6 of "needle" make 1024, so the match ends just past the 1023rd
    // character. A2 stops at 1022 and must not match.
    Put("A1", _st_variant(pad + u"needle"));
    Put("A2", _st_variant(pad + u"need"));
    Select("C3");
    site.FindBox().SetText(u"needle");
    site.FindNext();
    EXPECT_EQ(Active(), Cell("A1"));
    // This text agrees with A1 for 1018+5 = 1023 characters and differs at the next one. If both
    // were cut at 1023 they would wrongly match.
    site.FindBox().SetText(pad + u"needlQQQ");
    site.FindNext();
    EXPECT_EQ(Active(), Cell("A1"));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"We couldn't find what you are looking for.");
}

TEST_F(FindReplaceBook, AnEmptyFindBoxDoesNothing)
{
    Put("A1", _st_variant(std::u16string(u"abc")));
    Select("B3");
    // All three commands run with the find box still empty: no cell changes, the selection stays,
    // and no message appears, not even the one for a failed search.
    site.FindNext();
    site.Replace();
    site.ReplaceAll();
    EXPECT_EQ(Active(), Cell("B3"));
    EXPECT_EQ(Text("A1"), u"abc");
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(FindReplaceBook, ReplaceChangesTheActiveCellThenMovesOn)
{
    Put("A1", _st_variant(std::u16string(u"Tea")));
    Put("B2", _st_variant(std::u16string(u"sea")));
    Select("A1");
    site.FindBox().SetText(u"EA");
    site.ReplaceBox().SetText(u"o");
    // "EA" matches the "ea" of "Tea" with case ignored. Only the matched letters are replaced, so
    // the capital T stays and the cell becomes "To".
    site.Replace();
    EXPECT_EQ(Text("A1"), u"To");
    // The selection moves on to the next match, which is not changed yet; that would take another
    // Replace.
    EXPECT_EQ(Active(), Cell("B2"));

    // An active cell that does not match: a message, and the selection stays.
    Put("C3", _st_variant(std::u16string(u"none")));
    Select("C3");
    // B2 still matches, but Replace looks at the active cell first and does not move on from one
    // without a match.
    site.Replace();
    EXPECT_EQ(Active(), Cell("C3"));
    EXPECT_EQ(Text("B2"), u"sea");
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"We cannot find a match.");
}

TEST_F(FindReplaceBook, ReplaceAllCountsTheCellsItChanged)
{
    Put("A1", _st_variant(std::u16string(u"a")));
    Put("B4", _st_variant(std::u16string(u"banana")));
    Put("D2", _st_variant(std::u16string(u"Apple")));
    Put("C3", _st_variant(std::u16string(u"kiwi")));
    Select("A1");
    site.FindBox().SetText(u"a");
    site.ReplaceBox().SetText(u"b");
    site.ReplaceAll();
    EXPECT_EQ(Text("A1"), u"b");
    // Every "a" in the text is replaced, yet the cell adds only one to the count.
    EXPECT_EQ(Text("B4"), u"bbnbnb");
    // The capital A matches too, and the replacement goes in as typed, without taking over the
    // capital.
    EXPECT_EQ(Text("D2"), u"bpple");
    EXPECT_EQ(Text("C3"), u"kiwi");
    ASSERT_EQ(app->messages.size(), 1u);
    // Three cells changed: A1, B4 and D2. Counting single matches would give 5.
    EXPECT_EQ(app->messages[0], u"Done. We made 3 replacements in the document.");
    // 64 is the information icon, in contrast to 16 for the failure below.
    EXPECT_EQ(app->icons[0], 64);

    // No "a" is left in any cell after the first run, so there is nothing to replace.
    site.ReplaceAll();
    ASSERT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(app->messages[1], u"We couldn't find anything to replace.");
    EXPECT_EQ(app->icons[1], 16);
}

TEST_F(FindReplaceBook, ReplaceAllVisitsEachCellOnceAndLeavesFormulasAlone)
{
    // The replacement still holds the text: each cell is changed once.
    Put("A1", _st_variant(std::u16string(u"a")));
    Put("A2", _st_variant(std::u16string(u"ba")));
    Spreadsheet::Cell& formula = *sheet->GetCell(2, 0, true);
    // The formula's text and its value "ab" both contain the searched letter, so a replace that
    // did not leave formulas out would damage it.
    formula.SetFormula(u"=\"a\"&\"b\"");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    ASSERT_EQ(Text("A3"), u"ab");
    Select("A3");
    site.FindBox().SetText(u"a");
    // The formula's value matches: it is found ...
    site.FindNext();
    EXPECT_EQ(Active(), Cell("A1"));
    // From A2 the next match is A3, the formula cell, which shows that finding goes by the value.
    Select("A2");
    site.FindNext();
    EXPECT_EQ(Active(), Cell("A3"));

    // The new text "aa" contains the searched "a", so a run that came back to a changed cell would
    // go on making it longer.
    site.ReplaceBox().SetText(u"aa");
    site.ReplaceAll();
    EXPECT_EQ(Text("A1"), u"aa");
    EXPECT_EQ(Text("A2"), u"baa");
    // ... but never changed.
    EXPECT_TRUE(formula.HasFormula());
    EXPECT_EQ(book->CellFormulaText(formula), u"=\"a\"&\"b\"");
    ASSERT_EQ(app->messages.size(), 1u);
    // A3 matches but is not changed, so it is not counted either.
    EXPECT_EQ(app->messages[0], u"Done. We made 2 replacements in the document.");
}

TEST_F(FindReplaceBook, ThePagesShowTheReplaceControlsOnlyOnReplace)
{
    // True asks for the Replace page, false for the Find page.
    site.SelectPage(true);
    EXPECT_TRUE(site.OnReplacePage());
    EXPECT_TRUE(site.ReplaceBox().Visible());
    EXPECT_TRUE(site.ReplaceAllButton().Visible());
    // A click on the Find tab changes the page through the control.
    site.Pages().SetSelectedIndex(0);
    EXPECT_FALSE(site.ReplaceBox().Visible());
    EXPECT_FALSE(site.ReplaceButton().Visible());
    EXPECT_FALSE(site.ReplaceLabel().Visible());
    EXPECT_TRUE(site.FindBox().Visible());

    // Called on the Find page, with the replace controls hidden. They are placed all the same, so
    // they are ready when the page changes.
    site.Layout(6500, 2000);
    // Buttons in one row along the bottom: replace all, replace, find, close.
    EXPECT_EQ(site.ReplaceAllButton().Top(), site.CloseButton().Top());
    EXPECT_LT(site.ReplaceAllButton().Left(), site.ReplaceButton().Left());
    EXPECT_LT(site.ReplaceButton().Left(), site.FindButton().Left());
    EXPECT_LT(site.FindButton().Left(), site.CloseButton().Left());
    EXPECT_EQ(site.ReplaceBox().Width(), site.FindBox().Width());
    // The two boxes have the same left edge and width, so they line up one above the other.
    EXPECT_EQ(site.FindBox().Left(), site.ReplaceBox().Left());
}

TEST_F(FindReplaceBook, TheDialogShowsThePageAskedForAndComesBackAfterClosing)
{
    dialog_test::CScriptedWindows windows;
    Put("B2", _st_variant(std::u16string(u"needle")));
    Select("A1");
    Tools::Impl::CFindAndReplace tool;
    // The first call makes the dialog and its window.
    tool.ShowFindReplace(true);
    ASSERT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(windows.made[0]->Title(), u"Find and Replace");
    ASSERT_NE(tool.Site(), nullptr);
    EXPECT_TRUE(tool.Site()->OnReplacePage());
    // The dialog's surface is the program's plain frame, not a user form's
    // group box with a caption gap in its border.
    ASSERT_EQ(tool.Dialog()->Controls().size(), 1u);
    VirtualControls::CControl* surface = tool.Dialog()->Controls()[0].Get();
    // The single control's model is the root of the site, so the whole content of the dialog hangs
    // under one surface.
    EXPECT_EQ(VirtualControls::GetModel(surface), &tool.Site()->Root());
    EXPECT_NE(dynamic_cast<VirtualControls::CFrameView*>(surface), nullptr);

    tool.ShowFindReplace(false);
    // The window is still open, so the second call only changes the page.
    EXPECT_EQ(windows.made.size(), 1u);
    EXPECT_FALSE(tool.Site()->OnReplacePage());

    // The buttons run the commands by their names.
    tool.Site()->FindBox().SetText(u"NEED");
    // "NEED" finds "needle" in B2 with case ignored. The click is the test's only way to the
    // command here, so it proves the button is connected.
    tool.Site()->FindButton().OnClick();
    EXPECT_EQ(Active(), Cell("B2"));

    tool.Site()->CloseButton().OnClick();
    // The Close button only posts the close; this stands in for the message loop that carries it
    // out.
    windows.made[0]->Headless().RunPostedClose();
    EXPECT_FALSE(windows.made[0]->HasHandle());
    tool.ShowFindReplace(false);
    // The closed window is not used again: the same tool makes a second one.
    EXPECT_EQ(windows.made.size(), 2u);
    EXPECT_TRUE(windows.made[1]->HasHandle());
}

TEST_F(FindReplaceBook, GoToSelectsTheAddressOnTheActiveSheetAndRefusesNonsense)
{
    dialog_test::CScriptedWindows windows;
    const WbLib::CReferenceParser& parser = WbLib::CBookImpl::Of(book.Get())->ReferenceParser();
    {
        Tools::CGoToDlg dialog(parser);
        // Each of these is refused with a message: two that are no address, an empty text, and a
        // range without its second corner.
        const std::vector<std::u16string> unreadable = {u"??", u"nonsense!!", u"", u"B2:"};
        // The script holds the dialog by reference, and is replaced further down before another
        // dialog opens.
        windows.modalScript = [&](dialog_test::CScriptedWindow& w) {
            EXPECT_EQ(w.Title(), u"Go To ...");
            for (const std::u16string& text : unreadable) {
                dialog.SetAddress(text);
                dialog.GoButton().OnClick();
                // Refused: the dialog stays.
                EXPECT_TRUE(w.HasHandle()) << Utils::ToUtf8(text);
            }
            // A readable address ends the dialog, so this comes after the refused ones.
            dialog.SetAddress(u"B2");
            dialog.GoButton().OnClick();
        };
        // DoModal gives 1 after Go and 2 after Cancel.
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(dialog.Reference().range, Cell("B2"));
        // One message for each refused text and none for B2.
        ASSERT_EQ(app->messages.size(), unreadable.size());
        for (const std::u16string& message : app->messages)
            EXPECT_EQ(message, u"Please, enter valid address");
    }
    {
        Tools::CGoToDlg dialog(parser);
        windows.modalScript = [&](dialog_test::CScriptedWindow&) { dialog.CancelButton().OnClick(); };
        EXPECT_EQ(dialog.DoModal(), 2);
        // After Cancel there is no address, and the reference says so by being an error reference.
        EXPECT_TRUE(dialog.Reference().IsRefError());
    }

    // Typed into the box, Enter presses Go.
    Select("A1");
    // Types the address through the window this time, instead of setting it on the dialog, so the
    // box and the Enter key take part.
    windows.modalScript = [&](dialog_test::CScriptedWindow& w) {
        w.Headless().FocusIn(nullptr);
        for (char16_t c : std::u16string(u"B2"))
            w.Headless().Char(c);
        w.Headless().KeyDown(13);
    };
    EXPECT_TRUE(Tools::GoToInWindow(*window));
    EXPECT_EQ(Active(), Cell("B2"));

    // The address lands on the active sheet unless it names one.
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 1));
    other->SetName(u"Other");
    book->GetSheets().Add(other.Get());
    Select("A1");
    // The address is in small letters and names no sheet, so the active sheet is used and the
    // whole range C4:D5 is read back.
    EXPECT_TRUE(Tools::SelectGoToReference(*window, parser.Parse(u"c4:d5", _st_ref())));
    EXPECT_EQ(window->ActiveSheet(), sheet.Get());
    EXPECT_EQ(SpreadsheetExtractors::ActiveCellOfWindow(*window).range, Cell("C4:D5"));
    EXPECT_TRUE(Tools::SelectGoToReference(*window, parser.Parse(u"Other!B7", _st_ref())));
    // "Other!B7" names a sheet, so the window changes to that sheet as well as selecting the cell.
    EXPECT_EQ(window->ActiveSheet(), other.Get());
    EXPECT_EQ(SpreadsheetExtractors::ActiveCellOfWindow(*window).range, Cell("B7"));
    // A default reference points nowhere and is refused with false.
    EXPECT_FALSE(Tools::SelectGoToReference(*window, _st_ref()));
}

} // namespace
