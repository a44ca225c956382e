#pragma once
// The Shapes element of a sheet or a group: one element per shape, named by
// the shape's own kind.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class ShapeList;
}

namespace XmlStorage::Save::Impl {

// Nothing for an empty list. With onlyChanged (a book's own sheet in a data
// file) shapes that did not change are left out; an element whose shapes
// were all left out is written empty. A group is always written whole, since
// the loader puts it in place of the book's group.
void WriteShapes(Writer& writer, CContext& context, const Spreadsheet::ShapeList& list, bool onlyChanged);

} // namespace XmlStorage::Save::Impl
