#pragma once
// The partial-format element (a DXF of the stylesheet) as the elements of a
// table style carry it. The stylesheet owns the element's format; the table
// writers only pass a format and the element's name through here.

#include "storage/xml/load/LoadContext.h"
#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class IncrementalStyle;
}

namespace XmlStorage::Load::Impl {

// Called right after the element's name was read.
void ReadPartialFormat(Parser& parser, CContext& context, Spreadsheet::IncrementalStyle& format);

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save::Impl {

void WritePartialFormat(Writer& writer, CContext& context, const char* name,
                        const Spreadsheet::IncrementalStyle& format);

} // namespace XmlStorage::Save::Impl
