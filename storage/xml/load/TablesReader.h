#pragma once
// The Tables element of a worksheet: its tables with their columns, filters,
// style and partial-format indexes.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Load {

// Called right after the element's name was read; each table joins the
// sheet's tables before its content is read.
void ReadTables(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Load
