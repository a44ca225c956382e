/*
 * Keeps the items of a tree control, passes their events up to the control and keeps the check
 * boxes of parents and children in step. An item listens to its list of children and a list to its
 * items, so a change climbs level by level, re-sent with the item it concerns, until the Tree
 * hears it from its top list. There the Tree asks for children to be loaded, drops a selection
 * whose item goes, or lays out its header and scroll bars again.
 */
#include "model/vba/Tree.h"

#include "foundation/Assert.h"
#include "foundation/ObjectEvent.h"
#include "model/AppSwitches.h"
#include "model/Factory.h"
#include "model/ModelEventTypes.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"

#include <vector>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

bool IsListItemEvent(EventService::EventId id)
{
    return id == ListItem_ValueChanged || id == ListItem_CheckStateChanged || id == ListItem_CheckBoxShown;
}

// The relays pass on just these and the row events, so an event type missing from both lists stops
// at the first level and does not reach the Tree.
bool IsTreeItemEvent(EventService::EventId id)
{
    return id == TreeItems_ItemAdded || id == TreeItems_ItemRemoved || id == TreeItems_Cleared ||
           id == TreeItem_ExpandedChanged || id == TreeItem_LoadChildren || id == TreeItem_ValueChecked;
}

// The item an event of the tree family concerns; null for other events. A
// row's own events arrive from the row itself and, passed on, from above.
TreeItem* EventItem(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (!IsListItemEvent(id) && !IsTreeItemEvent(id))
        return nullptr;
    if (const auto* passed = dynamic_cast<const Events::TreeItemBase*>(&event))
        return passed->Item();
    const auto* own = dynamic_cast<const Spreadsheet::Object_Event<ListItem>*>(&event);
    ListItem* item = own ? own->Sender() : nullptr;
    return item ? static_cast<TreeItem*>(item->Cast(TreeItem::TypeId())) : nullptr;
}

// Counts in halves so that one integer covers all three states: checked (1) adds 2, mixed (2) adds
// 1 and unchecked (0) adds nothing.
std::uint32_t Contribution(std::uint8_t state)
{
    return state == 1 ? 2u : state == 2 ? 1u : 0u;
}

} // namespace

// ---- TreeItem

TreeItem::TreeItem(TreeItem* parent)
    : m_parent(parent), m_children(Spreadsheet::MakeShared<TreeItems>(this, nullptr)),
      m_depth(parent ? parent->m_depth + 1 : 0)
{
    Subscribe(&static_cast<const EventService::CSender&>(*m_children));
}

TreeItem::~TreeItem() = default;

void TreeItem::SetExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    if (expanded && m_childrenPending) {
        // Cleared first: the children load once.
        m_childrenPending = false;
        Sender().FireEvent(Events::TreeItem(TreeItem_LoadChildren, this));
    }
    // Set after the load request, so that receivers of the expanded event find the children a
    // handler has added.
    m_expanded = expanded;
    Sender().FireEvent(Events::TreeItem(TreeItem_ExpandedChanged, this));
}

void TreeItem::SetColumnChecked(std::uint32_t column, bool checked)
{
    // A column without an entry reads as unchecked, so unchecking it ends here and the map is
    // created only for the first checked column.
    if (ColumnChecked(column) == checked)
        return;
    if (!m_columnChecks)
        m_columnChecks = std::make_unique<std::map<std::uint32_t, bool>>();
    (*m_columnChecks)[column] = checked;
    Sender().FireEvent(Events::TreeItemValueChecked(this, TreeItem_ValueChecked, column));
}

bool TreeItem::ColumnChecked(std::uint32_t column) const
{
    if (!m_columnChecks)
        return false;
    auto it = m_columnChecks->find(column);
    return it != m_columnChecks->end() && it->second;
}

void TreeItem::OnCheckStateChanged()
{
    const std::uint8_t before = m_lastState;
    const std::uint8_t state = CheckState();
    // Stored even when the guard ends the call below; otherwise the next change would report a
    // stale state to the parent.
    m_lastState = state;
    // The guard is up while this item reports upwards and passes its state down, so a parent that
    // answers by setting this item again stops here.
    if (m_checkGuard)
        return;
    m_checkGuard = true;
    // A full or empty state fixes the sum without asking the children, which are about to take
    // that state; a mixed one keeps the running sum.
    if (state == 1)
        m_checkedChildren = 2 * m_children->Count();
    else if (state == 0)
        m_checkedChildren = 0;
    if (m_parent && m_parent->CheckBoxShown())
        m_parent->OnChildCheckChanged(before, state);
    if (state != 2) {
        for (const auto& child : *m_children)
            if (child && child->CheckBoxShown())
                child->SetCheckState(state);
    }
    m_checkGuard = false;
}

void TreeItem::OnChildCheckChanged(std::uint8_t before, std::uint8_t after)
{
    // A parent that is passing its own state down already counts its
    // children.
    if (m_checkGuard)
        return;
    // Swaps the child's old share for its new one. With three children, one checked and one going
    // from unchecked to mixed, the sum is 2 + 1 - 0 = 3 of 6, so this item becomes mixed; only 0
    // or the full 6 gives a plain state.
    m_checkedChildren = m_checkedChildren + Contribution(after) - Contribution(before);
    const std::uint32_t all = 2 * m_children->Count();
    SetCheckState(m_checkedChildren == 0 ? 0 : m_checkedChildren == all ? 1 : 2);
}

void TreeItem::OnEventFired(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (id == TreeItems_Cleared) {
        Sender().FireEvent(event);
        return;
    }
    if (!IsListItemEvent(id) && !IsTreeItemEvent(id))
        return;
    Sender().FireEvent(Events::TreeItem(id, EventItem(event)));
    // The new item has added nothing to the sum: two checked children give 4, now out of 6, so the
    // full mark turns mixed.
    if (id == TreeItems_ItemAdded && CheckState() == 1)
        SetCheckState(2);
}

// ---- TreeItems

TreeItems::~TreeItems() = default;

TreeItem* TreeItems::Add(std::uint32_t index)
{
    auto item = Spreadsheet::SharedPtr<TreeItem>::Adopt(Spreadsheet::Factory::Current().CreateTreeItem(m_parent));
    if (m_parent)
        item->SetDepth(m_parent->Depth() + 1);
    Insert(item, index);
    Subscribe(&item->Sender());
    FireEvent(Events::TreeItems(TreeItems_ItemAdded, item.Get()));
    return item.Get();
}

void TreeItems::Clear()
{
    // Sent while the items are still in place, so the Tree lets its selection go before the
    // removals start.
    FireEvent(Events::TreeItems(TreeItems_Cleared, nullptr));
    while (Count() > 0)
        RemoveAt(Count() - 1);
}

void TreeItems::OnRemoved(const Spreadsheet::SharedPtr<TreeItem>& item, unsigned /*index*/)
{
    // From here the item's own events no longer climb; the list itself announces the removal, so
    // the Tree still hears of it.
    if (item)
        Unsubscribe(&item->Sender());
    FireEvent(Events::TreeItems(TreeItems_ItemRemoved, item.Get()));
}

void TreeItems::Expand(std::uint32_t levels)
{
    if (levels == 0)
        return;
    for (unsigned i = 0; i < Count(); ++i) {
        const auto item = Item(i);
        Utils::Assert(item != nullptr, u"Expand: invalid item");
        // Opening comes before the descent because it may load the children that the next level
        // walks. Expand(2) opens these items and their children, while AllLevels is handed down
        // undiminished.
        item->SetExpanded(true);
        if (levels == AllLevels)
            item->Children().Expand(AllLevels);
        else if (levels > 1)
            item->Children().Expand(levels - 1);
    }
}

void TreeItems::CopyFrom(const TreeItems& source)
{
    for (const auto& from : source) {
        if (!from)
            continue;
        TreeItem* item = Add();
        if (from->CheckBoxShown())
            item->ShowCheckBox();
        for (std::uint32_t c = 0; c < from->ColumnCount(); ++c)
            item->SetValue(c, from->Value(c));
        item->SetImageId(from->ImageId());
        item->SetCheckState(from->CheckState());
        item->SetExpanded(from->Expanded());
        item->SetDepth(from->Depth());
        // Comes after SetExpanded, which would otherwise fire a load request and clear the mark.
        item->SetChildrenPending(from->ChildrenPending());
        // Comes after SetCheckState, since a change to state 0 or 1 overwrites the sum.
        item->SetCheckedChildren(from->CheckedChildren());
    }
}

void TreeItems::OnEventFired(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (IsListItemEvent(id) || IsTreeItemEvent(id))
        FireEvent(Events::TreeItems(id, EventItem(event)));
}

// ---- Tree

Tree::Tree(std::int32_t kind)
    : ControlWithScrollbars<Control>(kind == -1 ? KindCode : kind),
      m_items(Spreadsheet::MakeShared<TreeItems>(nullptr, this))
{
    Install();
}

Tree::Tree(const Tree& other)
    : ControlWithScrollbars<Control>(other), ControlWithColumns(other),
      m_items(Spreadsheet::MakeShared<TreeItems>(nullptr, this)), m_flag1(other.m_flag1), m_flag2(other.m_flag2)
{
    // Filled before Install subscribes, so the new Tree gets no events from the copying.
    m_items->CopyFrom(*other.m_items);
    Install();
}

Tree::~Tree() = default;

void Tree::Install()
{
    SetVerticalScrollbar(NewScrollbar().Get());
    auto horizontal = NewScrollbar();
    horizontal->SetVertical(false);
    horizontal->SetVisible(false);
    SetHorizontalScrollbar(horizontal.Get());
    // The bars are owned here rather than by a container, so they have no
    // parent.
    Subscribe(&static_cast<const EventService::CSender&>(*m_items));
    Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
}

const void* Tree::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    // A second base lies at its own address inside the object, so the pointer must be converted
    // before it becomes a void pointer.
    if (typeId == ControlWithColumns::TypeId())
        return static_cast<const ControlWithColumns*>(this);
    return ControlWithScrollbars<Control>::Cast(typeId);
}

void* Tree::Cast(std::uint32_t typeId)
{
    return const_cast<void*>(static_cast<const Tree*>(this)->Cast(typeId));
}

void Tree::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Tree::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Tree::SetSelectedItem(TreeItem* item)
{
    if (item == m_selected)
        return;
    m_selected = item;
    if (item) {
        std::vector<TreeItem*> ancestors;
        for (TreeItem* p = item->Parent(); p; p = p->Parent())
            ancestors.push_back(p);
        // The ancestors were collected from the parent upwards, so the backward walk opens the
        // outermost first and each further one inside an open parent.
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            (*it)->SetExpanded(true);
    }
    OnSelectionChanged();
    Fire(Tree_SelectionChanged);
}

void Tree::Layout()
{
    const int thickness = Spreadsheet::Defaults::ControlHeight();
    const int border = Spreadsheet::Defaults::LineWidth();
    const Columns* columns = GetColumns();
    const int headerHeight = columns && columns->DisplayHeader() ? thickness * 4 / 3 : 0;
    // With a width of 200, a border of 1 and a thickness of 18, the inner width is 198. The
    // vertical bar then starts at 1 + 198 - 18 = 181, just where the header, 180 wide from 1,
    // ends.
    const int innerWidth = Width() - 2 * border;
    const int innerHeight = Height() - 2 * border;
    const auto vertical = VerticalScrollbar();
    const auto horizontal = HorizontalScrollbar();
    const bool verticalShown = vertical && vertical->Visible();
    const bool horizontalShown = horizontal && horizontal->Visible();
    const int besideBar = verticalShown ? thickness : 0;

    if (Header* header = GetHeader()) {
        header->SetPosition(border, border);
        header->SetSize(std::max(0, innerWidth - besideBar), headerHeight);
    }
    if (verticalShown) {
        vertical->SetPosition(border + innerWidth - thickness, border + headerHeight);
        vertical->SetSize(thickness, std::max(0, innerHeight - headerHeight));
    }
    if (horizontalShown) {
        horizontal->SetPosition(border, border + innerHeight - thickness);
        horizontal->SetSize(std::max(0, innerWidth - besideBar), thickness);
    }
}

void Tree::OnSizeChanged()
{
    ControlWithScrollbars<Control>::OnSizeChanged();
    Layout();
}

void Tree::OnEventFired(const EventService::CEvent& event)
{
    ControlWithScrollbars<Control>::OnEventFired(event);
    const auto id = event.GetId();
    if (id == Spreadsheet::EventTypes::Application_ScreenUpdatingChanged) {
        OnScreenUpdatingChanged(Spreadsheet::AppSwitches::Current().ScreenUpdating());
    } else if (id == TreeItem_ExpandedChanged) {
        OnItemExpandedChanged(EventItem(event));
    } else if (id == TreeItem_LoadChildren) {
        Sender().FireEvent(Events::TreeCtrl_LoadItem(Tree_LoadItem, this, EventItem(event)));
    } else if (id == ControlData_VisibleChanged) {
        // A bar that appears or goes changes the width left for the header and the other bar.
        Layout();
    } else if (id == TreeItems_Cleared) {
        SetSelectedItem(nullptr);
    } else if (id == TreeItems_ItemRemoved) {
        const TreeItem* removed = EventItem(event);
        // Removing an ancestor takes the selected item with it, so the search runs up the whole
        // parent chain, starting at the selected item itself.
        for (const TreeItem* p = m_selected; p && removed; p = p->Parent()) {
            if (p == removed) {
                SetSelectedItem(nullptr);
                break;
            }
        }
    }
}

} // namespace Spreadsheet::Vba::Controls
