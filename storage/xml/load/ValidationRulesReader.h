#pragma once
// The Rules element of a worksheet: its data-validation rules of the list,
// date and number kinds.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Load {

// Called right after the element's name was read; adds each rule read to
// the sheet's validation rules.
void ReadValidationRules(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Load
