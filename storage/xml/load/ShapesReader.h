#pragma once
// The Shapes element: the shapes of a sheet or the members of a group, one
// child element per shape named by its kind, with option buttons tied to
// their group leaders once the list is read.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class ShapeList;
}

namespace XmlStorage::Load {

// Called right after the element's name was read. With replaceById, a shape
// read replaces the list's shape of the same id in its place (a data file
// applying changed shapes onto a sheet of the book); otherwise, and when no
// shape has that id, it is appended.
void ReadShapes(Parser& parser, CContext& context, Spreadsheet::ShapeList& list, bool replaceById = false);

} // namespace XmlStorage::Load
