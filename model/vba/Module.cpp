/*
 * Keeps a VBA module's source as code lines and ties object modules to the book part that owns
 * them. Events from the line collection arrive in OnEventFired, which passes on the ones it knows;
 * a changed text also marks the module changed and, through it, the project. ObjectModule and
 * ModuleOwner hold uncounted pointers to each other, which the setters and destructors on both
 * sides clear; SetModule is the call that joins both ends.
 */
#include "model/vba/Module.h"

#include "foundation/ObjectEvent.h"
#include "model/vba/Project.h"
#include "model/vba/TextCompare.h"
#include "model/vba/VbaEvents.h"
#include "model/vba/VbaFactory.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

Module::Module()
    : m_lines(Spreadsheet::SharedPtr<CodeLines>::Adopt(new CodeLines(this)))
    , m_attributes(new ModuleAttributes)
{
    Subscribe(m_lines.Get());
}

Module::~Module() = default;

const Spreadsheet::Book* Module::GetBook() const
{
    // The cast picks the const GetBook; a call through the non-const pointer would pick the other
    // one.
    return m_project ? static_cast<const Vba::Project*>(m_project)->GetBook() : nullptr;
}

Spreadsheet::Book* Module::GetBook()
{
    return m_project ? m_project->GetBook() : nullptr;
}

void Module::Accept(Spreadsheet::Visitors::Vba::Module& visitor)
{
    visitor.Visit(*this);
}

void Module::Accept(Spreadsheet::Visitors::Vba::Module& visitor) const
{
    visitor.Visit(*this);
}

void Module::SetChanged(bool changed)
{
    m_changed = changed;
    // Only a set flag travels up, since one module being unchanged says nothing about the rest of
    // the project.
    if (changed && m_project)
        m_project->SetChanged(true);
}

void Module::SetName(const std::u16string& name)
{
    if (EqualsNoCase(name, m_name))
        return;
    m_name = name;
    // Sent once the new name is stored, so a listener that needs the old one must have kept it, as
    // Modules does in its name keys.
    Spreadsheet::Object_Event<Module> event(this, Module_NameChanged);
    FireEvent(event);
}

std::u16string Module::Code() const
{
    std::u16string text;
    for (unsigned i = 0; i < m_lines->Count(); ++i) {
        if (i > 0)
            text += u"\r\n";
        if (const Spreadsheet::SharedPtr<CodeLine> line = m_lines->Item(i))
            text += line->Text();
    }
    return text;
}

void Module::SetCode(const std::u16string& text)
{
    static constexpr std::u16string_view Break = u"\r\n";
    std::size_t start = 0;
    for (;;) {
        // On a module without lines, "a" CR LF gives two lines, "a" and an empty one, and an empty
        // text gives one empty line, so Code returns the same text.
        const std::size_t end = text.find(Break, start);
        const std::u16string piece = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        auto line = Spreadsheet::SharedPtr<CodeLine>::Adopt(Factory().CreateCodeLine());
        if (!piece.empty())
            line->SetText(piece);
        m_lines->Insert(line);
        if (end == std::u16string::npos)
            break;
        start = end + Break.size();
    }
    m_changed = false;
}

void Module::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    if (id == CodeLines_Cleared || id == CodeLines_LineInserted || id == CodeLines_LineRemoved) {
        FireEvent(event);
    } else if (id == CodeLine_TextChanged) {
        FireEvent(event);
        SetChanged(true);
    }
}

void CodeModule::Accept(Spreadsheet::Visitors::Vba::Module& visitor)
{
    // The base call comes first, so a visitor that overrides both overloads gets the more specific
    // one last.
    Module::Accept(visitor);
    visitor.Visit(*this);
}

void CodeModule::Accept(Spreadsheet::Visitors::Vba::Module& visitor) const
{
    Module::Accept(visitor);
    visitor.Visit(*this);
}

void ObjectModule::Accept(Spreadsheet::Visitors::Vba::Module& visitor)
{
    Module::Accept(visitor);
    visitor.Visit(*this);
}

void ObjectModule::Accept(Spreadsheet::Visitors::Vba::Module& visitor) const
{
    Module::Accept(visitor);
    visitor.Visit(*this);
}

ObjectModule::~ObjectModule()
{
    if (m_owner && m_owner->m_module == this)
        m_owner->m_module = nullptr;
}

void ObjectModule::SetOwner(Vba::ModuleOwner* owner)
{
    if (owner == m_owner)
        return;
    // The owner it leaves no longer holds it: a module and its owner point
    // at each other or not at all, so neither outlives the other's pointer.
    if (m_owner && m_owner->m_module == this)
        m_owner->m_module = nullptr;
    // Only this end is stored here; SetModule has already set the owner's end.
    m_owner = owner;
    Spreadsheet::Object_Event<Module> event(this, Module_OwnerChanged);
    FireEvent(event);
}

ModuleOwner::~ModuleOwner()
{
    // A module stored by SetModuleQuietly may name another owner and is then left alone.
    if (m_module && m_module->Owner() == this)
        m_module->SetOwner(nullptr);
}

void ModuleOwner::Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor)
{
    visitor.Visit(*this);
}

void ModuleOwner::Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const
{
    visitor.Visit(*this);
}

void ModuleOwner::SetModule(ObjectModule* module)
{
    // The module this owner had is left without one (a file may name one
    // owner for two modules).
    if (m_module && m_module != module && m_module->Owner() == this)
        m_module->SetOwner(nullptr);
    // Stored before SetOwner, so listeners to Module_OwnerChanged find both ends joined.
    m_module = module;
    if (module)
        module->SetOwner(this);
    OnModuleAttached();
}

} // namespace Spreadsheet::Vba
