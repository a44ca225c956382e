/*
 * Detects changes to a control's property block and announces them. A setter typically returns at
 * once when the value is unchanged; otherwise it stores the value, records its set-mask bit if it
 * has one, calls a virtual hook and marks the object modified. Storing comes before the hook, so
 * an override or event subscriber already reads the new value. The base hooks for enabled and
 * visible fire events through the object's own sender; the other hooks do nothing until a derived
 * class overrides them.
 */
#include "model/vba/ControlData.h"

#include "model/vba/AssignIfChanged.h"
#include "model/vba/TextCompare.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

ControlData::ControlData() = default;

// Both bases are built fresh, so the copy does not inherit the source's modified state, and no
// hook or event runs. A property added to the class must be listed here too, or copies silently
// get its in-class default.
ControlData::ControlData(const ControlData& other)
    : Spreadsheet::Object()
    , EventService::CReceiver()
    , m_backColor(other.m_backColor)
    , m_backStyle(other.m_backStyle)
    , m_borderColor(other.m_borderColor)
    , m_borderStyle(other.m_borderStyle)
    , m_typeName(other.m_typeName)
    , m_controlSource(other.m_controlSource)
    , m_displayStyle(other.m_displayStyle)
    , m_enabled(other.m_enabled)
    , m_foreColor(other.m_foreColor)
    , m_height(other.m_height)
    , m_left(other.m_left)
    , m_locked(other.m_locked)
    , m_setMask(other.m_setMask)
    , m_rowSource(other.m_rowSource)
    , m_specialEffect(other.m_specialEffect)
    , m_tabIndex(other.m_tabIndex)
    , m_tabStop(other.m_tabStop)
    , m_top(other.m_top)
    , m_controlTipText(other.m_controlTipText)
    , m_visible(other.m_visible)
    , m_wantReturn(other.m_wantReturn)
    , m_width(other.m_width)
    , m_wordWrap(other.m_wordWrap)
{
}

ControlData::~ControlData() = default;

const void* ControlData::Cast(std::uint32_t typeId) const
{
    // Only the exact id of this class matches; the base classes are not asked.
    return typeId == TypeId() ? this : nullptr;
}

void* ControlData::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : nullptr;
}

bool ControlData::StoreColor(std::uint32_t& field, std::uint32_t color, std::uint32_t bit)
{
    // The mask bit counts as part of the value. On a new object SetBackColor(0) finds the field
    // already 0 but bit 0x1 clear, so it sets the mask to 0x1 and returns true; a second
    // SetBackColor(0) returns false.
    if (field == color && (m_setMask & bit) != 0)
        return false;
    field = color;
    m_setMask |= bit;
    return true;
}

void ControlData::SetBackColor(std::uint32_t color)
{
    if (!StoreColor(m_backColor, color, SetMask_BackColor))
        return;
    OnBackColorChanged();
    MarkModified();
}

void ControlData::SetBackStyle(std::uint8_t style)
{
    if (!AssignIfChanged(m_backStyle, style))
        return;
    m_setMask |= SetMask_BackStyle;
    OnBackStyleChanged();
}

void ControlData::SetBorderColor(std::uint32_t color)
{
    if (!StoreColor(m_borderColor, color, SetMask_BorderColor))
        return;
    MarkModified();
}

void ControlData::SetBorderStyle(std::uint8_t style)
{
    if (!AssignIfChanged(m_borderStyle, style))
        return;
    m_setMask |= SetMask_BorderStyle;
    OnBorderStyleChanged();
    MarkModified();
}

void ControlData::SetControlSource(const std::u16string& source)
{
    // Letter case is ignored, so replacing Sheet1!A1 with sheet1!a1 keeps the old spelling and
    // calls no hook.
    if (EqualsNoCase(source, m_controlSource))
        return;
    m_controlSource = source;
    OnControlSourceChanged();
    MarkModified();
}

void ControlData::SetDisplayStyle(std::uint8_t style)
{
    if (!AssignIfChanged(m_displayStyle, style))
        return;
    m_setMask |= SetMask_DisplayStyle;
    OnDisplayStyleChanged();
    MarkModified();
}

void ControlData::SetEnabled(bool enabled)
{
    if (!AssignIfChanged(m_enabled, enabled))
        return;
    // Needs a real change: passing true to a new object, which is already enabled, returns above
    // and leaves the bit clear.
    m_setMask |= SetMask_Enabled;
    OnEnabledChanged();
    MarkModified();
}

void ControlData::SetForeColor(std::uint32_t color)
{
    if (!StoreColor(m_foreColor, color, SetMask_ForeColor))
        return;
    OnForeColorChanged();
    MarkModified();
}

void ControlData::SetHeight(std::int32_t height)
{
    if (!AssignIfChanged(m_height, height))
        return;
    OnSizeChanged();
    MarkModified();
}

void ControlData::SetLeft(std::int32_t left)
{
    if (!AssignIfChanged(m_left, left))
        return;
    OnPositionChanged();
    MarkModified();
}

void ControlData::SetLocked(bool locked)
{
    if (!AssignIfChanged(m_locked, locked))
        return;
    m_setMask |= SetMask_Locked;
    MarkModified();
}

void ControlData::SetRowSource(const std::u16string& source)
{
    if (EqualsNoCase(source, m_rowSource))
        return;
    m_rowSource = source;
    OnRowSourceChanged();
    MarkModified();
}

void ControlData::SetSpecialEffect(std::uint8_t effect)
{
    if (!AssignIfChanged(m_specialEffect, effect))
        return;
    m_setMask |= SetMask_SpecialEffect;
    MarkModified();
}

void ControlData::SetTabIndex(std::uint32_t index)
{
    // The index starts at 0xFFFFFFFF, so a first assignment of 0 already counts as a change.
    if (AssignIfChanged(m_tabIndex, index))
        MarkModified();
}

void ControlData::SetTabStop(bool tabStop)
{
    if (AssignIfChanged(m_tabStop, tabStop))
        MarkModified();
}

void ControlData::SetTop(std::int32_t top)
{
    if (!AssignIfChanged(m_top, top))
        return;
    OnPositionChanged();
    MarkModified();
}

void ControlData::SetWidth(std::int32_t width)
{
    if (!AssignIfChanged(m_width, width))
        return;
    OnSizeChanged();
    MarkModified();
}

void ControlData::SetWordWrap(bool wordWrap)
{
    if (AssignIfChanged(m_wordWrap, wordWrap))
        MarkModified();
}

void ControlData::SetTypeName(const std::u16string& name)
{
    if (!EqualsNoCase(name, m_typeName))
        m_typeName = name;
}

void ControlData::SetControlTipText(const std::u16string& text)
{
    m_controlTipText = text;
}

void ControlData::SetVisible(bool visible)
{
    if (!AssignIfChanged(m_visible, visible))
        return;
    m_setMask |= SetMask_Visible;
    OnVisibleChanged();
    MarkModified();
}

void ControlData::SetPosition(std::int32_t left, std::int32_t top)
{
    if (left == m_left && top == m_top)
        return;
    // Both coordinates are stored before the single hook call. Moving from (10, 20) to (30, 40)
    // calls OnPositionChanged once, where SetLeft and then SetTop would call it twice, first at
    // (30, 20).
    m_left = left;
    m_top = top;
    OnPositionChanged();
}

void ControlData::SetSize(std::int32_t width, std::int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    OnSizeChanged();
}

void ControlData::OnEnabledChanged()
{
    // The event is a local holding a pointer to this object, so it exists only while FireEvent
    // runs. An override that does not call this version suppresses the event.
    Events::BaseData event(ControlData_EnabledChanged, this);
    m_sender.FireEvent(event);
}

void ControlData::OnVisibleChanged()
{
    Events::BaseData event(ControlData_VisibleChanged, this);
    m_sender.FireEvent(event);
}

void ControlData::OnEventFired(const EventService::CEvent& /*event*/)
{
    // Command-bar state queries reach OnMenuControlUpdate once command-bar
    // controls exist; nothing else concerns the data part.
}

} // namespace Spreadsheet::Vba
