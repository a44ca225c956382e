/*
 * Implements three form containers on top of ControlContainer, together with the rules for which
 * page of a MultiPage is selected. Cast answers type queries, Accept calls the visitor from the
 * general type to the specific one, and Clone goes through the copy constructors, where the base
 * class copies the children. When a page is added, removed, enabled, disabled, shown or hidden,
 * MultiPage runs KeepUsablePageSelected, which moves the selection through SetSelectedIndex. After
 * construction the index changes only there, so the hook and the page event accompany each change.
 */
#include "model/vba/Containers.h"

#include "model/vba/VbaEvents.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

// Means that no page is selected. It equals the initial m_selectedIndex, and SetSelectedIndex lets
// it past the range check.
constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;
// Must match the kind UserForm passes to its base, because OnControlAdded recognises a page by it.
constexpr std::int32_t PageKind = 7;

} // namespace

// --- UserForm ---

UserForm::UserForm()
    : ControlContainer(7)
{
}

UserForm::UserForm(const UserForm& other)
    : ControlContainer(other)
    , ControlWithCaption(other)
    , m_accelForm(other.m_accelForm)
    , m_transitionEffect(other.m_transitionEffect)
    , m_transitionPeriod(other.m_transitionPeriod)
    , m_tabColour(other.m_tabColour)
    , m_tabTextColour(other.m_tabTextColour)
{
}

const void* UserForm::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    // The caption base has its own place inside the object, so the static_cast is needed to adjust
    // the pointer before it becomes a void pointer.
    if (typeId == ControlWithCaption::TypeId())
        return static_cast<const ControlWithCaption*>(this);
    return ControlContainer::Cast(typeId);
}

void* UserForm::Cast(std::uint32_t typeId)
{
    // The cast to const picks the const overload; without it this method would call itself
    // endlessly.
    return const_cast<void*>(static_cast<const UserForm*>(this)->Cast(typeId));
}

void UserForm::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void UserForm::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

Control* UserForm::Clone() const
{
    return new UserForm(*this);
}

void UserForm::OnCaptionChanged()
{
    Fire(Control_CaptionChanged);
}

// --- Frame ---

Frame::Frame()
    : ControlContainer(14)
{
    SetBorderStyle(1);
}

Frame::Frame(const Frame& other)
    : ControlContainer(other)
    , ControlWithAlignment(other)
    , ControlWithCaption(other)
    , m_captionPlacement(other.m_captionPlacement)
{
}

const void* Frame::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == ControlWithCaption::TypeId())
        return static_cast<const ControlWithCaption*>(this);
    if (typeId == ControlWithAlignment::TypeId())
        return static_cast<const ControlWithAlignment*>(this);
    return ControlContainer::Cast(typeId);
}

void* Frame::Cast(std::uint32_t typeId)
{
    return const_cast<void*>(static_cast<const Frame*>(this)->Cast(typeId));
}

void Frame::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void Frame::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

Control* Frame::Clone() const
{
    return new Frame(*this);
}

void Frame::Notify()
{
    Fire(Frame_Notified);
}

void Frame::OnCaptionChanged()
{
    Fire(Control_CaptionChanged);
}

// --- MultiPage ---

MultiPage::MultiPage()
    : ControlContainer(57)
{
    SetBorderStyle(1);
}

// The page clones are inserted while the ControlContainer constructor runs, when virtual calls do
// not yet reach MultiPage. Its OnControlAdded takes no part, so the selection comes over only by
// copying the index.
MultiPage::MultiPage(const MultiPage& other)
    : ControlContainer(other)
    , TabStripData(other)
    , m_fixedHeight(other.m_fixedHeight)
    , m_fixedWidth(other.m_fixedWidth)
    , m_tabOrientation(other.m_tabOrientation)
    , m_tabStyle(other.m_tabStyle)
    , m_selectedIndex(other.m_selectedIndex)
    , m_values{other.m_values[0], other.m_values[1]}
    , m_tabStripID(other.m_tabStripID)
{
}

const void* MultiPage::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlContainer::Cast(typeId);
}

void* MultiPage::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlContainer::Cast(typeId);
}

void MultiPage::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void MultiPage::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

Control* MultiPage::Clone() const
{
    return new MultiPage(*this);
}

void MultiPage::SetValue(const _st_variant& value)
{
    if (value.Type() != VariantType::Number)
        return;
    // Fractions are dropped, so 2.9 selects page 2. The range test precedes the conversion because
    // converting an out-of-range double to an unsigned integer is undefined; NaN fails it too.
    // 4294967295 passes as NoIndex and clears the selection, matching what Value returns when no
    // page is selected.
    const double index = std::trunc(value.ToDouble());
    if (index >= 0 && index <= static_cast<double>(NoIndex))
        SetSelectedIndex(static_cast<std::uint32_t>(index));
}

_st_variant MultiPage::Value() const
{
    return _st_variant(static_cast<double>(m_selectedIndex));
}

void MultiPage::SetSelectedIndex(std::uint32_t index)
{
    if (index == m_selectedIndex)
        return;
    if (index != NoIndex && index >= Count())
        return;
    m_selectedIndex = index;
    OnSelectedIndexChanged();
    Fire(MultiPage_PageChanged);
}

void MultiPage::OnControlAdded(Control* control)
{
    // Additions deeper in the tree are passed up to this method as well; the parent test keeps
    // only direct children.
    if (control && control->Parent() == this) {
        if (control->Kind() == PageKind && m_selectedIndex == NoIndex)
            SetSelectedIndex(IndexOf(control));
        KeepUsablePageSelected();
    }
    ControlContainer::OnControlAdded(control);
}

void MultiPage::OnControlRemoved(Control* control)
{
    // OnRemoved clears the parent before this call. A control taken out of a nested container
    // passes the test too, and then the selection is simply checked again.
    if (control && !control->Parent())
        KeepUsablePageSelected();
    ControlContainer::OnControlRemoved(control);
}

void MultiPage::OnEventFired(const EventService::CEvent& event)
{
    ControlContainer::OnEventFired(event);
    if (event.GetId() != ControlData_EnabledChanged && event.GetId() != ControlData_VisibleChanged)
        return;
    const auto* sender = static_cast<const Events::BaseData&>(event).Sender();
    for (std::uint32_t i = 0; i < Count(); ++i) {
        const Spreadsheet::SharedPtr<Control> page = Item(i);
        if (page && static_cast<const ControlData*>(page.Get()) == sender) {
            KeepUsablePageSelected();
            return;
        }
    }
}

void MultiPage::KeepUsablePageSelected()
{
    const std::uint32_t count = Count();
    if (count == 0)
        return;
    auto usable = [this](std::uint32_t i) {
        const Spreadsheet::SharedPtr<Control> page = Item(i);
        return page && page->Enabled() && page->Visible();
    };
    const std::uint32_t selected = m_selectedIndex;
    if (selected < count && usable(selected))
        return;
    // Earlier pages are tried first, nearest first, then later ones. With five pages and page 3
    // selected the order is 2, 1, 0, 4. If the last of three pages was selected and removed,
    // selected is 2 and count is 2, so the search starts at page 1. The test i-- > 0 compares
    // before decrementing, which lets page 0 be tried without the unsigned index wrapping.
    if (selected != NoIndex)
        for (std::uint32_t i = selected < count ? selected : count; i-- > 0;)
            if (usable(i))
                return SetSelectedIndex(i);
    for (std::uint32_t i = selected == NoIndex ? 0 : selected + 1; i < count; ++i)
        if (usable(i))
            return SetSelectedIndex(i);
    SetSelectedIndex(NoIndex);
}

} // namespace Spreadsheet::Vba::Controls
