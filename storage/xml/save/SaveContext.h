#pragma once
// What every element writer of a book document is given: the writer over
// the document's bytes and the save context.

#include "storage/xml/lib/ElementBase.h"
#include "storage/xml/lib/StreamWriter.h"

namespace XmlStorage::Save {

// Documents are written to memory and replace their file in one step.
using Writer = XmlLib::Stream::Write::CParser<XmlLib::Stream::Write::CBytes>;
using CElement = CObject<Writer>;

// The declaration and the Book element.
void WriteDocument(Writer& writer, CContext& context);

} // namespace XmlStorage::Save
