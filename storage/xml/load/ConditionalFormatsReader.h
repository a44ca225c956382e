#pragma once
// The ConditionalFormatting element of a worksheet: its items, each with the
// ranges it covers and its rules of thirteen kinds.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Load {

// Called right after the element's name was read; appends each item read to
// the sheet's conditional formats.
void ReadConditionalFormats(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Load
