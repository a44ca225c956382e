#pragma once
// What the object host does for user forms: each form is a global of its
// book by its class name, a form's module knows Me and the form's controls,
// and New or CreateObject of a form's class name makes a new instance.

#include "vba/Engine.h"

namespace VBE {

void DeclareUserForms(Spreadsheet::Book& book, CVariableContainer& scope);
// Nothing for a module that belongs to no form of its book.
void DeclareUserFormObjects(CModuleImpl& module, CVariableContainer& scope);
// A copy of the book's form of that class name, with its own controls;
// null when the book has no such form.
Spreadsheet::SharedPtr<Spreadsheet::Object> NewUserForm(Spreadsheet::Book* book, const std::u16string& className);

} // namespace VBE
