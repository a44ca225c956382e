/*
 * Checks the list-like controls: text boxes, rows, columns, combo boxes and list boxes. A test
 * subscribes a log to a sender, changes a value, a row or the selection, then compares both the
 * resulting state and the events that were logged. Rows keep the selection as an index, with a
 * None value for no selection, and the combo and list box derive their value from it. Since the
 * log records from the moment it subscribes, set-up steps come before that where their events must
 * not count.
 */
#include "EventIdLog.h"
#include "foundation/EventReceiver.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ControlText.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
namespace Ev = Spreadsheet::Vba::EventTypes;

namespace {

// Builds rows of a single column, in the order of the texts, with nothing selected yet.
SharedPtr<ListItems> ListRows(std::initializer_list<const char16_t*> texts)
{
    auto rows = MakeShared<ListItems>();
    for (const char16_t* text : texts)
        rows->Insert(MakeShared<ListItem>(_st_variant(text)));
    return rows;
}

} // namespace

TEST(VbaListsTest, SingleLineTextBoxCutsAtTheFirstBreakAndFiresEachTime)
{
    TextBox box;
    Ids log;
    log.Subscribe(&box.Sender());
    box.SetText(u"a\r\nb");
    EXPECT_EQ(box.Text(), u"a");
    // The new text is compared with the stored, cut one: it differs again.
    box.SetText(u"a\r\nb");
    EXPECT_EQ(log.Count(Ev::TextBox_TextChanged), 2);
    // The stored text is already "a", so nothing changes and the count stays at 2.
    box.SetText(u"a");
    EXPECT_EQ(log.Count(Ev::TextBox_TextChanged), 2);

    TextBox multi;
    multi.LoadMultiLine(true);
    multi.SetText(u"a\r\nb");
    EXPECT_EQ(multi.Text(), u"a\r\nb");
    // A Boolean is turned into text in upper case.
    multi.SetValue(_st_variant(true));
    EXPECT_EQ(multi.Text(), u"TRUE");
}

TEST(VbaListsTest, NewTextBoxAndItsScrollBarLayout)
{
    TextBox box;
    EXPECT_EQ(box.BackColor(), 0xFFFFFFu);
    // The background counts as explicitly set although the test never assigned it.
    EXPECT_TRUE(box.SetMask() & Vba::SetMask_BackColor);
    EXPECT_EQ(box.TextAlign(), 32);
    Scrollbar* bar = box.GetScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(bar->BorderStyle(), 0);
    EXPECT_TRUE(bar->Vertical());

    // With no height there is nothing to lay out, and the bar keeps its left edge at 0.
    box.SetSize(2000, 0);
    EXPECT_EQ(bar->Left(), 0);
    box.SetSize(2000, 1000);
    // 96 dpi: a thin line is 11, a control row 188.
    EXPECT_EQ(bar->Left(), 2000 - 188 - 11);
    // The bar starts one thin line above the box's top edge and is two lines shorter than the box,
    // 978 for a height of 1000.
    EXPECT_EQ(bar->Top(), -11);
    EXPECT_EQ(bar->Height(), 1000 - 22);
    EXPECT_EQ(bar->Width(), 188);

    auto copy = SharedPtr<Vba::Control>::Adopt(box.Clone());
    auto* copied = static_cast<TextBox*>(copy->Cast(TextBox::TypeId()));
    ASSERT_NE(copied->GetScrollbar(), nullptr);
    // The copy needs a bar of its own; sharing one would tie the layout of two boxes together.
    EXPECT_NE(copied->GetScrollbar(), bar);
}

TEST(VbaListsTest, RemovingRowsKeepsTheSelectionOnItsRow)
{
    // The selection is an index, so removing a row can change the index, the row it names, or
    // neither. An event is due only when the index itself changes, which is why removing b while
    // it is selected is silent: 1 stays 1 although it now means c.
    struct Case {
        std::uint32_t selected;
        std::uint32_t removed;
        std::uint32_t expected;
        int events;
    };
    const Case cases[] = {
        {1, 0, 0, 1},                 // a before b: b is now index 0
        {1, 1, 1, 0},                 // b itself: index 1 now names c
        {2, 2, 1, 1},                 // the last row selected and removed
        {ListItems::None, 0, ListItems::None, 0},
    };
    for (const Case& c : cases) {
        auto rows = ListRows({u"a", u"b", u"c"});
        rows->SetListIndex(c.selected);
        Ids log;
        log.Subscribe(&rows->Sender());
        rows->RemoveAt(c.removed);
        EXPECT_EQ(rows->ListIndex(), c.expected) << c.selected << " " << c.removed;
        EXPECT_EQ(log.Count(Ev::ListItems_ListIndexChanged), c.events) << c.selected << " " << c.removed;
        EXPECT_EQ(log.Count(Ev::ListItems_ItemRemoved), 1);
    }

    auto single = ListRows({u"a"});
    single->SetListIndex(0);
    // Here the selected last row has no row before it to fall back on, so the selection becomes
    // None.
    single->RemoveAt(0);
    EXPECT_EQ(single->ListIndex(), ListItems::None);
}

TEST(VbaListsTest, ChangingTheSelectedRowAnnouncesTheSelectionFirst)
{
    auto rows = ListRows({u"a", u"b"});
    rows->SetListIndex(1);
    Ids log;
    log.Subscribe(&rows->Sender());
    // The index stays at 1, yet a selection event is still sent, because the content of the
    // selected row has changed.
    rows->Item(1)->SetValue(0, _st_variant(u"x"));
    ASSERT_EQ(log.ids.size(), 2u);
    EXPECT_EQ(log.ids[0], Ev::ListItems_ListIndexChanged);
    EXPECT_EQ(log.ids[1], Ev::ListItem_ValueChanged);

    ListItem& row = *rows->Item(0);
    // Reading past the last column gives an empty value and adds no columns; writing to index 5
    // widens the row to 6.
    EXPECT_TRUE(row.Value(5).IsEmpty());
    EXPECT_EQ(row.ColumnCount(), 1u);
    row.SetValue(5, _st_variant(1.0));
    EXPECT_EQ(row.ColumnCount(), 6u);

    rows->Clear();
    EXPECT_EQ(rows->Count(), 0u);
    EXPECT_EQ(rows->ListIndex(), ListItems::None);
    EXPECT_EQ(log.Count(Ev::ListItems_Cleared), 1);
}

TEST(VbaListsTest, TextColumnIsTheFirstColumnWiderThanZero)
{
    // None asks for the first column with a width above 0. For -1, 0, 40 that is index 2, as -1
    // doesn't count as wider than zero; if no column qualifies, or there are none, the result is
    // 0. An explicit text column counts from 1, so 2 gives index 1.
    struct Case {
        std::vector<std::int32_t> widths;
        std::uint16_t textColumn;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{-1, 0, 40}, Vba::Controls::Columns::None, 2},
        {{-1, 0, -1}, Vba::Controls::Columns::None, 0},
        {{}, Vba::Controls::Columns::None, 0},
        {{-1, 0, 40}, 2, 1},
    };
    for (const Case& c : cases) {
        Vba::Controls::Columns columns;
        for (std::int32_t width : c.widths) {
            auto column = MakeShared<Vba::Controls::Column>();
            column->SetWidth(width);
            columns.Insert(column);
        }
        columns.SetTextColumn(c.textColumn);
        EXPECT_EQ(columns.TextColumnIndex(), c.expected);
    }
}

TEST(VbaListsTest, ComboSelectsByTextIgnoringCaseAndShowsTheRowsText)
{
    ComboBox combo;
    for (const char16_t* text : {u"Apple", u"Pear"})
        combo.Rows()->Insert(MakeShared<ListItem>(_st_variant(text)));
    Ids log;
    log.Subscribe(&combo.Sender());

    combo.SelectByText(u"PEAR");
    EXPECT_EQ(combo.Rows()->ListIndex(), 1u);
    // The text takes the row's own spelling, not the one searched for.
    EXPECT_EQ(combo.Text(), u"Pear");
    EXPECT_EQ(log.Count(Ev::ComboBox_SelectionChanged), 1);
    // The drop-down list shares the rows.
    EXPECT_EQ(combo.DropList()->Rows(), combo.Rows());

    // With no matching row the selection is dropped, but the text is kept as given.
    combo.SelectByText(u"plum");
    EXPECT_EQ(combo.Rows()->ListIndex(), ListItems::None);
    EXPECT_EQ(combo.Text(), u"plum");

    // Typing leaves the selection alone.
    combo.SelectByText(u"apple");
    Vba::SetControlText(combo.EditPart(), u"Pear");
    EXPECT_EQ(combo.Rows()->ListIndex(), 0u);
}

TEST(VbaListsTest, ComboValueFollowsTheBoundColumnAndDisplayStyleSwapsTheEditPart)
{
    ComboBox combo;
    auto row = MakeShared<ListItem>(_st_variant(u"One"));
    row->SetValue(1, _st_variant(1.0));
    combo.Rows()->Insert(row);
    // The bound column counts from 1, so 2 means the value stored at index 1 of the row.
    combo.GetColumns()->SetBoundColumn(2);

    combo.SetValue(_st_variant(1.0));
    EXPECT_EQ(combo.Rows()->ListIndex(), 0u);
    // The value is matched in the bound column, while the text shown comes from the first one.
    EXPECT_EQ(combo.Text(), u"One");
    EXPECT_EQ(combo.Value(), _st_variant(1.0));

    // No row holds 7, so the number itself is shown as text.
    combo.SetValue(_st_variant(7.0));
    EXPECT_EQ(combo.Rows()->ListIndex(), ListItems::None);
    EXPECT_EQ(combo.Text(), u"7");

    ASSERT_NE(combo.EditPart()->Cast(TextBox::TypeId()), nullptr);
    combo.SetDisplayStyle(7);
    // The edit part is fetched again, since the style change has replaced the text box with a
    // label.
    auto* label = static_cast<Label*>(combo.EditPart()->Cast(Label::TypeId()));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->WordWrap());
}

TEST(VbaListsTest, ListBoxValueIsTheSelectedRowAndSelectionFiresTheListEvent)
{
    List list;
    for (const char16_t* text : {u"a", u"b"})
        list.Rows()->Insert(MakeShared<ListItem>(_st_variant(text)));
    Ids log;
    log.Subscribe(&list.Sender());
    // The search ignores case, and the value read back is the row's "b", not the "B" passed in.
    list.SetValue(_st_variant(u"B"));
    EXPECT_EQ(list.Rows()->ListIndex(), 1u);
    EXPECT_EQ(list.Value(), _st_variant(u"b"));
    EXPECT_EQ(log.Count(Ev::List_SelectionChanged), 1);
    // Unlike the combo box, the list has no text to keep an unmatched value in, so its value
    // becomes empty.
    list.SetValue(_st_variant(u"z"));
    EXPECT_TRUE(list.Value().IsEmpty());

    ASSERT_TRUE(list.HorizontalScrollbar());
    EXPECT_FALSE(list.HorizontalScrollbar()->Visible());
    // List and header must use the same bar, so that the column titles can scroll along with the
    // rows.
    EXPECT_EQ(list.GetHeader()->Scrollbar(), list.HorizontalScrollbar().Get());
}
