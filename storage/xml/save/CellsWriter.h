#pragma once
// The writers of a worksheet's cells and of its range-level children:
// shared formulas (before the cells), array formulas and merged areas
// (after them).

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Save::Impl {

// Full: the sheet is written whole, so cells carry their formats.
void WriteCells(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet, bool full);
void WriteSharedFormulas(Writer& writer, CContext& context, Spreadsheet::Datasheet& sheet);
void WriteArrayFormulas(Writer& writer, CContext& context, Spreadsheet::Datasheet& sheet);
void WriteMergedCells(Writer& writer, const Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Save::Impl
