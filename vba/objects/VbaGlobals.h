#pragma once
// The engine's own global objects (Err, VBA) and the objects made by class
// name that are no part of a book's model (class instances, Collection,
// Shell.Application).

#include "vba/Engine.h"

namespace VBE {

// Declares ERR and VBA into a module's global scope.
void DeclareEngineGlobals(CVariableContainer& scope);
// A new instance of the book's class module of that name, else a
// Collection or Shell.Application by that name; null for other names.
Spreadsheet::SharedPtr<Spreadsheet::Object> CreateEngineObject(const std::u16string& className,
                                                               Spreadsheet::Book* book);

} // namespace VBE
