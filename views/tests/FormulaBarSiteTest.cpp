// Cell editing through the formula bar site: a form with the bar editor
// above a grid view on the headless window, keys and mouse through the
// window's events, as the main frame hosts them.
#include "EditTestSupport.h"

#include "views/FormulaBarSite.h"

#include "foundation/Console.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Window.h"
#include "model/vba/Font.h"
#include "workbook/extractors/Editing.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace bar_site_test {

using grid_test::Px;

// The first flag is Ctrl and the second Shift, the order in which the random test's trace reads
// them back as ctrl and shift.
constexpr Platform::HeadlessKeys kShift{false, true};
constexpr Platform::HeadlessKeys kCtrl{true, false};
constexpr Platform::HeadlessKeys kCtrlShift{true, true};
enum : unsigned { VkTab = 9, VkEnter = 13, VkEscape = 27, VkRight = 0x27, VkDown = 0x28, VkF2 = 0x71, VkF4 = 0x73 };

// Ties a site to the form, book and views that the base fixture owns. A test usually fills its
// cells first, then calls Start, then sends keys and clicks to the window and compares the bar,
// the in-place editor and the cell. The site belongs to this class while the objects it points at
// belong to the base, so the site is destroyed first.
class FormulaBarSite : public ::testing::Test, public edit_test::CEditFixture {
protected:
    // Positions below the top of the form are negative, hence the minus sign. The grid is cut to
    // 360 pixels and the bar starts at 370, so the two keep separate areas for the mouse.
    FormulaBarSite() : CEditFixture(400, 22)
    {
        model->SetHeight(Px(360));
        barModel->SetPosition(0, -Px(370));
    }
    // The site lets go of the grid, the bar editor and the form while all three still exist, and
    // only then is the form detached. The base fixture's members are destroyed after this body.
    ~FormulaBarSite() override
    {
        site.SetSheetView(nullptr);
        site.SetBarEditor(nullptr);
        site.SetFormHost(nullptr);
        form.Detach();
    }
    // The bar model must be among the form's roots before Show, because FindEditor looks for the
    // editor that belongs to it. Focus goes to the window first and then to the grid, so the first
    // key a test sends reaches the grid and not the bar.
    void Start()
    {
        form.roots.push_back(barModel.Get());
        Show();
        bar = FindEditor(barModel.Get());
        ASSERT_NE(bar, nullptr);
        site.SetFormHost(&form);
        site.SetBook(book.Get());
        site.SetBarEditor(bar);
        site.SetSheetView(view);
        window.FocusIn();
        view->RequestFocus();
    }
    // Types keys as the window delivers them: a key press, then its character.
    void TypeKeys(std::u16string_view text)
    {
        for (char16_t c : text) {
            // Letters and digits are their own keys; punctuation sits on OEM keys.
            unsigned vk = 0xBA;
            // A letter's key code is its capital's character code: 'a' is 97, less 32 gives 65,
            // which is 'A'.
            if (c >= u'a' && c <= u'z')
                vk = c - 32;
            else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
                vk = c;
            // No modifier is passed even for a capital or a '$', since the text comes from the
            // character and not from the key code.
            window.KeyDown(vk);
            window.Char(c);
            window.KeyUp(vk);
        }
    }
    // Press and release fall on the same point, so there is no drag. In the idle grid this selects
    // the cell; in a formula that waits for an operand, such as "=SUM(", it enters the cell's
    // reference instead.
    void ClickCell(const char* a1)
    {
        const Platform::IntPoint p = Middle(Cell(a1));
        window.LButtonDown(p);
        window.LButtonUp(p);
    }
    std::u16string BarText() const { return barModel->Text(); }
    std::u16string InplaceText() const { return site.InplaceModel()->Text(); }
    // Reads the value and not the formula. A cell that does not exist gives the same empty text as
    // an empty one, so comparing with u"" does not tell the two apart.
    std::u16string CellText(const char* a1)
    {
        const _st_range r = Cell(a1);
        const Spreadsheet::Cell* cell = sheet->FindCell(r.first.row, r.first.column);
        return cell ? cell->Value().ToString() : std::u16string();
    }

    FormulaEditor::CFormulaBarSite site;
};

TEST_F(FormulaBarSite, ASiteGoneBeforeItsGridLeavesNoEditorBehind)
{
    // Start has already connected the fixture's own site to this view, so the early site is a
    // second one on the same grid. It gets no bar editor and no form host, and still has an
    // in-place view once the sheet view is set.
    Start();
    auto early = std::make_unique<FormulaEditor::CFormulaBarSite>();
    early->SetBook(book.Get());
    early->SetSheetView(view);
    ASSERT_NE(early->InplaceView(), nullptr);
    TypeKeys(u"z");
    // The site goes in the middle of the edit that "z" began, without the SetSheetView(nullptr)
    // that the fixture's destructor makes first. The paint that follows would run into an editor
    // left among the grid's children.
    early.reset();
    window.Paint();
    EXPECT_EQ(view->FindChild(nullptr), nullptr);
}

TEST_F(FormulaBarSite, WithTheBooksWindowSetEditingCommitsAndTheWindowClosingCancels)
{
    book->GetWindows().Add(app->GetFactory().CreateWindow(*book));
    Spreadsheet::Window* w = book->ActiveWindow();
    ASSERT_NE(w, nullptr);
    // The grid takes its view state from the book's window here, before Start shows the form.
    model->SetViewModel(w->View(sheet.Get()));
    Start();
    site.SetWindow(w);
    TypeKeys(u"8");
    window.KeyDown(VkDown);
    EXPECT_EQ(CellText("A1"), u"8");
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(Selected(), Cell("A2"));
    TypeKeys(u"9");
    // Taking the window away cancels the open edit instead of committing it: the "9" is dropped
    // and A2 stays empty, whereas the "8" above was committed by a key.
    site.SetWindow(nullptr);
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(CellText("A2"), u"");
}

TEST_F(FormulaBarSite, TheInplaceModelIsTheCellEditor)
{
    Start();
    auto* m = site.InplaceModel();
    EXPECT_EQ(m->Name(), u"Cell Editor");
    EXPECT_EQ(m->GetFont()->Name(), u"Segoe UI");
    EXPECT_EQ(m->GetFont()->Height(), 10);
    EXPECT_EQ(m->BorderColor(), 0xDDDCDAu);
    EXPECT_EQ(m->BorderStyle(), 1);
    // The in-place view exists from the moment the site has its grid; it is the model's visibility
    // that changes when an edit starts and ends.
    EXPECT_FALSE(m->Visible());
    ASSERT_NE(site.InplaceView(), nullptr);
}

TEST_F(FormulaBarSite, TypingInTheGridEditsInPlaceAndInTheBarAndDownCommits)
{
    Start();
    TypeKeys(u"5");
    EXPECT_TRUE(site.IsEditing());
    EXPECT_TRUE(site.InplaceModel()->Visible());
    EXPECT_EQ(InplaceText(), u"5");
    EXPECT_EQ(BarText(), u"5");
    // In an edit begun by typing, Down commits and moves on, where in a formula that waits for an
    // operand an arrow points at a cell instead.
    window.KeyDown(VkDown);
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(CellText("A1"), u"5");
    EXPECT_EQ(Selected(), Cell("A2"));
    EXPECT_FALSE(site.InplaceModel()->Visible());
}

TEST_F(FormulaBarSite, CtrlKeysNeverStartEditingAndEscapeLeavesTheCell)
{
    Put("A1", _st_variant(3.0));
    Start();
    // A press alone, with no character after it, is enough to check that a Ctrl combination leaves
    // the grid idle.
    window.KeyDown('C', kCtrl);
    EXPECT_FALSE(site.IsEditing());
    // Typing over a filled cell replaces its text: the editor holds "abc" and not "3abc". The cell
    // keeps its 3 until a commit, which is why Escape has only to drop the edit.
    TypeKeys(u"abc");
    EXPECT_EQ(InplaceText(), u"abc");
    window.KeyDown(VkEscape);
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(CellText("A1"), u"3");
    EXPECT_EQ(BarText(), u"3");
    EXPECT_EQ(Selected(), Cell("A1"));
}

TEST_F(FormulaBarSite, TabCommitsAndMovesRightShiftTabLeft)
{
    Start();
    ClickCell("B1");
    TypeKeys(u"x");
    window.KeyDown(VkTab);
    EXPECT_EQ(CellText("B1"), u"x");
    EXPECT_EQ(Selected(), Cell("C1"));
    TypeKeys(u"y");
    // Shift+Tab commits just as Tab does and differs only in the direction of the move, from C1
    // back to B1.
    window.KeyDown(VkTab, kShift);
    EXPECT_EQ(CellText("C1"), u"y");
    EXPECT_EQ(Selected(), Cell("B1"));
}

// Tab in the idle grid keeps the keyboard there: it moves the active cell,
// and what is typed next goes into that cell, not into another control.
TEST_F(FormulaBarSite, TabInTheIdleGridMovesTheActiveCellAndTypingGoesOnThere)
{
    Start();
    ClickCell("B2");
    window.KeyDown(VkTab);
    EXPECT_EQ(Selected(), Cell("C2"));
    TypeKeys(u"77");
    window.KeyDown(VkEnter);
    EXPECT_EQ(CellText("C2"), u"77");
    EXPECT_TRUE(view->IsFocused());
    // Enter has moved the selection from C2 down to C3, so one step to the left ends in B3.
    window.KeyDown(VkTab, kShift);
    EXPECT_EQ(Selected(), Cell("B3"));
}

// Inside a selection of several cells Tab walks it row by row and round,
// Shift+Tab back; the selection stays, the bar shows the active cell and an
// entry lands there.
TEST_F(FormulaBarSite, TabWalksTheActiveCellThroughASelection)
{
    Put("C3", _st_variant(8.0));
    Start();
    ClickCell("B2");
    window.KeyDown(VkRight, kShift);
    window.KeyDown(VkDown, kShift);
    ASSERT_EQ(Selected(), Cell("B2:C3"));
    // The walk starts from B2, the cell first clicked, so the first Tab gives C2. After C3, the
    // last cell, it wraps to B2, and Shift+Tab from there wraps the other way to C3.
    const char* const forward[] = {"C2", "B3", "C3", "B2"};
    for (const char* expected : forward) {
        window.KeyDown(VkTab);
        EXPECT_EQ(Layout().activeCell, Cell(expected)) << expected;
        EXPECT_EQ(Selected(), Cell("B2:C3"));
    }
    window.KeyDown(VkTab, kShift);
    EXPECT_EQ(Layout().activeCell, Cell("C3"));
    EXPECT_EQ(BarText(), u"8");
    TypeKeys(u"5");
    window.KeyDown(VkTab);
    EXPECT_EQ(CellText("C3"), u"5");
    // B2 is checked because it is the first cell of the selection: an entry written to the
    // selection's corner instead of the active cell would turn up here.
    EXPECT_EQ(CellText("B2"), u"");
    EXPECT_EQ(Layout().activeCell, Cell("B2"));
    EXPECT_EQ(Selected(), Cell("B2:C3"));
    window.KeyDown(VkTab, kShift);
    TypeKeys(u"6");
    window.KeyDown(VkEnter);
    EXPECT_EQ(CellText("C3"), u"6");
}

TEST_F(FormulaBarSite, F2PutsTheCaretAfterTheTextAndAnUnchangedEnterWritesNothing)
{
    Start();
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(0, _st_point(0, 0)), *book, u"=B1+1"));
    // The formula was written straight into the book, past the site, so the site is told to read
    // the active cell again before the bar is checked.
    site.RefreshCell();
    EXPECT_EQ(BarText(), u"=B1+1");
    const Spreadsheet::Cell* before = sheet->FindCell(0, 0);
    window.KeyDown(VkF2);
    ASSERT_TRUE(site.IsEditing());
    EXPECT_FALSE(site.IsEnterMode());
    EXPECT_EQ(InplaceText(), u"=B1+1");
    // "=B1+1" has five characters, so position 5 is just after the last one.
    EXPECT_EQ(site.InplaceView()->Caret(), 5u);
    window.KeyDown(VkEnter);
    EXPECT_FALSE(site.IsEditing());
    // This compares the cell object itself and not its text, so a write that put a new object in
    // its place would show even with the same formula. The selection still moves down as after a
    // real commit.
    EXPECT_EQ(sheet->FindCell(0, 0), before);
    EXPECT_EQ(Selected(), Cell("A2"));
}

TEST_F(FormulaBarSite, CtrlShiftEnterWritesAnArrayFormulaThatTheIdleBarShowsInBraces)
{
    Start();
    TypeKeys(u"=1+2");
    window.KeyDown(VkEnter, kCtrlShift);
    EXPECT_FALSE(site.IsEditing());
    // The click makes A1 the active cell whatever the commit did to the selection, and the bar
    // shows braces only for an idle cell.
    ClickCell("A1");
    EXPECT_EQ(BarText(), u"{=1+2}");
    // Editing shows it without the braces, in both editors.
    window.KeyDown(VkF2);
    EXPECT_EQ(InplaceText(), u"=1+2");
    EXPECT_EQ(BarText(), u"=1+2");
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, EnterOnAnArrayMemberShowsTheErrorAndEditingGoesOn)
{
    Start();
    // A1 is the active cell and one of the four members of this array, so a plain value typed
    // there may not be written on its own.
    SpreadsheetExtractors::SetArrayFormula(_st_ref(0, _st_range::FromText("A1:B2")), *book, u"=1");
    site.RefreshCell();
    TypeKeys(u"7");
    window.KeyDown(VkEnter);
    ASSERT_EQ(app->messages.size(), 1u);
    // A search backwards from position 0 can match only at the start, so this tests the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(app->messages[0].rfind(u"Can't change part of the array: ", 0), 0u);
    EXPECT_TRUE(site.IsEditing());
    EXPECT_EQ(InplaceText(), u"7");
    window.KeyDown(VkEscape);
    EXPECT_FALSE(site.IsEditing());
}

TEST_F(FormulaBarSite, AFormulaTheBookCannotTakeKeepsTheEditOpenInsteadOfLosingIt)
{
    Put("A1", _st_variant(4.0));
    Start();
    // The formula lacks its second operand. The commit is refused, and the typed text stays in the
    // editor where it can be completed, while the cell keeps its 4.
    TypeKeys(u"=1+");
    window.KeyDown(VkEnter);
    EXPECT_TRUE(site.IsEditing());
    EXPECT_EQ(InplaceText(), u"=1+");
    EXPECT_EQ(CellText("A1"), u"4");
    // Refused with a word, not silently.
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].rfind(u"The formula contains an error.", 0), 0u);
    window.KeyDown(VkEscape);
    EXPECT_EQ(CellText("A1"), u"4");
}

// A Return the site refuses to commit leaves the text as the user typed it.
// The window delivers the Return's press and then its character; the
// refusal's box comes up from the press and focus goes back to the editor,
// which must not take the character as typing (a trailing carriage return
// makes another formula, and one the book refuses again).
TEST_F(FormulaBarSite, AReturnTheCommitRefusesTypesNothingIntoTheEditor)
{
    const struct {
        const char* name;
        const char* cell;
        std::u16string_view typed;
        const char* clicked; // a cell clicked into the formula before the Return
        std::u16string_view kept;
        std::u16string_view message;
    } cases[] = {
        {"a formula the book refuses", "D1", u"=1+", nullptr, u"=1+", u"The formula contains an error."},
        {"a value on part of an array", "A1", u"7", nullptr, u"7", u"Can't change part of the array: "},
        {"a refused formula whose reference was pointed at", "D1", u"=SUM(", "C3", u"=SUM(C3",
         u"The formula contains an error."},
    };
    Start();
    // The array covers A1:B2, so the case on A1 hits one of its members while the two on D1 stay
    // clear of it and fail on the formula alone.
    SpreadsheetExtractors::SetArrayFormula(_st_ref(0, _st_range::FromText("A1:B2")), *book, u"=1");
    site.RefreshCell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of one below means this Return brought up
        // exactly one box.
        app->messages.clear();
        ClickCell(c.cell);
        TypeKeys(c.typed);
        // The click comes while "=SUM(" waits for an operand, so it adds "C3" and does not commit.
        // Return then meets point mode as well as a formula without its closing parenthesis.
        if (c.clicked)
            ClickCell(c.clicked);
        window.KeyDown(VkEnter);
        window.Char(u'\r');
        window.KeyUp(VkEnter);
        ASSERT_EQ(app->messages.size(), 1u) << Utils::EncodeUtf8(app->messages.back());
        EXPECT_EQ(app->messages[0].rfind(c.message, 0), 0u) << Utils::EncodeUtf8(app->messages[0]);
        EXPECT_TRUE(site.IsEditing());
        EXPECT_EQ(InplaceText(), c.kept);
        EXPECT_EQ(BarText(), c.kept);
        // The refused edit has to be closed here, or the next case's click on its cell would act
        // on the old formula instead of selecting.
        window.KeyDown(VkEscape);
        EXPECT_FALSE(site.IsEditing());
    }
}

TEST_F(FormulaBarSite, ADateShowsAsMonthDayYearWhateverItsFormat)
{
    // 7 March 2024.
    Put("A1", _st_variant(45358.0, VariantType::Date));
    Start();
    EXPECT_EQ(BarText(), u"03/07/2024");
}

TEST_F(FormulaBarSite, TheBarFollowsTheSelectionAndCellChangesWhileIdle)
{
    Put("B2", _st_variant(u"hello"));
    Start();
    ClickCell("B2");
    EXPECT_EQ(BarText(), u"hello");
    // The indexes are zero-based, so this is B2, the active cell. The change goes to the model
    // directly and the bar has to follow it without a RefreshCell.
    sheet->GetCell(1, 1, true)->SetValue(_st_variant(u"again"));
    EXPECT_EQ(BarText(), u"again");
    // Cleared as a range by the grid's Delete: the bar empties too.
    window.KeyDown(0x2E);
    window.KeyUp(0x2E);
    EXPECT_EQ(CellText("B2"), u"");
    EXPECT_EQ(BarText(), u"");

    // A row inserted above the active cell moves its text away from under
    // it; removing the row brings it back, and the bar follows both.
    sheet->GetCell(1, 1, true)->SetValue(_st_variant(u"moved"));
    // The active cell stays at B2 while the text moves on to B3, so the bar has to become empty
    // although nobody edited or selected anything.
    sheet->GetRows().InsertRange(0, 1);
    EXPECT_EQ(CellText("B3"), u"moved");
    EXPECT_EQ(BarText(), u"");
    sheet->GetRows().RemoveRange(0, 1);
    EXPECT_EQ(BarText(), u"moved");
    // The same in the other direction: the text moves to C2 and leaves the active B2 empty.
    sheet->GetColumns().InsertRange(0, 1);
    EXPECT_EQ(BarText(), u"");
}

TEST_F(FormulaBarSite, AClickIntoTheBarStartsEditingWithoutChangingTheText)
{
    Put("A1", _st_variant(u"text"));
    Start();
    // Focus alone starts the edit. As with F2 it is not enter mode, and the existing text is kept
    // instead of being replaced by the next character.
    bar->RequestFocus();
    EXPECT_TRUE(site.IsEditing());
    EXPECT_FALSE(site.IsEnterMode());
    EXPECT_EQ(BarText(), u"text");
    EXPECT_EQ(site.ActiveEditor(), bar);
    // Both editors show one text.
    EXPECT_EQ(InplaceText(), u"text");
    window.Char(u'!');
    // Only the agreement of the two editors is checked, not where in the text the character went.
    EXPECT_EQ(InplaceText(), BarText());
}

TEST_F(FormulaBarSite, ALongTextGrowsTheInplaceEditorACellAtATimeAndLineBreaksOpenItTall)
{
    Start();
    TypeKeys(u"a");
    const _st_range start = site.InplaceRange();
    EXPECT_EQ(start, Cell("A1"));
    // Forty wide letters do not fit into column A, so the editor's range grows to the right while
    // its first column stays 0.
    site.InplaceModel()->SetText(std::u16string(40, u'w'));
    EXPECT_GT(site.InplaceRange().last.column, 0);
    EXPECT_EQ(site.InplaceRange().first.column, 0);
    window.KeyDown(VkEscape);

    Put("C3", _st_variant(u"one\r\ntwo\r\nthree"));
    ClickCell("C3");
    window.KeyDown(VkF2);
    EXPECT_EQ(site.InplaceRange().first.row, 2);
    // Three lines take three rows: the zero-based rows 2, 3 and 4, starting at C3's own.
    EXPECT_EQ(site.InplaceRange().last.row, 4);
    window.KeyDown(VkEscape);

    // A text longer than the view can show keeps the editor at its cell:
    // the rows above and the columns left of it stay the grid's.
    ClickCell("C3");
    TypeKeys(u"x");
    site.InplaceModel()->SetText(std::u16string(5000, u'w'));
    EXPECT_EQ(site.InplaceRange().first, Cell("C3").first);
    // The growth to the right stops at the last visible column, however long the text is.
    EXPECT_EQ(site.InplaceRange().last.column, view->GetVisibleRange().last.column);
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, TypingALongFormulaMeasuresOnlyEachKeysLexemsInBothEditors)
{
    Start();
    // Distinct references, one per term: every key changes the last lexems,
    // and most keys leave the formula incomplete.
    std::u16string formula = u"=";
    int terms = 0;
    // The first 9 terms take 5 characters, the next 90 take 6 and those from 100 on take 7. With
    // the equals sign that is 586 characters after 99 terms, and 202 more terms bring it to
    // exactly 2000, so the loop ends with 301 terms.
    while (formula.size() < 2000) {
        const std::string row = std::to_string(++terms);
        formula += u"$B$" + std::u16string(row.begin(), row.end()) + u"+";
    }
    formula += u"1";
    TypeKeys(formula);
    ASSERT_TRUE(site.IsEditing());
    VirtualControls::CFormulaEditor* inplace = site.InplaceView();
    ASSERT_NE(inplace, nullptr);
    EXPECT_EQ(InplaceText(), formula);
    EXPECT_EQ(BarText(), formula);
    // The rows all differ, so there is one entry per term; a repeated reference would share an
    // entry. The closing "1" is a number and adds none.
    EXPECT_EQ(inplace->references.size(), static_cast<std::size_t>(terms));
    EXPECT_EQ(bar->references, inplace->references);
    // Measuring the whole text on every key would come to about two million
    // characters per editor here.
    EXPECT_LT(inplace->MeasuredCharacters(), 20 * formula.size());
    EXPECT_LT(bar->MeasuredCharacters(), 20 * formula.size());
    // The incomplete formulas of the keys in between are no diagnostics of
    // the book: its console stays free for the ones that are.
    EXPECT_EQ(book->GetConsole().Text(), u"");
    window.KeyDown(VkEnter);
    EXPECT_FALSE(site.IsEditing());
    const Spreadsheet::Cell* cell = sheet->FindCell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->HasFormula());
}

TEST_F(FormulaBarSite, TheInplaceEditorFollowsTheGridWhenItScrolls)
{
    Start();
    ClickCell("C5");
    TypeKeys(u"q");
    const int top = site.InplaceModel()->Top();
    Layout().SetTopRow(2);
    EXPECT_EQ(site.InplaceModel()->Top(), view->RangeToRect(Cell("C5")).top);
    // Tops are negative further down, so a cell that scrolling moves up gets a greater value.
    EXPECT_GT(site.InplaceModel()->Top(), top);
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, ReferencesAreColouredAndFramedOnTheGrid)
{
    AddSheet(u"Sheet2");
    Start();
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(0, _st_point(4, 4)), *book, u"=A1+B2+A1"));
    ClickCell("E5");
    window.KeyDown(VkF2);
    // A1 occurs twice in the formula but makes one entry, so the three references give two frames,
    // in order of first appearance.
    ASSERT_EQ(view->referenceHighlights.size(), 2u);
    EXPECT_EQ(view->referenceHighlights[0].range, Cell("A1"));
    EXPECT_EQ(view->referenceHighlights[0].colour, 0xED8C5Fu);
    EXPECT_EQ(view->referenceHighlights[1].range, Cell("B2"));
    EXPECT_EQ(view->referenceHighlights[1].colour, 0x605EEBu);
    EXPECT_TRUE(site.InplaceView()->Highlighting());
    window.KeyDown(VkEscape);
    EXPECT_TRUE(view->referenceHighlights.empty());

    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(0, _st_point(4, 4)), *book, u"=SUM(Sheet2!A1, A1)"));
    site.RefreshCell();
    window.KeyDown(VkF2);
    // The other sheet's reference keeps index 0 without a frame.
    ASSERT_EQ(view->referenceHighlights.size(), 2u);
    EXPECT_EQ(view->referenceHighlights[1].range, Cell("A1"));
    // A1 comes second here and takes the second colour, the one B2 had above: the colour goes by a
    // reference's place in the formula, not by its cell.
    EXPECT_EQ(view->referenceHighlights[1].colour, 0x605EEBu);
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, ArrowsAfterAnOperatorPointAtCells)
{
    Start();
    TypeKeys(u"=");
    window.KeyDown(VkRight);
    EXPECT_TRUE(site.IsPointMode());
    EXPECT_EQ(InplaceText(), u"=B1");
    // The pointed reference is replaced and not added to, and the move goes on from B1 to C1.
    window.KeyDown(VkRight);
    EXPECT_EQ(InplaceText(), u"=C1");
    TypeKeys(u"+");
    EXPECT_FALSE(site.IsPointMode());
    EXPECT_EQ(InplaceText(), u"=C1+");
    // After the operator, pointing starts afresh from the edited cell A1, so Right gives B1 and
    // not D1.
    window.KeyDown(VkRight);
    EXPECT_EQ(InplaceText(), u"=C1+B1");
    // Another key in point mode goes back to the editor, which selects the
    // edited cell again: the bar keeps showing the edit.
    window.KeyDown(VkF2);
    EXPECT_FALSE(site.IsPointMode());
    EXPECT_EQ(BarText(), u"=C1+B1");
    window.KeyDown(VkEnter);
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(barModel->Reference().range, Cell("A2"));
    ClickCell("A1");
    EXPECT_EQ(BarText(), u"=C1+B1");
}

TEST_F(FormulaBarSite, AClickAndDragAfterAnOpeningParenthesisEntersTheRange)
{
    Start();
    TypeKeys(u"=SUM(");
    const Platform::IntPoint from = Middle(Cell("C3"));
    const Platform::IntPoint to = Middle(Cell("D5"));
    window.LButtonDown(from);
    EXPECT_TRUE(site.IsEditing());
    // The press alone already enters a reference. The drag then widens that same reference to
    // C3:D5, and the closing parenthesis is left to the user.
    EXPECT_EQ(InplaceText(), u"=SUM(C3");
    window.MouseMove(to);
    window.LButtonUp(to);
    EXPECT_EQ(InplaceText(), u"=SUM(C3:D5");
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, ARangeOnAnotherSheetComesSheetQualified)
{
    auto other = AddSheet(u"Sheet2");
    Start();
    TypeKeys(u"=");
    window.KeyDown(VkRight);
    ASSERT_TRUE(site.IsPointMode());
    // The window shows the other sheet while the formula is pointed at.
    model->SetSheet(other.Get());
    // A selection made by code counts as pointing too. The new range takes the place of the B1
    // entered by the arrow, with the sheet's name in front because the formula belongs to the
    // first sheet.
    view->Select(Cell("B2:C3"), Cell("B2"), 0);
    EXPECT_EQ(InplaceText(), u"=Sheet2!B2:C3");
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, AGridClickAfterAFunctionNameCommits)
{
    Start();
    // Without the opening parenthesis no operand is expected at the caret, so the click is an
    // ordinary one: it ends the edit and selects C3.
    TypeKeys(u"=SUM");
    ClickCell("C3");
    EXPECT_FALSE(site.IsEditing());
    EXPECT_EQ(Selected(), Cell("C3"));
}

TEST_F(FormulaBarSite, F4CyclesTheReferenceAtTheCaretThroughItsAbsoluteForms)
{
    Start();
    TypeKeys(u"=A1");
    // The pointer is kept over the edits below, since the same in-place view serves one edit after
    // another.
    auto* e = site.InplaceView();
    for (const char16_t* expected : {u"=$A$1", u"=A$1", u"=$A1", u"=A1"}) {
        window.KeyDown(VkF4);
        EXPECT_EQ(InplaceText(), expected);
        EXPECT_EQ(e->SelectionStart(), 1u);
        EXPECT_EQ(e->SelectionEnd(), InplaceText().size());
    }
    window.KeyDown(VkEscape);

    TypeKeys(u"=A1:B2");
    window.KeyDown(VkF4);
    EXPECT_EQ(InplaceText(), u"=A1:$B$2");
    // Only the half of the range at the caret changes. It starts after "=A1:", at 4, and "$B$2" is
    // four characters long, so the selection ends at 8.
    EXPECT_EQ(e->SelectionStart(), 4u);
    EXPECT_EQ(e->SelectionEnd(), 8u);
    window.KeyDown(VkEscape);

    // On an operator the reference left of it cycles; inside a two-character
    // operator nothing does.
    TypeKeys(u"=A1>=B1");
    // Position 3 lies between "A1" and ">", so the reference on the left is the one to cycle.
    e->SetCaret(3, 3, 3);
    window.KeyDown(VkF4);
    EXPECT_EQ(InplaceText(), u"=$A$1>=B1");
    // The text has grown by two dollar signs, which puts position 6 between ">" and "=".
    e->SetCaret(6, 6, 6);
    window.KeyDown(VkF4);
    EXPECT_EQ(InplaceText(), u"=$A$1>=B1");
    window.KeyDown(VkEscape);
}

TEST_F(FormulaBarSite, RandomKeysCharactersAndClicksKeepEveryPositionInsideTheText)
{
    Put("B2", _st_variant(u"two"));
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(0, _st_point(2, 2)), *book, u"=A1+B2"));
    Start();
    // The seed is fixed and the generator's sequence is laid down by the standard, so a failing
    // step comes up again on the next run.
    std::mt19937 random(7474);
    std::string trace;
    const unsigned pressed[] = {VkEnter, VkEscape, VkTab, VkRight, VkDown, 0x25, 0x26, 0x24, 0x23, VkF2, VkF4, 8, 0x2E};
    // 0xD800 is half of a surrogate pair with no partner, and the carriage return is a character
    // that a refused Return must not type; both go in without regard to the editing state.
    const char16_t chars[] = {u'=', u'A', u'1', u'+', u'(', u':', u',', u'\r', u'"', u'x', u'5', 0xD800};
    const char* cells[] = {"A1", "B2", "C3", "D5", "E1"};
    // Three of the six entries hold nothing down, so about half of the draws are plain keys and
    // clicks.
    const Platform::HeadlessKeys modifiers[] = {{}, {}, {}, kShift, kCtrl, kCtrlShift};
    for (int step = 0; step < 1500; ++step) {
        const Platform::HeadlessKeys held = modifiers[random() % std::size(modifiers)];
        const unsigned kind = random() % 4;
        trace += "\n" + std::to_string(step) + " kind " + std::to_string(kind) + " mods " + std::to_string(held.ctrl) +
                 std::to_string(held.shift) + " editing " + std::to_string(site.IsEditing()) + " point " +
                 std::to_string(site.IsPointMode()) + " bar " + std::to_string(site.ActiveEditor() == site.BarEditor());
        // Only the last 3000 characters are kept, enough to show the steps that led up to a
        // failure.
        if (trace.size() > 3000)
            trace.erase(0, trace.size() - 3000);
        switch (kind) {
        case 0: {
            const unsigned k = pressed[random() % std::size(pressed)];
            trace += " key " + std::to_string(k);
            window.KeyDown(k, held);
            break;
        }
        case 1: {
            const char16_t c = chars[random() % std::size(chars)];
            window.KeyDown(0xBA);
            window.Char(c);
            break;
        }
        case 2: {
            const Platform::IntPoint p = Middle(Cell(cells[random() % std::size(cells)]));
            window.LButtonDown(p, held);
            // The drag is fixed at 30 by 20 pixels, so it may end in the same cell or in a
            // neighbour, and in a formula it can turn one reference into a range.
            window.MouseMove({p.x + 30, p.y + 20}, held);
            window.LButtonUp({p.x + 30, p.y + 20}, held);
            break;
        }
        default: {
            // A point inside the bar, measured from its top left corner; 100 is subtracted because
            // down is negative. The click moves focus there, so the following steps edit through
            // the bar.
            const Platform::IntPoint p = EditorPixel({barModel->Left() + 300, barModel->Top() - 100});
            window.LButtonDown(p);
            window.LButtonUp(p);
            break;
        }
        }
        for (VirtualControls::CFormulaEditor* e : {site.BarEditor(), site.InplaceView()}) {
            // A caret equal to the length is valid, as it stands after the last character. Both
            // editors are checked after each step, including the one without focus, because a text
            // change made through the other could leave its positions behind.
            ASSERT_LE(e->Caret(), e->Text().size()) << step;
            ASSERT_LE(e->SelectionStart(), e->SelectionEnd()) << step;
            ASSERT_LE(e->SelectionEnd(), e->Text().size()) << step;
        }
        // The texts need to agree only during an edit. An idle bar shows the active cell in its
        // own way, for instance an array formula in braces.
        if (site.IsEditing() && site.ActiveEditor()) {
            ASSERT_EQ(site.BarEditor()->Text(), site.InplaceView()->Text()) << step << trace;
        }
    }
    window.KeyDown(VkEscape);
}

} // namespace bar_site_test
