#pragma once
// The Project element of a book file: the project's identity, its forms and
// the source of every module that has code.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet::Vba {
class Form;
}

namespace XmlStorage::Save::Impl {

void WriteProject(Writer& writer, CContext& context);
// One Form element with its control tree.
void WriteForm(Writer& writer, CContext& context, const Spreadsheet::Vba::Form& form);

} // namespace XmlStorage::Save::Impl
