// The series of a chart group (name, data, marker, labels, points, look)
// and the axes of a plot area (ids, position, scaling, units, ticks, number
// format, gridlines, look).

#include "storage/xlsx/ChartPart.h"
#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/StylesPart.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"
#include "foundation/Console.h"
#include "foundation/SharedPtr.h"
#include "foundation/Units.h"
#include "foundation/Variant.h"
#include "model/Book.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartSeries.h"
#include "model/Color.h"
#include "model/Factory.h"
#include "model/ShapeStyle.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Xlsm {

using Xml::ChartNs;
using Xml::CElement;
namespace C = Spreadsheet::Charts;
namespace SStyle = Spreadsheet::Shapes::Style;
using Spreadsheet::SharedPtr;

namespace {

// The light grey, one screen pixel wide, of an axis or gridline the file
// gives no line.
constexpr uint32_t kXlsxAxisGray = Spreadsheet::MakeColorRef(161, 163, 165);

// Gives the style a new line of its own, so later changes to one axis or gridline do not reach
// another. Used only where the file has no c:spPr, since it replaces the line in the style.
void XlsxDefaultAxisLine(SStyle::Style& style)
{
    auto line = Spreadsheet::MakeShared<SStyle::Line>();
    line->SetColor(Spreadsheet::Color::FromRgb(kXlsxAxisGray));
    line->width = Spreadsheet::Defaults::LineWidth(1);
    style.SetLine(line);
}

// Blanks around the number are trimmed first, as XML Schema allows them in numeric values.
double XlsxChartDouble(const CElement& element)
{
    const std::string text = element.AttributeOr(Xml::NoNs, "val");
    return Utils::StringToDouble(Utils::CStringRef(Xml::SchemaTrimmed(text)));
}

// Makes a separate style for each call, for the owners that hold a style by pointer: series and
// markers. Labels, points and axes have a style already, and theirs is filled in place.
SharedPtr<SStyle::Style> XlsxNewChartStyle(CXlsmStgLoader& loader, const CElement& properties)
{
    auto style = Spreadsheet::MakeShared<SStyle::Style>();
    Load::Shapes::Impl::Style(loader, properties, *style, nullptr);
    return style;
}

C::NumberFormat XlsxChartNumberFormat(const CElement& element)
{
    C::NumberFormat format;
    format.code = Xml::Wide(element.AttributeOr(Xml::NoNs, "formatCode"));
    // Labels count as linked to the source format when sourceLinked is missing. The axis format in
    // XlsxAxisChild differs: there a missing attribute leaves the axis as it was.
    format.linked = Xml::ToBool(element.AttributeOr(Xml::NoNs, "sourceLinked"), true);
    return format;
}

// The formula of a reference (the cells give the values, so the cache is
// not read), or the points of a literal in document order.
SharedPtr<C::DataSet> XlsxDataSet(const CElement& element, const Spreadsheet::Book& book)
{
    // Stays empty when no known kind of data is found; Serie tests for that and then neither sets
    // nor binds anything. If several are given, the last one counts.
    SharedPtr<C::DataSet> result;
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "numRef") || child.Is(ChartNs, "strRef")) {
            const std::u16string formula = Xml::Wide(child.Child(ChartNs, "f").Text());
            result = SharedPtr<C::DataSet>::Adopt(Spreadsheet::Factory::Current().CreateDataSetRef(formula));
        } else if (child.Is(ChartNs, "numLit") || child.Is(ChartNs, "strLit")) {
            // Points of c:numLit and c:strLit go through the same parse, so both kinds end up in
            // one list of variants.
            auto literal = Spreadsheet::MakeShared<C::DataSetLit>();
            for (const CElement& item : child.Children()) {
                if (item.Is(ChartNs, "pt")) {
                    _st_variant value;
                    uint16_t format = 0xFFFF;
                    // The book's date system is passed along because the serial number of a date
                    // depends on it. The format variable is needed for the call only and is not
                    // read afterwards.
                    Utils::ParseValue(value, Xml::Wide(item.Child(ChartNs, "v").Text()), format,
                                      Utils::DateSystemOffset(book.UsesDate1904()));
                    literal->Values().Insert(value);
                } else if (item.Is(ChartNs, "formatCode")) {
                    literal->formatCode = Xml::Wide(item.Text());
                }
            }
            result = literal;
        }
    }
    return result;
}

SharedPtr<C::Marker> XlsxMarker(CXlsmStgLoader& loader, const CElement& element)
{
    // A marker's size is its width in points, 5 when the file gives none;
    // the model keeps half the width in thousandths of an inch.
    const auto halfWidth = [](std::int64_t points) {
        // Half of points/72 inch in thousandths is points*1000/144, and adding 72, half the
        // divisor, rounds to the nearest. 5 points give (5000+72)/144 = 35. The clamp turns
        // negative sizes into 0 and holds the result at 500 or less.
        return static_cast<std::int32_t>((std::clamp<std::int64_t>(points, 0, 72) * 1000 + 72) / 144);
    };
    auto marker = Spreadsheet::MakeShared<C::Marker>();
    // Set before the children are read, so that a c:size replaces it.
    marker->size = halfWidth(5);
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "size")) {
            marker->size = halfWidth(Load::Charts::Value(child));
        } else if (child.Is(ChartNs, "symbol")) {
            static const std::pair<const char*, int32_t> symbols[] = {
                {"circle", 2}, {"diamond", 3}, {"square", 1}, {"triangle", 4}, {"x", 5}};
            // Cleared first, so "none" and symbols not in the table end as 0. Without a c:symbol
            // the model's default stays.
            marker->symbol = 0;
            for (const auto& [name, symbol] : symbols)
                if (Load::Charts::ValueIs(child, name))
                    marker->symbol = symbol;
        } else if (child.Is(ChartNs, "spPr")) {
            marker->style = XlsxNewChartStyle(loader, child);
        }
    }
    return marker;
}

// Compares the whole text, so "b" does not match "below" and the sequence of the table does not
// matter.
int32_t XlsxLabelPosition(const CElement& element)
{
    static const std::pair<const char*, int32_t> positions[] = {
        {"above", 9}, {"bestFit", 1}, {"b", 2}, {"below", 16}, {"ctr", 3}, {"inBase", 4},
        {"inEnd", 5}, {"l", 6},       {"outEnd", 7}, {"r", 8}, {"t", 17}};
    for (const auto& [name, position] : positions)
        if (Load::Charts::ValueIs(element, name))
            return position;
    // An unknown position is treated as "ctr".
    return 3;
}

SharedPtr<C::DataLabels::Labels> XlsxDataLabels(CXlsmStgLoader& loader, const CElement& element)
{
    auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
    // One bit for each switch. An element touches its own bit only, so they may come in any order:
    // showCatName and showVal on give 2 + 64 = 66, and turning showVal off leaves 2. Bit 0x80 is
    // kept for the label range below.
    static const std::pair<const char*, uint32_t> shown[] = {
        {"showBubbleSize", 1}, {"showCatName", 2}, {"showLeaderLines", 4}, {"showLegendKey", 8},
        {"showPercent", 16},   {"showSerName", 32}, {"showVal", 64}};
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "dLblPos")) {
            labels->position = XlsxLabelPosition(child);
        } else if (child.Is(ChartNs, "extLst")) {
            for (const CElement& extension : child.Children(ChartNs, "ext")) {
                // Decides only whether range texts are shown. The range itself is read from the
                // extensions of the series, in XlsxLabelRange.
                if (const CElement range = extension.Child(Xml::Chart2012Ns, "showDataLabelsRange")) {
                    if (Load::Charts::Flag(range))
                        labels->flags |= 0x80;
                    else
                        labels->flags &= ~0x80u;
                }
                if (const CElement properties = extension.Child(Xml::Chart2012Ns, "spPr")) {
                    // The geometry must be reset before the style is read, or the reset would wipe
                    // out what the extension's c:spPr sets.
                    labels->GetStyle().SetGeometry(0);
                    Load::Shapes::Impl::Style(loader, properties, labels->GetStyle(), nullptr);
                }
            }
        } else if (child.Is(ChartNs, "numFmt")) {
            labels->numberFormat = XlsxChartNumberFormat(child);
        } else if (child.Is(ChartNs, "separator")) {
            labels->SetSeparator(Xml::Wide(child.Text()));
        } else if (child.Is(ChartNs, "spPr")) {
            Load::Shapes::Impl::Style(loader, child, labels->GetStyle(), nullptr);
        } else if (child.Is(ChartNs, "txPr")) {
            Load::Text::Rich(child, labels->TextProps(), loader.budget);
        } else {
            // Children that match no name in the table change nothing.
            for (const auto& [name, bit] : shown) {
                if (!child.Is(ChartNs, name))
                    continue;
                // An explicit false clears the bit and is not just skipped, so it also overrides a
                // bit the new labels start with.
                if (Load::Charts::Flag(child))
                    labels->flags |= bit;
                else
                    labels->flags &= ~bit;
            }
        }
    }
    return labels;
}

// A point names its slot: one for a taken slot replaces what is there
// rather than pushing the later points on, so points given in any order
// land where their indexes say. Indexes past the bound are dropped.
void XlsxDataPoint(CXlsmStgLoader& loader, const CElement& element, C::Serie& serie)
{
    // The point is read in full before it is placed, because c:idx decides its slot and may be
    // absent.
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    int32_t index = -1;
    bool indexed = false;
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "spPr")) {
            Load::Shapes::Impl::Style(loader, child, point->GetStyle(), nullptr);
        } else if (child.Is(ChartNs, "idx")) {
            index = Load::Charts::Value(child);
            indexed = true;
        } else if (child.Is(ChartNs, "explosion")) {
            point->explosion = Load::Charts::Value(child);
        }
    }
    C::DataPoints& points = serie.Points();
    // Without an index the point simply goes to the end.
    if (!indexed) {
        points.Insert(point);
        return;
    }
    if (index < 0 || index > Load::Charts::kMaxDataPointIndex)
        return;
    const auto slot = static_cast<unsigned>(index);
    // Removing the old point and inserting at the same slot keeps the count, so a replacement
    // costs nothing from the budget.
    if (slot < points.Count()) {
        points.RemoveAt(slot);
    } else {
        // Counts the new point and the empty slots before it: slot 9 with 4 points present needs 9
        // + 1 - 4 = 6.
        const size_t growth = slot + size_t{1} - points.Count();
        // The allowance sits in the loader and is shared by the series it reads, so many small
        // series cannot add up to more than the bound. A point that does not fit is dropped and
        // leaves the allowance as it was.
        if (growth > loader.chartPointSlots)
            return;
        loader.chartPointSlots -= growth;
    }
    points.Insert(point, slot);
}

void XlsxLabelRange(const CElement& extensions, C::Serie& serie)
{
    for (const CElement& extension : extensions.Children(ChartNs, "ext")) {
        const CElement range = extension.Child(Xml::Chart2012Ns, "dataLabelsRange");
        // Missing elements give an empty text all along the chain, so the test below also covers
        // extensions of other kinds.
        const std::u16string formula = Xml::Wide(range.Child(Xml::Chart2012Ns, "f").Text());
        if (formula.empty())
            continue;
        // A series may have a label range without c:dLbls; the range needs labels to be kept in.
        // Labels already read are kept and only completed, which works because c:extLst stands
        // last in a c:ser.
        if (!serie.Labels())
            serie.SetLabels(Spreadsheet::MakeShared<C::DataLabels::Labels>());
        serie.Labels()->SetRange(formula);
    }
}

// A date setting on another axis is reported and skipped: the rest of the
// axis, the chart and the book still load.
C::AxisDate* XlsxDateAxis(CXlsmStgLoader& loader, C::Axis& axis)
{
    // Returns null after reporting, and the caller must then leave both the unit and its flag
    // alone.
    auto* date = dynamic_cast<C::AxisDate*>(&axis);
    if (!date)
        loader.book.GetConsole().WriteLine(u"Load::Axis: Date axis expected");
    return date;
}

// The codes rise with the length of the unit; 0 stands for a text that is none of the three.
int32_t XlsxTimeUnit(const CElement& element)
{
    if (Load::Charts::ValueIs(element, "days"))
        return 1;
    if (Load::Charts::ValueIs(element, "months"))
        return 2;
    if (Load::Charts::ValueIs(element, "years"))
        return 3;
    return 0;
}

// Shared by major and minor ticks; "none" and unknown texts give 0.
uint8_t XlsxTickMark(const CElement& element)
{
    if (Load::Charts::ValueIs(element, "in"))
        return 1;
    if (Load::Charts::ValueIs(element, "out"))
        return 2;
    if (Load::Charts::ValueIs(element, "cross"))
        return 3;
    return 0;
}

// A bound is set only when the file names it, so an axis without c:min or c:max keeps what its
// scaling had.
void XlsxScaling(const CElement& element, C::AxisScaling& scaling)
{
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "orientation"))
            scaling.SetOrientation(static_cast<uint8_t>(Load::Charts::ValueIs(child, "maxMin") ? 1 : 0));
        else if (child.Is(ChartNs, "min"))
            scaling.SetMin(XlsxChartDouble(child));
        else if (child.Is(ChartNs, "max"))
            scaling.SetMax(XlsxChartDouble(child));
    }
}

// Applies one child of an axis element. For units the value and a flag bit are written together,
// the bit marking that the file gave the unit; or-ing it in keeps the bits of units read earlier.
// A major and a minor unit together add 8 + 0x10 = 0x18.
void XlsxAxisChild(CXlsmStgLoader& loader, const CElement& child, C::Axis& axis)
{
    // Null for axes without numeric units. c:majorUnit and its kin are then passed over without a
    // message, unlike the date units.
    auto* dynamic = dynamic_cast<C::AxisDynamic*>(&axis);
    if (child.Is(ChartNs, "axId")) {
        axis.id = Load::Charts::AxisId(child);
    } else if (child.Is(ChartNs, "crossAx")) {
        axis.crossAx = Load::Charts::AxisId(child);
    } else if (child.Is(ChartNs, "axPos")) {
        static const std::pair<const char*, int32_t> positions[] = {{"b", 2}, {"t", 1}, {"l", 3}, {"r", 4}};
        // Stays 0 when the side is not in the table, and is stored even then.
        int32_t position = 0;
        for (const auto& [name, value] : positions)
            if (Load::Charts::ValueIs(child, name))
                position = value;
        axis.SetLayoutMode(position);
    } else if (child.Is(ChartNs, "baseTimeUnit")) {
        if (C::AxisDate* date = XlsxDateAxis(loader, axis)) {
            date->SetBaseUnitType(XlsxTimeUnit(child));
            // Inside the test, so the bit is not set on an axis that is no date axis.
            axis.SetFlags(axis.Flags() | 0x20);
        }
    } else if (child.Is(ChartNs, "majorTimeUnit")) {
        if (C::AxisDate* date = XlsxDateAxis(loader, axis)) {
            date->SetMajorUnitType(XlsxTimeUnit(child));
            axis.SetFlags(axis.Flags() | 0x40);
        }
    } else if (child.Is(ChartNs, "baseUnit")) {
        if (dynamic) {
            dynamic->baseUnit = XlsxChartDouble(child);
            axis.SetFlags(axis.Flags() | 4);
        }
    } else if (child.Is(ChartNs, "majorUnit")) {
        if (dynamic) {
            dynamic->majorUnit = XlsxChartDouble(child);
            axis.SetFlags(axis.Flags() | 8);
        }
    } else if (child.Is(ChartNs, "minorUnit")) {
        if (dynamic) {
            dynamic->minorUnit = XlsxChartDouble(child);
            axis.SetFlags(axis.Flags() | 0x10);
        }
    } else if (child.Is(ChartNs, "crossBetween")) {
        // Other texts leave the axis's setting alone, as there is no final else.
        if (Load::Charts::ValueIs(child, "midCat"))
            axis.crossBetween = 2;
        else if (Load::Charts::ValueIs(child, "between"))
            axis.crossBetween = 1;
    } else if (child.Is(ChartNs, "delete")) {
        axis.deleted = Load::Charts::Flag(child);
    } else if (child.Is(ChartNs, "numFmt")) {
        axis.SetNumberFormat(Xml::Wide(child.AttributeOr(Xml::NoNs, "formatCode")));
        // Only a sourceLinked that is present changes the field; one that cannot be read as a
        // Boolean counts as false.
        if (const auto linked = child.Attribute(Xml::NoNs, "sourceLinked"))
            axis.sourceLinked = Xml::ToBool(*linked, false);
    } else if (child.Is(ChartNs, "majorGridlines")) {
        // The presence of the element is what switches the gridlines on, so a style is made even
        // when it is empty, and then gets the default grey line.
        auto style = Spreadsheet::MakeShared<SStyle::Style>();
        if (const CElement properties = child.Child(ChartNs, "spPr"))
            Load::Shapes::Impl::Style(loader, properties, *style, nullptr);
        else
            XlsxDefaultAxisLine(*style);
        axis.majorGridLines = style;
    } else if (child.Is(ChartNs, "majorTickMark")) {
        axis.majorTickMark = XlsxTickMark(child);
    } else if (child.Is(ChartNs, "minorTickMark")) {
        axis.minorTickMark = XlsxTickMark(child);
    } else if (child.Is(ChartNs, "scaling")) {
        XlsxScaling(child, axis.Scaling());
    } else if (child.Is(ChartNs, "spPr")) {
        Load::Shapes::Impl::Style(loader, child, axis.ShapeStyle(), nullptr);
    } else if (child.Is(ChartNs, "tickLblPos")) {
        static const std::pair<const char*, uint8_t> positions[] = {
            {"high", 1}, {"low", 2}, {"nextTo", 3}, {"none", 4}};
        // An unknown text matches nothing and leaves the 3 that Axis set before reading the
        // children.
        for (const auto& [name, value] : positions)
            if (Load::Charts::ValueIs(child, name))
                axis.tickLabelPosition = value;
    } else if (child.Is(ChartNs, "txPr")) {
        Load::Text::Rich(child, axis.TextProps(), loader.budget);
    }
}

} // namespace

void Load::Charts::Serie(CXlsmStgLoader& loader, const CElement& element, C::Chart& group)
{
    auto serie = SharedPtr<C::Serie>::Adopt(Spreadsheet::Factory::Current().CreateSerie());
    // The factory may give no series; the group is then left without an entry for this element.
    if (!serie)
        return;
    // Joins the group before its children are read, so that formulas bound below can reach the
    // book through the group and plot. A series that turns out nearly empty therefore still stays
    // in the group.
    group.GetSeries().Insert(serie);
    // The c:tx element is held back until the loop is done, so the name is set last wherever it
    // stands among the children.
    CElement name;
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "idx")) {
            serie->index = Value(child);
        } else if (child.Is(ChartNs, "order")) {
            // Used by OrderSeries once the whole group is read; c:idx plays no part in the
            // sequence.
            serie->order = Value(child);
        } else if (child.Is(ChartNs, "cat") || child.Is(ChartNs, "xVal")) {
            // Scatter charts call their data xVal and yVal; they go into the same two places as
            // categories and values.
            if (SharedPtr<C::DataSet> data = XlsxDataSet(child, loader.book)) {
                serie->SetCategories(data);
                // Binding takes no argument and works on the data set just stored, so it has to
                // follow SetCategories. The same holds for the values below.
                serie->BindCategories();
            }
        } else if (child.Is(ChartNs, "val") || child.Is(ChartNs, "yVal")) {
            if (SharedPtr<C::DataSet> data = XlsxDataSet(child, loader.book)) {
                serie->SetValues(data);
                serie->BindValues();
            }
        } else if (child.Is(ChartNs, "marker")) {
            serie->SetMarker(XlsxMarker(loader, child));
        } else if (child.Is(ChartNs, "dLbls")) {
            serie->SetLabels(XlsxDataLabels(loader, child));
        } else if (child.Is(ChartNs, "explosion")) {
            serie->explosion = Value(child);
        } else if (child.Is(ChartNs, "extLst")) {
            XlsxLabelRange(child, *serie);
        } else if (child.Is(ChartNs, "spPr")) {
            serie->style = XlsxNewChartStyle(loader, child);
        } else if (child.Is(ChartNs, "dPt")) {
            XlsxDataPoint(loader, child, *serie);
        } else if (child.Is(ChartNs, "tx")) {
            name = child;
        }
    }
    // Still the empty element when there was no c:tx, and the series then gets no name here.
    if (name) {
        auto text = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
        Load::Text::ChartText(name, *text, loader.book, loader.budget);
        serie->SetName(text);
    }
}

void Load::Charts::Axis(CXlsmStgLoader& loader, const CElement& element, C::Axis& axis)
{
    // An axis that does not say where its labels go has them next to it.
    axis.tickLabelPosition = 3;
    // Sets axis.id among the rest, which PlotArea uses right after this call to file the axis.
    for (const CElement& child : element.Children())
        XlsxAxisChild(loader, child, axis);
    // The test is for the element and not for a line in it: a c:spPr that gives no line, or turns
    // it off, is left as read and does not get the grey default.
    if (!element.Child(ChartNs, "spPr"))
        XlsxDefaultAxisLine(axis.ShapeStyle());
}

} // namespace Xlsm
