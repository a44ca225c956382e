#include "storage/xml/load/ChartsReader.h"

namespace XmlStorage::Load::Charts::Impl {

// The shape-style element belongs to the shape reader; until it reads
// here, a chart part's Style element is passed over and the part keeps its
// style.
void ReadShapeStyle(Parser& parser, CContext& /*context*/, Spreadsheet::Shapes::Style::Style& /*style*/)
{
    parser.SkipElement();
}

} // namespace XmlStorage::Load::Charts::Impl
