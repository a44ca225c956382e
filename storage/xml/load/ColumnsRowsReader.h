#pragma once
// The Columns and Rows children of a worksheet: runs of widths, heights,
// hidden flags and column formats, applied through the model's setters, and
// the row objects with their formats. The document check has already
// refused runs that are reversed or leave the grid.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Datasheet;
} // namespace Spreadsheet

namespace XmlStorage::Load {

void ReadColumns(Parser& parser, Spreadsheet::Datasheet& sheet);
void ReadRows(Parser& parser, Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Load
