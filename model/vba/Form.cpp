/*
 * Ties a user form's control tree to its project and its module. The form subscribes to controls
 * nested in its containers, both when they are added and when the form is copied. Its own changes
 * go through MarkModified, and OnModified hands the modified state on to the project. The project
 * is a plain pointer that may be null, so the calls that need it check first.
 */
#include "model/vba/Form.h"

#include "model/vba/Project.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

namespace {
constexpr std::int32_t UserFormKind = 7;
}

Form::Form()
    : ControlContainer(UserFormKind)
    , m_designerProperties(Spreadsheet::SharedPtr<Designer::Properties>::Adopt(new Designer::Properties))
{
}

Form::Form(const Form& other)
    : ControlContainer(other)
    , Controls::ControlWithCaption(other)
    , ModuleOwner()
    , m_project(other.m_project)
    , m_className(other.m_className)
    , m_showModal(other.m_showModal)
    , m_startUpPosition(other.m_startUpPosition)
    , m_designerProperties(Spreadsheet::SharedPtr<Designer::Properties>::Adopt(new Designer::Properties))
{
    // The values are copied into the new object made above, so editing one form's properties
    // leaves the other's alone. The highest identifier is not copied: the new form counts its own
    // tree when first asked.
    m_designerProperties->values = other.m_designerProperties->values;
    // The cloned children were inserted while this was still a plain
    // container: listen to the controls below them as well.
    for (const Spreadsheet::SharedPtr<Control>& child : *this)
        if (child)
            SubscribeTree(*child);
    // The copy uses the same module without taking it over.
    SetModuleQuietly(other.Module());
}

Form::~Form() = default;

std::uint32_t Form::HighestControlId()
{
    // The count starts from the root container, or from this form when the root is none.
    // Afterwards only NoteControlId changes the number, and only upwards, so removing a control
    // does not lower it.
    if (!m_highestControlIdKnown) {
        const auto* root = Spreadsheet::Cast::To<ControlContainer>(RootContainer());
        m_highestControlId = root ? root->MaxControlId() : MaxControlId();
        m_highestControlIdKnown = true;
    }
    return m_highestControlId;
}

void Form::NoteControlId(std::uint32_t id)
{
    // Before the first count there is nothing to raise. With 12 known, 15 makes it 15, while 9
    // changes nothing.
    if (m_highestControlIdKnown && id != 0xFFFFFFFFu && id > m_highestControlId) // all ones: none
        m_highestControlId = id;
}

const void* Form::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // Each base is converted before it becomes a void pointer: with several bases the subobjects
    // can lie at different addresses, and callers cast the result straight back to the type they
    // asked for.
    if (typeId == ControlContainer::TypeId())
        return static_cast<const ControlContainer*>(this);
    if (typeId == Controls::ControlWithCaption::TypeId())
        return static_cast<const Controls::ControlWithCaption*>(this);
    return ControlContainer::Cast(typeId);
}

void* Form::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const Form*>(this)->Cast(typeId));
}

const Spreadsheet::Book* Form::GetBook() const
{
    return m_project ? static_cast<const Vba::Project*>(m_project)->GetBook() : nullptr;
}

Spreadsheet::Book* Form::GetBook()
{
    return m_project ? m_project->GetBook() : nullptr;
}

BookLink* Form::Link() const
{
    return m_project ? m_project->Link() : nullptr;
}

void Form::OnModified()
{
    ControlContainer::OnModified();
    // The base call comes first; a form that is not modified after it leaves the project
    // untouched.
    if (m_project && IsModified())
        m_project->SetChanged(true);
}

void Form::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void Form::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void Form::Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor)
{
    ModuleOwner::Accept(visitor);
    visitor.Visit(*this);
}

void Form::Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const
{
    ModuleOwner::Accept(visitor);
    visitor.Visit(*this);
}

Control* Form::Clone() const
{
    return new Form(*this);
}

void Form::SubscribeTree(Control& control)
{
    Subscribe(&control.Sender());
    if (auto* container = Spreadsheet::Cast::To<ControlContainer>(&control))
        for (const Spreadsheet::SharedPtr<Control>& child : *container)
            if (child)
                SubscribeTree(*child);
}

void Form::OnControlAdded(Control* control)
{
    ControlContainer::OnControlAdded(control);
    if (!control)
        return;
    if (control->Parent() != this)
        Subscribe(&control->Sender());
    // A container may arrive already filled, so the controls below it are subscribed at every
    // depth.
    if (auto* container = Spreadsheet::Cast::To<ControlContainer>(control))
        for (const Spreadsheet::SharedPtr<Control>& child : *container)
            if (child)
                SubscribeTree(*child);
}

void Form::SetStartUpPosition(std::int32_t position)
{
    if (position == m_startUpPosition)
        return;
    m_startUpPosition = position;
    MarkModified();
}

void Form::OnCaptionChanged()
{
    // Every change of the form reaches its project.
    MarkModified();
    Fire(Control_CaptionChanged);
}

void Form::OnModuleAttached()
{
    if (ObjectModule* module = Module())
        module->SetPrivate(true);
}

} // namespace Spreadsheet::Vba
