#pragma once
// The Shapes element of a sheet or a group: one element per shape, named by
// the shape's own kind.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class ShapeList;
}

namespace XmlStorage::Save::Impl {

// Nothing for an empty list. A data file leaves out shapes that did not
// change; an element whose shapes were all left out is written empty.
void WriteShapes(Writer& writer, CContext& context, const Spreadsheet::ShapeList& list);

} // namespace XmlStorage::Save::Impl
