/*
 * Sends the events of controls and leads visitors through the class levels. SetCaption and
 * SetVisible fire only on a real change, while Update and Execute fire on every call. Each derived
 * Accept first runs that of its base class, so a visitor meets an object from the general type to
 * the exact one.
 */
#include "model/MenuControl.h"

#include "model/MenuEvents.h"

namespace Spreadsheet::Menu {

void Control::Accept(Visitors::Menu::Control& visitor) { visitor.Visit(*this); }
void Control::Accept(Visitors::Menu::Control& visitor) const { visitor.Visit(*this); }

void Control::SetCaption(std::u16string_view caption)
{
    // An equal caption sends nothing, so a listener that sets the same text again starts no loop
    // of events.
    if (m_caption == caption)
        return;
    m_caption = caption;
    FireChanged();
}

void Control::SetVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    FireChanged();
}

void Control::FireChanged() { FireEvent(Object_Event<Control>(this, EventTypes::MenuControl_Changed)); }

void Command::Accept(Visitors::Menu::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}
void Command::Accept(Visitors::Menu::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Command::Update() { FireEvent(Object_Event<Control>(this, EventTypes::MenuControl_Update)); }
void Command::Execute() { FireEvent(Object_Event<Control>(this, EventTypes::MenuControl_Execute)); }

void PushButton::Accept(Visitors::Menu::Control& visitor)
{
    Command::Accept(visitor);
    visitor.Visit(*this);
}
void PushButton::Accept(Visitors::Menu::Control& visitor) const
{
    Command::Accept(visitor);
    visitor.Visit(*this);
}

// An image button is visited as Control, Command, PushButton and ImageButton, in that order; a
// visitor that handles several of these is called for each.
void ImageButton::Accept(Visitors::Menu::Control& visitor)
{
    PushButton::Accept(visitor);
    visitor.Visit(*this);
}
void ImageButton::Accept(Visitors::Menu::Control& visitor) const
{
    PushButton::Accept(visitor);
    visitor.Visit(*this);
}

void Separator::Accept(Visitors::Menu::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}
void Separator::Accept(Visitors::Menu::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

} // namespace Spreadsheet::Menu
