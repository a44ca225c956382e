// A chart part: the chart space's look and 3-D view, the title, the legend
// and the plot area with its groups and axes; afterwards each group is bound
// to the axes its c:axId elements name.

#include "storage/xlsx/ChartPart.h"
#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/StylesPart.h"

#include "formula/TextValue.h"
#include "foundation/Invalid.h"
#include "foundation/SharedPtr.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/Factory.h"
#include "workbook/LoadNotes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Xlsm {

using Xml::ChartNs;
using Xml::CElement;
namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

namespace {

// An empty result tells PlotArea that the element is no group it can read, and PlotArea then tries
// its later branches. The flat and 3-D forms of bar, line and scatter share one model class each,
// so the difference is gone after this call; only the pie has a class of its own for 3-D.
SharedPtr<C::Chart> XlsxNewChartGroup(const CElement& element)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    if (element.Is(ChartNs, "barChart") || element.Is(ChartNs, "bar3DChart"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateChartBar());
    if (element.Is(ChartNs, "lineChart") || element.Is(ChartNs, "line3DChart"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateLine());
    if (element.Is(ChartNs, "pieChart"))
        return SharedPtr<C::Chart>::Adopt(factory.CreatePie());
    if (element.Is(ChartNs, "pie3DChart"))
        return SharedPtr<C::Chart>::Adopt(factory.CreatePie3D());
    if (element.Is(ChartNs, "scatterChart") || element.Is(ChartNs, "scatter3DChart"))
        return SharedPtr<C::Chart>::Adopt(factory.CreateScatter());
    return {};
}

// Works like XlsxNewChartGroup: an empty result means that the element is no axis of these three
// kinds, and PlotArea goes on to test it as a group.
SharedPtr<C::Axis> XlsxNewChartAxis(const CElement& element)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    if (element.Is(ChartNs, "valAx"))
        return SharedPtr<C::Axis>::Adopt(factory.CreateAxisVal());
    if (element.Is(ChartNs, "catAx"))
        return SharedPtr<C::Axis>::Adopt(factory.CreateAxisCat());
    if (element.Is(ChartNs, "dateAx"))
        return SharedPtr<C::Axis>::Adopt(factory.CreateAxisDate());
    return {};
}

// Reads one c:chart in two phases. While the children are walked, axes are filed under their ids
// and each id a group names is noted; BindAxes joins the two lists at the end. The lists belong to
// one chart, so a reader is made for each part and not used again.
class XlsxChartReader {
public:
    XlsxChartReader(CXlsmStgLoader& loader, C::Area& area) : m_loader(loader), m_area(area) {}

    void Chart(const CElement& chart)
    {
        // Without the element a chart plots hidden cells too, as writers
        // say by leaving it out.
        m_area.plotVisibleOnly = false;
        // Children are taken in document order, and an element that is left out leaves the area's
        // setting as it was, apart from plotVisibleOnly, which was reset above.
        for (const CElement& child : chart.Children()) {
            if (child.Is(ChartNs, "title"))
                Title(child);
            else if (child.Is(ChartNs, "legend"))
                Legend(child);
            else if (child.Is(ChartNs, "plotArea"))
                for (const CElement& item : child.Children())
                    PlotArea(item);
            else if (child.Is(ChartNs, "plotVisOnly"))
                m_area.plotVisibleOnly = Load::Charts::Flag(child);
            else if (child.Is(ChartNs, "dispBlanksAs"))
                m_area.blanksAs = BlanksAs(child);
        }
        // Has to wait for the whole plot area: a group usually stands before the axes it names, so
        // its ids could not be looked up while it was being read.
        BindAxes();
    }

private:
    // Fills the title the area already holds; nothing here removes a title when the element is
    // missing.
    void Title(const CElement& element)
    {
        C::Title& title = m_area.GetTitle();
        // Mode 1 is the number Position gives for "t", so a title starts out at the top.
        title.SetLayoutMode(1);
        for (const CElement& child : element.Children()) {
            if (child.Is(ChartNs, "layout")) {
                const C::ManualLayout layout = Load::Charts::ManualLayout(child);
                // A c:layout without c:manualLayout comes back all zero. It is not stored, since
                // that would turn "no layout given" into a layout at zero.
                if (!(layout == C::ManualLayout{}))
                    title.SetManualLayout(layout);
            } else if (child.Is(ChartNs, "overlay")) {
                title.overlay = Load::Charts::Flag(child);
            } else if (child.Is(ChartNs, "tx")) {
                // The text is filled completely before the title gets it.
                auto text = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
                Load::Text::ChartText(child, *text, m_loader.book, m_loader.budget);
                title.SetText(text);
            } else if (child.Is(ChartNs, "txPr")) {
                Load::Text::Rich(child, title.TextProps(), m_loader.budget);
            }
        }
    }

    // Same pattern as Title, except that no layout mode is set beforehand: without c:legendPos the
    // legend keeps the mode it had.
    void Legend(const CElement& element)
    {
        C::Legend& legend = m_area.GetLegend();
        for (const CElement& child : element.Children()) {
            if (child.Is(ChartNs, "layout")) {
                const C::ManualLayout layout = Load::Charts::ManualLayout(child);
                if (!(layout == C::ManualLayout{}))
                    legend.SetManualLayout(layout);
            } else if (child.Is(ChartNs, "legendPos")) {
                legend.SetLayoutMode(Position(child));
            } else if (child.Is(ChartNs, "overlay")) {
                legend.overlay = Load::Charts::Flag(child);
            } else if (child.Is(ChartNs, "spPr")) {
                Load::Shapes::Impl::Style(m_loader, child, legend.ShapeStyle(), nullptr);
            } else if (child.Is(ChartNs, "txPr")) {
                Load::Text::Rich(child, legend.TextProps(), m_loader.budget);
            }
        }
    }

    // The val attribute left out means zero.
    static C::Area::Blanks BlanksAs(const CElement& element)
    {
        if (Load::Charts::ValueIs(element, "span"))
            return C::Area::Blanks::Span;
        // The attribute is asked for separately because ValueIs cannot tell a missing val from one
        // with other text, and only the missing one counts as zero here.
        if (Load::Charts::ValueIs(element, "zero") || !element.Attribute(Xml::NoNs, "val"))
            return C::Area::Blanks::Zero;
        // Reached for "gap" and for texts that are not known. If the whole c:dispBlanksAs element
        // is missing, this method is not called and the area keeps its value.
        return C::Area::Blanks::Gap;
    }

    // Gives 0 for a side that is not in the table, such as "tr". The numbers match those
    // XlsxAxisChild uses for c:axPos, so keep both tables in step.
    static int32_t Position(const CElement& element)
    {
        static const std::pair<const char*, int32_t> positions[] = {{"b", 2}, {"t", 1}, {"l", 3}, {"r", 4}};
        for (const auto& [name, position] : positions)
            if (Load::Charts::ValueIs(element, name))
                return position;
        return 0;
    }

    // Takes one child of c:plotArea and tries it as an axis, then as a group, then as a chart of
    // another kind. That last test goes by the name's ending, so it must stay behind the group
    // test, or bar and line charts would be noted as lost. The note drops the ending: "areaChart"
    // is listed as "area".
    void PlotArea(const CElement& element)
    {
        C::Plot& plot = m_area.GetPlot();
        if (SharedPtr<C::Axis> axis = XlsxNewChartAxis(element)) {
            // Reads the id as well, so it must run before the axis is filed under that id in the
            // next line.
            Load::Charts::Axis(m_loader, element, *axis);
            // If two axes carry the same id, the later one takes the entry.
            m_axes[axis->id] = axis.Get();
            // Date axes go with the category axes; only the value kind is kept apart.
            if (axis->Kind() == C::Axis::KindValue)
                plot.ValueAxes().Insert(axis);
            else
                plot.CategoryAxes().Insert(axis);
        } else if (SharedPtr<C::Chart> group = XlsxNewChartGroup(element)) {
            // The group joins the plot first, so that its series know their
            // book while they are read.
            plot.Insert(group);
            for (const CElement& child : element.Children())
                Group(child, *group);
            // Runs after the loop because the order numbers are known only once the series have
            // been read.
            OrderSeries(*group);
        } else if (element.LocalName().ends_with("Chart") && Xml::EqualsNoCase(element.Namespace(), ChartNs)) {
            // A plot of another kind (area, stock, doughnut, radar, bubble,
            // surface...) is not drawn: the open says so.
            WbLib::NoteLoadLoss(m_loader.book, u"Charts of kinds this program does not draw, shown without them",
                                Xml::Wide(element.LocalName().substr(0, element.LocalName().size() - 5)));
        } else if (element.Is(ChartNs, "spPr")) {
            Load::Shapes::Impl::Style(m_loader, element, plot.ShapeStyle(), nullptr);
        } else if (element.Is(ChartNs, "layout")) {
            const C::ManualLayout layout = Load::Charts::ManualLayout(element);
            if (!(layout == C::ManualLayout{}))
                plot.SetManualLayout(layout);
        }
    }

    // Handles one child of a group element. A setting the group's class has no field for is passed
    // over silently: c:gapWidth in a line chart finds no Bar and changes nothing.
    void Group(const CElement& child, C::Chart& group)
    {
        auto* bar = dynamic_cast<C::Bar*>(&group);
        if (child.Is(ChartNs, "barDir")) {
            // Any text other than "bar", such as "col", gives upright columns.
            if (bar)
                bar->horizontal = Load::Charts::ValueIs(child, "bar");
        } else if (child.Is(ChartNs, "gapWidth")) {
            if (bar)
                bar->gapWidth = Load::Charts::Value(child);
        } else if (child.Is(ChartNs, "overlap")) {
            if (bar)
                bar->overlap = Load::Charts::Value(child);
        } else if (child.Is(ChartNs, "grouping")) {
            if (auto* twoD = dynamic_cast<C::Chart2D*>(&group))
                twoD->grouping = Grouping(child);
        } else if (child.Is(ChartNs, "ser")) {
            Load::Charts::Serie(m_loader, child, group);
        } else if (child.Is(ChartNs, "axId")) {
            // Only noted here. The sequence of the notes matters, since BindAxes tells the
            // category axis from the value axis by which id came first.
            m_pairs.emplace_back(Load::Charts::AxisId(child), &group);
        } else if (child.Is(ChartNs, "varyColors")) {
            group.varyColors = Load::Charts::Flag(child);
        }
    }

    // The numbers are the model's grouping codes. A group without c:grouping never gets here and
    // keeps its default.
    static int32_t Grouping(const CElement& element)
    {
        if (Load::Charts::ValueIs(element, "clustered"))
            return 0;
        if (Load::Charts::ValueIs(element, "stacked"))
            return 1;
        if (Load::Charts::ValueIs(element, "percentStacked"))
            return 2;
        // "standard" and unknown texts get the invalid marker, which stands for no grouping of the
        // three above.
        return static_cast<int32_t>(Utils::Invalid<uint32_t>);
    }

    // By order number, series without one last; those then take their
    // place as their order.
    static void OrderSeries(C::Chart& group)
    {
        C::Series& series = group.GetSeries();
        // The sort works on a separate list of pointers, because Move rearranges the collection
        // itself.
        std::vector<C::Serie*> sorted;
        for (const auto& serie : series)
            sorted.push_back(serie.Get());
        // Stable, so series with equal order numbers, and those without one, keep their document
        // order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const C::Serie* a, const C::Serie* b) {
            const bool aNone = a->order == C::Serie::None;
            const bool bNone = b->order == C::Serie::None;
            // Exactly one of the two has no order number; a goes first when b is the one without.
            if (aNone != bNone)
                return bNone;
            // Two series without a number count as equal, which the sort needs for a consistent
            // comparison.
            return !aNone && a->order < b->order;
        });
        // Places are filled from the front, so a move does not disturb those already settled.
        // Orders 1, none, 0 become 0, 1, none, and the last then takes its place, 2, as its order.
        for (unsigned i = 0; i < sorted.size(); ++i) {
            series.Move(sorted[i], i);
            if (sorted[i]->order == C::Serie::None)
                sorted[i]->order = static_cast<int32_t>(i);
        }
    }

    // The first id a group names becomes its category axis, the next its
    // value axis; ids of no axis in the plot are passed over.
    void BindAxes()
    {
        for (const auto& [id, group] : m_pairs) {
            // Unknown ids are skipped before the slots are looked at, so a first id that matches
            // no axis does not use up the category slot.
            if (!dynamic_cast<C::Chart2D*>(group) || m_axes.find(id) == m_axes.end())
                continue;
            // Goes by sequence and not by the kind of axis. Ids 10 and 20, both present, give
            // category axis 10 and value axis 20; a further known id would replace 20.
            if (!group->CategoryAxis())
                group->SetCategoryAxis(id);
            else
                group->SetValueAxis(id);
        }
    }

    CXlsmStgLoader& m_loader;
    C::Area& m_area;
    // Axes of this plot by id. BindAxes only checks whether an id is present; the plot's
    // collections are what holds the axes.
    std::map<int32_t, C::Axis*> m_axes;
    // Axis id and group, in document order. The group pointers rely on the plot keeping the groups
    // it was given.
    std::vector<std::pair<int32_t, C::Chart*>> m_pairs;
};

// Only elements that are present overwrite the defaults of a new view. Angles and percentages are
// taken as read, with no range check here.
SharedPtr<C::View3D> XlsxView3D(const CElement& element)
{
    auto view = Spreadsheet::MakeShared<C::View3D>();
    for (const CElement& child : element.Children()) {
        if (child.Is(ChartNs, "depthPercent"))
            view->depthPercent = Load::Charts::Value(child);
        else if (child.Is(ChartNs, "hPercent"))
            view->heightPercent = Load::Charts::Value(child);
        else if (child.Is(ChartNs, "perspective"))
            view->perspective = Load::Charts::Value(child);
        else if (child.Is(ChartNs, "rAngAx"))
            view->rightAngleAxes = Load::Charts::Flag(child);
        else if (child.Is(ChartNs, "rotX"))
            view->rotX = Load::Charts::Value(child);
        else if (child.Is(ChartNs, "rotY"))
            view->rotY = Load::Charts::Value(child);
    }
    return view;
}

} // namespace

int32_t Load::Charts::Value(const CElement& element)
{
    return Load::Impl::Number(element.AttributeOr(Xml::NoNs, "val"));
}

bool Load::Charts::Flag(const CElement& element)
{
    // A chart Boolean element without val means true: writers leave the
    // attribute out to switch the flag on, as in <c:varyColors/>.
    const std::optional<std::string> value = element.Attribute(Xml::NoNs, "val");
    // A val that is present but not readable as a Boolean falls back to false; only a missing one
    // means true.
    return !value || Xml::ToBool(*value, false);
}

bool Load::Charts::ValueIs(const CElement& element, std::string_view text)
{
    return Xml::EqualsNoCase(element.AttributeOr(Xml::NoNs, "val"), text);
}

int32_t Load::Charts::AxisId(const CElement& element)
{
    const std::string text = element.AttributeOr(Xml::NoNs, "val");
    // Writers give ids as signed or unsigned words, and both must end up as the same key:
    // 4294967295 and -1 both become -1, and 2147483648 becomes -2147483648. Axes and groups both
    // read their ids through this function, which is what lets BindAxes match them.
    if (const auto whole = Xml::ToInteger(text); whole && *whole >= INT32_MIN && *whole <= int64_t{UINT32_MAX})
        return static_cast<int32_t>(static_cast<uint32_t>(*whole));
    // Texts that are no whole number or lie outside both 32-bit ranges are read the lenient way.
    return Load::Impl::Number(text);
}

// The all-zero result doubles as "nothing given": the callers compare with a default layout and
// store only what differs.
C::ManualLayout Load::Charts::ManualLayout(const CElement& layout)
{
    C::ManualLayout result;
    const CElement manual = layout.Child(ChartNs, "manualLayout");
    if (!manual)
        return result;
    auto number = [](const CElement& element) {
        return Utils::StringToDouble(Utils::CStringRef(Xml::SchemaTrimmed(element.AttributeOr(Xml::NoNs, "val"))));
    };
    // Gives 0 when the mode is neither of the two known words; a mode element that is missing
    // leaves the field at its default.
    auto mode = [](const CElement& element) -> uint8_t {
        if (Load::Charts::ValueIs(element, "edge"))
            return 1;
        if (Load::Charts::ValueIs(element, "factor"))
            return 2;
        return 0;
    };
    for (const CElement& child : manual.Children()) {
        if (child.Is(ChartNs, "x"))
            result.left = number(child);
        else if (child.Is(ChartNs, "y"))
            result.top = number(child);
        else if (child.Is(ChartNs, "w"))
            result.width = number(child);
        else if (child.Is(ChartNs, "h"))
            result.height = number(child);
        else if (child.Is(ChartNs, "xMode"))
            result.lMode = mode(child);
        else if (child.Is(ChartNs, "yMode"))
            result.tMode = mode(child);
    }
    return result;
}

void Load::Charts::ChartPart(CXlsmStgLoader& loader, const Xml::CPart& part, C::Area& area)
{
    // A part with another root gives an empty element, whose child is empty too, so the one test
    // of chart below covers both cases.
    const CElement space = part.Root(ChartNs, "chartSpace");
    const CElement chart = space.Child(ChartNs, "chart");
    if (!chart)
        return;
    // The reader lives for this statement only; what it has read stays in the area.
    XlsxChartReader(loader, area).Chart(chart);
    // This is the look of the whole chart space. The plot area has a c:spPr of its own, which
    // PlotArea reads.
    if (const CElement properties = space.Child(ChartNs, "spPr"))
        Load::Shapes::Impl::Style(loader, properties, area.GetStyle(), nullptr);
    if (const CElement rounded = space.Child(ChartNs, "roundedCorners"))
        area.roundedCorners = Flag(rounded);
    if (const CElement text = space.Child(ChartNs, "txPr"))
        Load::Text::Rich(text, area.TextProps(), loader.budget);
    // The view belongs to c:chart and not to the chart space. Without the element no view is set,
    // so the area is not turned into a 3-D one here.
    if (const CElement view = chart.Child(ChartNs, "view3D"))
        area.SetView3D(XlsxView3D(view));
}

} // namespace Xlsm
