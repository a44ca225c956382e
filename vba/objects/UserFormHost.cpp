/*
 * Makes user forms reachable by name from a book's code. DeclareUserForms puts the forms into a
 * scope under their class names, DeclareUserFormObjects adds Me and the controls for a form's own
 * module, and NewUserForm copies a form for New. Names go in through DeclareFormObject, where the
 * first declaration of a name wins, so the order of the calls decides clashes.
 */
#include "vba/objects/UserFormHost.h"

#include "vba/ModuleImpl.h"
#include "vba/Variables.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Project.h"

namespace VBE {

namespace user_form_host_detail {

// VBA hands class names over in upper case.
Spreadsheet::Vba::Form* FormOfClass(Spreadsheet::Book* book, std::u16string_view className)
{
    if (!book || className.empty())
        return nullptr;
    return book->GetProject().Forms().FindByClassName(className);
}

// A name already in scope (a variable of the procedure, a sheet) wins.
void DeclareFormObject(CVariableContainer& scope, const std::u16string& name, Spreadsheet::Object* object)
{
    // Names are looked up and declared in upper case, so spelling in the form's design does not
    // matter.
    const std::u16string upper = Utils::ToUpper(name);
    if (upper.empty() || scope.Find(upper) != InvalidIndex)
        return;
    scope.Get(scope.Declare(upper, u"Object"))->value.SetObject(object, true);
}

// Walks depth first, so a container's children come before its later siblings. If Frame1 holds a
// Text1 and another Text1 follows Frame1, the inner one gets the name.
void DeclareFormControls(CVariableContainer& scope, const Spreadsheet::Vba::ControlContainer& container)
{
    for (std::uint32_t i = 0; i < container.Count(); ++i) {
        Spreadsheet::Vba::Control* child = container.Item(i).Get();
        if (!child)
            continue;
        DeclareFormObject(scope, child->Name(), child);
        if (const auto* inner = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(child))
            DeclareFormControls(scope, *inner);
    }
}

} // namespace user_form_host_detail

using namespace user_form_host_detail;

void DeclareUserForms(Spreadsheet::Book& book, CVariableContainer& scope)
{
    const Spreadsheet::Vba::Forms& forms = book.GetProject().Forms();
    for (std::uint32_t i = 0; i < forms.Count(); ++i)
        if (Spreadsheet::Vba::Form* form = forms.Item(i).Get())
            DeclareFormObject(scope, form->ClassName(), form);
}

void DeclareUserFormObjects(CModuleImpl& module, CVariableContainer& scope)
{
    Spreadsheet::Vba::Form* form = FormOfClass(module.Book(), module.ModuleName());
    if (!form)
        return;
    // Me goes in before the controls, so that a control of that name cannot take its place.
    DeclareFormObject(scope, u"Me", form);
    DeclareFormControls(scope, *form);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> NewUserForm(Spreadsheet::Book* book, const std::u16string& className)
{
    Spreadsheet::Vba::Form* form = FormOfClass(book, className);
    if (!form)
        return nullptr;
    // Adopt takes over the reference that Clone hands out, without counting it a second time.
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(form->Clone());
}

} // namespace VBE
