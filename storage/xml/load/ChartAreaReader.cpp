/*
 * Reads the parts of a chart area (legend, plot, title, chart style, 3D view, default text) from
 * XML into the model object the caller passes in. OnAreaAttribute and OnAreaChild match a name and
 * report whether they took it. For a child element they build a short-lived reader on the stack
 * and run it through ReadElement, which calls back into that reader for the nested content.
 * Legend, title and plot share CLayoutItem for position and shape style: their readers try their
 * own child names first and pass the rest down to it. Most readers write straight into the model
 * through references, while the fixed layout and the 3D view are collected first and then set
 * whole.
 */
#include "storage/xml/load/ChartsReader.h"

#include "storage/xml/load/RichTextReader.h"

#include "foundation/NumberText.h"
#include "model/ChartArea.h"

namespace XmlStorage::Load::Charts {

namespace chart_area_reader_detail {

namespace C = Spreadsheet::Charts;

double Real(Utils::CStringRef value) { return Utils::StringToDouble(value.View()); }

// Collects the attributes of one Fixed element in any order. It touches no model object itself:
// CLayoutItem::OnChild takes the finished layout from the public field, so an attribute that is
// absent leaves the ManualLayout default rather than the item's earlier value.
class CFixed : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("height"))
            layout.height = Real(value);
        else if (name.EqualsNoCase("hMode"))
            layout.hMode = value.ToUChar();
        else if (name.EqualsNoCase("left"))
            layout.left = Real(value);
        else if (name.EqualsNoCase("lMode"))
            layout.lMode = value.ToUChar();
        else if (name.EqualsNoCase("tMode"))
            layout.tMode = value.ToUChar();
        else if (name.EqualsNoCase("top"))
            layout.top = Real(value);
        else if (name.EqualsNoCase("width"))
            layout.width = Real(value);
        else if (name.EqualsNoCase("wMode"))
            layout.wMode = value.ToUChar();
    }

    C::ManualLayout layout;
};

class CLegend : public CLayoutItem {
public:
    CLegend(Parser& parser, CContext& context, C::Legend& legend) : CLayoutItem(parser, context, legend), m_legend(legend)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        // TextProps must be caught here, since the base knows only Fixed and Style and would
        // ignore it.
        if (name.EqualsNoCase("TextProps"))
            Impl::ReadTextOver(m_parser, m_context, m_legend.TextProps());
        else
            CLayoutItem::OnChild(name);
    }

private:
    // The same object that was passed to the base, kept with its full type because the base's view
    // of it does not offer TextProps.
    C::Legend& m_legend;
};

class CTitle : public CLayoutItem {
public:
    CTitle(Parser& parser, CContext& context, C::Title& title) : CLayoutItem(parser, context, title), m_title(title) {}
    void OnChild(Utils::CStringRef name) override
    {
        // Text gives the title a newly read object, whereas TextProps refills the one the title
        // already has.
        if (name.EqualsNoCase("Text"))
            m_title.SetText(Load::Impl::ReadRichText(m_parser, m_context.book));
        else if (name.EqualsNoCase("TextProps"))
            Impl::ReadTextOver(m_parser, m_context, m_title.TextProps());
        else
            CLayoutItem::OnChild(name);
    }

private:
    C::Title& m_title;
};

class CPlot : public CLayoutItem {
public:
    CPlot(Parser& parser, CContext& context, C::Plot& plot) : CLayoutItem(parser, context, plot), m_plot(plot) {}
    void OnChild(Utils::CStringRef name) override
    {
        // Both axis kinds go through one function; the flag tells it whether the list it fills
        // holds value axes (true) or category axes (false).
        if (name.EqualsNoCase("CatAxis"))
            Impl::ReadAxes(m_parser, m_context, m_plot.CategoryAxes(), false);
        else if (name.EqualsNoCase("ValAxis"))
            Impl::ReadAxes(m_parser, m_context, m_plot.ValueAxes(), true);
        else if (name.EqualsNoCase("Charts"))
            Impl::ReadCharts(m_parser, m_context, m_plot);
        else
            CLayoutItem::OnChild(name);
    }

private:
    C::Plot& m_plot;
};

// A chart style element: a new element replaces the one in its slot.
class CStyleElement : public CObject {
public:
    CStyleElement(Parser& parser, CContext& context, C::Style::Element& element)
        : CObject(parser), m_context(context), m_element(element)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("DefRPr")) {
            // Read into a fresh style and then assigned whole, so a property missing from the file
            // does not survive from the slot's earlier font.
            Spreadsheet::RichText::Style font;
            Load::Impl::RichText::CStyle<Parser> reader(m_parser, font);
            m_parser.ReadElement(reader);
            m_element.Font() = font;
        } else if (name.EqualsNoCase("Style")) {
            // The new style is copied into the slot; the temporary pointer keeps it alive until
            // the copy is done.
            m_element.ShapeStyle() = *Impl::ReadNewShapeStyle(m_parser, m_context);
        }
    }

private:
    CContext& m_context;
    C::Style::Element& m_element;
};

class CChartStyle : public CObject {
public:
    CChartStyle(Parser& parser, CContext& context, C::Style::Style& style)
        : CObject(parser), m_context(context), m_style(style)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        C::Style::Element* element = nullptr;
        // The element names differ from the slots they fill: Axis goes to the body text. An
        // unknown name returns before any slot is reset.
        if (name.EqualsNoCase("Area"))
            element = &m_style.ChartArea();
        else if (name.EqualsNoCase("Axis"))
            element = &m_style.BodyText();
        else if (name.EqualsNoCase("Title"))
            element = &m_style.TitleText();
        else
            return;
        // The slot starts over as a new element would.
        element->Font() = Spreadsheet::RichText::Style();
        // Both halves are reset because either child may be missing. If one Area gives a font and
        // a second Area gives only a Style, the font ends as the default, not as the first Area's.
        element->ShapeStyle() = Spreadsheet::Shapes::Style::Style();
        CStyleElement reader(m_parser, m_context, *element);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    C::Style::Style& m_style;
};

class CView3D : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("depthPercent"))
            view->depthPercent = value.ToInt();
        else if (name.EqualsNoCase("hPercent"))
            view->heightPercent = value.ToInt();
        else if (name.EqualsNoCase("perspective"))
            view->perspective = value.ToInt();
        else if (name.EqualsNoCase("rAngAx"))
            view->rightAngleAxes = value.ToBool();
        else if (name.EqualsNoCase("rotX"))
            view->rotX = value.ToInt();
        else if (name.EqualsNoCase("rotY"))
            view->rotY = value.ToInt();
    }

    // Created together with the reader, so a View3D element without attributes still yields a view
    // with default values. Shared ownership lets the view outlive the reader.
    Spreadsheet::SharedPtr<C::View3D> view = Spreadsheet::MakeShared<C::View3D>();
};

} // namespace chart_area_reader_detail

void CLayoutItem::OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
{
    if (name.EqualsNoCase("layout"))
        m_item.SetLayoutMode(value.ToInt());
    else if (name.EqualsNoCase("overlay"))
        m_item.overlay = value.ToBool();
}

// Derived readers call this last, for names they did not take. Other names fall through without
// effect.
void CLayoutItem::OnChild(Utils::CStringRef name)
{
    if (name.EqualsNoCase("Fixed")) {
        chart_area_reader_detail::CFixed reader(m_parser);
        m_parser.ReadElement(reader);
        // Set only after the whole element is read, so the item gets all eight values in one call.
        m_item.SetManualLayout(reader.layout);
    } else if (name.EqualsNoCase("Style")) {
        Impl::ReadShapeStyle(m_parser, m_context, m_item.ShapeStyle());
    }
}

// Returns true when the name belonged to the area and was stored, false when the caller still has
// to deal with it.
bool OnAreaAttribute(Spreadsheet::Charts::Area& area, Utils::CStringRef name, Utils::CStringRef value)
{
    if (name.EqualsNoCase("plotVisibleOnly")) {
        area.plotVisibleOnly = value.ToBool();
        return true;
    }
    if (!name.EqualsNoCase("roundedCorners"))
        return false;
    area.roundedCorners = value.ToBool();
    return true;
}

// On true the element has been read by its reader. On false nothing has been read from the parser
// here, so the caller can still handle the element under the same name.
bool OnAreaChild(Parser& parser, CContext& context, Spreadsheet::Charts::Area& area, Utils::CStringRef name)
{
    using namespace chart_area_reader_detail;
    if (name.EqualsNoCase("ChartStyle")) {
        CChartStyle reader(parser, context, area.ChartStyle());
        parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Legend")) {
        CLegend reader(parser, context, area.GetLegend());
        parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Plot")) {
        CPlot reader(parser, context, area.GetPlot());
        parser.ReadElement(reader);
    } else if (name.EqualsNoCase("TextProps")) {
        Impl::ReadTextOver(parser, context, area.TextProps());
    } else if (name.EqualsNoCase("Title")) {
        CTitle reader(parser, context, area.GetTitle());
        parser.ReadElement(reader);
    } else if (name.EqualsNoCase("View3D")) {
        CView3D reader(parser);
        parser.ReadElement(reader);
        // Reached only for a View3D element; an area without one keeps whatever view it had.
        area.SetView3D(reader.view);
    } else {
        return false;
    }
    return true;
}

namespace Impl {

// Refills a text that its owner holds, in place, so references to that object stay valid. The new
// text is read completely before the old one is cleared.
void ReadTextOver(Parser& parser, CContext& context, Spreadsheet::RichText::Text& text)
{
    const auto read = Load::Impl::ReadRichText(parser, context.book);
    // Without this the old items would stay beside the new ones: two old and three read would
    // leave five.
    text.Clear();
    for (unsigned index = 0; index < read->Count(); ++index)
        text.Insert(read->Item(index));
    // The text's own style is not among its items, so the loop does not carry it over.
    text.GetStyle() = read->GetStyle();
}

// Starts from a default style, unlike CLayoutItem, which reads over the style the item already
// has.
Spreadsheet::SharedPtr<Spreadsheet::Shapes::Style::Style> ReadNewShapeStyle(Parser& parser, CContext& context)
{
    auto style = Spreadsheet::MakeShared<Spreadsheet::Shapes::Style::Style>();
    ReadShapeStyle(parser, context, *style);
    return style;
}

} // namespace Impl

} // namespace XmlStorage::Load::Charts
