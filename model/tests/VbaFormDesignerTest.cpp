/*
 * Checks that the designer's tree, its editor and their scrollbars and splitters follow the form
 * being edited. The tree tests nest a few controls in a form, hand it to a view, then change or
 * read one side and look at the other. Control pointers link the two sides: a tree item carries
 * its control as data, and the view finds an item by that pointer. The sizing tests need no
 * controls and check limits worked out from the sizes of form, editor and view.
 */
#include "foundation/SharedPtr.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/FormDesigner.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/Tree.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;

namespace {

std::u16string ItemText(const TreeItem& item)
{
    return item.Value(0).ToString();
}

// UserForm1 holding Frame1, which holds CheckBox1.
struct DesignedForm {
    // The controls are nested before the view gets the form, so SetForm has to build the whole
    // tree at once. The view is declared last and so destroyed first, while the controls it was
    // handed still exist.
    DesignedForm()
    {
        form->SetClassName(u"UserForm1");
        frame->SetName(u"Frame1");
        box->SetName(u"CheckBox1");
        frame->Insert(box);
        form->Insert(frame);
        view.SetForm(form.Get());
    }
    SharedPtr<Form> form = MakeShared<Form>();
    SharedPtr<Frame> frame = MakeShared<Frame>();
    SharedPtr<Checkbox> box = MakeShared<Checkbox>();
    FormView view;
};

Scrollbar* Bar(const SharedPtr<Control>& control)
{
    return static_cast<Scrollbar*>(control->Cast(Scrollbar::TypeId()));
}

} // namespace

TEST(VbaFormDesigner, TreeShowsNamesAndClasses)
{
    DesignedForm d;
    TreeItems& root = d.view.GetTree()->Items();
    ASSERT_EQ(root.Count(), 1u);
    const auto formItem = root.Item(0);
    // The form's own item shows its bare class name; the controls below it add their type in
    // brackets.
    EXPECT_EQ(ItemText(*formItem), u"UserForm1");
    EXPECT_TRUE(formItem->Expanded());
    ASSERT_EQ(formItem->Children().Count(), 1u);
    const auto frameItem = formItem->Children().Item(0);
    EXPECT_EQ(ItemText(*frameItem), u"Frame1 [Frame]");
    ASSERT_EQ(frameItem->Children().Count(), 1u);
    EXPECT_EQ(ItemText(*frameItem->Children().Item(0)), u"CheckBox1 [Checkbox]");
    EXPECT_EQ(frameItem->Children().Item(0)->Data(), d.box.Get());

    ActiveX other;
    other.SetName(u"X1");
    // Without class info the text falls back to a general word; once it is set, the class id
    // decides the name.
    EXPECT_EQ(DesignerClassText(other), u"Control");
    ActiveXClassInfo info;
    info.classId = Utils::Guid{0x00024512, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    other.SetClassInfo(info);
    EXPECT_EQ(DesignerClassText(other), u"RefEdit");
}

TEST(VbaFormDesigner, TreeAndEditorSelectionsFollowEachOther)
{
    DesignedForm d;
    Tree& tree = *d.view.GetTree();
    TreeItem* boxItem = d.view.FindItem(d.box.Get());
    ASSERT_NE(boxItem, nullptr);
    tree.SetSelectedItem(boxItem);
    EXPECT_EQ(d.view.Editor()->SelectedControl(), d.box.Get());

    d.view.Editor()->SetSelectedControl(d.frame.Get());
    EXPECT_EQ(tree.SelectedItem(), d.view.FindItem(d.frame.Get()));

    // Removing the frame drops its item and the editor's selection inside it.
    d.view.Editor()->SetSelectedControl(d.box.Get());
    d.form->RemoveAt(d.form->IndexOf(d.frame.Get()));
    EXPECT_EQ(d.view.FindItem(d.frame.Get()), nullptr);
    EXPECT_EQ(d.view.Editor()->SelectedControl(), nullptr);

    auto label = MakeShared<Label>();
    label->SetName(u"Label1");
    // The view already has this form, so the new item must come from the insertion itself.
    d.form->Insert(label);
    TreeItem* labelItem = d.view.FindItem(label.Get());
    ASSERT_NE(labelItem, nullptr);
    EXPECT_EQ(ItemText(*labelItem), u"Label1 [Label]");
}

TEST(VbaFormDesigner, EditorScrollRanges)
{
    auto form = MakeShared<Form>();
    form->SetSize(5000, 1000);
    FormEditor editor;
    editor.SetSize(3000, 3000);
    // The temporary pointer ends with this statement, so the editor must hold its own reference to
    // the bar.
    editor.SetHorizontalScrollbar(MakeShared<Scrollbar>().Get());
    editor.SetVerticalScrollbar(MakeShared<Scrollbar>().Get());
    EXPECT_FALSE(editor.HorizontalScrollbar()->Enabled()) << "no form";
    editor.SetForm(form.Get());
    Scrollbar* across = Bar(editor.HorizontalScrollbar());
    EXPECT_TRUE(across->Enabled());
    // The form is 5000 wide and the editor shows 3000: the range is the hidden 2000 plus 80.
    EXPECT_EQ(across->Max(), 2080u);
    EXPECT_EQ(across->LargeChange(), 3000);
    EXPECT_FALSE(editor.VerticalScrollbar()->Enabled()) << "the form fits";

    editor.SetSize(6000, 3000);
    EXPECT_FALSE(across->Enabled());
    EXPECT_EQ(across->ScrollValue(), 0u);
}

TEST(VbaFormDesigner, SmallDesignerKeepsItsSplitters)
{
    FormView view;
    view.SetSize(400, 400);
    // Too small for both margins, the view pins the splitter by making its limits equal.
    EXPECT_EQ(view.VerticalSplitter()->Minimum(), view.VerticalSplitter()->Maximum());
    view.SetSize(3000, 1200);
    EXPECT_EQ(view.VerticalSplitter()->Minimum(), 500);
    EXPECT_EQ(view.VerticalSplitter()->Maximum(), 2500);
    // The range runs from 500 to 3000 - 500 = 2500, and the splitter starts a third of the way
    // along: 500 + 666 = 1166.
    EXPECT_EQ(view.VerticalSplitter()->SplitPosition(), 500 + 2000 / 3);
    EXPECT_EQ(view.HorizontalSplitter()->SplitPosition(), 600);
}

TEST(VbaFormDesigner, SelectingAControlOnAPageShowsThatPage)
{
    auto form = MakeShared<Form>();
    auto pages = MakeShared<MultiPage>();
    auto first = MakeShared<UserForm>();
    auto second = MakeShared<UserForm>();
    auto box = MakeShared<Checkbox>();
    second->Insert(box);
    pages->Insert(first);
    pages->Insert(second);
    form->Insert(pages);
    // Starting on the first page makes the later switch to index 1 visible.
    pages->SetSelectedIndex(0);
    FormView view;
    view.SetForm(form.Get());

    TreeItem* pageItem = view.FindItem(second.Get());
    ASSERT_NE(pageItem, nullptr);
    // The page was given no name, so the text begins with the space before the bracket.
    EXPECT_EQ(ItemText(*pageItem), u" [Page]");
    view.GetTree()->SetSelectedItem(view.FindItem(box.Get()));
    EXPECT_EQ(pages->SelectedIndex(), 1u);
    EXPECT_EQ(view.Editor()->SelectedControl(), box.Get());
}
