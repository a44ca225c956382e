#pragma once
// A chart's own parts inside its ChartArea element: the rounded corners, the
// chart style, legend, title, plot (with its axes and chart groups), default
// text properties and 3-D view. The shape reader of a ChartArea hands them
// here and keeps the attributes and children common to every shape.

#include "storage/xml/load/LoadContext.h"

#include "foundation/SharedPtr.h"

namespace Spreadsheet {
namespace Charts {
class Area;
class AxisArray;
class LayoutItem;
class Plot;
} // namespace Charts
namespace RichText {
class Text;
}
namespace Shapes::Style {
class Style;
}
} // namespace Spreadsheet

namespace XmlStorage::Load::Charts {

// True when the attribute is the chart's own.
bool OnAreaAttribute(Spreadsheet::Charts::Area& area, Utils::CStringRef name, Utils::CStringRef value);
// True when the child is the chart's own; it has then been read.
bool OnAreaChild(Parser& parser, CContext& context, Spreadsheet::Charts::Area& area, Utils::CStringRef name);

// The layout attributes and children every layout item has; the kinds add
// their own.
class CLayoutItem : public CObject {
public:
    CLayoutItem(Parser& parser, CContext& context, Spreadsheet::Charts::LayoutItem& item)
        : CObject(parser), m_context(context), m_item(item)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;
    void OnChild(Utils::CStringRef name) override;

protected:
    CContext& m_context;
    Spreadsheet::Charts::LayoutItem& m_item;
};

namespace Impl {

// The chart's pieces that other files of the chart reader share.
void ReadShapeStyle(Parser& parser, CContext& context, Spreadsheet::Shapes::Style::Style& style);
Spreadsheet::SharedPtr<Spreadsheet::Shapes::Style::Style> ReadNewShapeStyle(Parser& parser, CContext& context);
// Replaces the text's blocks and run style with the element's.
void ReadTextOver(Parser& parser, CContext& context, Spreadsheet::RichText::Text& text);
// valueAxes: the plot's value axes, whose limits given on a value axis alone
// (without its scaling's) become its scaling's, so the rebuild at open keeps
// them.
void ReadAxes(Parser& parser, CContext& context, Spreadsheet::Charts::AxisArray& axes, bool valueAxes);
void ReadCharts(Parser& parser, CContext& context, Spreadsheet::Charts::Plot& plot);

} // namespace Impl

} // namespace XmlStorage::Load::Charts
