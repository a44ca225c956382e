#include "storage/xml/book/ChartAreaParts.h"

// Until the chart storage exists, a chart area travels with the common shape
// attributes and children only.

namespace XmlStorage::Load::Impl {

bool ReadChartAreaAttribute(Utils::CStringRef /*name*/, Utils::CStringRef /*value*/, Spreadsheet::Charts::Area& /*area*/)
{
    return false;
}

bool ReadChartAreaChild(Parser& /*parser*/, CContext& /*context*/, Utils::CStringRef /*name*/,
                        Spreadsheet::Charts::Area& /*area*/)
{
    return false;
}

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save::Impl {

void WriteChartAreaAttributes(Writer& /*writer*/, CContext& /*context*/, const Spreadsheet::Charts::Area& /*area*/) {}
void WriteChartAreaChildren(Writer& /*writer*/, CContext& /*context*/, const Spreadsheet::Charts::Area& /*area*/) {}

} // namespace XmlStorage::Save::Impl
