#pragma once
// Event-type identifiers and event classes of trees, their items and the
// code view.

#include "foundation/Event.h"
#include "foundation/EventType.h"
#include "foundation/SharedPtr.h"
#include "model/RichText.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba::Controls {
class Tree;
class TreeItem;
} // namespace Spreadsheet::Vba::Controls

namespace Spreadsheet::Vba::EventTypes {

// Events::TreeItems.
inline const EventService::EventType TreeItems_ItemAdded;
inline const EventService::EventType TreeItems_ItemRemoved;
inline const EventService::EventType TreeItems_Cleared;
// Events::TreeItem.
inline const EventService::EventType TreeItem_ExpandedChanged;
inline const EventService::EventType TreeItem_LoadChildren;
// Events::TreeItemValueChecked.
inline const EventService::EventType TreeItem_ValueChecked;
// Events::TreeCtrl_LoadItem: the owner fills the item's children.
inline const EventService::EventType Tree_LoadItem;
// Events::TreeCtrl_GetTip: the toolkit asks the owner for an item's tip.
inline const EventService::EventType Tree_GetTip;
// Events::Base of the control.
inline const EventService::EventType Tree_SelectionChanged;
inline const EventService::EventType ProjectView_StateChanged;
inline const EventService::EventType ProjectView_Notify;
inline const EventService::EventType ProjectView_TopLineChanged;

} // namespace Spreadsheet::Vba::EventTypes

namespace Spreadsheet::Vba::Events {

// The common shape of the tree events: an identifier and the item concerned.
class TreeItemBase : public EventService::CEvent {
public:
    TreeItemBase(EventService::EventId id, Controls::TreeItem* item) : m_id(id), m_item(item) {}
    EventService::EventId GetId() const override { return m_id; }
    Controls::TreeItem* Item() const { return m_item; }

private:
    EventService::EventId m_id;
    Controls::TreeItem* m_item;
};

// Sent by an item collection.
class TreeItems : public TreeItemBase {
public:
    using TreeItemBase::TreeItemBase;
};

// Sent by an item.
class TreeItem : public TreeItemBase {
public:
    using TreeItemBase::TreeItemBase;
};

class TreeItemValueChecked : public TreeItemBase {
public:
    TreeItemValueChecked(Controls::TreeItem* item, EventService::EventId id, std::uint32_t column)
        : TreeItemBase(id, item), m_column(column)
    {
    }
    std::uint32_t Column() const { return m_column; }

private:
    std::uint32_t m_column;
};

class TreeCtrl_LoadItem : public TreeItemBase {
public:
    TreeCtrl_LoadItem(EventService::EventId id, Controls::Tree* tree, Controls::TreeItem* item)
        : TreeItemBase(id, item), m_tree(tree)
    {
    }
    Controls::Tree* GetTree() const { return m_tree; }

private:
    Controls::Tree* m_tree;
};

// A query: the owner writes the tip text or a rich tip for the item's
// cell in the column.
class TreeCtrl_GetTip : public TreeItemBase {
public:
    TreeCtrl_GetTip(Controls::Tree* tree, Controls::TreeItem* item, std::uint32_t column = 0)
        : TreeItemBase(EventTypes::Tree_GetTip, item), m_tree(tree), m_column(column)
    {
    }
    Controls::Tree* GetTree() const { return m_tree; }
    std::uint32_t Column() const { return m_column; }
    std::u16string tip;
    Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> richTip;

private:
    Controls::Tree* m_tree;
    std::uint32_t m_column;
};

} // namespace Spreadsheet::Vba::Events
