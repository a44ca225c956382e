#include "storage/xml/load/ChartsReader.h"

#include "storage/xml/load/ShapePartsReader.h"

namespace XmlStorage::Load::Charts::Impl {

// A chart part's style is a shape style.
void ReadShapeStyle(Parser& parser, CContext& /*context*/, Spreadsheet::Shapes::Style::Style& style)
{
    Load::ReadShapeStyle(parser, style);
}

} // namespace XmlStorage::Load::Charts::Impl
