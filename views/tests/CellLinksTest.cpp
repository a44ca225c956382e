// Form controls bound to cells through ControlSource and RowSource, made by
// the factory layer as loaders and VBA get them.

#include "GridTestSupport.h"

#include "views/CellLinkFactory.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/RichText.h"
#include "model/ShapeList.h"
#include "model/vba/ListModel.h"
#include "platform/tests/TestBound.h"
#include "workbook/Factory.h"
#include "workbook/LoadBudget.h"
#include "workbook/LoadNotes.h"

#include <chrono>
#include <string>

namespace S = Spreadsheet::Shapes;
using SpreadsheetControls::CControlSource;
using SpreadsheetControls::CRowSource;

namespace {

class CLinkedBook : public grid_test::CGridFixture {
public:
    CLinkedBook()
    {
        app->SetFactory(Spreadsheet::MakeShared<SpreadsheetControls::CFactory<WbLib::CFactory>>());
        sheet2 = AddSheet(u"Sheet2");
    }
    template <class T>
    T* Make(std::int32_t kind, const std::u16string& controlSource, Spreadsheet::Datasheet* on = nullptr)
    {
        auto shape = Spreadsheet::SharedPtr<S::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(kind));
        shape->SetControlSource(controlSource);
        (on ? on : sheet.Get())->GetShapes().Add(shape);
        T* made = dynamic_cast<T*>(shape.Get());
        EXPECT_NE(made, nullptr) << kind;
        return made;
    }
    _st_variant ValueOf(Spreadsheet::Datasheet& on, std::int32_t row, std::int32_t column)
    {
        Spreadsheet::Cell* cell = on.FindCell(row, column);
        return cell ? cell->Value() : _st_variant();
    }
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet2;
};

using CCheck = CControlSource<S::Checkbox>;
using CList = CControlSource<CRowSource<S::ListControl>>;
using CCombo = CControlSource<CRowSource<S::ComboBox>>;

// Counts the book's cell changes.
class CCellChangeCounter : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Cell_ValueChanged)
            ++changes;
    }
    int changes = 0;
};

} // namespace

TEST(CellLinks, ControlSourceBindsTheCellItNamesOrNothing)
{
    CLinkedBook f;
    struct Case {
        std::u16string text;
        bool bound;
        std::uint16_t sheet;
        std::int32_t row, column;
    };
    const std::vector<Case> cases = {
        {u"B3", true, 0, 2, 1},
        {u"Sheet2!B3", true, 1, 2, 1},
        {u"A1:C5", true, 0, 0, 0},
        {u"", false, 0, 0, 0},
        {u"#REF!", false, 0, 0, 0},
        {u"no such thing", false, 0, 0, 0},
        {u"Sheet9!A1", false, 0, 0, 0},
        {u"[Other.xlsx]Sheet1!A1", false, 0, 0, 0},
        {std::u16string(10000, u'A'), false, 0, 0, 0},
        {u"A1:" + std::u16string(10000, u'9'), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.begin() + std::min<std::size_t>(c.text.size(), 30)));
        CCheck* box = f.Make<CCheck>(S::Checkbox::KindCode, c.text);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsBound(), c.bound);
        if (c.bound) {
            EXPECT_EQ(box->LinkedCell(), _st_address(c.sheet, _st_point(c.row, c.column)));
            // The missing cell was made to hold the link.
            Spreadsheet::Datasheet& on = c.sheet == 0 ? *f.sheet : *f.sheet2;
            EXPECT_NE(on.FindCell(c.row, c.column), nullptr);
        }
    }

    // A ControlSource set after the box joined its sheet binds it then.
    CCheck* later = f.Make<CCheck>(S::Checkbox::KindCode, u"");
    later->SetControlSource(u"D4");
    EXPECT_EQ(later->LinkedCell(), _st_address(0, _st_point(3, 3)));
    later->SetControlSource(u"D5");
    EXPECT_EQ(later->LinkedCell(), _st_address(0, _st_point(4, 3)));
}

TEST(CellLinks, ABoundCheckBoxAndItsCellFollowEachOtherWithoutEchoes)
{
    CLinkedBook f;
    f.Put("B3", _st_variant(true));
    CCheck* box = f.Make<CCheck>(S::Checkbox::KindCode, u"B3");
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked) << "the cell's value shows at once";

    CCellChangeCounter counter;
    counter.Subscribe(f.book->BookSender());
    box->Click();
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Unchecked);
    EXPECT_EQ(f.ValueOf(*f.sheet, 2, 1), _st_variant(false));
    EXPECT_EQ(counter.changes, 1);

    f.Put("B3", _st_variant(true));
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked);
    EXPECT_EQ(counter.changes, 2) << "the box's change is not written back";
    f.Put("C3", _st_variant(false));
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked) << "other cells leave it alone";

    // Leaving the sheet unbinds it.
    f.sheet->GetShapes().RemoveAt(f.sheet->GetShapes().IndexOf(box));
}

TEST(CellLinks, SpinnersTakeOnlyNumbersAndScrollBarsConvertText)
{
    CLinkedBook f;
    f.Put("A1", _st_variant(u"12"));
    f.Put("A2", _st_variant(u"42"));
    auto* spin = f.Make<CControlSource<S::Spin>>(S::Spin::KindCode, u"A1");
    spin->SetMax(100);
    auto* scroll = f.Make<CControlSource<S::Scroll>>(S::Scroll::KindCode, u"");
    scroll->SetMax(100);
    scroll->SetControlSource(u"A2");
    EXPECT_EQ(spin->Value(), _st_variant(0.0)) << "a text cell leaves the spinner's value";
    EXPECT_EQ(scroll->Value(), _st_variant(42.0));

    scroll->SetScrollValue(7);
    EXPECT_EQ(f.ValueOf(*f.sheet, 1, 0), _st_variant(7.0));
}

TEST(CellLinks, RowSourceFillsTheItemsAndCaptions)
{
    CLinkedBook f;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 5; ++column)
            f.sheet->GetCell(row, column, true)->SetValue(_st_variant(double(row * 10 + column)));
    auto itemText = [](CList* list, unsigned item, unsigned column) {
        return list->Rows()->Item(item)->Value(column);
    };

    CList* list = f.Make<CList>(S::ListControl::KindCode, u"");
    list->SetRowSource(u"A3:A6");
    ASSERT_NE(list->Rows(), nullptr);
    EXPECT_EQ(list->Rows()->Count(), 4u);
    EXPECT_EQ(itemText(list, 0, 0), _st_variant(20.0));
    EXPECT_EQ(list->GetColumns()->Item(0)->Caption(), u"10");

    // The first row's caption comes from row 1 too.
    list->SetRowSource(u"A2:A6");
    EXPECT_EQ(list->Rows()->Count(), 5u);
    EXPECT_EQ(list->GetColumns()->Item(0)->Caption(), u"0");

    list->SetRowSource(u"A1:E1");
    EXPECT_EQ(list->Rows()->Count(), 5u);
    EXPECT_EQ(itemText(list, 4, 0), _st_variant(4.0));

    list->SetRowSource(u"A1:C10");
    EXPECT_EQ(list->Rows()->Count(), 10u);
    EXPECT_EQ(list->GetColumns()->Count(), 3u);
    EXPECT_EQ(itemText(list, 9, 2), _st_variant(92.0));

    // A refresh keeps the selected position.
    list->SetValue(_st_variant(2.0));
    f.Put("A2", _st_variant(u"changed"));
    list->RefreshItems();
    EXPECT_EQ(itemText(list, 1, 0), _st_variant(u"changed"));
    EXPECT_EQ(list->Value(), _st_variant(2.0)) << "the selection stays";

    // Shorter: fewer items, the columns stay.
    list->SetRowSource(u"B1:B3");
    EXPECT_EQ(list->Rows()->Count(), 3u);
    EXPECT_EQ(list->GetColumns()->Count(), 3u);

    for (const std::u16string text : {u"#REF!", u"[Other.xlsx]Sheet1!A1:A3", u"no such name", u"Sheet9!A1:A4"}) {
        list->SetRowSource(text);
        EXPECT_EQ(list->Rows()->Count(), 0u) << std::string(text.begin(), text.end());
    }
    // A whole column (or row) lists its used part: up to the sheet's last cell.
    list->SetRowSource(u"A:A");
    EXPECT_EQ(list->Rows()->Count(), 10u);
    list->SetRowSource(u"C4:C1048576");
    EXPECT_EQ(list->Rows()->Count(), 7u);
    list->SetRowSource(u"A12:A40");
    EXPECT_EQ(list->Rows()->Count(), 0u);
    list->SetRowSource(u"2:2");
    EXPECT_EQ(list->Rows()->Count(), 5u);
}

// Lists filled from ranges count against the book's item budget, all lists
// together: many drop-downs over a whole column of a full column stop at
// the budget, the list cut short is noted for the end of the open, and a
// list that lets go of its items gives them back.
TEST(CellLinks, ListsTogetherStayWithinTheItemBudget)
{
    const TestBound::CBound bound("lists over whole columns", std::chrono::seconds(60), std::size_t{256} << 20);
    CLinkedBook f;
    WbLib::SetLoadLimits(*f.book, {.items = 100});
    for (int row = 0; row < 30; ++row)
        f.sheet->GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
    std::vector<CCombo*> combos;
    for (int n = 0; n < 400; ++n) {
        combos.push_back(f.Make<CCombo>(S::ComboBox::KindCode, u""));
        combos.back()->SetName(u"Drop Down " + std::u16string(1, char16_t(u'0' + n % 10)));
        combos.back()->SetRowSource(u"Sheet1!$A:$A");
    }
    std::uint64_t held = 0;
    for (CCombo* combo : combos)
        held += combo->Rows()->Count();
    EXPECT_EQ(held, 90u); // three whole lists; the fourth would pass 100
    EXPECT_EQ(combos[2]->Rows()->Count(), 30u);
    EXPECT_EQ(combos[3]->Rows()->Count(), 0u);
    WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*f.book);
    ASSERT_NE(notes, nullptr);
    const std::u16string message = notes->Message();
    EXPECT_NE(message.find(WbLib::ListItemsNote), std::u16string::npos);
    EXPECT_NE(message.find(u"Drop Down 3"), std::u16string::npos);
    notes->Clear();

    // A list narrowed gives back what it no longer holds to the next one.
    combos[0]->SetRowSource(u"Sheet1!$A$1:$A$5");
    EXPECT_EQ(combos[0]->Rows()->Count(), 5u);
    combos[3]->SetRowSource(u"Sheet1!$A$1:$A$4");
    EXPECT_EQ(combos[3]->Rows()->Count(), 4u);
}

// A list over two columns costs a value of the budget for each cell it
// shows, not one for each row: of 100, a list over $A:$B of 30 rows takes
// 60, so a second such list no longer fits while one over $A:$A does, and
// one of five rows over both columns takes the last ten values exactly.
TEST(CellLinks, ListsOverSeveralColumnsCostEachValueTheyHold)
{
    const TestBound::CBound bound("lists over two columns", std::chrono::seconds(60), std::size_t{256} << 20);
    CLinkedBook f;
    WbLib::SetLoadLimits(*f.book, {.items = 100});
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 2; ++column)
            f.sheet->GetCell(row, column, true)->SetValue(_st_variant(double(row * 2 + column)));
    const struct {
        const char16_t* source;
        std::uint32_t items;
    } lists[] = {{u"Sheet1!$A:$B", 30},
                 {u"Sheet1!$A:$B", 0},
                 {u"Sheet1!$A:$A", 30},
                 {u"Sheet1!$A$1:$B$5", 5},
                 {u"Sheet1!$A$1:$A$1", 0}};
    for (const auto& list : lists) {
        CList* made = f.Make<CList>(S::ListControl::KindCode, u"");
        made->SetRowSource(list.source);
        ASSERT_NE(made->Rows(), nullptr);
        EXPECT_EQ(made->Rows()->Count(), list.items) << Utils::ToUtf8(list.source);
    }
}

// Each book's lists spend that book's own budget: a book whose bounds were
// lowered cuts its lists short, while another open book, at the default,
// fills as many lists over the same rows in full, whichever fills first.
TEST(CellLinks, EachBookKeepsItsOwnItemBudget)
{
    const TestBound::CBound bound("lists over whole columns", std::chrono::seconds(60), std::size_t{256} << 20);
    CLinkedBook f;
    WbLib::SetLoadLimits(*f.book, {.items = 100});
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(f.app->GetFactory().CreateBook());
    auto otherSheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        f.app->GetFactory().CreateDatasheet(other.Get(), 0));
    otherSheet->SetName(u"Sheet1");
    other->GetSheets().Add(otherSheet.Get());
    other->Open();
    for (Spreadsheet::Datasheet* on : {f.sheet.Get(), otherSheet.Get()})
        for (int row = 0; row < 30; ++row)
            on->GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
    const auto fill = [&](Spreadsheet::Datasheet* on) {
        std::vector<unsigned> counts;
        for (int n = 0; n < 4; ++n) {
            CCombo* combo = f.Make<CCombo>(S::ComboBox::KindCode, u"", on);
            combo->SetRowSource(u"Sheet1!$A:$A");
            counts.push_back(combo->Rows()->Count());
        }
        return counts;
    };
    EXPECT_EQ(fill(otherSheet.Get()), (std::vector<unsigned>{30, 30, 30, 30}));
    EXPECT_EQ(fill(f.sheet.Get()), (std::vector<unsigned>{30, 30, 30, 0}));
    EXPECT_EQ(fill(otherSheet.Get()), (std::vector<unsigned>{30, 30, 30, 30}));
    EXPECT_EQ(WbLib::LoadLimitsOf(*other).items, WbLib::DefaultLoadItemBudget);
}

// What a list holds of the budget goes back when the list goes (deleted
// from its sheet, as a macro that adds and deletes drop-downs does) and is
// never taken twice for the same rows (items VBA removed, then refilled):
// however often that happens, a new list over the column still fills.
TEST(CellLinks, ListsGoneOrRefilledGiveTheirItemsBack)
{
    const TestBound::CBound bound("lists over whole columns", std::chrono::seconds(60), std::size_t{256} << 20);
    CLinkedBook f;
    WbLib::SetLoadLimits(*f.book, {.items = 100});
    for (int row = 0; row < 30; ++row)
        f.sheet->GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
    Spreadsheet::ShapeList& shapes = f.sheet->GetShapes();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        CCombo* combo = f.Make<CCombo>(S::ComboBox::KindCode, u"");
        combo->SetRowSource(u"Sheet1!$A:$A");
        ASSERT_EQ(combo->Rows()->Count(), 30u);
        shapes.RemoveAt(shapes.IndexOf(combo));
    }
    CCombo* kept = f.Make<CCombo>(S::ComboBox::KindCode, u"");
    kept->SetRowSource(u"Sheet1!$A:$A");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kept->Rows()->RemoveAt(0);
        kept->RefreshItems();
        ASSERT_EQ(kept->Rows()->Count(), 30u);
    }
    // Two more whole lists fit beside it: 90 of the 100 items.
    for (int n = 0; n < 2; ++n) {
        CCombo* beside = f.Make<CCombo>(S::ComboBox::KindCode, u"");
        beside->SetRowSource(u"Sheet1!$A:$A");
        EXPECT_EQ(beside->Rows()->Count(), 30u) << n;
    }
}

// Lists spend what the book's load left of its bounds: of its bytes by
// their items' weight, and of its items. A load that left room for 70 items
// lets two lists of a 30-row column fill and cuts the third, whichever
// bound left it (the other having room for all three).
TEST(CellLinks, ListsSpendWhatTheLoadLeftOfItsBounds)
{
    const TestBound::CBound bound("lists over whole columns", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::uint64_t itemWeight = WbLib::LoadWeight(WbLib::LoadKind::ListItems);
    struct Case {
        const char* what;
        WbLib::CLoadLimits limits;
        std::uint64_t loadBytes, loadItems;
    };
    const Case cases[] = {
        {"bytes", {.bytes = 70 * itemWeight}, 0, 0},
        {"bytes past the load's", {.bytes = 100 * itemWeight}, 30 * itemWeight, 0},
        {"items past the load's", {.items = 100}, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLinkedBook f;
        WbLib::SetLoadLimits(*f.book, c.limits);
        WbLib::LeaveToLists(*f.book, c.loadBytes, c.loadItems);
        for (int row = 0; row < 30; ++row)
            f.sheet->GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
        std::vector<CCombo*> combos;
        for (int n = 0; n < 3; ++n) {
            combos.push_back(f.Make<CCombo>(S::ComboBox::KindCode, u""));
            combos.back()->SetRowSource(u"Sheet1!$A:$A");
        }
        EXPECT_EQ(combos[0]->Rows()->Count(), 30u);
        EXPECT_EQ(combos[1]->Rows()->Count(), 30u);
        EXPECT_EQ(combos[2]->Rows()->Count(), 0u);
        WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*f.book);
        ASSERT_NE(notes, nullptr);
        EXPECT_NE(notes->Message().find(WbLib::ListItemsNote), std::u16string::npos);
    }
}

TEST(CellLinks, AddItemAppendsOrInserts)
{
    CLinkedBook f;
    CCombo* combo = f.Make<CCombo>(S::ComboBox::KindCode, u"");
    ASSERT_NE(combo->Rows(), nullptr);
    combo->AddItem(_st_variant(u"a"));
    combo->AddItem(_st_variant(u"x"));
    combo->AddItem(_st_variant(u"first"), 0);
    ASSERT_EQ(combo->Rows()->Count(), 3u);
    EXPECT_EQ(combo->Rows()->Item(0)->Value(0), _st_variant(u"first"));
    EXPECT_EQ(combo->Rows()->Item(2)->Value(0), _st_variant(u"x"));

    // Items of a list without a RowSource survive its moving to a sheet.
    auto loose = Spreadsheet::SharedPtr<S::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(S::ComboBox::KindCode));
    auto* held = dynamic_cast<CCombo*>(loose.Get());
    ASSERT_NE(held, nullptr);
    held->AddItem(_st_variant(u"kept"));
    f.sheet2->GetShapes().Add(loose);
    EXPECT_EQ(held->Rows()->Count(), 1u);
}

TEST(CellLinks, ATextBoxShowsItsCellInTheFirstFieldOfItsText)
{
    namespace RT = Spreadsheet::RichText;
    CLinkedBook f;
    f.Put("B2", _st_variant(u"hello"));
    auto makeText = [](Spreadsheet::SharedPtr<RT::Field>& field) {
        auto text = Spreadsheet::MakeShared<RT::Text>();
        auto block = Spreadsheet::MakeShared<RT::Block>();
        auto paragraph = Spreadsheet::MakeShared<RT::P>();
        paragraph->Insert(Spreadsheet::MakeShared<RT::Div>(u"Value: "));
        field = Spreadsheet::MakeShared<RT::Field>();
        paragraph->Insert(field);
        block->Insert(paragraph);
        text->Insert(block);
        return text;
    };
    Spreadsheet::SharedPtr<RT::Field> field;
    auto shape = Spreadsheet::SharedPtr<S::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(22));
    shape->SetRichText(makeText(field));
    shape->SetControlSource(u"B2");
    f.sheet->GetShapes().Add(shape);
    EXPECT_EQ(field->StoredText(), u"hello");
    EXPECT_EQ(shape->Value(), _st_variant(u"hello"));

    f.Put("B2", _st_variant(5.0));
    EXPECT_EQ(field->StoredText(), u"5");

    // A new text is searched anew: the old field went with the old text.
    Spreadsheet::SharedPtr<RT::Field> second;
    shape->SetRichText(makeText(second));
    field = nullptr;
    f.Put("B2", _st_variant(u"again"));
    EXPECT_EQ(second->StoredText(), u"again");

    // Without a field the box has no value and shows nothing.
    shape->SetText(u"plain");
    f.Put("B2", _st_variant(u"ignored"));
    EXPECT_EQ(shape->Value(), _st_variant());
}

TEST(CellLinks, ListsFollowNewValuesOfTheirRangeAndCaptionCells)
{
    CLinkedBook f;
    for (int row = 0; row < 4; ++row)
        f.sheet->GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
    CList* list = f.Make<CList>(S::ListControl::KindCode, u"");
    list->SetRowSource(u"A2:A4");
    ASSERT_EQ(list->Rows()->Count(), 3u);
    f.Put("A3", _st_variant(u"new"));
    EXPECT_EQ(list->Rows()->Item(1)->Value(0), _st_variant(u"new"));
    f.Put("A1", _st_variant(u"Heading"));
    EXPECT_EQ(list->GetColumns()->Item(0)->Caption(), u"Heading");
    f.Put("A9", _st_variant(u"elsewhere"));
    EXPECT_EQ(list->Rows()->Count(), 3u);
}
