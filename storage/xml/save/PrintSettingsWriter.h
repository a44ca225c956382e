#pragma once
// The writers of a sheet's print settings and of its small children:
// PageSettings, PageSetup, HeaderFooter, Protection, OleObjects, BgPicture
// and TabColor.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Sheet;
} // namespace Spreadsheet

namespace XmlStorage::Save::Impl {

void WritePageSettings(Writer& writer, const Spreadsheet::Sheet& sheet);
void WritePageSetup(Writer& writer, const Spreadsheet::Sheet& sheet);
// Nothing when all six headers and footers are absent or empty.
void WriteHeaderFooter(Writer& writer, const Spreadsheet::Sheet& sheet);
void WriteProtection(Writer& writer, const Spreadsheet::Sheet& sheet);
// Each of these writes nothing when the sheet has none.
void WriteOleObjects(Writer& writer, const Spreadsheet::Sheet& sheet);
void WriteBackgroundPicture(Writer& writer, const Spreadsheet::Sheet& sheet);
void WriteTabColor(Writer& writer, const Spreadsheet::Sheet& sheet);

} // namespace XmlStorage::Save::Impl
