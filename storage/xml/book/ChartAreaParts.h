#pragma once
// The chart's own attributes and children of a ChartArea shape element. The
// shape element carries the common shape attributes and children; the
// chart storage reads and writes the rest through these four.

#include "storage/xml/load/LoadContext.h"
#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet::Charts {
class Area;
}

namespace XmlStorage::Load::Impl {

// Each answers whether it knew the name; a child it knew has been read.
bool ReadChartAreaAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Charts::Area& area);
bool ReadChartAreaChild(Parser& parser, CContext& context, Utils::CStringRef name, Spreadsheet::Charts::Area& area);

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save::Impl {

void WriteChartAreaAttributes(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area);
void WriteChartAreaChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area);

} // namespace XmlStorage::Save::Impl
