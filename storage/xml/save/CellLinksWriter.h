#pragma once
// The Hyperlinks and Comments elements of a worksheet written full; each
// writes nothing when the sheet has no such object.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Save::Impl {

void WriteHyperlinks(Writer& writer, const Spreadsheet::Datasheet& sheet);
void WriteComments(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Save::Impl
