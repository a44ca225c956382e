#include "storage/xml/save/ChartsWriter.h"

#include "model/ShapeStyle.h"

namespace XmlStorage::Save::Charts::Impl {

// The shape-style element belongs to the shape writer; until it writes
// here, a chart part's style that is not the default is not stored.
void WriteShapeStyle(Writer& /*writer*/, CContext& /*context*/, const char* /*name*/,
                     const Spreadsheet::Shapes::Style::Style& /*style*/)
{
}

} // namespace XmlStorage::Save::Charts::Impl
