/*
 * Writes the chart groups of a plot as a Charts element, with one child per group named after its
 * kind. Control runs downwards: WriteCharts calls WriteGroup, which writes the group's attributes
 * and calls WriteSerie for each series present, and that hands name, style, data, labels, points
 * and marker to helpers. Kinds are found by visitors or dynamic casts, and a group or data set of
 * an unnamed kind is skipped whole. Groups refer to their axes by id, so the ids must be the ones
 * the axes themselves are written with.
 */
#include "storage/xml/save/ChartsWriter.h"

#include "storage/xml/save/RichTextWriter.h"

#include "model/ChartGroup.h"
#include "model/ChartPlot.h"

namespace XmlStorage::Save::Charts {

namespace chart_groups_writer_detail {

namespace C = Spreadsheet::Charts;

// Every point's text, with the kind attribute wherever the text alone
// would read back as another kind; an empty value stays an empty Pt.
void WritePoints(Writer& writer, const C::DataSet& data)
{
    // A set without points gets no Points child, while its DataSetRef or DataSetLit element is
    // still written around the gap.
    if (data.PointCount() == 0)
        return;
    writer.WriteElement("Points", [] {}, [&] {
        // A Pt carries no index, so its place in the list is the point's number and no value may
        // be skipped. The values 5, empty, 7 give three Pt elements; dropping the middle one would
        // turn point 2 into point 1.
        for (unsigned index = 0; index < data.PointCount(); ++index) {
            const _st_variant value = data.Point(index);
            writer.WriteElement("Pt", [&] { writer.WriteValueKind(value); }, [&] { writer.WriteValue(value); });
        }
    });
}

void WriteDataSet(Writer& writer, const char* name, const C::DataSet& data)
{
    // Tells a data set that refers to cells from one that holds literal values, and keeps the
    // typed pointer needed to read the reference. Both members start unset, so a set of neither
    // kind can be recognised after Accept.
    struct CKind : Spreadsheet::Visitors::Charts::DataSet {
        void Visit(const C::DataSetRef& set) override { reference = &set; }
        void Visit(const C::DataSetLit&) override { literal = true; }
        const C::DataSetRef* reference = nullptr;
        bool literal = false;
    } kind;
    data.Accept(kind);
    // Leaves before the named element is opened, so an unknown kind does not produce an empty
    // Categories or Values.
    if (!kind.reference && !kind.literal)
        return;
    writer.WriteElement(name, [] {}, [&] {
        // The points are written under a reference as well as under a literal, so the file holds
        // the values next to the reference they belong to. If both members were set, the reference
        // would win.
        if (kind.reference)
            writer.WriteElement("DataSetRef", [&] { writer.WriteAttribute("ref", kind.reference->Reference()); },
                                [&] { WritePoints(writer, data); });
        else
            writer.WriteElement("DataSetLit", [] {}, [&] { WritePoints(writer, data); });
    });
}

void WriteLabels(Writer& writer, CContext& context, const C::DataLabels::Labels& labels)
{
    writer.WriteElement("Labels",
                        [&] {
                            writer.WriteAttribute("flags", static_cast<std::int32_t>(labels.flags));
                            writer.WriteAttribute("position", static_cast<std::uint8_t>(labels.position));
                            writer.WriteAttribute("range", labels.range);
                            writer.WriteAttribute("separator", labels.separator);
                        },
                        [&] {
                            // NumFmt is written for every label set because linked has to be kept
                            // even when there is no format code. Only an empty code is left out.
                            writer.WriteElement("NumFmt", [&] {
                                if (!labels.numberFormat.code.empty())
                                    writer.WriteAttribute("code", labels.numberFormat.code);
                                writer.WriteAttribute("linked", labels.numberFormat.linked);
                            });
                            Impl::WriteShapeStyle(writer, context, "Style", labels.GetStyle());
                            Save::Impl::WriteRichText(writer, context, "TextProps", &labels.TextProps());
                        });
}

// Empty slots write nothing but keep their numbers.
void WriteDataPoints(Writer& writer, CContext& context, const C::DataPoints& points)
{
    writer.WriteElement("DataPoints", [] {}, [&] {
        for (unsigned slot = 0; slot < points.Count(); ++slot) {
            const auto& point = points.Item(slot);
            if (!point)
                continue;
            writer.WriteElement("Pt",
                                [&] {
                                    // The slot number is written out because skipped slots leave
                                    // gaps in the list. With only slots 0 and 3 filled, the two Pt
                                    // elements carry index 0 and 3, and their places alone would
                                    // say 0 and 1.
                                    writer.WriteAttribute("index", static_cast<std::int32_t>(slot));
                                    // Zero is left out, so a missing explosion has to be read as
                                    // 0. The serie's own explosion follows the same rule.
                                    if (point->explosion != 0)
                                        writer.WriteAttribute("explosion", point->explosion);
                                },
                                [&] { Impl::WriteShapeStyle(writer, context, "Style", point->GetStyle()); });
        }
    });
}

void WriteMarker(Writer& writer, CContext& context, const C::Marker& marker)
{
    writer.WriteElement("Marker",
                        [&] {
                            writer.WriteAttribute("size", marker.size);
                            writer.WriteAttribute("symbol", marker.symbol);
                        },
                        [&] {
                            // The style is optional; a marker without one still keeps its size and
                            // symbol.
                            if (marker.style)
                                Impl::WriteShapeStyle(writer, context, "Style", *marker.style);
                        });
}

void WriteSerie(Writer& writer, CContext& context, const C::Serie& serie)
{
    writer.WriteElement("Serie",
                        [&] {
                            writer.WriteAttribute("index", serie.index);
                            writer.WriteAttribute("order", serie.order);
                            if (serie.explosion != 0)
                                writer.WriteAttribute("explosion", serie.explosion);
                        },
                        [&] {
                            // The name is passed on without a test here, unlike the parts below,
                            // which may be null and are checked before they are dereferenced.
                            Save::Impl::WriteRichText(writer, context, "Name", &serie.Name());
                            if (serie.style)
                                Impl::WriteShapeStyle(writer, context, "Style", *serie.style);
                            if (serie.Categories())
                                WriteDataSet(writer, "Categories", *serie.Categories());
                            if (serie.Values())
                                WriteDataSet(writer, "Values", *serie.Values());
                            if (serie.Labels())
                                WriteLabels(writer, context, *serie.Labels());
                            // Tested here because WriteDataPoints opens its element before it
                            // looks at the slots, so a serie without slots would otherwise get an
                            // empty DataPoints. Count includes empty slots, so a serie whose slots
                            // are all empty still gets the element.
                            if (serie.Points().Count() != 0)
                                WriteDataPoints(writer, context, serie.Points());
                            if (serie.GetMarker())
                                WriteMarker(writer, context, *serie.GetMarker());
                        });
}

// The group's element name: the last visit is the most derived kind, so a
// 3-D pie is written once, as Pie3D.
class CKindName : public Spreadsheet::Visitors::Chart {
public:
    void Visit(const C::Bar&) override { name = "Bar"; }
    void Visit(const C::Line&) override { name = "Line"; }
    void Visit(const C::Pie&) override { name = "Pie"; }
    void Visit(const C::Pie3D&) override { name = "Pie3D"; }
    void Visit(const C::Scatter&) override { name = "Scatter"; }
    // Null until a visit names the kind; WriteGroup then writes nothing for the group, its series
    // included.
    const char* name = nullptr;
};

void WriteGroup(Writer& writer, CContext& context, const C::Chart& group)
{
    CKindName kind;
    group.Accept(kind);
    if (!kind.name)
        return;
    // The casts are independent and give null when the group is not of that type. A group takes
    // the attributes of each type it matches, so the blocks below can add up for one element.
    const auto* chart2D = dynamic_cast<const C::Chart2D*>(&group);
    const auto* bar = dynamic_cast<const C::Bar*>(&group);
    const auto* scatter = dynamic_cast<const C::Scatter*>(&group);
    writer.WriteElement(kind.name,
                        [&] {
                            writer.WriteAttribute("varyColors", group.varyColors);
                            if (chart2D) {
                                // The axis is referred to by the same id that WriteAxisAttributes
                                // writes on the axis element, which is what links the two on a
                                // load. A group without that axis gets no attribute.
                                if (const C::Axis* axis = group.CategoryAxis())
                                    writer.WriteAttribute("catAxis", axis->id);
                                writer.WriteAttribute("group", chart2D->grouping);
                                if (const C::Axis* axis = group.ValueAxis())
                                    writer.WriteAttribute("valAxis", axis->id);
                            }
                            if (bar) {
                                writer.WriteAttribute("bar", bar->horizontal);
                                // A gap or overlap of 0 is left out, so a missing attribute stands
                                // for 0. Negative values differ from 0 and are written.
                                if (bar->gapWidth != 0)
                                    writer.WriteAttribute("gap", bar->gapWidth);
                                if (bar->overlap != 0)
                                    writer.WriteAttribute("overlap", bar->overlap);
                            }
                            if (scatter)
                                writer.WriteAttribute("scatterStyle", static_cast<std::uint8_t>(scatter->scatterStyle));
                        },
                        [&] {
                            const C::Series& series = group.GetSeries();
                            // Returns from the children step only: the group's element and
                            // attributes are kept, without a Series child.
                            if (series.Count() == 0)
                                return;
                            writer.WriteElement("Series", [] {}, [&] {
                                for (const auto& serie : series)
                                    if (serie)
                                        WriteSerie(writer, context, *serie);
                            });
                        });
}

} // namespace chart_groups_writer_detail

namespace Impl {

void WriteCharts(Writer& writer, CContext& context, const Spreadsheet::Charts::Plot& plot)
{
    // The Charts element is written even for a plot with no groups, and null groups inside it are
    // passed over.
    writer.WriteElement("Charts", [] {}, [&] {
        for (const auto& group : plot)
            if (group)
                chart_groups_writer_detail::WriteGroup(writer, context, *group);
    });
}

} // namespace Impl

} // namespace XmlStorage::Save::Charts
