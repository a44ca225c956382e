#pragma once
// The writers of the Stylesheet and Theme elements. Every table is written
// whole and in table order, so that positions read back as the same indexes.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class IncrementalStyle;
} // namespace Spreadsheet

namespace XmlStorage::Save::Impl {

// Nothing inside the element for a data file, which carries no styles.
void WriteStylesheet(Writer& writer, CContext& context);
void WriteTheme(Writer& writer, CContext& context);

// One DXF element: the border, fill and font the partial format has.
void WriteIncrementalStyle(Writer& writer, const Spreadsheet::IncrementalStyle& style);

} // namespace XmlStorage::Save::Impl
