/*
 * Writes a chart's axis arrays as XML, with one child element per axis, named Cat, Val or Date
 * after the axis's kind. WriteAxes opens the container and passes each axis that is present to
 * WriteAxis, which finds the kind through a visitor. The element is then filled in two steps,
 * attributes first and children second. Attributes shared by the axes come first, followed by
 * those that only dynamic or date axes have. An axis that the visitor cannot name is left out.
 */
#include "storage/xml/save/ChartsWriter.h"

#include "storage/xml/save/RichTextWriter.h"

#include "model/ChartAxis.h"

namespace XmlStorage::Save::Charts {

namespace chart_axes_writer_detail {

namespace C = Spreadsheet::Charts;

void WriteAxisAttributes(Writer& writer, const C::Axis& axis)
{
    Impl::WriteLayoutAttributes(writer, axis);
    writer.WriteAttribute("crossAx", axis.crossAx);
    writer.WriteAttribute("crossBetween", axis.crossBetween);
    writer.WriteAttribute("deleted", axis.deleted);
    writer.WriteAttribute("id", axis.id);
    writer.WriteAttribute("flags", static_cast<std::int32_t>(axis.Flags()));
    writer.WriteAttribute("majorTickMark", axis.majorTickMark);
    writer.WriteAttribute("minorTickMark", axis.minorTickMark);
    writer.WriteAttribute("numFmt", axis.NumberFormat());
    writer.WriteAttribute("srcLnk", axis.sourceLinked);
    writer.WriteAttribute("tickLabelPosition", axis.tickLabelPosition);
}

void WriteDynamicAttributes(Writer& writer, const C::AxisDynamic& axis)
{
    writer.WriteAttribute("baseUnit", axis.baseUnit);
    writer.WriteAttribute("majorUnit", axis.majorUnit);
    // An axis without a maximum gets no max attribute, which keeps it apart from one whose maximum
    // is 0. The same holds for min.
    if (axis.HasMaximum())
        writer.WriteAttribute("max", axis.Maximum());
    if (axis.HasMinimum())
        writer.WriteAttribute("min", axis.Minimum());
    writer.WriteAttribute("minorUnit", axis.minorUnit);
}

void WriteAxisChildren(Writer& writer, CContext& context, const C::Axis& axis)
{
    Impl::WriteLayoutChildren(writer, context, axis);
    if (axis.majorGridLines)
        Impl::WriteShapeStyle(writer, context, "MajorGridLines", *axis.majorGridLines);
    const C::AxisScaling& scaling = axis.Scaling();
    writer.WriteElement("Scaling", [&] {
        // Each scaling value is tested before it is dereferenced, so an unset one leaves no
        // attribute. The Scaling element is written even when all three are unset.
        if (scaling.Max())
            writer.WriteAttribute("max", *scaling.Max());
        if (scaling.Min())
            writer.WriteAttribute("min", *scaling.Min());
        if (scaling.Orientation())
            writer.WriteAttribute("orientation", *scaling.Orientation());
    });
    Save::Impl::WriteRichText(writer, context, "TextProps", &axis.TextProps());
}

// The element of the axis's kind: the last visit is the most derived.
class CAxisVisitor : public Spreadsheet::Visitors::Charts::Axis {
public:
    void Visit(const C::AxisCat&) override { name = "Cat"; }
    void Visit(const C::AxisVal&) override { name = "Val"; }
    void Visit(const C::AxisDate&) override { name = "Date"; }
    // Stays null until one of the visits runs, and WriteAxis takes null as a kind it has no
    // element for.
    const char* name = nullptr;
};

void WriteAxis(Writer& writer, CContext& context, const C::Axis& axis)
{
    CAxisVisitor kind;
    axis.Accept(kind);
    if (!kind.name)
        return;
    // A cast gives null when the axis is not of that kind. The two results are tested separately,
    // not as alternatives, so an axis that is both dynamic and a date axis gets both sets of
    // attributes.
    const auto* dynamic = Spreadsheet::Cast::To<C::AxisDynamic>(&axis);
    const auto* date = Spreadsheet::Cast::To<C::AxisDate>(&axis);
    writer.WriteElement(kind.name,
                        [&] {
                            WriteAxisAttributes(writer, axis);
                            if (dynamic)
                                WriteDynamicAttributes(writer, *dynamic);
                            if (date) {
                                writer.WriteAttribute("baseUnitType", date->BaseUnitType());
                                writer.WriteAttribute("majorUnitType", date->MajorUnitType());
                            }
                        },
                        [&] { WriteAxisChildren(writer, context, axis); });
}

} // namespace chart_axes_writer_detail

namespace Impl {

void WriteAxes(Writer& writer, CContext& context, const char* name, const Spreadsheet::Charts::AxisArray& axes)
{
    // The container is written even when no slot holds an axis.
    writer.WriteElement(name, [] {}, [&] {
        for (const auto& axis : axes)
            if (axis)
                chart_axes_writer_detail::WriteAxis(writer, context, *axis);
    });
}

} // namespace Impl

} // namespace XmlStorage::Save::Charts
