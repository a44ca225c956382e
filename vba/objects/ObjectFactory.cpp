#include "vba/objects/ObjectFactory.h"

#include "vba/objects/ModuleObjects.h"

namespace VBE {

Spreadsheet::Vba::Project* CFactory::CreateProject(Spreadsheet::Vba::BookLink* book) { return new CVbaProject(book); }

Spreadsheet::Vba::CodeModule* CFactory::CreateCodeModule() { return new CCodeModule; }

Spreadsheet::Vba::ObjectModule* CFactory::CreateObjectModule() { return new CObjectModule; }

} // namespace VBE
