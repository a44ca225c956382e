/*
 * Checks how a project view keeps its two scroll bars in step with the module it shows. The view
 * is given bars first and a module second, then the module is shortened and the view is reset,
 * with the range and value of the bars read after each step.
 */
#include "model/vba/CodeLine.h"
#include "model/vba/Module.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ProjectView.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;

namespace {

Scrollbar* ProjectViewBar(const SharedPtr<Control>& control)
{
    return static_cast<Scrollbar*>(control->Cast(Scrollbar::TypeId()));
}

SharedPtr<Control> NewBar(bool vertical)
{
    auto bar = SharedPtr<Control>::Adopt(new Scrollbar);
    ProjectViewBar(bar)->SetVertical(vertical);
    return bar;
}

} // namespace

TEST(VbaProjectView, ScrollRangesFollowTheModule)
{
    ProjectView view;
    EXPECT_EQ(view.BorderStyle(), 1);
    EXPECT_EQ(view.BackColor(), 0xFFFFFFu);
    view.SetVerticalScrollbar(NewBar(true).Get());
    view.SetHorizontalScrollbar(NewBar(false).Get());
    EXPECT_FALSE(view.VerticalScrollbar()->Enabled()) << "no module";

    auto module = SharedPtr<Module>::Adopt(new Module);
    for (int i = 0; i < 10; ++i) {
        auto line = SharedPtr<CodeLine>::Adopt(new CodeLine);
        line->SetText(std::u16string(i == 4 ? 80 : 10, u'x'));
        module->Lines().Insert(line);
    }
    view.SetModule(module.Get());
    Scrollbar* vertical = ProjectViewBar(view.VerticalScrollbar());
    Scrollbar* horizontal = ProjectViewBar(view.HorizontalScrollbar());
    EXPECT_TRUE(vertical->Enabled());
    // Both limits are last indexes, not counts: ten lines give 9, and the longest line, 80
    // characters at index 4, gives 79.
    EXPECT_EQ(vertical->Max(), 9u);
    EXPECT_EQ(horizontal->Max(), 79u);

    view.SetTopLine(5);
    EXPECT_EQ(vertical->ScrollValue(), 5u);
    // The line is removed through the module, not the view, so the view has to notice the change
    // by itself.
    module->Lines().RemoveAt(0);
    EXPECT_EQ(vertical->Max(), 8u) << "a removed line shrinks the range";

    view.SetState(3);
    view.Reset();
    EXPECT_EQ(view.TopLine(), 0u);
    EXPECT_EQ(view.FirstColumn(), 0u);
    EXPECT_EQ(view.State(), 0u);
    EXPECT_EQ(vertical->ScrollValue(), 0u);
}
