// Lookups, reference resolution, navigation, selection and shared strings of
// the extraction helpers, through the layered book.

#include "WorkbookTestSupport.h"

#include "workbook/extractors/Controls.h"
#include "workbook/extractors/CustomIcons.h"
#include "workbook/extractors/Lookups.h"
#include "workbook/extractors/Navigation.h"
#include "workbook/extractors/Selection.h"
#include "workbook/extractors/SharedStrings.h"
#include "workbook/extractors/Styles.h"

#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"
#include "model/Names.h"
#include "model/RichText.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/Table.h"
#include "model/View.h"
#include "model/Window.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace SE = SpreadsheetExtractors;

// Checks the extraction helpers against small sheets whose right answers can be worked out by
// hand. The fixture gives each test its own sheet in the fixture's book. A test puts cells, names,
// tables or controls in place, calls a helper, and compares the result with literal positions or
// with a plain sort of the same texts. Rows and columns count from zero, so B2 is (1, 1). The
// shared string tests need Collect to run before Index or Strings are asked, and again after any
// text changes.
class ExtractorsNavigationTest : public WorkbookTest::CWorkbookFixture {
protected:
    // The base fixture is built first, so its book is ready when AddSheet runs here. The cast is
    // unchecked and relies on AddSheet having made a datasheet.
    ExtractorsNavigationTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Data"))) {}

    // Gives each listed {row, column} the number 1.0, because these tests care only whether a cell
    // is filled. Passing true to GetCell makes a cell that does not exist yet.
    void Fill(std::initializer_list<std::pair<std::int32_t, std::int32_t>> cells)
    {
        for (auto [row, column] : cells)
            sheet.GetCell(row, column, true)->SetValue(_st_variant(1.0));
    }

    // Refers to a sheet in the fixture's book and does not keep it alive, so a test must not
    // remove that sheet and then use this.
    Spreadsheet::Datasheet& sheet;
};

// Filled rows are 0 to 2 and 5 to 6. A start with a filled neighbour runs to the last filled cell
// before the gap; a start with an empty neighbour jumps to the next filled cell.
TEST_F(ExtractorsNavigationTest, EndStopsBeforeAGapThenJumpsOverIt)
{
    Fill({{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}});
    EXPECT_EQ(SE::End(sheet, {0, 0}, SE::DirectionDown), _st_point(2, 0));
    EXPECT_EQ(SE::End(sheet, {2, 0}, SE::DirectionDown), _st_point(5, 0));
    EXPECT_EQ(SE::End(sheet, {5, 0}, SE::DirectionDown), _st_point(6, 0));
    EXPECT_EQ(SE::End(sheet, {6, 0}, SE::DirectionDown), _st_point(6, 0)); // at the used range's edge
    EXPECT_EQ(SE::End(sheet, {6, 0}, SE::DirectionUp), _st_point(5, 0));
    // The start, row 4, is itself empty and lies inside the gap, so the move ends on the first
    // filled cell above it, row 2.
    EXPECT_EQ(SE::End(sheet, {4, 0}, SE::DirectionUp), _st_point(2, 0));

    // Only the edge facing the direction moves, and the opposite edge stays. Going down, the
    // bottom edge goes from row 1 to row 2 and the top stays at row 0.
    const _st_range grown = SE::EndOfRange(sheet, _st_range({0, 0}, {1, 0}), SE::DirectionDown);
    EXPECT_EQ(grown, _st_range({0, 0}, {2, 0}));
    // This tells the two edges apart. The top edge, row 5, has an empty cell above it and jumps to
    // row 2, while starting from the bottom edge, row 6, would reach only row 5.
    EXPECT_EQ(SE::EndOfRange(sheet, _st_range({5, 0}, {6, 0}), SE::DirectionUp), _st_range({2, 0}, {6, 0}));
}

TEST_F(ExtractorsNavigationTest, NextUnlockedCellScansAndGivesUpWhenAllLocked)
{
    // Two opposite corners are filled so that the cell unlocked later, (1, 2), lies within the
    // rows and columns in use.
    Fill({{0, 0}, {2, 2}});
    // Everything locked by default.
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {1, 1}, SE::DirectionDown), _st_point());
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {0, 0}, SE::DirectionRight), _st_point());

    // A cell's lock is part of its style. The changed style goes through the book's style table,
    // and the cell is given the entry found or added there.
    Spreadsheet::Style unlocked;
    unlocked.SetLocked(false);
    sheet.GetCell(1, 2, true)->SetStyle(book->Styles().FindOrAdd(unlocked), false);
    // Down and up scan along columns, right and left along rows, and a scan carries on into the
    // next line. From (0, 0) downwards, columns 0 and 1 hold nothing unlocked, so the answer comes
    // from column 2.
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {0, 0}, SE::DirectionDown), _st_point(1, 2));
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {0, 0}, SE::DirectionRight), _st_point(1, 2));
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {2, 2}, SE::DirectionUp), _st_point(1, 2));
    // Nothing to the left in row 2 is unlocked, so the scan must go back into row 1, where (1, 2)
    // is the last column.
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {2, 2}, SE::DirectionLeft), _st_point(1, 2));
    // Nothing after it: a locked start wraps to a scan from the first cell.
    EXPECT_EQ(SE::NextUnlockedCell(sheet, {2, 2}, SE::DirectionRight), _st_point(1, 2));
}

TEST_F(ExtractorsNavigationTest, CurrentRegionGrowsOverFilledRowsAndColumns)
{
    Fill({{1, 1}, {2, 1}, {2, 2}, {3, 2}, {6, 1}});
    // The region has to reach past the start's direct neighbours. Row 3 is empty in column 1 and
    // joins only through (3, 2), which is diagonal to the start (2, 1).
    EXPECT_EQ(SE::CurrentRegion(sheet, _st_range({2, 1})), _st_ref(sheet.SheetIndex(), _st_range({1, 1}, {3, 2})));
    // The region stops at the empty row 4 and 5.
    EXPECT_EQ(SE::CurrentRegion(*book, _st_ref(sheet.SheetIndex(), 6, 1)),
              _st_ref(sheet.SheetIndex(), _st_range({6, 1}, {6, 2})));
}

// The name is not simply built from the sheet's index. The new sheet gets index 2, whose one-based
// name would be the taken "Sheet3", so the helper has to find the gap at "Sheet2".
TEST_F(ExtractorsNavigationTest, AddSheetTakesTheFirstFreeNumber)
{
    sheet.SetName(u"Sheet1");
    AddSheet(u"Sheet3");
    // Confirms the starting point: the two sheets hold indexes 0 and 1, so a name made from the
    // count alone would collide.
    ASSERT_EQ(book->GetSheets().NextFreeIndex(), 2);
    Spreadsheet::Datasheet* added = SE::AddSheet(*book);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), u"Sheet2");
    EXPECT_EQ(book->GetSheets().Item(u"Sheet2"), added);
}

TEST_F(ExtractorsNavigationTest, FindBookByNameTitleAndExactPath)
{
    book->SetFullPath(u"/data/Book.xml");
    book->SetName(u"Book");
    // The lookups search the application's open books, so the book must be put there before any of
    // them can find it.
    app->GetBooks().Insert(book);
    // The name matches without regard to case and without an extension. With an extension, as on
    // the next line, the file name in the full path matches too.
    EXPECT_EQ(SE::FindBook(u"book"), book.Get());
    EXPECT_EQ(SE::FindBook(u"Book.xml"), book.Get());
    EXPECT_EQ(SE::FindBook(u"Other.xml"), nullptr);
    EXPECT_EQ(SE::FindBookByPath(u"/data/Book.xml"), book.Get());
    // File names differ by case on this system.
    EXPECT_EQ(SE::FindBookByPath(u"/data/book.xml"), nullptr);
    // LockBook turns a plain pointer into an owning one, provided the book is still among the open
    // ones.
    EXPECT_EQ(SE::LockBook(book.Get()).Get(), book.Get());

    // Another file of the same name, opened later: its extension finds it,
    // the bare name and the first one's extension still find the first.
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    other->SetFullPath(u"/data/Book.xlsx");
    other->SetName(u"Book");
    app->GetBooks().Insert(other);
    EXPECT_EQ(SE::FindBook(u"BOOK.xlsx"), other.Get());
    EXPECT_EQ(SE::FindBook(u"Book.xml"), book.Get());
    EXPECT_EQ(SE::FindBook(u"Book"), book.Get());
    // Neither file has this extension, so the lookup falls back to the bare name and gives the
    // first book opened.
    EXPECT_EQ(SE::FindBook(u"Book.xls"), book.Get());
    // The higher index goes first, so that this removal does not shift the other book.
    app->GetBooks().RemoveAt(1);
    app->GetBooks().RemoveAt(0);
    // The fixture still holds the book, so the object is alive. The null answer comes from its
    // absence among the open books, not from its destruction.
    EXPECT_EQ(SE::LockBook(book.Get()).Get(), nullptr);
}

TEST_F(ExtractorsNavigationTest, SharedStringsCountAndOrder)
{
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"x"));
    sheet.GetCell(1, 0, true)->SetValue(_st_variant(u"a"));
    sheet.GetCell(1, 1, true)->SetValue(_st_variant(u"x"));
    sheet.GetCell(2, 0, true)->SetValue(_st_variant(u"B"));
    // This formula's result is a text too, yet it counts in neither total, and its cell has no
    // index: only texts stored as constants are numbered.
    sheet.GetCell(3, 0, true)->SetFormula(u"=\"x\"&\"y\"");
    sheet.GetCell(4, 0, true)->SetValue(_st_variant(2.0));

    SE::CSharedStrings strings;
    strings.Collect(book.Get());
    // The unique texts are "B", "a" and "x". The total counts cells rather than texts, so the two
    // cells with "x" make it 4.
    EXPECT_EQ(strings.UniqueCount(), 3u);
    EXPECT_EQ(strings.TotalCount(), 4u);
    // Order goes by code unit, not by alphabet: "B" is 0x42 and "a" is 0x61.
    EXPECT_EQ(strings.Index(sheet.FindCell(2, 0)), 0u); // "B" before "a"
    EXPECT_EQ(strings.Index(sheet.FindCell(1, 0)), 1u);
    EXPECT_EQ(strings.Index(sheet.FindCell(0, 0)), 2u);
    EXPECT_EQ(strings.Index(sheet.FindCell(1, 1)), 2u);
    EXPECT_EQ(strings.Index(sheet.FindCell(3, 0)), SE::CSharedStrings::NoIndex);
    EXPECT_EQ(strings.Index(sheet.FindCell(4, 0)), SE::CSharedStrings::NoIndex);
    // A null book is refused by an assertion that throws, rather than being treated as an empty
    // one.
    EXPECT_THROW(strings.Collect(nullptr), CAssertException);
}

// Texts that begin alike, for four units or past the sixty-four compared
// as numbers, of every length around those bounds: numbered in the order
// of their code units, as a plain sort of the texts gives it.
TEST_F(ExtractorsNavigationTest, SharedStringsOrderTextsThatBeginAlike)
{
    // Seventy equal units outlast the sixty-four compared as numbers, so these texts can be told
    // apart only by the comparison that follows. The endings include U+FFFF, the highest code
    // unit, which must sort last.
    const std::u16string longPrefix(70, u'p');
    std::vector<std::u16string> texts;
    for (const std::u16string& prefix : {std::u16string(u"Item"), std::u16string(u"Item "), longPrefix})
        for (const std::u16string& rest : {u"", u"1", u"10", u"9", u"100", u"\uffff", u"a", u"A", u"1 "})
            texts.push_back(prefix + rest);
    // The length is given because the constructor would otherwise stop at the zero unit and make
    // "Ite". The zero must take part in the order: it puts this text before "Item", as 0 is less
    // than "m".
    texts.push_back(std::u16string(u"Ite\0m", 5));
    for (size_t i = 0; i < texts.size(); ++i)
        sheet.GetCell(static_cast<int>(i), 0, true)->SetValue(_st_variant(texts[i]));
    // The expected table is built without the helper. For example, it runs "Item1", "Item1 ",
    // "Item10", "Item100", "Item9", since a shorter text precedes its own extensions and a space
    // precedes the digits.
    std::vector<std::u16string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    SE::CSharedStrings strings;
    strings.Collect(book.Get());
    ASSERT_EQ(strings.UniqueCount(), sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(strings.Strings()[i], sorted[i]) << i;
    // Checks the way back: the number given for a cell must lead to that cell's own text, whatever
    // row it stands in.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(sorted[strings.Index(sheet.FindCell(static_cast<int>(i), 0))], texts[i]) << i;
}

// A rich text whose runs make up its cell's string has an entry of its own
// after the plain texts, shared by the cells that share it; one that does
// not, or a cell whose string is not its rich text's, is plain.
TEST_F(ExtractorsNavigationTest, SharedStringsGiveEachRichTextAnEntryAfterThePlainTexts)
{
    namespace RT = Spreadsheet::RichText;
    // Builds a rich text of one block with one div for each run, so its whole string is the runs
    // joined: {"y", "y"} reads "yy".
    const auto richOf = [](std::initializer_list<const char16_t*> runs) {
        auto rich = Spreadsheet::MakeShared<RT::Text>();
        auto block = Spreadsheet::MakeShared<RT::Block>();
        for (const char16_t* run : runs)
            block->Insert(Spreadsheet::MakeShared<RT::Div>(run));
        rich->Insert(block);
        return rich;
    };
    // The first matches cells showing "yy". The second reads "z" and is put on a cell showing
    // "zz", so that the two disagree.
    const auto yy = richOf({u"y", u"y"}), short_ = richOf({u"z"});
    // The expected number stands last in each row. The plain texts "q", "yy" and "zz" take 0, 1
    // and 2, and the shared rich text takes 3. Row 4 shows "q" but carries the "yy" rich text, so
    // it stays plain.
    const struct {
        const char16_t* text;
        Spreadsheet::SharedPtr<RT::Text> rich;
        std::uint32_t number;
    } cells[] = {
        {u"yy", yy, 3}, {u"yy", {}, 1}, {u"zz", short_, 2}, {u"yy", yy, 3}, {u"q", yy, 0},
    };
    for (int i = 0; i < 5; ++i) {
        Spreadsheet::Cell* cell = sheet.GetCell(i, 0, true);
        cell->SetValue(_st_variant(cells[i].text));
        if (cells[i].rich)
            cell->Extra().richText = cells[i].rich;
    }
    SE::CSharedStrings strings;
    // The same collector is filled twice, then asked forwards and backwards, so no answer may
    // depend on the question before it or on the earlier collection.
    for (const bool walkOrder : {true, false}) {
        strings.Collect(book.Get());
        ASSERT_EQ(strings.UniqueCount(), 4u);
        EXPECT_EQ(strings.TotalCount(), 5u);
        // The string "yy" stands in the table twice, plain at 1 and rich at 3. Only the rich entry
        // leads back to a rich text.
        EXPECT_EQ(strings.Strings()[3], u"yy");
        EXPECT_EQ(strings.RichText(3), yy.Get());
        EXPECT_EQ(strings.RichText(1), nullptr);
        for (int k = 0; k < 5; ++k) {
            const int i = walkOrder ? k : 4 - k;
            EXPECT_EQ(strings.Index(sheet.FindCell(i, 0)), cells[i].number) << i;
        }
    }
}

TEST_F(ExtractorsNavigationTest, SharedStringsAnswerAlikeInAnyOrder)
{
    // Writers ask in walk order, skip cells, or ask again after a new
    // collection: each answer is the cell's own number.
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"x"));
    sheet.GetCell(0, 1, true)->SetValue(_st_variant(u"a"));
    sheet.GetCell(1, 0, true)->SetValue(_st_variant(u"x"));
    sheet.GetCell(2, 0, true)->SetValue(_st_variant(u"B"));
    const std::pair<int, int> walk[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
    // Sorted, the texts are "B", "a", "x", so the walk's cells x, a, x, B have the numbers 2, 1,
    // 2, 0.
    const std::uint32_t numbers[] = {2, 1, 2, 0};
    // The full walk, a walk that skips a cell, one that starts at the end, and one that goes back
    // and repeats cells.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {0, 2, 3}, {3, 0, 1, 2}, {1, 0, 1, 2, 3, 0}};
    SE::CSharedStrings strings;
    for (const auto& order : orders) {
        strings.Collect(book.Get());
        for (const int i : order)
            EXPECT_EQ(strings.Index(sheet.FindCell(walk[i].first, walk[i].second)), numbers[i]) << i;
    }
    // A second collection after the texts changed numbers them afresh.
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"A"));
    // The texts are now "A", "B", "a", "x". "a" moves from 1 to 2 and "x" from 2 to 3, so numbers
    // kept from the earlier collection would be wrong.
    strings.Collect(book.Get());
    EXPECT_EQ(strings.Index(sheet.FindCell(0, 0)), 0u);
    EXPECT_EQ(strings.Index(sheet.FindCell(0, 1)), 2u);
    EXPECT_EQ(strings.Index(sheet.FindCell(1, 0)), 3u);
}

// One text reaches the collector as a block many cells share (a loaded
// table entry, a copied value) and as blocks of its own (typed cells):
// every cell showing it takes one number, whichever way it came and in
// whatever order it is asked for.
TEST_F(ExtractorsNavigationTest, SharedStringsNumberATextOnceHoweverItsCellsHoldIt)
{
    const std::u16string longText(40'000, u'q');
    // These two values outlive the loop that fills the cells, and each is copied into several
    // cells, which is what makes their text blocks shared.
    const _st_variant same(u"same");
    const _st_variant sameLong(longText);
    // A text with no shared value is typed into its cell: its block is the
    // cell's own.
    struct Case {
        std::u16string text;
        const _st_variant* sharedValue;
    };
    // The long texts are chosen to be easily confused. One is a unit longer than longText, and one
    // has the same length and differs only in its last unit, "p" instead of "q".
    const std::vector<Case> cases = {
        {u"same", &same},
        {u"same", nullptr},
        {u"Same", nullptr},
        {u"", nullptr},
        {u"same", &same},
        {longText, nullptr},
        {longText, &sameLong},
        {longText + u"r", nullptr},
        {u"", nullptr},
        {longText.substr(1) + u"p", nullptr},
        {u"same", nullptr},
        {longText, &sameLong},
        {u"Same", nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Spreadsheet::Cell* cell = sheet.GetCell(static_cast<int>(i), 0, true);
        cell->SetValue(cases[i].sharedValue ? *cases[i].sharedValue : _st_variant(cases[i].text));
        // Proves that the setup really yields both kinds of block; without it the test could pass
        // with only one kind present. An empty text counts as shared however it was set.
        EXPECT_EQ(cell->Value().IsTextShared(), cases[i].sharedValue || cases[i].text.empty()) << i;
    }
    std::vector<std::u16string> sorted;
    for (const Case& c : cases)
        sorted.push_back(c.text);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Six distinct texts: the empty one, "Same", "same" and the three long ones.
    ASSERT_EQ(sorted.size(), 6u);

    SE::CSharedStrings strings;
    for (const bool walkOrder : {true, false}) {
        strings.Collect(book.Get());
        EXPECT_EQ(strings.TotalCount(), cases.size());
        ASSERT_EQ(strings.UniqueCount(), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(strings.Strings()[i], sorted[i]) << i;
        for (size_t n = 0; n < cases.size(); ++n) {
            const size_t i = walkOrder ? n : cases.size() - 1 - n;
            const std::uint32_t index = strings.Index(sheet.FindCell(static_cast<int>(i), 0));
            // Stops before the next line if the answer is out of range, as it would otherwise read
            // past the end of sorted.
            ASSERT_LT(index, sorted.size()) << i;
            EXPECT_EQ(sorted[index], cases[i].text) << i << (walkOrder ? " in walk order" : " backwards");
        }
    }
}

TEST_F(ExtractorsNavigationTest, ResolveReferenceFollowsNamesAndTableItems)
{
    auto table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
    table->id = 7;
    table->SetName(u"Table1");
    // Counted from zero this is rows 1 to 5 and columns 1 to 3. The last row, 5, holds the totals,
    // so the areas expected below end at row 4.
    table->SetRange(u"B2:D6");
    table->totalsRowCount = 1;
    table->SetOwner(&sheet);
    sheet.GetTables().Insert(table);

    const std::uint16_t s = sheet.SheetIndex();
    // The second argument counts columns within the table: 1 is added to the table's first column,
    // 1, and gives sheet column 2.
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeTable(7, 1, 0x4 | 0x2), {}),
              _st_ref(s, _st_range({2, 2}, {4, 2})));
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeTable(7, 0, 0x8 | 0x4), {}),
              _st_ref(s, _st_range({1, 1}, {4, 3})));
    // Here the answer depends on the last argument, the place the reference is read from. Its row,
    // 3, picks the table row, although its column, 0, lies outside the table.
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeTable(7, 0, 0x10), _st_ref(s, 3, 0)),
              _st_ref(s, _st_range({3, 1}, {3, 3})));
    // A column beyond the table's three, and on the next line an id that no table has, both give
    // an empty reference instead of an error.
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeTable(7, 5, 0x2), {}), _st_ref());
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeTable(8, 0, 0x4), {}), _st_ref());

    // Adds a name with the given value to the book and returns its id, from which the tests make
    // name references.
    auto define = [&](const std::u16string& text, const _st_variant& value) {
        const std::uint16_t id = book->NewNameId();
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id));
        name->SetName(text);
        name->SetValue(value);
        book->GetNames().Add(name);
        return id;
    };
    const _st_ref area(s, _st_range({0, 0}, {1, 1}));
    const std::uint16_t plain = define(u"Plain", _st_variant(area));
    // The alias holds a reference to the other name, not an area, so resolving it takes two steps.
    const std::uint16_t alias = define(u"Alias", _st_variant(_st_ref::MakeName(plain)));
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeName(plain), {}), area);
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeName(alias), {}), area);
    // A name may hold something other than a reference. Nothing can be resolved from the number 3,
    // so the result is empty.
    const std::uint16_t number = define(u"Number", _st_variant(3.0));
    EXPECT_EQ(SE::ResolveReference(book.Get(), _st_ref::MakeName(number), {}), _st_ref());
}

// One layout pointer is read after both selections, so the second must change the active pane's
// layout in place.
TEST_F(ExtractorsNavigationTest, SelectionSetsActiveCellAnchorAndAreas)
{
    book->Load();
    Spreadsheet::Window* window = book->ActiveWindow();
    ASSERT_NE(window, nullptr);
    sheet.Merge(_st_range({1, 1}, {2, 3}));
    const std::uint16_t s = sheet.SheetIndex();

    SE::SelectInBook(*book, _st_ref(s, 1, 1));
    auto* layout = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(
        window->View(&sheet)->ActivePane().Get());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->Selection().ranges.size(), 1u);
    // Only (1, 1) was asked for, but it belongs to a merged area, so the whole of that area is
    // selected.
    EXPECT_EQ(layout->Selection().ranges.front(), _st_range({1, 1}, {2, 3}));

    SE::SetSelection(*book, {_st_ref(s, _st_range({4, 4}, {6, 5})), _st_ref(s, 9, 9)});
    // The first area decides both ends: its first cell becomes the active cell and its last cell
    // the focus. The second area only joins the selection.
    EXPECT_EQ(layout->activeCell, _st_range({4, 4}));
    EXPECT_EQ(layout->focusCell, _st_range({6, 5}));
    EXPECT_EQ(layout->Selection().ranges.size(), 2u);
    // Despite the single cell in the function's name, the answer spans from the active cell to the
    // focus cell.
    EXPECT_EQ(SE::ActiveCellOfWindow(*window), _st_ref(s, _st_range({4, 4}, {6, 5})));
    EXPECT_EQ(SE::ActiveCellOfSheet(sheet), _st_ref(s, _st_range({4, 4}, {6, 5})));
}

TEST_F(ExtractorsNavigationTest, PlainTextControlsMenusAndIcons)
{
    namespace RT = Spreadsheet::RichText;
    RT::Text text;
    auto first = Spreadsheet::MakeShared<RT::Block>();
    auto div = Spreadsheet::MakeShared<RT::Div>(u"a");
    // A div may hold further divs. Their text follows its own, so "a" with "b" inside reads "ab".
    // Blocks are parted by a line break.
    div->Insert(Spreadsheet::MakeShared<RT::Div>(u"b"));
    first->Insert(div);
    first->Insert(Spreadsheet::MakeShared<RT::Div>(u""));
    first->Insert(Spreadsheet::MakeShared<RT::Div>(u"c"));
    auto second = Spreadsheet::MakeShared<RT::Block>();
    second->Insert(Spreadsheet::MakeShared<RT::Div>(u"d"));
    text.Insert(first);
    text.Insert(second);
    EXPECT_EQ(SE::RichText::PlainText(text), u"ab,c\nd");

    Spreadsheet::Vba::Controls::TextBox box;
    box.SetText(u"typed");
    Spreadsheet::Vba::Controls::Label label;
    label.SetCaption(u"shown");
    // One function serves both controls: it reads the text of a text box and the caption of a
    // label. The form with a second argument writes the caption.
    EXPECT_EQ(SE::Controls::Text(box), u"typed");
    EXPECT_EQ(SE::Controls::Text(label), u"shown");
    SE::Controls::Text(label, u"new");
    EXPECT_EQ(label.Caption(), u"new");

    auto bar = app->GetFactory().CreateBar();
    bar->SetName(u"Tools");
    auto popup = SE::Menu::AddPopup(bar->GetControls(), u"More", u"", 0);
    auto* popupParent = Spreadsheet::Cast::To<Spreadsheet::Menu::ControlParent>(popup.Get());
    ASSERT_NE(popupParent, nullptr);
    auto command = SE::Menu::AddCommand(u"Run", popupParent->GetControls(), u"tag", 5);
    // The search below goes by this name, not by the caption "Run".
    command->SetName(u"RunMacro");
    app->GetCommandBars().Insert(bar);
    // The command sits inside the popup, not directly on the bar, so the search has to go down
    // into popups. Both names match without regard to case.
    EXPECT_EQ(SE::Menu::FindControl(u"TOOLS", u"runmacro"), command.Get());
    EXPECT_EQ(SE::Menu::FindControl(u"", u"RUNMACRO"), command.Get());
    EXPECT_EQ(SE::Menu::FindControl(u"Other", u"RunMacro"), nullptr);

    WinLib::CCustomIcons<Spreadsheet::CustomIcons> icons;
    // A file that cannot be read must neither throw nor leave an entry behind: looking up its name
    // gives None.
    icons.AddFromFile(u"Missing", u"/nonexistent/icon.png");
    EXPECT_EQ(icons.Find(u"Missing"), Spreadsheet::CustomIcons::None);
}

} // namespace
