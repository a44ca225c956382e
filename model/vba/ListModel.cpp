/*
 * Holds the rows and columns behind a list and turns changes to them into events. A setter that
 * fires returns early on an equal value, otherwise stores first and then fires on its own sender.
 * The owning collection subscribes to that sender on insertion and passes the event on, so a
 * control can listen to one collection instead of each row. ListItems also keeps the selected
 * index in step with removals.
 */
#include "model/vba/ListModel.h"

#include "foundation/ObjectEvent.h"
#include "model/vba/ListEvents.h"

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {
const _st_variant g_empty;
}

// --- ListItem ---

ListItem::ListItem(const _st_variant& value)
{
    m_values.push_back(value);
}

// m_sender is left out as well as the cell colours, so the source's receivers are not carried over
// to the copy's sender.
ListItem::ListItem(const ListItem& other)
    : Spreadsheet::Object(other)
    , EventService::CReceiver(other)
    , m_defaultCellColour(other.m_defaultCellColour)
    , m_checkState(other.m_checkState)
    , m_value(other.m_value)
    , m_checkBoxShown(other.m_checkBoxShown)
    , m_imageId(other.m_imageId)
    , m_selected(other.m_selected)
    , m_textColor(other.m_textColor)
    , m_values(other.m_values)
{
}

ListItem* ListItem::Clone() const
{
    return new ListItem(*this);
}

void ListItem::Fire(EventService::EventId id)
{
    Spreadsheet::Object_Event<ListItem> event(this, id);
    m_sender.FireEvent(event);
}

const _st_variant& ListItem::Value(std::uint32_t column) const
{
    return column < m_values.size() ? m_values[column] : g_empty;
}

void ListItem::SetValue(std::uint32_t column, const _st_variant& value)
{
    // Writing column 3 of a row with one value grows it to four, with columns 1 and 2 empty. If
    // the new value then compares equal, the growth stays but no event is sent.
    if (column >= m_values.size())
        m_values.resize(static_cast<std::size_t>(column) + 1);
    if (m_values[column] == value)
        return;
    m_values[column] = value;
    Fire(ListItem_ValueChanged);
}

void ListItem::SetCheckState(std::uint8_t state)
{
    if (state == m_checkState)
        return;
    m_checkState = state;
    // The hook runs after the state is stored and before receivers hear of it.
    OnCheckStateChanged();
    Fire(ListItem_CheckStateChanged);
}

void ListItem::ShowCheckBox(bool /*unused*/)
{
    if (m_checkBoxShown)
        return;
    m_checkBoxShown = true;
    Fire(ListItem_CheckBoxShown);
}

std::uint32_t ListItem::CellColour(std::uint32_t column) const
{
    return column < m_cellColours.size() ? m_cellColours[column] : m_defaultCellColour;
}

void ListItem::SetCellColour(std::uint32_t column, std::uint32_t colour)
{
    // Columns passed over by the growth get NoFill: setting column 2 first leaves 0 and 1 at
    // NoFill.
    if (column >= m_cellColours.size())
        m_cellColours.resize(static_cast<std::size_t>(column) + 1, NoFill);
    m_cellColours[column] = colour;
}

// --- ListItems ---

ListItems::ListItems(const ListItems& other)
    : Spreadsheet::Object(other)
    , Spreadsheet::ObjectCollection<ListItem, Spreadsheet::SharedPtr<ListItem>>()
    , EventService::CReceiver(other)
{
    // Inserting clones one by one makes OnInserted subscribe this collection to its own rows. The
    // index is then set directly, without an event.
    for (const auto& row : other)
        Insert(Spreadsheet::SharedPtr<ListItem>::Adopt(row->Clone()));
    m_listIndex = other.m_listIndex;
}

ListItems::~ListItems() = default;

void ListItems::SetListIndex(std::uint32_t index)
{
    if (index == m_listIndex)
        return;
    m_listIndex = index;
    Spreadsheet::Event event(ListItems_ListIndexChanged);
    m_sender.FireEvent(event);
}

ListItem* ListItems::SelectedItem() const
{
    return m_listIndex < Count() ? Item(m_listIndex).Get() : nullptr;
}

void ListItems::Clear()
{
    // With the index at None first, OnRemoved has no selection to adjust. Receivers hear of the
    // lost selection while the rows are still there, and of Cleared when none is left.
    SetListIndex(None);
    for (const auto& row : *this)
        Unsubscribe(&row->Sender());
    // Removing from the end leaves the (already cleared) index alone.
    while (!Empty())
        ObjectCollection::RemoveAt(Count() - 1);
    Spreadsheet::Event event(ListItems_Cleared);
    m_sender.FireEvent(event);
}

void ListItems::OnInserted(const Spreadsheet::SharedPtr<ListItem>& item, unsigned /*index*/)
{
    Subscribe(&item->Sender());
    Spreadsheet::Object_Event<ListItem> event(item.Get(), ListItems_ItemAdded);
    m_sender.FireEvent(event);
}

void ListItems::OnRemoved(const Spreadsheet::SharedPtr<ListItem>& item, unsigned index)
{
    // Count() no longer includes the removed row here. With index 3, removing row 1 gives 2, so
    // the same row stays selected. With five rows and index 4, removing the last gives 3. Removing
    // a selected row further up keeps the index, which then names the row that followed.
    if (m_listIndex != None) {
        if (index < m_listIndex)
            SetListIndex(m_listIndex - 1);
        else if (index == m_listIndex && index == Count())
            SetListIndex(Count() == 0 ? None : Count() - 1);
    }
    Spreadsheet::Object_Event<ListItem> event(item.Get(), ListItems_ItemRemoved);
    m_sender.FireEvent(event);
    Unsubscribe(&item->Sender());
}

void ListItems::OnEventFired(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (id == ListItem_ValueChanged) {
        const auto& rowEvent = static_cast<const Spreadsheet::Object_Event<ListItem>&>(event);
        // A new value in the selected row can change the control's value although the index is the
        // same, so the index event is sent for it too, ahead of the row's own event.
        if (m_listIndex != None && m_listIndex < Count() && Item(m_listIndex).Get() == rowEvent.Sender()) {
            Spreadsheet::Event changed(ListItems_ListIndexChanged);
            m_sender.FireEvent(changed);
        }
        m_sender.FireEvent(event);
    } else if (id == ListItem_CheckStateChanged || id == ListItem_CheckBoxShown) {
        m_sender.FireEvent(event);
    }
}

// --- Column ---

void Column::SetWidth(std::int32_t width)
{
    if (width == m_width)
        return;
    m_width = width;
    Spreadsheet::Object_Event<Column> event(this, Column_WidthChanged);
    m_sender.FireEvent(event);
}

void Column::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Spreadsheet::Object_Event<Column> event(this, Column_VisibleChanged);
    m_sender.FireEvent(event);
}

void Column::SetCheckBoxColumn(bool checkBoxColumn)
{
    if (checkBoxColumn == m_checkBoxColumn)
        return;
    m_checkBoxColumn = checkBoxColumn;
    Spreadsheet::Object_Event<Column> event(this, Column_CheckBoxChanged);
    m_sender.FireEvent(event);
}

// --- Columns ---

Columns::Columns(const Columns& other)
    : Spreadsheet::Object(other)
    , EventService::CReceiver(other)
    , ObjectCollection()
    , m_boundColumn(other.m_boundColumn)
    , m_displayHeader(other.m_displayHeader)
    , m_textColumn(other.m_textColumn)
{
    for (const auto& column : other)
        Insert(Spreadsheet::SharedPtr<Column>::Adopt(column->Clone()));
}

std::uint32_t Columns::ColumnIndex(std::uint16_t number)
{
    // Number 3 gives 2. Zero is caught with None because subtracting 1 from it would wrap round.
    return number == None || number == 0 ? 0 : static_cast<std::uint32_t>(number) - 1;
}

std::uint32_t Columns::TextColumnIndex() const
{
    if (m_textColumn != None)
        return ColumnIndex(m_textColumn);
    std::uint32_t index = 0;
    // An automatic width is -1 and so does not count as wider than 0: widths 0, -1, 90 give index
    // 2. Without a match the first column is used. Visible() plays no part.
    for (const auto& column : *this) {
        if (column->Width() > 0)
            return index;
        ++index;
    }
    return 0;
}

void Columns::OnInserted(const Spreadsheet::SharedPtr<Column>& column, unsigned /*index*/)
{
    Subscribe(&column->Sender());
    Spreadsheet::Object_Event<Columns> event(this, Columns_ColumnAdded);
    m_sender.FireEvent(event);
}

void Columns::OnRemoved(const Spreadsheet::SharedPtr<Column>& column, unsigned /*index*/)
{
    Unsubscribe(&column->Sender());
}

void Columns::OnEventFired(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (id == Column_WidthChanged || id == Column_VisibleChanged || id == Column_CheckBoxChanged)
        m_sender.FireEvent(event);
}

} // namespace Spreadsheet::Vba::Controls
