#include "ShapeTestSupport.h"
#include "model/ControlShapes.h"

using namespace Spreadsheet;
using namespace Spreadsheet::Shapes::EventTypes;
using Spreadsheet::Testing::ShapeEventLog;

namespace {

// Three option buttons: the first leads.
struct OptionGroup {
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
    group.log.ids.clear();
    group.third->SetChecked(true);
    EXPECT_FALSE(group.leader->IsChecked());
    EXPECT_FALSE(group.second->IsChecked());
    EXPECT_EQ(group.log.Count(Shape_OptionChanged), 2) << "the one switched off and the one switched on";
    EXPECT_EQ(group.leader->Value().ToDouble(), 3.0);
    EXPECT_EQ(group.second->Value().ToDouble(), 3.0) << "members answer with the leader's value";

    group.second->SetValue(2.0);
    EXPECT_TRUE(group.third->IsChecked()) << "a member's own list holds only itself";
    group.leader->SetValue(2.9);
    EXPECT_TRUE(group.second->IsChecked());
    EXPECT_FALSE(group.third->IsChecked());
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
        leader->AddGroupMember(member.Get());
        EXPECT_EQ(leader->Members().size(), 2u);
    }
    EXPECT_EQ(leader->Members().size(), 1u);
    leader->SetChecked(true);
    EXPECT_EQ(leader->Value().ToDouble(), 1.0);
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
    EXPECT_EQ(log.Count(Shape_CheckedChanged), 3);
    EXPECT_EQ(log.Count(Shape_ValueChanged), 3);
    EXPECT_EQ(log.Count(Shape_Click), 2);
    box.SetValue(_st_variant(u"TRUE"));
    EXPECT_EQ(box.CheckedState(), Shapes::Checkbox::Checked);
}

TEST(ShapeControls, ButtonsAndSpinnerConstruction)
{
    Shapes::Button plain(-1);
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
    spin.SetValue(7.8);
    EXPECT_EQ(spin.Value().ToDouble(), 7.0);
}
