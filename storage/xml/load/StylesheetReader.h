#pragma once
// The Stylesheet element: the book's shared format tables, read in document
// order so that the n-th record read is entry n again and every index that
// cells, rows, columns, rules and tables hold keeps its meaning.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class IncrementalStyle;
} // namespace Spreadsheet

namespace XmlStorage::Load {

// Empties the book's format tables (the table-style descriptors and the
// theme stay) and reads the element, whose name was just read, into them.
void ReadStylesheet(Parser& parser, Spreadsheet::Book& book);

// A DXF element into a partial format: each Border, Fill or Font child
// replaces that part with a record read afresh.
void ReadIncrementalStyle(Parser& parser, Spreadsheet::IncrementalStyle& style);

} // namespace XmlStorage::Load
