/*
 * Checks a workbook model from the inside: modules, recording of changes, saving and closing,
 * array formulas, reference text, windows, defined names, and loading and opening. BookFixture
 * holds one RecordingBook that is not in the application's list, so tests about closing insert it
 * first. Tests that need events or windows call Load, and Open where the book has to be in use,
 * because a book that was never opened neither announces nor records cell changes. EventLog counts
 * what a sender announces, and it is subscribed after the setup whose events should not count.
 */
#include "BookTestSupport.h"
#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/BookEvents.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Window.h"
#include "model/WindowEvents.h"
#include "model/vba/SheetViews.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/ModelEventTypes.h"
#include "model/Names.h"
#include "model/RichText.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/vba/Project.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

class BookFixture : public ::testing::Test, public ApplicationFixture {
protected:
    BookFixture() : book(SharedPtr<RecordingBook>::Adopt(new RecordingBook)) { book->SetName(u"Report.xml"); }

    // Makes a sheet through the installed factory and gives it its names before it joins the book,
    // where its module is set up. The returned pointer is not an owner: it stays usable while the
    // sheet collection holds the sheet.
    Datasheet* AddSheet(const std::u16string& name, bool clearCodeName = false)
    {
        Sheets& sheets = book->GetSheets();
        auto sheet = SharedPtr<Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), sheets.NextFreeIndex()));
        sheet->SetName(name);
        // Without a code name the module is named after the tab, so "Data" gives a module called
        // Data.
        if (clearCodeName)
            sheet->SetCodeName(u"");
        sheets.Add(sheet.Get());
        return sheet.Get();
    }

    void Set(Datasheet* sheet, int32_t row, int32_t column, double value)
    {
        // True makes the cell when the sheet does not have it yet, so tests can write anywhere
        // without preparing rows.
        sheet->GetCell(row, column, true)->SetValue(_st_variant(value));
    }

    SharedPtr<RecordingBook> book;
};

TEST_F(BookFixture, NewBookHasTheWorkbookModuleWithItsAttributesInOrder)
{
    const Vba::Modules& modules = book->GetProject().Modules();
    ASSERT_EQ(modules.Count(), 1u);
    const SharedPtr<Vba::Module> module = modules.Item(0);
    EXPECT_EQ(module->Name(), u"ThisWorkbook");
    EXPECT_EQ(book->Module(), module.Get());

    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"VB_Name", u"\"ThisWorkbook\""},
        {u"VB_Base", u"\"0{00020819-0000-0000-C000-000000000046}\""},
        {u"VB_GlobalNameSpace", u"False"},
        {u"VB_Creatable", u"False"},
        {u"VB_PredeclaredId", u"True"},
        {u"VB_Exposed", u"True"},
        {u"VB_TemplateDerived", u"False"},
        {u"VB_Customizable", u"True"},
    };
    ASSERT_EQ(module->Attributes().Count(), expected.size());
    // Name and value are compared position by position, so a swapped pair fails even though the
    // set of attributes is the same. The count is asserted first to keep the index in range.
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(module->Attributes().Item(i)->Name(), expected[i].first);
        EXPECT_EQ(module->Attributes().Item(i)->Value(), expected[i].second);
    }
    EXPECT_FALSE(book->IsModified());
}

TEST_F(BookFixture, SheetModulesFollowTheSheets)
{
    Datasheet* sheet = AddSheet(u"Data", true);
    Datasheet* other = AddSheet(u"Other");
    Vba::ObjectModule* module = sheet->Module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Name(), u"Data");
    EXPECT_EQ(other->Module()->Name(), other->CodeName());
    EXPECT_EQ(module->Attributes().Item(1)->Value(), u"\"0{00020820-0000-0000-C000-000000000046}\"");
    // The three are the book's own ThisWorkbook module and one for each of the two sheets.
    // Removing a sheet takes its module along and leaves two.
    EXPECT_EQ(book->GetProject().Modules().Count(), 3u);

    book->GetSheets().Remove(sheet);
    EXPECT_EQ(book->GetProject().Modules().Count(), 2u);
    EXPECT_EQ(book->GetProject().Modules().IndexOf(module), Utils::Invalid<unsigned>);
}

TEST_F(BookFixture, CodeNameRenamesTheDocumentModule)
{
    Datasheet* sheet = AddSheet(u"Data");
    Vba::ObjectModule* module = sheet->Module();
    ASSERT_NE(module, nullptr);
    sheet->SetCodeName(u"Sales");
    EXPECT_EQ(sheet->CodeName(), u"Sales");
    EXPECT_EQ(module->Name(), u"Sales");

    // A name another module has is refused, and nothing changes.
    for (const char16_t* taken : {u"ThisWorkbook", u"thisworkbook"}) {
        // The second spelling shows that module names compare ignoring case. Code name and module
        // name are both checked after the throw, because a refusal halfway through would leave
        // them different.
        EXPECT_THROW(sheet->SetCodeName(taken), Exception);
        EXPECT_EQ(sheet->CodeName(), u"Sales");
        EXPECT_EQ(module->Name(), u"Sales");
    }
    sheet->SetCodeName(u"");
    EXPECT_EQ(module->Name(), u"Data") << "an empty code name gives the module the tab name";
    // This tab name clashes with the book's module. The tab still takes it, and the module keeps
    // Data, the name it got from the previous step, so module names stay unique.
    sheet->SetName(u"ThisWorkbook");
    EXPECT_EQ(sheet->Name(), u"ThisWorkbook") << "a tab name is never refused for the module's sake";
    EXPECT_EQ(module->Name(), u"Data");
}

TEST_F(BookFixture, ChangesWhileEventsAreOffGatherIntoOneRange)
{
    Datasheet* sheet = AddSheet(u"Data");
    // Both calls are needed before the log is of use: until the book is open its changes are
    // neither announced nor recorded.
    book->Load();
    book->Open();
    EventLog log;
    log.Subscribe(book.Get());

    app->SetEnableEvents(false);
    Set(sheet, 0, 0, 1); // A1
    Set(sheet, 0, 1, 2); // B1
    Set(sheet, 1, 0, 3); // A2
    Set(sheet, 1, 1, 4); // B2
    EXPECT_EQ(log.Count(EventTypes::Cell_ValueChanged), 0);

    std::vector<_st_range> valid;
    for (const ChangedRanges& list : book->RecordedChanges())
        for (const _st_range& range : list.ranges)
            if (range.IsValid()) {
                EXPECT_EQ(list.sheet, sheet->SheetIndex());
                valid.push_back(range);
            }
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(valid[0], _st_range({0, 0}, {1, 1}));

    // Turning events back on hands over what was gathered as one announcement and empties the
    // record, so the same changes are not reported again the next time.
    app->SetEnableEvents(true);
    EXPECT_EQ(log.Count(EventTypes::Book_RangeChanged), 1);
    EXPECT_TRUE(book->RecordedChanges().empty());

    Set(sheet, 5, 5, 1);
    EXPECT_EQ(log.Count(EventTypes::Cell_ValueChanged), 1) << "with events on every change is announced";
}

TEST_F(BookFixture, ManyScatteredChangesStayCovered)
{
    Datasheet* sheet = AddSheet(u"Data");
    book->Load();
    book->Open();
    app->SetEnableEvents(false);
    std::vector<_st_point> changed;
    for (int32_t i = 0; i < 3 * static_cast<int32_t>(Book::MaxRecordedRanges); ++i) {
        // Doubling keeps both coordinates even, so no two cells touch and none can be joined
        // simply as neighbours. For i = 1 the row is 7919 % 5000 * 2 = 5838 and the column is
        // 104729 % 300 * 2 = 58.
        const _st_point cell{(i * 7919) % 5000 * 2, (i * 104729) % 300 * 2}; // never side by side
        Set(sheet, cell.row, cell.column, i);
        changed.push_back(cell);
    }
    std::size_t count = 0;
    for (const ChangedRanges& list : book->RecordedChanges())
        for (const _st_range& range : list.ranges)
            count += range.IsValid();
    // Three times as many cells were changed as ranges may be kept, so ranges have to be merged
    // into larger ones. A merged range may cover cells that did not change, but the loop below
    // shows that it may not lose one that did.
    EXPECT_LE(count, Book::MaxRecordedRanges);
    for (const _st_point& cell : changed) {
        bool covered = false;
        for (const ChangedRanges& list : book->RecordedChanges())
            for (const _st_range& range : list.ranges)
                covered = covered || (range.IsValid() && range.Contains(cell));
        ASSERT_TRUE(covered) << cell.row << "," << cell.column;
    }
    app->SetEnableEvents(true);
}

TEST_F(BookFixture, AnUnopenedBookRecordsNothing)
{
    Datasheet* sheet = AddSheet(u"Data");
    EventLog log;
    log.Subscribe(book.Get());
    // The book has been neither loaded nor opened, so a change stays silent with events on. The
    // next one, made with events off, leaves nothing to hand over when they return.
    Set(sheet, 0, 0, 1);
    app->SetEnableEvents(false);
    Set(sheet, 0, 1, 1);
    app->SetEnableEvents(true);
    EXPECT_TRUE(book->RecordedChanges().empty());
    EXPECT_EQ(log.Count(EventTypes::Cell_ValueChanged), 0);
    EXPECT_EQ(log.Count(EventTypes::Book_RangeChanged), 0);
}

TEST_F(BookFixture, AskSaveQuestionAndAnswers)
{
    EXPECT_TRUE(book->AskSave());
    EXPECT_TRUE(app->prompts.empty()) << "an unmodified book asks nothing";

    book->SetModified(true, false);
    app->answer = Application::AnswerCancel;
    // False means that closing should stop. Cancel leaves the book modified, so the question comes
    // again next time.
    EXPECT_FALSE(book->AskSave());
    EXPECT_TRUE(book->IsModified());
    ASSERT_EQ(app->prompts.size(), 1u);
    EXPECT_EQ(app->prompts[0], u"File 'Report.xml' was changed. Do you want to save the changes?");
    EXPECT_EQ(app->lastFlags, 35);
    EXPECT_EQ(app->lastTitle, u"");

    app->answer = Application::AnswerNo;
    // No lets closing go on and clears the modified mark without a save, which is why `saves` is
    // still 0 below.
    EXPECT_TRUE(book->AskSave());
    EXPECT_FALSE(book->IsModified());
    EXPECT_EQ(book->saves, 0);

    book->SetModified(true, false);
    app->answer = Application::AnswerYes;
    EXPECT_TRUE(book->AskSave());
    EXPECT_EQ(book->saves, 1);
    EXPECT_FALSE(book->IsModified());
}

TEST_F(BookFixture, AFailedSaveKeepsTheBookOpenAndModified)
{
    app->GetBooks().Insert(book);
    book->SetModified(true, false);
    book->saveWorks = false;
    app->answer = Application::AnswerYes;

    // The user said Yes, but the save fails. That has to count like a cancel: if AskSave returned
    // true here, Close would go on and the changes would be lost.
    EXPECT_FALSE(book->AskSave());
    EXPECT_TRUE(book->IsModified());
    EXPECT_FALSE(book->Close());
    EXPECT_EQ(app->GetBooks().Count(), 1u) << "the book stays open";
    EXPECT_TRUE(book->IsModified());

    book->saveWorks = true;
    // The answer is still Yes, and with saving working again the same call goes through and takes
    // the book out of the list.
    EXPECT_TRUE(book->Close());
    EXPECT_EQ(app->GetBooks().Count(), 0u);
}

TEST_F(BookFixture, ClosingTheLastWindowClosesTheBook)
{
    app->GetBooks().Insert(book);
    book->Load();
    book->Open();
    EXPECT_EQ(app->ActiveBook(), book.Get());
    ASSERT_EQ(book->GetWindows().Count(), 1u);
    EXPECT_EQ(book->ActiveWindow(), book->GetWindows().Item(0).Get());
    // Closing the window runs on into closing the book, because it was the last one. The fixture's
    // own pointer keeps the book alive, so its windows can still be counted afterwards.
    book->GetWindows().Item(0)->Close();
    EXPECT_EQ(book->GetWindows().Count(), 0u);
    EXPECT_EQ(app->GetBooks().Count(), 0u);
    EXPECT_EQ(app->ActiveBook(), nullptr);
}

TEST_F(BookFixture, ArrayFormulaBindsItsCellsAndMovesWithRows)
{
    Datasheet* sheet = AddSheet(u"Data");
    ArrayFormulas& formulas = sheet->GetArrayFormulas();
    // Ranges are given as first and last point, row before column and counted from 0. Adding one
    // creates the cells it covers, which is why FindCell finds them below although nothing was
    // written.
    formulas.Add(_st_range({0, 0}, {1, 1}));                                            // A1:B2
    formulas.Add(_st_range({6, 0}, {8, 0}));                                            // A7:A9
    for (int32_t r = 0; r <= 1; ++r)
        for (int32_t c = 0; c <= 1; ++c) {
            const Cell* cell = sheet->FindCell(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetFlags() & Cell::ArrayMember, Cell::ArrayMember);
            EXPECT_EQ(cell->FormulaIndex(), 0);
        }

    // The rows go in before row 4, counted from 0. The second formula starts at row 6 and moves by
    // two to rows 8 to 10, while the first lies wholly above and stays.
    sheet->GetRows().InsertRange(4, 2); // two rows at row 5
    EXPECT_EQ(formulas.Item(0)->Range(), _st_range({0, 0}, {1, 1}));
    EXPECT_EQ(formulas.Item(1)->Range(), _st_range({8, 0}, {10, 0}));
    EXPECT_EQ(sheet->FindCell(8, 0)->FormulaIndex(), 1) << "the member cells moved with their rows";

    // Taken before the removal so that it can be recognised afterwards by address. It moves from
    // position 1 to position 0, and its cells must lead to it all the same.
    ArrayFormula* later = formulas.Item(1);
    formulas.Remove(formulas.Item(0));
    ASSERT_EQ(formulas.Count(), 1u);
    EXPECT_EQ(formulas.Item(0), later) << "the later formula moves up";
    EXPECT_EQ(formulas.OfCell(*sheet->FindCell(9, 0)), later) << "its cells still name it";
    EXPECT_EQ(sheet->FindCell(0, 0)->GetFlags() & Cell::ArrayMember, 0) << "the removed formula's cells are free";
    EXPECT_EQ(formulas.OfCell(*sheet->FindCell(0, 0)), nullptr);
}

// Formulas removed here and there leave the rest in the order they were
// added, each found through its own cells; a formula added later takes a
// number given back and still comes last.
TEST_F(BookFixture, ArrayFormulasRemovedHereAndThereLeaveTheRestInOrder)
{
    Datasheet* sheet = AddSheet(u"Data");
    ArrayFormulas& formulas = sheet->GetArrayFormulas();
    std::vector<ArrayFormula*> kept;
    for (int32_t row = 0; row < 12; ++row)
        if (ArrayFormula* added = formulas.Item(formulas.Add(_st_range({row, 0}, {row, 1})));
            row != 5 && row != 0 && row != 11 && row != 6)
            kept.push_back(added);
    // The removals take the first, the last and two neighbouring middle formulas, out of order.
    // Each is looked up through its second cell, which only works while the earlier removals have
    // left the remaining cells' links intact.
    for (const int32_t row : {5, 0, 11, 6})
        formulas.Remove(formulas.OfCell(*sheet->FindCell(row, 1)));
    // Compares the collection with `kept` in both directions: by position, and from each formula's
    // two cells back to the formula. It captures by reference, so the second call sees the formula
    // added in between. The assertion inside leaves the lambda, not the test.
    const auto expectOrder = [&](const char* when) {
        ASSERT_EQ(formulas.Count(), kept.size()) << when;
        for (std::uint32_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(formulas.Item(i), kept[i]) << when << " position " << i;
            const int32_t row = kept[i]->Range().first.row;
            EXPECT_EQ(formulas.OfCell(*sheet->FindCell(row, 0)), kept[i]) << when << " row " << row;
            EXPECT_EQ(formulas.OfCell(*sheet->FindCell(row, 1)), kept[i]) << when << " row " << row;
        }
        // A position just past the end yields null, so the collection can be walked until nothing
        // comes back.
        EXPECT_EQ(formulas.Item(formulas.Count()), nullptr) << when;
    };
    expectOrder("after the removals");
    kept.push_back(formulas.Item(formulas.Add(_st_range({20, 0}, {20, 1}))));
    EXPECT_EQ(kept.back()->Range().first.row, 20);
    expectOrder("after an addition");
    for (const int32_t row : {5, 0, 6, 11})
        EXPECT_EQ(formulas.OfCell(*sheet->FindCell(row, 0)), nullptr) << "row " << row << " is free";
}

TEST_F(BookFixture, ReferenceTextQuotesSheetNamesWhenNeeded)
{
    Datasheet* plain = AddSheet(u"Data_1");
    Datasheet* spaced = AddSheet(u"My Data");
    EXPECT_EQ(book->ReferenceText(_st_ref(plain->SheetIndex(), 0, 1, 0, 1), 0), u"Data_1!A1:B2");
    // Row and column count from 0, so row 2 and column 3 read as D3. The last argument selects the
    // form: 0 puts the sheet name in front, 1 leaves it out, and 2 writes rows and columns as
    // numbers.
    EXPECT_EQ(book->ReferenceText(_st_ref(spaced->SheetIndex(), 2, 3), 0), u"'My Data'!D3");
    EXPECT_EQ(book->ReferenceText(_st_ref(spaced->SheetIndex(), 2, 3), 1), u"D3");
    // A reference without a place gives the error text whether or not the sheet name is wanted.
    EXPECT_EQ(book->ReferenceText(_st_ref(), 1), u"#REF!");
    EXPECT_EQ(book->ReferenceText(_st_ref(), 0), u"#REF!");
    // The quote inside the name is doubled, so Bob's becomes 'Bob''s' and the text can be read
    // back.
    Datasheet* quoted = AddSheet(u"Bob's");
    EXPECT_EQ(book->ReferenceText(_st_ref(quoted->SheetIndex(), 0, 0), 2), u"'Bob''s'!R1C1") << "R1C1 on request";

    // Names that would read back as a number or a cell, or hold other than
    // ASCII letters, digits and "_", are quoted.
    const std::pair<std::u16string, std::u16string> names[] = {
        {u"2024", u"'2024'!B2"},         {u"A1", u"'A1'!B2"},   {u"R1C1", u"'R1C1'!B2"},
        {u"Donn\u00E9es", u"'Donn\u00E9es'!B2"}, {u"xfd9", u"'xfd9'!B2"}, {u"Total2", u"Total2!B2"},
    };
    // Row 1 and column 1 read as B2 in each case. The name xfd9 looks like a cell in column XFD
    // and is quoted, while Total2 is not, because its letters go past the last column.
    for (const auto& [name, expected] : names) {
        const Datasheet* sheet = AddSheet(name);
        EXPECT_EQ(book->ReferenceText(_st_ref(sheet->SheetIndex(), 1, 1), 0), expected);
    }
}

TEST_F(BookFixture, ExternalReferencesCarryTheirLinkNumber)
{
    auto other = MakeShared<ExternalLinks::Book>();
    other->sheetNames = {u"Prices", u"Old Data"};
    ExternalLinks::Links& links = book->GetExternalLinks();
    // The add-in takes position 0 and the book position 1. Positions count from 0 but the text
    // counts from 1, so the book appears as [2].
    links.Insert(MakeShared<ExternalLinks::Addin>());
    links.Insert(other);
    EXPECT_EQ(other->Owner(), book.Get());

    _st_ref area(1, 0, 1, 0, 1);
    // With a link set, the sheet number indexes the link's own list of sheet names and not this
    // book's sheets. Number 1 is therefore Old Data, which needs quotes for its space.
    area.book = 1;
    EXPECT_EQ(book->ReferenceText(area, 0), u"[2]'Old Data'!A1:B2");
    area.sheet = 0;
    EXPECT_EQ(book->ReferenceText(area, 2), u"[2]Prices!R1C1:R2C2");
    area.sheet = 7;
    EXPECT_EQ(book->ReferenceText(area, 0), u"[2]A1:B2") << "a sheet the link does not know is left out";
    // The new name becomes number 2 in the list and is picked up by the next text made, under the
    // same quoting rule as local sheets.
    other->sheetNames.push_back(u"2024");
    area.sheet = 2;
    EXPECT_EQ(book->ReferenceText(area, 0), u"[2]'2024'!A1:B2");
    area.book = 0;
    EXPECT_EQ(book->ReferenceText(area, 0), u"#REF!") << "an add-in is not a book";
    area.book = 5;
    EXPECT_EQ(book->ReferenceText(area, 0), u"#REF!") << "no link at that position";
    _st_ref broken;
    // The link is good, but the reference itself has no place, and that is enough for the error
    // text.
    broken.book = 1;
    EXPECT_EQ(book->ReferenceText(broken, 0), u"#REF!");
}

TEST_F(BookFixture, SelectionChangesReachTheSheetOfTheActiveWindowOnly)
{
    Datasheet* first = AddSheet(u"First");
    Datasheet* second = AddSheet(u"Second");
    book->Load();
    Window* active = book->ActiveWindow();
    ASSERT_NE(active, nullptr);
    SharedPtr<Window> other = active->NewWindow(); // which becomes the active one
    // The new window has taken over as the active one, so the first is made active again. Both
    // windows show the first sheet.
    book->SetActiveWindow(active);
    ASSERT_EQ(active->ActiveSheet(), first);
    ASSERT_EQ(other->ActiveSheet(), first);
    EventLog firstLog, secondLog;
    firstLog.Subscribe(&first->Sender());
    secondLog.Subscribe(&second->Sender());

    // A sheet view shows the bottom-left pane of a window's view of a sheet.
    auto select = [](Window& window, Sheet* sheet, int row) {
        View* view = window.View(sheet);
        auto* pane = Cast::To<Vba::Controls::DatasheetLayout>(view->Pane(View::LeftBottom).Get());
        Vba::Controls::DatasheetView control;
        control.SetViewModel(view);
        control.SetLayout(pane);
        Vba::Controls::RangeList selection;
        selection.ranges.push_back(_st_range(_st_point(row, 1)));
        pane->SetSelection(selection);
    };
    select(*active, first, 2);
    EXPECT_EQ(firstLog.Count(EventTypes::Sheet_SelectionChanged), 1);
    select(*other, first, 3);
    EXPECT_EQ(firstLog.Count(EventTypes::Sheet_SelectionChanged), 1) << "a window that is not active is ignored";
    // The window is the active one, but it shows the first sheet. A selection made in its view of
    // the second sheet must therefore not be announced by that sheet.
    select(*active, second, 4);
    EXPECT_EQ(secondLog.Count(EventTypes::Sheet_SelectionChanged), 0) << "only the window's active sheet";
    // The same window that was ignored before is heard once it is active, which brings the count
    // from 1 to 2.
    book->SetActiveWindow(other.Get());
    select(*other, first, 5);
    EXPECT_EQ(firstLog.Count(EventTypes::Sheet_SelectionChanged), 2);
}

TEST_F(BookFixture, WindowsHearTheBooksBeforeSave)
{
    book->Load();
    EventLog log;
    // The log listens to the window and not to the book, so it counts what the window passes on
    // under its own event type. The calculation event is there to show that not every book event
    // is turned into this one.
    log.Subscribe(book->ActiveWindow());
    book->FireEvent(Event(EventTypes::Book_BeforeSave));
    book->FireEvent(Event(EventTypes::Book_Calculate));
    EXPECT_EQ(log.Count(EventTypes::Window_BookBeforeSave), 1);
}

TEST_F(BookFixture, NameChangesAreAnnouncedOnce)
{
    EventLog log;
    log.Subscribe(book.Get());
    book->SetName(u"Other");
    // Differs from the current name in letter case alone, so it counts as no change: nothing is
    // announced and the old spelling stays.
    book->SetName(u"OTHER");
    EXPECT_EQ(log.Count(EventTypes::Book_NameChanged), 1);
    EXPECT_EQ(book->Name(), u"Other");
    // Once a title is set, Name answers with the title instead of the name given before.
    book->SetTitle(u"Shown");
    EXPECT_EQ(book->Name(), u"Shown");
}

TEST_F(BookFixture, NameIdentifiersNeverWrapOntoExistingNames)
{
    Names& names = book->GetNames();
    auto add = [&](std::uint16_t id) {
        names.Add(SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id)));
    };
    // The identifiers 1 and 7 leave a gap, yet the next one is 8: while there is room above the
    // highest, gaps are not filled.
    add(1);
    add(7);
    EXPECT_EQ(book->HighestNameId(), 7u);
    EXPECT_EQ(book->NewNameId(), 8);

    // With the top identifier in use there is nothing above it, and adding one could run over into
    // a number already taken. The search goes back to the bottom, where 1 is taken and 2 is free.
    add(Book::LastNameId);
    const std::uint16_t next = book->NewNameId();
    EXPECT_EQ(next, 2) << "past the top the lowest free identifier is used";
    EXPECT_EQ(names.ItemById(next), nullptr);

    Datasheet* sheet = AddSheet(u"Data");
    // The last call returned 2 without reserving it. Now a name local to the sheet takes it, and
    // the search has to see that name although it is in another collection.
    sheet->GetNames().Add(SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(2)));
    EXPECT_EQ(book->NewNameId(), 3) << "sheet-local names count too";
}

// Find follows every way a name's text or place changes: added, renamed
// while held, replaced under its identifier, removed; case is ignored and
// of two names with one text the lower identifier answers.
TEST_F(BookFixture, NamesAreFoundByTheirCurrentText)
{
    Names& names = book->GetNames();
    auto add = [&](std::uint16_t id, const std::u16string& text) {
        auto made = SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id));
        made->SetName(text);
        names.Add(made);
        return made;
    };
    auto rate = add(5, u"Rate");
    add(9, u"Total");
    rate->SetName(u"Price");                 // renamed while held
    auto later = add(3, u"price");           // same text, lower identifier
    add(9, u"Sum");                          // replaces Total under its identifier
    names.Remove(3);
    auto detached = SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(3));
    detached->SetName(u"Rate");              // held by no collection
    later->SetName(u"Gone");                 // removed: no longer answers

    // At this point the collection holds 5 as Price and 9 as Sum. Rate was renamed, Total was
    // replaced, and the name removed under 3 is no longer followed when its own text changes.
    const struct {
        const char16_t* text;
        std::uint16_t id;  // 0: none
    } cases[] = {
        {u"PRICE", 5}, {u"price", 5}, {u"Rate", 0}, {u"Total", 0}, {u"sum", 9}, {u"Gone", 0}, {u"", 0},
    };
    for (const auto& c : cases) {
        const DefinedName* found = names.Find(c.text);
        EXPECT_EQ(found ? found->Identifier() : 0, c.id) << Utils::ToUtf8(c.text);
    }
    // Added after 5 but with a lower identifier, so the answer depends on the identifier and not
    // on the order of adding.
    add(2, u"Price");
    ASSERT_NE(names.Find(u"Price"), nullptr);
    EXPECT_EQ(names.Find(u"Price")->Identifier(), 2) << "the lower identifier answers";
}

// Past the last identifier every add is refused at once, whatever held the
// identifiers (the book or a sheet).
TEST_F(BookFixture, TooManyNamesAreRefused)
{
    Datasheet* sheet = AddSheet(u"Data");
    // The counter is wider than an identifier, so it can go past the last one without wrapping
    // round. Odd identifiers go to the book and even ones to the sheet, so neither collection
    // alone is full.
    for (std::uint32_t id = 1; id <= Book::LastNameId; ++id) {
        Names& owner = id % 2 ? book->GetNames() : sheet->GetNames();
        owner.Add(SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(static_cast<std::uint16_t>(id))));
    }
    EXPECT_THROW(book->NewNameId(), Exception);
    // An even identifier, so it is the sheet's to give back. As the one free number left, it must
    // be what the search returns.
    sheet->GetNames().Remove(1234);
    EXPECT_EQ(book->NewNameId(), 1234);
}

TEST_F(BookFixture, SerialIsTwelveRandomBytes)
{
    auto other = SharedPtr<Book>::Adopt(new Book);
    EXPECT_EQ(book->Serial().size(), Book::SerialSize);
    EXPECT_EQ(other->Serial().size(), Book::SerialSize);
    EXPECT_NE(book->Serial(), other->Serial());
}

TEST_F(BookFixture, DataIsNeverSavedOverTheProgramItself)
{
    const std::u16string self = CanonicalPath(u"/proc/self/exe");
    book->SetFullPath(self);
    // The book is asked to export over its own path, which is the running program, and the path is
    // replaced by an empty one. The next call names another file and goes through unchanged,
    // although the book's own path is still the program.
    book->ExportData(book->FullPath());
    book->ExportData(u"/tmp/brindle-data.xml");
    ASSERT_EQ(book->exportPaths.size(), 2u);
    EXPECT_EQ(book->exportPaths[0], u"") << "the packed book asks for a path";
    EXPECT_EQ(book->exportPaths[1], u"/tmp/brindle-data.xml");
}

} // namespace

namespace {

TEST_F(BookFixture, ExportCommandsAreEnabledByTheBook)
{
    Menu::Command exportCommand;
    exportCommand.SetTag(Menu::Commands::FileExport);
    Menu::Command exportAs;
    exportAs.SetTag(Menu::Commands::FileExportAs);

    // UpdateControl sets the state of the command passed to it, so it has to be called again after
    // each change of the book before Enabled is read.
    book->UpdateControl(exportCommand);
    book->UpdateControl(exportAs);
    EXPECT_FALSE(exportCommand.Enabled());
    EXPECT_FALSE(exportAs.Enabled());

    book->SetModified(true, false);
    book->UpdateControl(exportCommand);
    book->UpdateControl(exportAs);
    EXPECT_FALSE(exportCommand.Enabled()) << "no path to export to yet";
    EXPECT_TRUE(exportAs.Enabled());
    // Export needs both a change and a path, while export-as needed just the change. Setting the
    // path also renames the book after the last part, here figures.xml.
    book->SetFullPath(u"/tmp/data/figures.xml");
    book->UpdateControl(exportCommand);
    EXPECT_TRUE(exportCommand.Enabled());
    EXPECT_EQ(book->Name(), u"figures.xml");
}

TEST_F(BookFixture, UnknownFunctionNamesGetStableIndexes)
{
    EXPECT_EQ(book->RegisterFunctionName(u"MYFUNC"), 0);
    EXPECT_EQ(book->RegisterFunctionName(u"OTHER"), 1);
    // A name already registered gets its earlier index back, so indexes stored elsewhere keep
    // their meaning. An index nobody was given, such as 7, yields empty text.
    EXPECT_EQ(book->RegisterFunctionName(u"MYFUNC"), 0);
    EXPECT_EQ(book->FunctionName(1), u"OTHER");
    EXPECT_EQ(book->FunctionName(7), u"");
}

} // namespace

namespace {

class CalculatingBook : public RecordingBook {
public:
    void Calculate(bool full, std::uint16_t sheet) override
    {
        calculations.push_back({full, sheet});
        Book::Calculate(full, sheet);
    }
    // Stands in for running the opening procedure and notes whether a calculation had already
    // taken place, which is how the test sees the order of the two.
    void RunOpenProcedure() override { openRunAfterCalculation = !calculations.empty(); }
    // The base does its own work first, and then the flag can turn the result into a refusal.
    bool OnLoaded() override { return Book::OnLoaded() && loadAccepted; }
    std::vector<std::pair<bool, std::uint16_t>> calculations;
    bool openRunAfterCalculation = false;
    bool loadAccepted = true;
};

TEST_F(BookFixture, LoadingGivesAWindowAndOpeningCalculatesWhenAsked)
{
    auto loaded = SharedPtr<CalculatingBook>::Adopt(new CalculatingBook);
    app->GetBooks().Insert(loaded);
    // Set on purpose before loading, so that the check after Load shows the mark being cleared and
    // not merely never set.
    loaded->SetModified(true, false);
    loaded->GetCalculationProperties().fullCalcOnLoad = 1;
    loaded->Load();
    ASSERT_EQ(loaded->GetWindows().Count(), 1u);
    EXPECT_FALSE(loaded->IsModified()) << "a finished load is not a change";

    EventLog log;
    log.Subscribe(loaded.Get());
    loaded->Open();
    EXPECT_TRUE(loaded->IsOpened());
    EXPECT_EQ(log.Count(EventTypes::Book_Open), 1);
    ASSERT_EQ(loaded->calculations.size(), 1u);
    EXPECT_TRUE(loaded->calculations[0].first);
    // The opening procedure has to see calculated values, so the full calculation must come before
    // it.
    EXPECT_TRUE(loaded->openRunAfterCalculation);
    EXPECT_EQ(app->ActiveBook(), loaded.Get());

    auto manual = SharedPtr<CalculatingBook>::Adopt(new CalculatingBook);
    manual->GetCalculationProperties().fullCalcOnLoad = 1;
    // The request for a full calculation is still set, but manual mode takes precedence and Open
    // calculates nothing.
    manual->GetCalculationProperties().SetCalculation(CalculationProperties::Manual);
    manual->Load();
    manual->Open();
    EXPECT_TRUE(manual->calculations.empty()) << "manual calculation waits";
}

TEST_F(BookFixture, ARefusedLoadDropsTheBook)
{
    auto refused = SharedPtr<CalculatingBook>::Adopt(new CalculatingBook);
    refused->loadAccepted = false;
    app->GetBooks().Insert(refused);
    refused->Load();
    // A refused load makes no window and takes the book out of the application's list. The local
    // pointer keeps the object alive for these checks.
    EXPECT_EQ(refused->GetWindows().Count(), 0u);
    EXPECT_EQ(app->GetBooks().Count(), 0u);
}

} // namespace

// A text linked to a cell of a real book shows the cell's value and follows
// its changes.
TEST(BookCellTexts, StringReferenceReadsTheBooksCell)
{
    // A plain test, so the application is set up by a local object. It is declared first and thus
    // destroyed last, after the linked text that refers to one of its books.
    Spreadsheet::Testing::ApplicationFixture fixture;
    Book* book = fixture.app->AddBook();
    book->Load();
    book->Open();
    auto* sheet = static_cast<Datasheet*>(book->GetSheets().Item(0u));
    sheet->GetCell(1, 2, true)->SetValue(_st_variant(u"Revenue"));
    std::u16string direct;
    ASSERT_TRUE(book->CellDisplayText(_st_address(sheet->SheetIndex(), _st_point(1, 2)), direct));
    EXPECT_EQ(direct, u"Revenue");
    // A linked text keeps what it was given until the cell changes.
    auto title = MakeShared<RichText::StrRef>(book, _st_ref(sheet->SheetIndex(), 1, 2));
    sheet->GetCell(1, 2, true)->SetValue(_st_variant(u"Costs"));
    EXPECT_EQ(title->Text(), u"Costs");
    sheet->GetCell(1, 2, true)->SetValue(_st_variant(2.5));
    // The number arrives as display text, so the link follows a change of the value's type as well
    // as its content.
    EXPECT_EQ(title->Text(), u"2.5");
    // Row 40 has no cell, and the lookup reports that by returning false, so callers can tell it
    // from a cell whose text is empty.
    EXPECT_FALSE(book->CellDisplayText(_st_address(sheet->SheetIndex(), _st_point(40, 2)), direct)) << "no cell";
}
