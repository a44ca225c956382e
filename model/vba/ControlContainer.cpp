/*
 * Keeps a tree of controls consistent while children come and go. The collection's insert and
 * remove callbacks set the parent, manage the event subscription, settle identifiers, mark the
 * container modified and send events, in an order that overrides rely on. Notices about added and
 * removed controls climb from parent to parent, so an outer container also hears of changes deep
 * inside. Identifiers are handed out from the highest number recorded by the nearest enclosing
 * Form.
 */
#include "model/vba/ControlContainer.h"

#include "model/vba/Form.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

// Marks a control that has no number yet, matching the initial value in Control. It also serves
// below as a position that names no particular child.
constexpr std::uint32_t NoId = 0xFFFFFFFFu;

} // namespace

ControlContainer::ControlContainer(std::int32_t kind)
    : Control(kind)
{
}

// The child collection starts empty instead of being copied, because a child has a single parent.
// Each child is cloned and inserted, which gives the clone this container as parent. Null entries
// are skipped, so the copy can hold fewer entries than the source.
ControlContainer::ControlContainer(const ControlContainer& other)
    : Control(other)
    , Children()
    , m_value(other.m_value)
    , m_pictureAlignment(other.m_pictureAlignment)
    , m_pictureSizeMode(other.m_pictureSizeMode)
    , m_pictureTiling(other.m_pictureTiling)
    , m_selectFirstChild(other.m_selectFirstChild)
    , m_shapeCookie(other.m_shapeCookie)
    , m_drawBuffer(other.m_drawBuffer)
{
    SetDesignExtender(other.m_designExtender.Get());
    for (std::uint32_t i = 0; i < other.Count(); ++i) {
        const Spreadsheet::SharedPtr<Control> child = other.Item(i);
        if (!child)
            continue;
        Insert(Spreadsheet::SharedPtr<Control>::Adopt(child->Clone()), NoId);
    }
}

ControlContainer::~ControlContainer()
{
    // Children held elsewhere must not keep a pointer to a dead parent; no
    // notices go out from a container being destroyed.
    for (const Spreadsheet::SharedPtr<Control>& child : *this)
        if (child && child->m_parent == this)
            child->m_parent = nullptr;
}

const void* ControlContainer::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void* ControlContainer::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void ControlContainer::OnModified()
{
    Control::OnModified();
    // A modified flag goes up through the base call, while clearing it goes down to the children.
    // The two directions cannot chase each other, because a cleared child does not notify its
    // parent.
    if (IsModified())
        return;
    for (std::uint32_t i = 0; i < Count(); ++i)
        if (const Spreadsheet::SharedPtr<Control> child = Item(i))
            child->SetModified(false);
}

void ControlContainer::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void ControlContainer::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

// Each child goes through the full removal sequence, and taking the last one first keeps the
// remaining indices unchanged. The closing event is sent even if the container was already empty.
void ControlContainer::ClearControls()
{
    while (Count() > 0)
        RemoveAt(Count() - 1);
    Fire(ControlContainer_ControlsChanged);
}

void ControlContainer::SetValue(const _st_variant& /*value*/) {}

_st_variant ControlContainer::Value() const
{
    return _st_variant();
}

// Passes the same control up through the ancestors, so an override must compare control->Parent()
// with itself to recognise its own child. An override that skips this base call cuts off the
// containers above.
void ControlContainer::OnControlAdded(Control* control)
{
    if (Parent())
        Parent()->OnControlAdded(control);
}

void ControlContainer::OnControlRemoved(Control* control)
{
    if (Parent())
        Parent()->OnControlRemoved(control);
}

void ControlContainer::OnBeforeControlRemoved(Control* control, std::uint32_t /*index*/)
{
    // The index counts within the direct parent only and would mislead an ancestor, so NoId is
    // passed instead.
    if (Parent())
        Parent()->OnBeforeControlRemoved(control, NoId);
}

void ControlContainer::SetDesignExtender(const DesignExtender* extender)
{
    // A private copy is stored, so later changes to the caller's object have no effect here. Null
    // removes the extender.
    m_designExtender = extender ? Spreadsheet::MakeShared<DesignExtender>(*extender) : nullptr;
}

// Returns the highest number in this subtree, and at least 1 even when nothing is numbered. For a
// container numbered 5 with children 3 and 4, where 4 is a container holding 9, the result is 9.
std::uint32_t ControlContainer::MaxControlId() const
{
    std::uint32_t result = 1;
    if (ID() != NoId && ID() > result)
        result = ID();
    for (std::uint32_t i = 0; i < Count(); ++i) {
        const Spreadsheet::SharedPtr<Control> child = Item(i);
        if (!child)
            continue;
        std::uint32_t id = child->ID();
        if (const auto* container = Spreadsheet::Cast::To<ControlContainer>(child.Get()))
            id = container->MaxControlId();
        // NoId is the largest 32-bit value and would win the comparison if it were not excluded.
        if (id != NoId && id > result)
            result = id;
    }
    return result;
}

void ControlContainer::SetSelectFirstChild(bool selectFirstChild)
{
    if (selectFirstChild == m_selectFirstChild)
        return;
    m_selectFirstChild = selectFirstChild;
    MarkModified();
}

void ControlContainer::AssignIdentifiers(Control& child)
{
    Form* form = nullptr;
    for (Control* c = this; c && !form; c = c->Parent())
        form = Spreadsheet::Cast::To<Form>(c);
    // Outside a form the control stays unnumbered. It gets its number when an unnumbered container
    // around it is inserted into a form.
    if (!form)
        return;
    std::uint32_t counter = form->HighestControlId() + 1;

    // The child first, then its subtree depth first.
    struct Numberer {
        std::uint32_t& counter;
        void Number(Control& control)
        {
            // With a highest number of 10 the counter starts at 11. An unnumbered child becomes
            // 11, a grandchild numbered 20 keeps its number and moves the counter to 21, and the
            // next one, numbered 5, becomes 21. The form then records 21. The counter is a
            // reference, so all levels of the recursion share it.
            if (control.ID() == NoId || control.ID() < counter)
                control.SetID(counter++);
            else
                counter = control.ID() + 1;
            if (auto* container = Spreadsheet::Cast::To<ControlContainer>(&control))
                for (std::uint32_t i = 0; i < container->Count(); ++i)
                    if (const Spreadsheet::SharedPtr<Control> c = container->Item(i))
                        Number(*c);
        }
    } numberer{counter};
    numberer.Number(child);
    form->NoteControlId(counter - 1);
}

void ControlContainer::OnInserted(const Spreadsheet::SharedPtr<Control>& inserted, std::uint32_t /*index*/)
{
    // Held apart from the collection, which receivers may change.
    const Spreadsheet::SharedPtr<Control> control = inserted;
    if (!control)
        return;
    // The parent must be set before OnControlAdded, since MultiPage checks it there, and before
    // the identifiers, since later steps climb from it. The event goes out last, when receivers
    // find the child fully attached.
    control->SetParent(this);
    Subscribe(&control->Sender());
    if (control->ID() == NoId) {
        AssignIdentifiers(*control);
    } else {
        // A control that arrives numbered raises the form's highest number.
        for (Control* c = this; c; c = c->Parent())
            if (Form* form = Spreadsheet::Cast::To<Form>(c)) {
                // A container counts with its whole subtree, so a number used deep inside it is
                // not handed out again.
                const auto* container = Spreadsheet::Cast::To<ControlContainer>(control.Get());
                form->NoteControlId(container ? container->MaxControlId() : control->ID());
                break;
            }
    }
    OnControlAdded(control.Get());
    MarkModified();
    Events::Base event(ControlContainer_ControlAdded, control.Get());
    Sender().FireEvent(event);
}

void ControlContainer::OnBeforeRemove(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t index)
{
    if (control)
        OnBeforeControlRemoved(control.Get(), index);
}

void ControlContainer::OnRemoved(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t /*index*/)
{
    if (!control)
        return;
    // This event is sent while Parent() still returns this container, although the child has
    // already left the collection.
    Events::Base detaching(ControlContainer_ControlDetaching, control.Get());
    Sender().FireEvent(detaching);
    Unsubscribe(&control->Sender());
    // The parent is cleared before OnControlRemoved because MultiPage takes a null parent as the
    // sign of a removal. Having unsubscribed first, the container does not hear events the child
    // may send while detaching.
    control->SetParent(nullptr);
    OnControlRemoved(control.Get());
    MarkModified();
    Events::Base removed(ControlContainer_ControlRemoved, control.Get());
    Sender().FireEvent(removed);
}

} // namespace Spreadsheet::Vba
