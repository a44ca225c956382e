#include "storage/xml/save/ChartsWriter.h"

#include "storage/xml/save/ShapePartsWriter.h"

namespace XmlStorage::Save::Charts::Impl {

// A chart part's style is a shape style, under the name its part gives it.
void WriteShapeStyle(Writer& writer, CContext& /*context*/, const char* name,
                     const Spreadsheet::Shapes::Style::Style& style)
{
    Save::Impl::WriteShapeStyle(writer, style, name);
}

} // namespace XmlStorage::Save::Charts::Impl
