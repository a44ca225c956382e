/*
 * Reads a plot's chart groups, with their series, data sets, points, labels and markers, into the
 * model. Each level has a small reader: the parent's OnChild builds it, passes it to the parser's
 * ReadElement, and then takes the result from a public member, unless the reader wrote straight
 * into a model object it was given. A group joins the plot before its element is read, whereas a
 * series joins its group only after it is read. Children with unknown names add nothing.
 */
#include "storage/xml/load/ChartsReader.h"

#include "storage/xml/load/RichTextReader.h"

#include "storage/xml/lib/ValueText.h"

#include "foundation/Invalid.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/Factory.h"

#include <string>

namespace XmlStorage::Load::Charts {

namespace chart_groups_reader_detail {

namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

// One Pt of a literal data set: its text, read as the kind attribute says.
class CLiteralPoint : public CObject {
public:
    using CObject::CObject;
    static constexpr bool KeepsLeadingSpaces = true;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // This name is compared exactly, unlike the other attributes in these readers. The kind is
        // copied into a string of the reader's own, because it is needed later, when the text
        // arrives.
        if (name.View() == XmlLib::KindAttribute)
            m_kind.assign(value.View());
    }
    // Relies on the attributes having been handled before the text. Without a kind attribute, the
    // conversion is given an empty kind.
    void OnText(Utils::CStringRef text) { value = XmlLib::TextToVariant(text, Utils::CStringRef(std::string_view(m_kind))); }

    _st_variant value;

private:
    std::string m_kind;
};

// Every Pt keeps its place, so an empty one stays an empty value.
class CLiteralPoints : public CObject {
public:
    CLiteralPoints(Parser& parser, C::DataSetLit& data) : CObject(parser), m_data(data) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Pt"))
            return;
        // A new reader for each Pt keeps the kind and value of one point from reaching the next. A
        // Pt that brings no text inserts the variant as it was constructed.
        CLiteralPoint reader(m_parser);
        m_parser.ReadElement(reader);
        m_data.Values().Insert(reader.value);
    }

private:
    C::DataSetLit& m_data;
};

// Only passes the Points child on. The points go directly into the data set, so a second Points
// element would add to the first one's values.
class CDataSetLit : public CObject {
public:
    CDataSetLit(Parser& parser, C::DataSetLit& data) : CObject(parser), m_data(data) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Points"))
            return;
        CLiteralPoints reader(m_parser, m_data);
        m_parser.ReadElement(reader);
    }

private:
    C::DataSetLit& m_data;
};

// The points written beside a reference are not read: the cells give them.
class CDataSetRef : public CObject {
public:
    CDataSetRef(Parser& parser, C::DataSetRef& data) : CObject(parser), m_data(data) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("ref"))
            m_data.SetReference(value.ToWide());
    }

private:
    C::DataSetRef& m_data;
};

// Categories or Values: the last data set read is the series'.
class CDataSetHolder : public CObject {
public:
    using CObject::CObject;
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("DataSetLit")) {
            auto literal = Spreadsheet::MakeShared<C::DataSetLit>();
            CDataSetLit reader(m_parser, *literal);
            m_parser.ReadElement(reader);
            data = literal;
        } else if (name.EqualsNoCase("DataSetRef")) {
            // The reference object is made first and gets its real text from the ref attribute
            // through SetReference while the element is read.
            auto reference = SharedPtr<C::DataSetRef>::Adopt(Spreadsheet::Factory::Current().CreateDataSetRef(u""));
            CDataSetRef reader(m_parser, *reference);
            m_parser.ReadElement(reader);
            // Assigned only after the element is read, so a later data set of either kind replaces
            // this one as a whole.
            data = reference;
        }
    }

    // Null when neither kind of data set was found; CSerie checks for that before it changes the
    // series.
    SharedPtr<C::DataSet> data;
};

// Builds one data point. The index is kept beside the point and not in it, because the place is a
// matter for the collection and is settled by CDataPoints.
class CDataPoint : public CObject {
public:
    CDataPoint(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("index"))
            index = value.ToInt();
        else if (name.EqualsNoCase("explosion"))
            point->explosion = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        // Fills the style the point already has, in place; a series or a marker gets a new style
        // object instead.
        if (name.EqualsNoCase("Style"))
            Impl::ReadShapeStyle(m_parser, m_context, point->GetStyle());
    }

    SharedPtr<C::DataPoint> point = Spreadsheet::MakeShared<C::DataPoint>();
    // Stays negative when no index is given, which CDataPoints takes as a request to append.
    std::int32_t index = -1;

private:
    CContext& m_context;
};

class CDataPoints : public CObject {
public:
    CDataPoints(Parser& parser, CContext& context, C::DataPoints& points)
        : CObject(parser), m_context(context), m_points(points)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Pt"))
            return;
        CDataPoint reader(m_parser, m_context);
        m_parser.ReadElement(reader);
        // The document check bounds the index; none appends. An index
        // names its slot: a point for a slot that is taken replaces the one
        // there instead of moving the later points on.
        if (reader.index < 0) {
            // Without an index the point goes in with no slot named, and no point already there is
            // removed.
            m_points.Insert(reader.point);
            return;
        }
        // Negative numbers have returned above, so the cast keeps the value. With three points in
        // slots 0 to 2, index 1 removes the point in slot 1 and inserts the new one there, and the
        // count stays three. Index 3 removes nothing and inserts at the end.
        const auto slot = static_cast<unsigned>(reader.index);
        if (slot < m_points.Count())
            m_points.RemoveAt(slot);
        m_points.Insert(reader.point, slot);
    }

private:
    CContext& m_context;
    C::DataPoints& m_points;
};

// Gathers a format by value. CLabels copies it whole, so an attribute missing from NumFmt resets
// that field to the default of a new format and does not keep the labels' earlier one.
class CNumberFormat : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("code"))
            format.code = value.ToWide();
        else if (name.EqualsNoCase("linked"))
            format.linked = value.ToBool();
    }

    C::NumberFormat format;
};

// Builds a labels object apart from the series. CSerie hands it over only after the element is
// read, so a repeated Labels element replaces the earlier labels and does not merge with them.
class CLabels : public CObject {
public:
    CLabels(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The flags are read as a signed number and cast, which keeps the bit pattern of a
        // negative text.
        if (name.EqualsNoCase("flags"))
            labels->flags = static_cast<std::uint32_t>(value.ToInt());
        else if (name.EqualsNoCase("position"))
            labels->position = value.ToUChar();
        else if (name.EqualsNoCase("range"))
            labels->SetRange(value.ToWide());
        else if (name.EqualsNoCase("separator"))
            labels->SetSeparator(value.ToWide());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("NumFmt")) {
            CNumberFormat reader(m_parser);
            m_parser.ReadElement(reader);
            labels->numberFormat = reader.format;
        } else if (name.EqualsNoCase("Style")) {
            Impl::ReadShapeStyle(m_parser, m_context, labels->GetStyle());
        } else if (name.EqualsNoCase("TextProps")) {
            Impl::ReadTextOver(m_parser, m_context, labels->TextProps());
        }
    }

    SharedPtr<C::DataLabels::Labels> labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();

private:
    CContext& m_context;
};

// Builds a marker apart from the series, in the same way as CLabels; fields with no attribute keep
// the values of a new marker.
class CMarker : public CObject {
public:
    CMarker(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("size"))
            marker->size = value.ToInt();
        else if (name.EqualsNoCase("symbol"))
            marker->symbol = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Style"))
            marker->style = Impl::ReadNewShapeStyle(m_parser, m_context);
    }

    SharedPtr<C::Marker> marker = Spreadsheet::MakeShared<C::Marker>();

private:
    CContext& m_context;
};

// Fills a series that CSeries has made but not yet put into its group, so nothing here can count
// on the series having a group.
class CSerie : public CObject {
public:
    CSerie(Parser& parser, CContext& context, C::Serie& serie) : CObject(parser), m_context(context), m_serie(serie) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("explosion"))
            m_serie.explosion = value.ToInt();
        else if (name.EqualsNoCase("index"))
            m_serie.index = value.ToInt();
        else if (name.EqualsNoCase("order"))
            m_serie.order = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Name")) {
            // The name is rich text, and its reader needs the book; that is one reason why the
            // context is passed down through every level from the group to here.
            m_serie.SetName(Load::Impl::ReadRichText(m_parser, m_context.book));
        } else if (name.EqualsNoCase("Style")) {
            m_serie.style = Impl::ReadNewShapeStyle(m_parser, m_context);
        } else if (name.EqualsNoCase("Categories") || name.EqualsNoCase("Values")) {
            // Categories and Values have the same content, so one holder reads both, and the name
            // is tested again afterwards to choose the target.
            CDataSetHolder reader(m_parser);
            m_parser.ReadElement(reader);
            // An element without a data set leaves the series' present data in place and skips the
            // binding.
            if (!reader.data)
                return;
            if (name.EqualsNoCase("Categories")) {
                // Set before bind: BindCategories takes no argument and so has to work from what
                // the series holds. The values below follow the same order.
                m_serie.SetCategories(reader.data);
                m_serie.BindCategories();
            } else {
                m_serie.SetValues(reader.data);
                m_serie.BindValues();
            }
        } else if (name.EqualsNoCase("DataPoints")) {
            // Points are written straight into the series' own collection, so a second DataPoints
            // element works on the points of the first.
            CDataPoints reader(m_parser, m_context, m_serie.Points());
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("Labels")) {
            CLabels reader(m_parser, m_context);
            m_parser.ReadElement(reader);
            m_serie.SetLabels(reader.labels);
        } else if (name.EqualsNoCase("Marker")) {
            CMarker reader(m_parser, m_context);
            m_parser.ReadElement(reader);
            m_serie.SetMarker(reader.marker);
        }
    }

private:
    CContext& m_context;
    C::Serie& m_serie;
};

class CSeries : public CObject {
public:
    CSeries(Parser& parser, CContext& context, C::Chart& group) : CObject(parser), m_context(context), m_group(group) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Serie"))
            return;
        // The local pointer keeps the series alive while CSerie writes through a plain reference
        // to it; the group gets it afterwards.
        auto serie = SharedPtr<C::Serie>::Adopt(Spreadsheet::Factory::Current().CreateSerie());
        CSerie reader(m_parser, m_context, *serie);
        m_parser.ReadElement(reader);
        m_group.GetSeries().Insert(serie);
    }

private:
    CContext& m_context;
    C::Chart& m_group;
};

// One chart group; the kind's attributes are taken only by that kind.
class CChart : public CObject {
public:
    // The kind is worked out once here and not for each attribute. A null pointer switches off the
    // attributes of that kind.
    CChart(Parser& parser, CContext& context, C::Chart& group)
        : CObject(parser),
          m_context(context),
          m_group(group),
          m_chart2D(dynamic_cast<C::Chart2D*>(&group)),
          m_bar(dynamic_cast<C::Bar*>(&group)),
          m_scatter(dynamic_cast<C::Scatter*>(&group))
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // An attribute of another kind falls through the whole chain: gap on a group that is not a
        // Bar matches nothing and is dropped. varyColors has no kind test, so it applies to any
        // group.
        if (m_bar && name.EqualsNoCase("bar"))
            m_bar->horizontal = value.ToBool();
        else if (m_bar && name.EqualsNoCase("gap"))
            m_bar->gapWidth = value.ToInt();
        else if (m_bar && name.EqualsNoCase("overlap"))
            m_bar->overlap = value.ToInt();
        else if (m_scatter && name.EqualsNoCase("scatterStyle"))
            m_scatter->scatterStyle = value.ToUChar();
        else if (m_chart2D && name.EqualsNoCase("catAxis"))
            m_group.SetCategoryAxis(value.ToInt());
        else if (m_chart2D && name.EqualsNoCase("valAxis"))
            m_group.SetValueAxis(value.ToInt());
        else if (m_chart2D && name.EqualsNoCase("group"))
            m_chart2D->grouping = value.ToInt();
        else if (name.EqualsNoCase("varyColors"))
            m_group.varyColors = value.ToBool();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Series"))
            return;
        CSeries reader(m_parser, m_context, m_group);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    C::Chart& m_group;
    C::Chart2D* m_chart2D;
    C::Bar* m_bar;
    C::Scatter* m_scatter;
};

// Maps an element name to a new, empty group. The whole name is compared, so Pie does not catch
// Pie3D and the order of the tests is free. An empty pointer means an unknown name, which CCharts
// skips; a new kind of chart needs a line here.
SharedPtr<C::Chart> NewGroup(Utils::CStringRef name)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    if (name.EqualsNoCase("Bar"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateChartBar());
    if (name.EqualsNoCase("Line"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateLine());
    if (name.EqualsNoCase("Pie"))
        return SharedPtr<C::Chart>::Adopt(factory.CreatePie());
    if (name.EqualsNoCase("Pie3D"))
        return SharedPtr<C::Chart>::Adopt(factory.CreatePie3D());
    if (name.EqualsNoCase("Scatter"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateScatter());
    return {};
}

// The group joins its plot first, so that its axis bindings find the axes.
class CCharts : public CObject {
public:
    CCharts(Parser& parser, CContext& context, C::Plot& plot) : CObject(parser), m_context(context), m_plot(plot) {}
    void OnChild(Utils::CStringRef name) override
    {
        SharedPtr<C::Chart> group = NewGroup(name);
        if (!group)
            return;
        // Because the group is inserted before it is read, it is already in the plot while its
        // attributes and series are still arriving. Moving this below ReadElement would run the
        // axis setters on a group without a plot.
        m_plot.Insert(group);
        CChart reader(m_parser, m_context, *group);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    C::Plot& m_plot;
};

} // namespace chart_groups_reader_detail

namespace Impl {

// The axes should be in the plot before this call, since catAxis and valAxis are handed to the
// group's setters as they are read.
void ReadCharts(Parser& parser, CContext& context, Spreadsheet::Charts::Plot& plot)
{
    chart_groups_reader_detail::CCharts reader(parser, context, plot);
    parser.ReadElement(reader);
}

} // namespace Impl

} // namespace XmlStorage::Load::Charts
