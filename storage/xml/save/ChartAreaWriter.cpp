/*
 * Writes the content of a chart area: plot, legend, styles, title, text properties and the 3D
 * view. WriteAreaAttributes and WriteAreaChildren are two halves for an element that the caller
 * opens, attributes first. Plot, legend and title are layout items and share the pair
 * WriteLayoutAttributes and WriteLayoutChildren. Both must be called for an item, because its
 * layout mode is told by the two together.
 */
#include "storage/xml/save/ChartsWriter.h"

#include "storage/xml/save/RichTextWriter.h"

#include "model/ChartArea.h"

namespace XmlStorage::Save::Charts {

namespace chart_area_writer_detail {

namespace C = Spreadsheet::Charts;

// Turns the reference into the pointer that WriteRichText takes, so the callers here cannot pass
// null.
void WriteText(Writer& writer, CContext& context, const char* name, const Spreadsheet::RichText::Text& text)
{
    Save::Impl::WriteRichText(writer, context, name, &text);
}

void WriteLegend(Writer& writer, CContext& context, const C::Legend& legend)
{
    // The layout part comes first among the children, as in the title and the plot, and the item's
    // own parts follow it.
    writer.WriteElement("Legend", [&] { Impl::WriteLayoutAttributes(writer, legend); },
                        [&] {
                            Impl::WriteLayoutChildren(writer, context, legend);
                            WriteText(writer, context, "TextProps", legend.TextProps());
                        });
}

void WriteTitle(Writer& writer, CContext& context, const C::Title& title)
{
    writer.WriteElement("Title", [&] { Impl::WriteLayoutAttributes(writer, title); },
                        [&] {
                            Impl::WriteLayoutChildren(writer, context, title);
                            // TextProps and Text have the same form and differ only in the
                            // element's name, so the names must not be swapped.
                            WriteText(writer, context, "TextProps", title.TextProps());
                            WriteText(writer, context, "Text", title.Text());
                        });
}

// Axes and groups only with at least one group: axes alone draw nothing.
void WritePlot(Writer& writer, CContext& context, const C::Plot& plot)
{
    writer.WriteElement("Plot", [&] { Impl::WriteLayoutAttributes(writer, plot); },
                        [&] {
                            Impl::WriteLayoutChildren(writer, context, plot);
                            // Leaves only the children function: a plot without groups still has
                            // its element, its layout and its style.
                            if (plot.Count() == 0)
                                return;
                            // Each kind of axis is written only if there is one, and both kinds
                            // come before the groups.
                            if (plot.CategoryAxes().Count() != 0)
                                Impl::WriteAxes(writer, context, "CatAxis", plot.CategoryAxes());
                            if (plot.ValueAxes().Count() != 0)
                                Impl::WriteAxes(writer, context, "ValAxis", plot.ValueAxes());
                            Impl::WriteCharts(writer, context, plot);
                        });
}

void WriteStyleElement(Writer& writer, CContext& context, const char* name, const C::Style::Element& element)
{
    writer.WriteElement(name, [] {}, [&] {
        // A default font is left out, so a missing DefRPr stands for the default. The shape style
        // is passed on in either case.
        if (!element.Font().IsDefault())
            Save::Impl::RichText::WriteStyle(writer, element.Font(), "DefRPr");
        Impl::WriteShapeStyle(writer, context, "Style", element.ShapeStyle());
    });
}

void WriteChartStyle(Writer& writer, CContext& context, const C::Style::Style& style)
{
    writer.WriteElement("ChartStyle", [] {}, [&] {
        // The element names differ from the model's: Axis holds the style of the body text, and
        // Area that of the chart area.
        WriteStyleElement(writer, context, "Area", style.ChartArea());
        WriteStyleElement(writer, context, "Axis", style.BodyText());
        WriteStyleElement(writer, context, "Title", style.TitleText());
    });
}

void WriteView3D(Writer& writer, const C::View3D& view)
{
    // These values are written without a test for defaults; a chart without a 3D view leaves out
    // the whole element instead.
    writer.WriteElement("View3D", [&] {
        writer.WriteAttribute("depthPercent", view.depthPercent);
        writer.WriteAttribute("hPercent", view.heightPercent);
        writer.WriteAttribute("perspective", view.perspective);
        writer.WriteAttribute("rAngAx", view.rightAngleAxes);
        writer.WriteAttribute("rotX", view.rotX);
        writer.WriteAttribute("rotY", view.rotY);
    });
}

} // namespace chart_area_writer_detail

void WriteAreaAttributes(Writer& writer, CContext& /*context*/, const Spreadsheet::Charts::Area& area)
{
    // Written for every area, unlike plotVisibleOnly, whose absence stands for true.
    writer.WriteAttribute("roundedCorners", area.roundedCorners);
    // Written only when a chart plots hidden cells too, so that books of
    // the usual charts keep their text.
    if (!area.plotVisibleOnly)
        writer.WriteAttribute("plotVisibleOnly", false);
}

void WriteAreaChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::Area& area)
{
    using namespace chart_area_writer_detail;
    // The children go out in a fixed order, with the area's own text properties after those of its
    // parts.
    WritePlot(writer, context, area.GetPlot());
    WriteLegend(writer, context, area.GetLegend());
    WriteChartStyle(writer, context, area.ChartStyle());
    WriteTitle(writer, context, area.GetTitle());
    WriteText(writer, context, "TextProps", area.TextProps());
    // The view is optional and null when the chart has none.
    if (area.GetView3D())
        WriteView3D(writer, *area.GetView3D());
}

namespace Impl {

void WriteLayoutAttributes(Writer& writer, const Spreadsheet::Charts::LayoutItem& item)
{
    // The manual mode is not named here, because the Fixed child written by WriteLayoutChildren
    // already shows it. For any other mode the attribute is written and Fixed is missing.
    if (item.LayoutMode() != Spreadsheet::Charts::LayoutItem::LayoutManual)
        writer.WriteAttribute("layout", item.LayoutMode());
    writer.WriteAttribute("overlay", item.overlay);
}

void WriteLayoutChildren(Writer& writer, CContext& context, const Spreadsheet::Charts::LayoutItem& item)
{
    // The same test as in WriteLayoutAttributes, the other way round; if only one of them changed,
    // an item could lose its mode or state it twice.
    if (item.LayoutMode() == Spreadsheet::Charts::LayoutItem::LayoutManual) {
        const Spreadsheet::Charts::ManualLayout& layout = item.Layout();
        writer.WriteElement("Fixed", [&] {
            // Each of the four measures goes with a mode of its own: hMode with height, lMode with
            // left, tMode with top and wMode with width.
            writer.WriteAttribute("height", layout.height);
            writer.WriteAttribute("hMode", layout.hMode);
            writer.WriteAttribute("left", layout.left);
            writer.WriteAttribute("lMode", layout.lMode);
            writer.WriteAttribute("tMode", layout.tMode);
            writer.WriteAttribute("top", layout.top);
            writer.WriteAttribute("width", layout.width);
            writer.WriteAttribute("wMode", layout.wMode);
        });
    }
    // The shape style does not depend on the layout mode, so it follows in both cases.
    WriteShapeStyle(writer, context, "Style", item.ShapeStyle());
}

} // namespace Impl

} // namespace XmlStorage::Save::Charts
