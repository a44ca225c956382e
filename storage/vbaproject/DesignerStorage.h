#pragma once
// The designer storages of a project's user forms, one per form in the
// project root storage, named by the form's module.

#include "foundation/ComUtils.h"
#include "storage/vbaproject/DirStream.h"

#include <string>

namespace Spreadsheet {
class Book;
namespace Vba {
class Module;
class Project;
} // namespace Vba
} // namespace Spreadsheet

namespace VbStg::Impl {

// Reads the designer storage of the module's user form into the project's
// forms. False when the element is no form designer's storage; a form whose
// storage could not be read whole stays as far as it was read, with the
// storage named among the failures.
bool ReadDesigner(const ComUtils::Storage& root, const std::u16string& name, Spreadsheet::Book& book,
                  Spreadsheet::Vba::Module& module, LoadFailures& failures);

// Writes one designer storage per form of the project into the root storage.
void WriteDesigners(const ComUtils::Storage& root, const Spreadsheet::Vba::Project& project);

} // namespace VbStg::Impl
