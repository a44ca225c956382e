#pragma once
// A chart's own parts inside its ChartArea element. The shape writer of a
// chart writes the attributes and children common to every shape, then
// these.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
namespace Charts {
class Area;
class AxisArray;
class LayoutItem;
class Plot;
} // namespace Charts
namespace Shapes::Style {
class Style;
}
} // namespace Spreadsheet

namespace XmlStorage::Save::Charts {

// roundedCorners, and plotVisibleOnly when it is off, after the common shape
// attributes.
void WriteAreaAttributes(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area);
// Plot, Legend, ChartStyle, Title, TextProps and View3D, after the common
// shape children.
void WriteAreaChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area);

namespace Impl {

// The shape style as a child of that name; nothing for the default style.
void WriteShapeStyle(Writer& writer, CContext& context, const char* name, const Spreadsheet::Shapes::Style::Style& style);
void WriteLayoutAttributes(Writer& writer, const Spreadsheet::Charts::LayoutItem& item);
void WriteLayoutChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::LayoutItem& item);
// CatAxis or ValAxis with one element per axis.
void WriteAxes(Writer& writer, CContext& context, const char* name, const Spreadsheet::Charts::AxisArray& axes);
void WriteCharts(Writer& writer, CContext& context, const Spreadsheet::Charts::Plot& plot);

} // namespace Impl

} // namespace XmlStorage::Save::Charts
