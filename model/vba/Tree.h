#pragma once
// The tree control model: items with children that may load lazily the first
// time they are expanded, check states that propagate up and down, and the
// tree that holds the root items and the selection.

#include "model/vba/ListModel.h"
#include "model/vba/ListParts.h"
#include "model/vba/ScrollControls.h"
#include "model/vba/TreeEvents.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Spreadsheet::Vba::Controls {

class Tree;
class TreeItems;

class TreeItem : public ListItem {
public:
    explicit TreeItem(TreeItem* parent);
    ~TreeItem() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<TreeItem>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ListItem::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ListItem::Cast(typeId); }

    virtual void SetColumnChecked(std::uint32_t column, bool checked);
    // False for a column never set.
    virtual bool ColumnChecked(std::uint32_t column) const;

    TreeItem* Parent() const { return m_parent; }
    TreeItems& Children() const { return *m_children; }
    bool Expanded() const { return m_expanded; }
    // Expanding an item with pending children first asks for them.
    void SetExpanded(bool expanded);
    std::uint32_t Depth() const { return m_depth; }
    void SetDepth(std::uint32_t depth) { m_depth = depth; }
    bool ChildrenPending() const { return m_childrenPending; }
    void SetChildrenPending(bool pending) { m_childrenPending = pending; }
    // Twice the checked children plus the partly checked ones.
    std::uint32_t CheckedChildren() const { return m_checkedChildren; }
    void SetCheckedChildren(std::uint32_t count) { m_checkedChildren = count; }
    std::uint32_t ItemValue() const { return m_value; }
    void SetItemValue(std::uint32_t value) { m_value = value; }
    // What the item stands for (a control of a form, for the designer).
    Spreadsheet::Object* Data() const { return m_data; }
    void SetData(Spreadsheet::Object* data) { m_data = data; }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    // Passes the new state down to the children and up to the parent.
    void OnCheckStateChanged() override;

private:
    void OnChildCheckChanged(std::uint8_t before, std::uint8_t after);

    std::uint32_t m_value = 0;
    TreeItem* m_parent;
    Spreadsheet::SharedPtr<TreeItems> m_children;
    bool m_expanded = false;
    std::uint32_t m_depth = 0;
    bool m_childrenPending = false;
    bool m_checkGuard = false;
    std::uint32_t m_checkedChildren = 0;
    std::unique_ptr<std::map<std::uint32_t, bool>> m_columnChecks;
    std::uint8_t m_lastState = 0;
    Spreadsheet::Object* m_data = nullptr; // not counted
};

class TreeItems : public Spreadsheet::Object,
                  public Spreadsheet::ObjectCollection<TreeItem, Spreadsheet::SharedPtr<TreeItem>>,
                  public EventService::CSender,
                  public EventService::CReceiver {
public:
    static constexpr std::uint32_t AllLevels = Utils::Invalid<std::uint32_t>;

    TreeItems(TreeItem* parent, Tree* tree) : m_parent(parent), m_tree(tree) {}
    TreeItems(const TreeItems&) = delete;
    TreeItems& operator=(const TreeItems&) = delete;
    ~TreeItems() override;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    TreeItem* ParentItem() const { return m_parent; }
    Tree* GetTree() const { return m_tree; }

    // A new item at the index (none appends).
    TreeItem* Add(std::uint32_t index = Utils::Invalid<std::uint32_t>);
    void Clear();
    // Expands the items and, for levels above 1 or all levels, their
    // children down to that depth.
    void Expand(std::uint32_t levels);
    // New items with the source items' own values; their children start
    // empty.
    void CopyFrom(const TreeItems& source);

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnRemoved(const Spreadsheet::SharedPtr<TreeItem>& item, unsigned index) override;

private:
    TreeItem* m_parent; // not counted
    Tree* m_tree;       // not counted
};

class Tree : public ControlWithScrollbars<Control>, public ControlWithColumns {
public:
    static constexpr std::int32_t KindCode = 1006;

    explicit Tree(std::int32_t kind = KindCode);
    Tree(const Tree& other);
    ~Tree() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Tree>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override { return new Tree(*this); }
    void SetValue(const _st_variant& /*value*/) override {}
    _st_variant Value() const override { return _st_variant(); }

    virtual void OnFirstHook() {}
    virtual void OnSecondHook() {}
    virtual void OnItemExpandedChanged(TreeItem* /*item*/) {}
    virtual void OnSelectionChanged() {}
    virtual void OnScreenUpdatingChanged(bool /*on*/) {}

    TreeItems& Items() const { return *m_items; }
    TreeItem* SelectedItem() const { return m_selected; }
    // Expands the item's ancestors so that it can be seen.
    void SetSelectedItem(TreeItem* item);
    bool Flag1() const { return m_flag1; }
    bool Flag2() const { return m_flag2; }
    void SetFlag1(bool flag) { m_flag1 = flag; }
    void SetFlag2(bool flag) { m_flag2 = flag; }

    // Places the header and the scroll bars inside the border.
    void Layout();

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnSizeChanged() override;

private:
    void Install();

    Spreadsheet::SharedPtr<TreeItems> m_items;
    TreeItem* m_selected = nullptr; // not counted
    bool m_flag1 = false;
    bool m_flag2 = false;
};

} // namespace Spreadsheet::Vba::Controls
