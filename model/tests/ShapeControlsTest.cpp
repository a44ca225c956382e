/*
 * Drives the control shapes directly, without a sheet, and checks the value each one reports, the
 * input it accepts and the events it sends. Option buttons work as a group in which the leader's
 * list decides the value and switches the others off. The list controls work by position and the
 * scrolling ones by number. An event log subscribed to a control's sender counts what was
 * announced.
 */
#include "ShapeTestSupport.h"
#include "model/ControlShapes.h"

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes::EventTypes;
using Spreadsheet::Testing::ShapeEventLog;

namespace {

// Three option buttons: the first leads.
struct OptionGroup {
    // The leader's list starts with the leader itself, so the buttons stand at positions 1, 2 and
    // 3. One log hears all three, so its counts are for the whole group.
    OptionGroup()
    {
        leader->AddGroupMember(second.Get());
        leader->AddGroupMember(third.Get());
        for (auto* b : {&leader, &second, &third})
            log.Subscribe(&(*b)->Sender());
    }
    SharedPtr<Shapes::RadioButton> leader = MakeShared<Shapes::RadioButton>();
    SharedPtr<Shapes::RadioButton> second = MakeShared<Shapes::RadioButton>();
    SharedPtr<Shapes::RadioButton> third = MakeShared<Shapes::RadioButton>();
    ShapeEventLog log;
};

} // namespace

TEST(ShapeControls, OptionGroupValue)
{
    OptionGroup group;
    EXPECT_EQ(group.leader->Value().ToDouble(), 4.0) << "none checked: count plus one";
    EXPECT_EQ(group.second->Leader(), group.leader.Get());

    group.leader->SetChecked(true);
    group.second->SetChecked(true);
    // Forgets the events of the first two switches, so that the count below covers the third
    // alone.
    group.log.ids.clear();
    group.third->SetChecked(true);
    EXPECT_FALSE(group.leader->IsChecked());
    EXPECT_FALSE(group.second->IsChecked());
    EXPECT_EQ(group.log.Count(Shape_OptionChanged), 2) << "the one switched off and the one switched on";
    EXPECT_EQ(group.leader->Value().ToDouble(), 3.0);
    EXPECT_EQ(group.second->Value().ToDouble(), 3.0) << "members answer with the leader's value";

    group.second->SetValue(2.0);
    EXPECT_TRUE(group.third->IsChecked()) << "a member's own list holds only itself";
    // The fraction is cut off, not rounded: 2.9 picks position 2.
    group.leader->SetValue(2.9);
    EXPECT_TRUE(group.second->IsChecked());
    EXPECT_FALSE(group.third->IsChecked());
    // Positions run from 1 to 3, so 0 and 4 change nothing. In particular, 4 does not clear the
    // group, although it is the value reported when none is checked.
    group.leader->SetValue(0.0);
    group.leader->SetValue(4.0);
    EXPECT_EQ(group.leader->Value().ToDouble(), 2.0);

    group.leader->Click();
    EXPECT_EQ(group.leader->Value().ToDouble(), 1.0);
    EXPECT_EQ(group.log.Count(Shape_Click), 1);
}

TEST(ShapeControls, DestroyedOptionButtonLeavesItsGroup)
{
    auto leader = MakeShared<Shapes::RadioButton>();
    {
        auto member = MakeShared<Shapes::RadioButton>();
        // The group gets a plain pointer and does not keep the member alive, so a dying button has
        // to take itself off the leader's list. Otherwise the later SetChecked could walk over a
        // dead one.
        leader->AddGroupMember(member.Get());
        EXPECT_EQ(leader->Members().size(), 2u);
    }
    EXPECT_EQ(leader->Members().size(), 1u);
    leader->SetChecked(true);
    EXPECT_EQ(leader->Value().ToDouble(), 1.0);
}

TEST(ShapeControls, OptionButtonJoiningAnotherGroupLeavesTheFirst)
{
    OptionGroup group;
    auto other = MakeShared<Shapes::RadioButton>();
    other->AddGroupMember(group.second.Get());
    EXPECT_EQ(group.second->Leader(), other.Get());
    // Three buttons less the one that left; the other list holds its leader and the newcomer.
    EXPECT_EQ(group.leader->Members().size(), 2u);
    EXPECT_EQ(other->Members().size(), 2u);
    group.leader->SetChecked(true);
    group.second->SetChecked(true);
    EXPECT_TRUE(group.leader->IsChecked()) << "the old group no longer switches with it";
}

TEST(ShapeControls, CheckboxClickAndValue)
{
    Shapes::Checkbox box;
    ShapeEventLog log;
    log.Subscribe(&box.Sender());
    box.SetChecked(Shapes::Checkbox::Mixed);
    box.Click();
    EXPECT_EQ(box.CheckedState(), Shapes::Checkbox::Checked) << "mixed becomes checked";
    EXPECT_TRUE(box.Value().ToBool());
    box.Click();
    EXPECT_EQ(box.CheckedState(), Shapes::Checkbox::Unchecked);
    // Mixed, checked and unchecked make three changes, one by SetChecked and two by clicks. Each
    // sends both a checked and a value event.
    EXPECT_EQ(log.Count(Shape_CheckedChanged), 3);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 3);
    EXPECT_EQ(log.Count(Shape_Click), 2);
    box.SetValue(_st_variant(u"TRUE"));
    EXPECT_EQ(box.CheckedState(), Shapes::Checkbox::Checked);
}

TEST(ShapeControls, ButtonsAndSpinnerConstruction)
{
    Shapes::Button plain(-1);
    // Constructed with -1, the button still reports kind 1.
    EXPECT_EQ(plain.Kind(), 1);
    EXPECT_EQ(plain.BorderStyle(), 1);
    EXPECT_EQ(Shapes::Checkbox().BorderStyle(), 0) << "only kind 1 gets the border";
    EXPECT_NE(Cast::To<Vba::Controls::CButtonImpl>(&plain), nullptr);
    EXPECT_NE(Cast::To<Shapes::Shape>(&plain), nullptr);

    Shapes::Spin spin;
    EXPECT_EQ(spin.Kind(), 21);
    EXPECT_EQ(spin.SpinValue(), 0u);
    EXPECT_EQ(spin.Min(), 0u);
    EXPECT_EQ(spin.Max(), 32767u);
    EXPECT_EQ(spin.SmallChange(), 1u);
    spin.SetValue(_st_variant(u"5"));
    EXPECT_EQ(spin.Value().ToDouble(), 0.0) << "only numbers";
    // Fractions are dropped here too, so 7.8 is stored as 7.
    spin.SetValue(7.8);
    EXPECT_EQ(spin.Value().ToDouble(), 7.0);
}

namespace {

template <class Items>
void AddRows(Items& rows, int count)
{
    // The rows hold 10, 20, 30, so a value that came from a row's content could not be mistaken
    // for its position.
    for (int i = 0; i < count; ++i)
        rows.Insert(MakeShared<Vba::Controls::ListItem>(_st_variant(static_cast<double>(10 * (i + 1)))));
}

} // namespace

TEST(ShapeControls, ComboSelectsByNumberOnly)
{
    Shapes::ComboBox combo;
    EXPECT_EQ(combo.BorderStyle(), 1);
    EXPECT_EQ(combo.DisplayStyle(), 7);
    AddRows(*combo.Rows(), 3);
    EXPECT_EQ(combo.Value().ToDouble(), 0.0) << "nothing selected";
    ShapeEventLog log;
    log.Subscribe(&combo.Sender());

    combo.SetValue(_st_variant(u"2"));
    EXPECT_EQ(combo.Rows()->ListIndex(), Vba::Controls::ListItems::None) << "text is ignored";
    // Values count from 1 and ListIndex from 0: 2.7 is cut to 2, which is index 1.
    combo.SetValue(2.7);
    EXPECT_EQ(combo.Rows()->ListIndex(), 1u);
    EXPECT_EQ(combo.Value().ToDouble(), 2.0);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 1);
    // With three rows, 0, 4 and -1 all miss and the selection stays. Unlike in the list box, 0
    // does not clear it.
    for (double outside : {0.0, 4.0, -1.0})
        combo.SetValue(outside);
    EXPECT_EQ(combo.Rows()->ListIndex(), 1u);
}

TEST(ShapeControls, ListBoxValueIsThePosition)
{
    Shapes::ListControl list;
    ASSERT_NE(list.Rows(), nullptr);
    AddRows(*list.Rows(), 3);
    // With no selection a list box answers with an empty value, where a combo box answers 0.
    EXPECT_TRUE(list.Value().IsEmpty());
    ShapeEventLog log;
    log.Subscribe(&list.Sender());
    list.SetValue(3.0);
    EXPECT_EQ(list.Value().ToDouble(), 3.0);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 1);
    list.SetValue(4.0);
    EXPECT_EQ(list.Value().ToDouble(), 3.0) << "past the last row: unchanged";
    list.SetValue(_st_variant());
    EXPECT_TRUE(list.Value().IsEmpty());
    list.SetValue(1.0);
    list.SetValue(0.0);
    EXPECT_TRUE(list.Value().IsEmpty()) << "0 clears";
}

TEST(ShapeControls, ScrollBarTakesAnyValueAsNumber)
{
    Shapes::Scroll bar;
    EXPECT_EQ(bar.Max(), 32767u);
    EXPECT_EQ(bar.LargeChange(), 1);
    EXPECT_TRUE(bar.ProportionalThumb());
    ShapeEventLog log;
    log.Subscribe(&bar.Sender());
    bar.SetValue(_st_variant(u"12"));
    EXPECT_EQ(bar.Value().ToDouble(), 12.0);
    // A number above the maximum is brought down to it, not refused, and still counts as a change:
    // two calls, two events of each kind.
    bar.SetValue(40000.0);
    EXPECT_EQ(bar.Value().ToDouble(), 32767.0);
    EXPECT_EQ(log.Count(Shape_Scroll), 2);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 2);

    Shapes::Image picture;
    EXPECT_NE(Cast::To<Vba::Controls::ImageImpl>(&picture), nullptr);
    picture.Click();
}

TEST(ShapeControls, SpinnerAnnouncesValueAndProperties)
{
    Shapes::Spin spin;
    ShapeEventLog log;
    log.Subscribe(&spin.Sender());
    spin.SetValue(3.0);
    // The new maximum of 10 leaves the value 3 in range, so only a property event follows and the
    // value events stay at one.
    spin.SetMax(10);
    EXPECT_EQ(log.Count(Vba::EventTypes::Scrollbar_ValueChanged), 1);
    EXPECT_EQ(log.Count(Vba::EventTypes::SpinButton_PropertyChanged), 1);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 1);
}
