/*
 * Checks the tree control: loading children on demand, check marks that spread between parent and
 * children, expanding by levels, selection, copying and layout. Items are made by their collection
 * and belong to the tree, so the tests work with plain pointers that hold while the item stays in
 * it. Events are logged in order, from an item, the tree, its items or its columns, to show what
 * is announced and how often. The last test installs a factory in the application and counts the
 * items made through it.
 */
#include "BookTestSupport.h"
#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "model/Factory.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/Tree.h"
#include "model/vba/VbaFactory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
using namespace Spreadsheet::Vba::EventTypes;

namespace {

class Log : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    std::vector<EventService::EventId> ids;
};

// A parent showing a check box with three children that show theirs.
struct CheckFamily {
    CheckFamily()
    {
        parent = tree.Items().Add();
        // The boxes are switched on while every item is still unchecked, so each test starts from
        // a clear state.
        parent->ShowCheckBox();
        for (int i = 0; i < 3; ++i) {
            children.push_back(parent->Children().Add());
            children.back()->ShowCheckBox();
        }
    }
    Tree tree;
    TreeItem* parent;
    std::vector<TreeItem*> children;
};

} // namespace

TEST(VbaTree, PendingChildrenLoadOnceBeforeExpanding)
{
    Tree tree;
    TreeItem* item = tree.Items().Add();
    item->SetChildrenPending(true);
    Log itemLog, treeLog;
    itemLog.Subscribe(&item->Sender());
    treeLog.Subscribe(&tree.Sender());

    item->SetExpanded(true);
    // The order matters: the request to load comes before the announcement of expanding, so a
    // receiver can add the children before the item is shown open.
    EXPECT_EQ(itemLog.ids, (std::vector<EventService::EventId>{TreeItem_LoadChildren, TreeItem_ExpandedChanged}));
    EXPECT_EQ(treeLog.ids, (std::vector<EventService::EventId>{Tree_LoadItem}));
    EXPECT_FALSE(item->ChildrenPending());

    item->SetExpanded(false);
    item->SetExpanded(true);
    // Closing and opening again adds one event each to the first two. The pending mark was cleared
    // by the first expanding, so no second request to load follows.
    EXPECT_EQ(itemLog.ids.size(), 4u);
    EXPECT_EQ(itemLog.ids[2], TreeItem_ExpandedChanged);
    EXPECT_EQ(itemLog.ids[3], TreeItem_ExpandedChanged);
    EXPECT_EQ(treeLog.ids.size(), 1u) << "loaded once";
}

TEST(VbaTree, CheckStatesPropagate)
{
    CheckFamily f;
    f.parent->SetCheckState(1);
    for (auto* child : f.children)
        EXPECT_EQ(child->CheckState(), 1);
    // A checked child counts 2 and a partly checked one counts 1, so three checked children give
    // 6.
    EXPECT_EQ(f.parent->CheckedChildren(), 6u);

    f.children[0]->SetCheckState(0);
    EXPECT_EQ(f.parent->CheckState(), 2) << "partly checked";
    EXPECT_EQ(f.parent->CheckedChildren(), 4u);

    f.children[1]->SetCheckState(2);
    // The children now stand at unchecked, partly checked and checked, which adds up to 0 + 1 + 2
    // = 3.
    EXPECT_EQ(f.parent->CheckedChildren(), 3u);
    f.children[1]->SetCheckState(1);
    EXPECT_EQ(f.parent->CheckedChildren(), 4u) << "partly to checked adds 1";

    f.children[1]->SetCheckState(0);
    f.children[2]->SetCheckState(0);
    // With the last child unchecked the sum reaches 0, and the parent goes from partly checked to
    // unchecked by itself.
    EXPECT_EQ(f.parent->CheckState(), 0);
    EXPECT_EQ(f.parent->CheckedChildren(), 0u);

    for (auto* child : f.children)
        child->SetCheckState(1);
    EXPECT_EQ(f.parent->CheckState(), 1);

    f.parent->Children().Add();
    EXPECT_EQ(f.parent->CheckState(), 2) << "a new child under a checked item";
}

TEST(VbaTree, ExpandByLevels)
{
    Tree tree;
    TreeItem* top = tree.Items().Add();
    TreeItem* middle = top->Children().Add();
    TreeItem* leaf = middle->Children().Add();
    // Depth counts from 0 at the top level, so the third generation has depth 2.
    EXPECT_EQ(leaf->Depth(), 2u);

    // The argument is the number of levels to open: 0 opens none, and 1 opens the top item but not
    // the one below it.
    tree.Items().Expand(0);
    EXPECT_FALSE(top->Expanded());
    tree.Items().Expand(1);
    EXPECT_TRUE(top->Expanded());
    EXPECT_FALSE(middle->Expanded());
    tree.Items().Expand(TreeItems::AllLevels);
    EXPECT_TRUE(middle->Expanded());
    EXPECT_TRUE(leaf->Expanded());

    TreeItems holey(nullptr, nullptr);
    // An empty pointer leaves a hole in the collection. Expanding over it must raise an assertion,
    // not pass over the hole in silence.
    holey.Insert(SharedPtr<TreeItem>(), 1);
    EXPECT_THROW(holey.Expand(1), CAssertException);
}

TEST(VbaTree, SelectionExpandsAncestorsAndFollowsRemoval)
{
    Tree tree;
    TreeItem* top = tree.Items().Add();
    TreeItem* middle = top->Children().Add();
    TreeItem* leaf = middle->Children().Add();
    Log treeLog;
    treeLog.Subscribe(&tree.Sender());
    tree.SetSelectedItem(leaf);
    EXPECT_TRUE(top->Expanded());
    EXPECT_TRUE(middle->Expanded());
    // Opening two ancestors on the way to the leaf does not multiply the event: the selection
    // changes once.
    EXPECT_EQ(std::count(treeLog.ids.begin(), treeLog.ids.end(), Tree_SelectionChanged.Id()), 1);

    // The selected leaf sits two levels below the removed item, so the tree has to look through
    // the whole branch, not just at the item itself. The three pointers are not used after this.
    tree.Items().RemoveAt(0);
    EXPECT_EQ(tree.SelectedItem(), nullptr) << "removing the grandparent clears the selection";

    TreeItem* other = tree.Items().Add();
    tree.SetSelectedItem(other);
    tree.Items().Clear();
    EXPECT_EQ(tree.SelectedItem(), nullptr);
}

TEST(VbaTree, ColumnChecksAndCopies)
{
    Tree tree;
    TreeItem* item = tree.Items().Add();
    Log log;
    // The cast picks the sender part of the collection, so the log hears what the items report
    // through it.
    log.Subscribe(&static_cast<const EventService::CSender&>(tree.Items()));
    EXPECT_FALSE(item->ColumnChecked(3));
    // A column never checked already reads as unchecked, so this call is no change. The single
    // event in the log belongs to the next call.
    item->SetColumnChecked(3, false);
    item->SetColumnChecked(3, true);
    EXPECT_TRUE(item->ColumnChecked(3));
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{TreeItem_ValueChecked}));

    // The column's own flag: announced once through the columns, copied
    // with the tree.
    auto column = MakeShared<Spreadsheet::Vba::Controls::Column>();
    // A plain column goes in first, so that the copy has to keep each flag with its own column and
    // not just the presence of one.
    tree.GetColumns()->Insert(MakeShared<Spreadsheet::Vba::Controls::Column>());
    tree.GetColumns()->Insert(column);
    Log columnLog;
    columnLog.Subscribe(&tree.GetColumns()->Sender());
    column->SetCheckBoxColumn(true);
    // The repeated call changes nothing and must stay silent, which leaves a single event in the
    // log.
    column->SetCheckBoxColumn(true);
    EXPECT_EQ(columnLog.ids, (std::vector<EventService::EventId>{Column_CheckBoxChanged}));

    item->SetValue(0, _st_variant(u"root"));
    item->Children().Add();
    std::unique_ptr<Vba::Control> copy(tree.Clone());
    auto& copied = static_cast<Tree&>(*copy);
    ASSERT_EQ(copied.GetColumns()->Count(), 2u);
    EXPECT_FALSE(copied.GetColumns()->Item(0)->IsCheckBoxColumn());
    EXPECT_TRUE(copied.GetColumns()->Item(1)->IsCheckBoxColumn());
    ASSERT_EQ(copied.Items().Count(), 1u);
    EXPECT_EQ(copied.Items().Item(0)->Value(0).ToString(), u"root");
    EXPECT_EQ(copied.Items().Item(0)->Children().Count(), 0u) << "copies start without children";
}

TEST(VbaTree, LayoutPlacesHeaderAndBarsInsideTheBorder)
{
    Tree tree;
    ASSERT_NE(tree.GetHeader(), nullptr);
    ASSERT_NE(tree.VerticalScrollbar(), nullptr);
    ASSERT_NE(tree.HorizontalScrollbar(), nullptr);
    EXPECT_FALSE(tree.HorizontalScrollbar()->Visible());

    tree.GetColumns()->SetDisplayHeader(true);
    // The header is switched on before the size is set, so this layout already has to make room
    // for it.
    tree.SetSize(3000, 2000);
    const int bar = Spreadsheet::Defaults::ControlHeight();
    const int border = Spreadsheet::Defaults::LineWidth();
    const auto vertical = tree.VerticalScrollbar();
    EXPECT_EQ(vertical->Left(), 3000 - border - bar);
    // The vertical bar starts below the header, whose height is four thirds of a bar. Integer
    // division drops the fraction, and multiplying first keeps the loss below one unit.
    EXPECT_EQ(vertical->Top(), border + bar * 4 / 3);
    // The width left over is the full 3000 less a border on either side and the vertical bar.
    EXPECT_EQ(tree.GetHeader()->Width(), 3000 - 2 * border - bar);

    tree.HorizontalScrollbar()->SetVisible(true);
    const auto horizontal = tree.HorizontalScrollbar();
    EXPECT_EQ(horizontal->Top(), 2000 - border - bar) << "showing a bar lays the tree out again";
    EXPECT_EQ(horizontal->Width(), 3000 - 2 * border - bar);
}

namespace {
// Counts the requests and leaves the making to the base factory, so the tree gets ordinary items.
class CountingTreeFactory : public Spreadsheet::Factory {
public:
    TreeItem* CreateTreeItem(TreeItem* parent) override
    {
        ++made;
        return Spreadsheet::Factory::CreateTreeItem(parent);
    }
    int made = 0;
};
} // namespace

TEST(VbaTree, TreesAndTheirItemsComeFromTheInstalledFactory)
{
    Spreadsheet::Testing::ApplicationFixture fixture;
    auto factory = Spreadsheet::MakeShared<CountingTreeFactory>();
    // The factory must be installed before the items are added, or they would not be counted.
    fixture.app->SetFactory(factory);
    auto tree = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(
        Spreadsheet::Vba::Factory().CreateControl(Tree::KindCode));
    auto* made = Spreadsheet::Cast::To<Tree>(tree.Get());
    ASSERT_NE(made, nullptr);
    made->Items().Add()->Children().Add();
    // One item comes from the top collection and one from its child collection, so both must ask
    // the installed factory.
    EXPECT_EQ(factory->made, 2);
}
