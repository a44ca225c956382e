/*
 * Keeps the forms of one project and tells receivers when one comes or goes. Insert ties a form to
 * the project and passes it to the base collection; the OnInserted and OnRemoved hooks then
 * subscribe to the form's sender or drop it, and fire the matching event. The hooks share
 * m_project, which is null after DetachProject.
 */
#include "model/vba/Forms.h"

#include "foundation/ObjectEvent.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "model/vba/TextCompare.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

Forms::Forms(Vba::Project* project)
    : m_project(project)
{
}

Forms::~Forms() = default;

unsigned Forms::Insert(Spreadsheet::SharedPtr<Form> form, unsigned position)
{
    if (form)
        form->SetProject(m_project);
    return ObjectCollection::Insert(std::move(form), position);
}

Form* Forms::FindByClassName(std::u16string_view className) const
{
    for (const Spreadsheet::SharedPtr<Form>& form : *this)
        if (form && EqualsNoCase(form->ClassName(), className))
            return form.Get();
    return nullptr;
}

void Forms::OnInserted(const Spreadsheet::SharedPtr<Form>& inserted, unsigned /*index*/)
{
    // Held apart from the collection, which receivers may change.
    const Spreadsheet::SharedPtr<Form> form = inserted;
    if (!form)
        return;
    Subscribe(&form->Sender());
    Spreadsheet::Object_Event<Form> event(form.Get(), Forms_FormAdded);
    FireEvent(event);
}

void Forms::OnRemoved(const Spreadsheet::SharedPtr<Form>& form, unsigned /*index*/)
{
    if (!form)
        return;
    Unsubscribe(&form->Sender());
    Events::FormRemoved event(m_project ? m_project->GetBook() : nullptr, form.Get());
    // Fired before the tie to the project is cut below, so receivers still find the form's project
    // set.
    FireEvent(event);
    // A form outside the project no longer marks it changed.
    if (form->Project() == m_project)
        form->SetProject(nullptr);
}

} // namespace Spreadsheet::Vba
