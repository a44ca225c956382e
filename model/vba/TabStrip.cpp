/*
 * Shows tabs as list rows and keeps two collections in step: a tab and its row go in at the same
 * position and are cleared together, so the selected row's index is also the tab's. The selection
 * lives in the list, and the strip stores no index of its own.
 */
#include "model/vba/TabStrip.h"

#include "foundation/UserInterfaceDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

TabStrip::TabStrip()
    : TabStrip(18)
{
}

TabStrip::TabStrip(std::int32_t kind)
    : ComboBoxImpl<Control>(kind)
    , m_tabs(Spreadsheet::MakeShared<Tabs>())
{
    SetDefaultFont();
}

// GetTabs is empty in the copy, so a row index must not be used to look up a tab there until
// ClearTabs and AddTab have filled both.
TabStrip::TabStrip(const TabStrip& other)
    : ComboBoxImpl<Control>(other)
    , TabStripData(other)
    , m_tabs(Spreadsheet::MakeShared<Tabs>())
{
    for (unsigned i = 0; i < 4; ++i)
        m_layout[i] = other.m_layout[i];
    SetDefaultFont();
}

TabStrip::~TabStrip() = default;

void TabStrip::SetDefaultFont()
{
    if (Font* font = GetFont()) {
        const auto& defaults = Spreadsheet::Defaults::UserInterface::Instance();
        font->SetName(defaults.FontName());
        font->SetHeight(defaults.FontSize());
        font->SetFlags(2);
    }
}

const void* TabStrip::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    return ComboBoxImpl<Control>::Cast(typeId);
}

void* TabStrip::Cast(std::uint32_t typeId)
{
    return const_cast<void*>(static_cast<const TabStrip*>(this)->Cast(typeId));
}

void TabStrip::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void TabStrip::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* TabStrip::Clone() const
{
    return new TabStrip(*this);
}

void TabStrip::SetSelectedIndex(std::uint32_t index)
{
    Rows()->SetListIndex(index);
}

std::uint32_t TabStrip::SelectedIndex() const
{
    return Rows()->ListIndex();
}

void TabStrip::AddTab(Tab* tab, std::uint32_t index)
{
    // Insert returns the position the tab really took, and the row needs that one: the default
    // index is an Invalid marker, not a place in the list.
    const unsigned at = m_tabs->Insert(Spreadsheet::SharedPtr<Tab>(tab), index);
    Rows()->Insert(Spreadsheet::MakeShared<ListItem>(_st_variant(tab->Text())), at);
    OnTabsChanged();
}

void TabStrip::ClearTabs()
{
    m_tabs->Clear();
    Rows()->Clear();
    // Sent once for the whole clear, when both collections are already empty.
    OnTabsChanged();
}

void TabStrip::OnSelectionChanged()
{
    Fire(ListItems_ListIndexChanged);
    OnSelectedTabChanged();
}

void TabStrip::OnTabsChanged()
{
    Fire(TabStrip_TabsChanged);
}

} // namespace Spreadsheet::Vba::Controls
