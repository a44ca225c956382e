#pragma once
// The engine's own global objects (Err) and the objects made by class name
// that are no part of a book's model (Collection).

#include "vba/Engine.h"

namespace VBE {

// Declares ERR into a module's global scope.
void DeclareEngineGlobals(CVariableContainer& scope);
// A Collection by that name; null for other names.
Spreadsheet::SharedPtr<Spreadsheet::Object> CreateEngineObject(const std::u16string& className);

} // namespace VBE
