/*
 * Hands the reading and writing of a chart area's attributes and child elements on to the Charts
 * functions, keeping no state of its own.
 */
#include "storage/xml/book/ChartAreaParts.h"

#include "storage/xml/load/ChartsReader.h"
#include "storage/xml/save/ChartsWriter.h"

namespace XmlStorage::Load::Impl {

bool ReadChartAreaAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Charts::Area& area)
{
    // Name and value share one type, so swapping them would still compile.
    return Charts::OnAreaAttribute(area, name, value);
}

bool ReadChartAreaChild(Parser& parser, CContext& context, Utils::CStringRef name, Spreadsheet::Charts::Area& area)
{
    return Charts::OnAreaChild(parser, context, area, name);
}

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save::Impl {

// XML attributes belong in the start tag, so for one element this runs before
// WriteChartAreaChildren.
void WriteChartAreaAttributes(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area)
{
    Charts::WriteAreaAttributes(writer, context, area);
}

void WriteChartAreaChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area)
{
    Charts::WriteAreaChildren(writer, context, area);
}

} // namespace XmlStorage::Save::Impl
