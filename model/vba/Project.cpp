/*
 * Ties a project's modules, forms and references to the book behind it. The constructor creates
 * the three collections and subscribes to them, so additions and removals arrive in OnEventFired,
 * which marks what changed and sends the event on to the project's own listeners. SetChanged(true)
 * goes up to the book, while SetChanged(false) goes down to the modules and forms. The destructor
 * clears the pointers back to the project before it gives up its collections.
 */
#include "model/vba/Project.h"

#include "foundation/ObjectEvent.h"
#include "model/vba/BookLink.h"
#include "model/vba/Form.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

void KeyAssignment::SetKeyFromChar(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    // The modifiers stay as they were, so they can be set before or after this call.
    keyCode = static_cast<std::uint8_t>(c);
}

Project::Project(BookLink* book)
    : m_modules(Spreadsheet::SharedPtr<Vba::Modules>::Adopt(new Vba::Modules(this)))
    , m_forms(Spreadsheet::SharedPtr<Vba::Forms>::Adopt(new Vba::Forms(this)))
    , m_book(book)
    , m_references(Spreadsheet::SharedPtr<ExternalReferences>::Adopt(new ExternalReferences(this)))
{
    m_settings.codePage = book ? book->CodePage() : 0;
    Subscribe(m_references.Get());
    Subscribe(m_modules.Get());
    Subscribe(m_forms.Get());
}

Project::~Project()
{
    m_keys.clear();
    // Modules and forms may outlive the project in other hands.
    for (const Spreadsheet::SharedPtr<Module>& module : *m_modules)
        if (module)
            module->SetProject(nullptr);
    for (const Spreadsheet::SharedPtr<Form>& form : *m_forms)
        if (form)
            form->SetProject(nullptr);
    m_modules->DetachProject();
    m_forms->DetachProject();
    m_references->DetachProject();
    // Each form that goes leaves its module without an owner, which would
    // place that module again: the modules take their places in one sort
    // once every form is gone.
    const Modules::OrderHold hold(*m_modules);
    // Released here and not with the other members, because the hold must still be in force and it
    // ends with this body. m_modules is destroyed later, so the hold never refers to a collection
    // the project has already let go.
    m_forms.Reset();
}

const Spreadsheet::Book* Project::GetBook() const
{
    return m_book ? m_book->LinkedBook() : nullptr;
}

Spreadsheet::Book* Project::GetBook()
{
    return m_book ? m_book->LinkedBook() : nullptr;
}

void Project::SetChanged(bool changed)
{
    // Not compared with the old state: a second SetChanged(true) still reaches the book.
    m_changed = changed;
    if (changed) {
        if (m_book)
            m_book->SetModified(true, true);
        return;
    }
    // Clearing stays inside the project; the book's modified state is not touched.
    for (const Spreadsheet::SharedPtr<Module>& module : *m_modules)
        if (module)
            module->SetChanged(false);
    for (const Spreadsheet::SharedPtr<Form>& form : *m_forms)
        if (form)
            form->SetModified(false);
}

const std::u16string* Project::FindKey(KeyAssignment key) const
{
    const auto found = m_keys.find(key);
    // Points into the map: erasing the entry ends its life, and SetKey on the same key changes the
    // text behind it.
    return found == m_keys.end() ? nullptr : &found->second;
}

void Project::SetKey(KeyAssignment key, const std::u16string& procedure)
{
    if (procedure.empty())
        m_keys.erase(key);
    else
        m_keys[key] = procedure;
}

void Project::EraseKey(KeyAssignment key)
{
    m_keys.erase(key);
}

void Project::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    if (id == Modules_ModuleAdded) {
        // The cast relies on the event id, as do those for forms below.
        Module* module = static_cast<const Spreadsheet::Object_Event<Module>&>(event).Sender();
        module->SetChanged(true);
        Subscribe(module);
        FireEvent(event);
    } else if (id == Modules_ModuleRemoved) {
        FireEvent(event);
        SetChanged(true);
    } else if (id == Forms_FormAdded) {
        static_cast<const Spreadsheet::Object_Event<Form>&>(event).Sender()->SetModified(true);
        SetChanged(true);
        FireEvent(event);
    } else if (id == Forms_FormRemoved) {
        SetChanged(true);
        FireEvent(event);
    }
}

} // namespace Spreadsheet::Vba
