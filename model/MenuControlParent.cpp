/*
 * Keeps the tree of controls together: sets and clears parent pointers, searches and visits the
 * tree, and carries events upwards. A child's event goes to its Controls collection, which fires
 * it again to the owner, and the owner fires it as its own; one from a button in a popup thus
 * climbs through the popup into the collection above. This rests on two subscriptions, the
 * collection's to each child and the parent's to its collection.
 */
#include "model/MenuControlParent.h"

#include "model/MenuControlFactory.h"
#include "model/MenuEvents.h"

namespace Spreadsheet::Menu {

// Runs before the derived Popup or Bar is built, so CreateControls may keep the parent's address
// but must not rely on derived behaviour.
ControlParent::ControlParent(std::int32_t kind, ControlFactory* factory)
    : Control(kind), m_controls(factory ? factory->CreateControls(*this) : MakeShared<Controls>(this))
{
    Utils::Assert(m_controls.Get() != nullptr, u"ControlParent: Controls were not created");
    Subscribe(m_controls.Get());
}

// Children outliving the collection must not point back at a dead parent.
ControlParent::~ControlParent()
{
    for (const SharedPtr<Control>& child : *m_controls)
        if (child && child->Parent() == this)
            child->SetParent(nullptr);
}

void ControlParent::Accept(Visitors::Menu::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
    VisitChildren(visitor);
}

void ControlParent::Accept(Visitors::Menu::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
    VisitChildren(visitor);
}

void ControlParent::VisitChildren(Visitors::Menu::Control& visitor)
{
    if (!visitor.Recursive())
        return;
    for (const SharedPtr<Control>& child : *m_controls)
        if (child)
            child->Accept(visitor);
}

// Children of a const parent are visited as const too.
void ControlParent::VisitChildren(Visitors::Menu::Control& visitor) const
{
    if (!visitor.Recursive())
        return;
    for (const SharedPtr<Control>& child : *m_controls)
        if (child)
            static_cast<const Control&>(*child).Accept(visitor);
}

Control* ControlParent::FindControl(std::int32_t type, std::int32_t id, std::u16string_view tag, bool visible,
                                    bool recursive) const
{
    for (const SharedPtr<Control>& child : *m_controls) {
        if (!child)
            continue;
        // A control is tested before its children: in a search for KindPushButton with Id 5, a
        // popup fails on its kind, and only then are its children searched.
        if ((type == None || child->GetKind() == type) && (id == None || child->Id() == id) &&
            (tag.empty() || child->Tag() == tag))
            return child.Get();
        if (recursive)
            if (const auto* parent = Cast::To<ControlParent>(child.Get()))
                if (Control* found = parent->FindControl(type, id, tag, visible, recursive))
                    return found;
    }
    return nullptr;
}

void ControlParent::OnEventFired(const EventService::CEvent& event) { FireEvent(event); }

void Popup::Accept(Visitors::Menu::Control& visitor)
{
    // ControlParent::Accept is not used here, as it would visit the children before the popup had
    // been visited as a Popup.
    Control::Accept(visitor);
    visitor.Visit(static_cast<ControlParent&>(*this));
    visitor.Visit(*this);
    VisitChildren(visitor);
}

void Popup::Accept(Visitors::Menu::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(static_cast<const ControlParent&>(*this));
    visitor.Visit(*this);
    VisitChildren(visitor);
}

void Popup::Update() { FireEvent(Object_Event<Popup>(this, EventTypes::Popup_Update)); }

void Controls::OnInserted(const SharedPtr<Control>& control, unsigned)
{
    if (!control)
        return;
    // Set before the event is fired, so a listener to MenuControls_Added can already ask the
    // control for its parent.
    control->SetParent(m_owner);
    FireEvent(Object_Event<Control>(control.Get(), EventTypes::MenuControls_Added));
    Subscribe(control.Get());
}

void Controls::OnRemoved(const SharedPtr<Control>& control, unsigned)
{
    if (control) {
        Unsubscribe(control.Get());
        // A control that has meanwhile been given another parent keeps that pointer.
        if (control->Parent() == m_owner)
            control->SetParent(nullptr);
    }
    FireEvent(Object_Event<Control>(nullptr, EventTypes::MenuControls_Removed));
}

} // namespace Spreadsheet::Menu
