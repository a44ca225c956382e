#pragma once
// The Columns and Rows children of a worksheet written full.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Datasheet;
} // namespace Spreadsheet

namespace XmlStorage::Save::Impl {

void WriteColumns(Writer& writer, Spreadsheet::Datasheet& sheet);
// Nothing when the sheet has no row object.
void WriteRows(Writer& writer, Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Save::Impl
