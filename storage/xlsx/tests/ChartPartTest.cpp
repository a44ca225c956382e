// Chart parts behind the graphic frames of a drawing: groups bound to their
// axes, series with their data, markers, labels and points, titles, legends
// and layouts; damaged and hostile parts.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartXml.h"
#include "storage/xml/book/Storage.h"
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/Chartsheet.h"
#include "model/RichText.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/DisplayInfo.h"

#include <optional>
#include <stdexcept>
#include <vector>
#include <string>

namespace XlsxTest {

namespace {

namespace C = Spreadsheet::Charts;

// Builds small workbook packages in memory, loads them through the xlsx loader and compares the
// resulting chart model with the XML that went in. String helpers wrap a fragment in plot area and
// chart space, and the fixture adds the sheet, drawing and relationships that lead to it. Tests
// then walk from the first sheet's single shape to its chart area, plot, groups, series and axes.
// The fixture holds the last book loaded through LoadArea, so references into a chart are good
// only until the next such load. The closing tests use a seed file from the fuzz corpus instead.
class XlsxChartDisplay120 : public Platform::IDisplayInfo {
public:
    // Both directions report 120 dots per inch. MarkersLabelsAndPoints installs this display to
    // show which sizes depend on the screen and which do not.
    Platform::ScreenDpi Dpi() const override { return {120, 120}; }
};

// The short type given to ChartTestRel is appended to this base, so "chart", "drawing",
// "chartsheet" or a wrong type such as "image" yields a full relationship type.
const std::string kChartRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Returns one bare Relationship element. Callers join several if needed and pass them through
// RelsXml, or hand them to OneSheetBook for the sheet's own relationships.
std::string ChartTestRel(const std::string& id, const std::string& type, const std::string& target)
{
    // Nothing is escaped here, so arguments must already be valid inside a double-quoted XML
    // attribute.
    return "<Relationship Id=\"" + id + "\" Type=\"" + kChartRelBase + type + "\" Target=\"" + target + "\"/>";
}

// A drawing with one chart frame whose relationship is rIdC.
const std::string kChartFrameDrawing =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
    "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/>"
    "</xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/"
    "2006/chart\"><c:chart r:id=\"rIdC\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
    "</xdr:twoCellAnchor></xdr:wsDr>";

// The first argument becomes the content of c:chart, the second follows it as a sibling. Settings
// of the whole space, such as c:roundedCorners, therefore belong in the second. The c, a and c15
// prefixes are declared on the root, so fragments can use them without declarations of their own.
std::string ChartSpace(const std::string& chart, const std::string& space = "")
{
    return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"><c:chart>" +
           chart + "</c:chart>" + space + "</c:chartSpace>";
}

// Holds groups and axes side by side. Tests with other groups than a bar chart call it directly
// and must supply the c:axId links themselves.
std::string PlotArea(const std::string& children) { return "<c:plotArea>" + children + "</c:plotArea>"; }

// A bar group bound to category axis 10 and value axis 20, with the series
// given, and those two axes; the axes' own children follow their ids.
std::string BarPlot(const std::string& series, const std::string& catAxis = "", const std::string& valAxis = "")
{
    // The series text lands between c:barDir and the axis ids, so it may carry other children of
    // the group too; FlagElementsWithoutValAreTrue passes c:varyColors that way. The two axes name
    // one another through c:crossAx, which is why a category axis built here reports a crossAx of
    // 20.
    return PlotArea("<c:barChart><c:barDir val=\"col\"/>" + series +
                    "<c:axId val=\"10\"/><c:axId val=\"20\"/></c:barChart><c:catAx><c:axId val=\"10\"/>" + catAxis +
                    "<c:crossAx val=\"20\"/></c:catAx><c:valAx><c:axId val=\"20\"/>" + valAxis +
                    "<c:crossAx val=\"10\"/></c:valAx>");
}

} // namespace

// Adds to the common fixture the chain of parts a chart needs: the sheet names the drawing by
// rIdD, and the drawing names the chart by rIdC. LoadChart only loads, for tests that expect
// trouble; LoadArea also checks the outcome and goes straight to the chart.
class XlsxCharts : public CXlsxFixture {
protected:
    // A book whose first sheet's drawing holds one chart frame; the chart
    // part is left out when its text is empty.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadChart(const std::string& chartPart,
                                                        const std::string& chartType = "chart",
                                                        const std::string& sheetData = "<sheetData/>")
    {
        // The drawing element follows the sheet data, and its id must match the relationship
        // passed beside it. Relationship targets are relative to the part that owns them, hence
        // the leading "../" from the worksheets folder.
        Entries entries = OneSheetBook(sheetData + "<drawing r:id=\"rIdD\"/>",
                                       ChartTestRel("rIdD", "drawing", "../drawings/drawing1.xml"));
        // The drawing is the same for all callers; only the relationship type and the chart part
        // vary.
        entries.push_back({"xl/drawings/drawing1.xml", kChartFrameDrawing});
        entries.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                           RelsXml(ChartTestRel("rIdC", chartType, "../charts/chart1.xml"))});
        // With empty text the relationship is still written, so the drawing points at a part that
        // is not in the package. A part of blanks only is not empty and is added.
        if (!chartPart.empty())
            entries.push_back({"xl/charts/chart1.xml", chartPart});
        // The result can be null when the load fails, so callers that go on to use the book check
        // it first.
        return LoadEntries(entries);
    }

    // The chart area of the first sheet; fails the test when there is none.
    static C::Area& AreaOf(Spreadsheet::Book& book)
    {
        // Only the first sheet is looked at. Charts on a chart sheet are reached through
        // Chartsheet::Chart() instead.
        Spreadsheet::ShapeList& shapes = book.GetSheets().Item(uint32_t{0})->GetShapes();
        EXPECT_EQ(shapes.Count(), 1u);
        // EXPECT_EQ above records a mismatch but does not stop, so the count is tested again
        // before the first shape is taken. A shape of another class gives null from the cast and
        // ends in the throw below.
        auto* area = shapes.Count() == 1 ? dynamic_cast<C::Area*>(shapes.Item(0u).Get()) : nullptr;
        if (!area)
            throw std::runtime_error("no chart area");
        // A function that returns a reference cannot use the ASSERT macros, which return without a
        // value. Throwing ends the test instead of handing back a null reference.
        return *area;
    }

    // Loads a chart part and returns its area. The area belongs to the book kept in m_book, so a
    // second call drops the earlier book, and references taken from it must not be used
    // afterwards.
    C::Area& LoadArea(const std::string& chartPart, const std::string& sheetData = "<sheetData/>")
    {
        // The book goes into the member before anything is checked, so that it outlives this call
        // together with the reference returned.
        m_book = LoadChart(chartPart, "chart", sheetData);
        // Failures() must be empty, yet messages may still hold a notice: the tests with an area
        // or doughnut chart pass here and then find one message. The text after << is evaluated
        // only when the check fails, so back() is not called on an empty list in a good run.
        EXPECT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(messages->back());
        if (!m_book)
            throw std::runtime_error("book not loaded");
        return AreaOf(*m_book);
    }

    // The stored texts of every item, depth first (a cell reference gives
    // the text cached with it).
    static void CollectText(const Spreadsheet::RichText::Item& item, std::u16string& out)
    {
        // An item's own text comes before that of its children, which keeps the reading order. The
        // result is appended to out, so one string can gather several items.
        out += item.StoredText();
        // The cast selects the item's list of children to iterate over. Entries may be null and
        // are skipped.
        for (const auto& child : static_cast<const Spreadsheet::RichText::Item::Children&>(item))
            if (child)
                CollectText(*child, out);
    }
    // Joins the stored text of all blocks with no separator between them, so two paragraphs would
    // run together. A text without blocks gives an empty string, which the test of a title without
    // c:tx relies on.
    static std::u16string PlainText(const Spreadsheet::RichText::Text& text)
    {
        std::u16string result;
        for (const auto& block : text)
            for (const auto& item : *block)
                if (item)
                    CollectText(*item, result);
        return result;
    }

    // Owns the book behind the reference LoadArea returns. Tests also read its console through
    // ConsoleOf after the load.
    Spreadsheet::SharedPtr<Spreadsheet::Book> m_book;
};

// One chart exercises several rules at once. The axes stand after the groups and the value axis
// before the category axis, so binding has to go by id and not by position.
TEST_F(XlsxCharts, GroupsTakeTheirKindGroupingAndAxesAndSeriesTheirOrder)
{
    // The area group shares axes 10 and 20 with the bar group. Leaving it out must not disturb the
    // axes or the bar group's link to them.
    C::Area& area = LoadArea(ChartSpace(
        "<c:title><c:overlay val=\"0\"/></c:title>" +
        PlotArea("<c:layout><c:manualLayout><c:layoutTarget val=\"inner\"/><c:xMode val=\"edge\"/>"
                 "<c:yMode val=\"edge\"/><c:x val=\"0.1\"/><c:y val=\"0.2\"/><c:w val=\"0.5\"/><c:h val=\"0.6\"/>"
                 "</c:manualLayout></c:layout>"
                 "<c:areaChart><c:grouping val=\"standard\"/><c:ser><c:idx val=\"9\"/></c:ser>"
                 "<c:axId val=\"10\"/><c:axId val=\"20\"/></c:areaChart>"
                 "<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/><c:varyColors val=\"1\"/>"
                 "<c:ser><c:idx val=\"0\"/><c:order val=\"2\"/></c:ser>"
                 "<c:ser><c:idx val=\"1\"/><c:order val=\"0\"/></c:ser>"
                 "<c:ser><c:idx val=\"2\"/></c:ser>"
                 "<c:gapWidth val=\"150\"/><c:overlap val=\"100\"/><c:axId val=\"10\"/><c:axId val=\"20\"/>"
                 "</c:barChart>"
                 "<c:valAx><c:axId val=\"20\"/><c:axPos val=\"l\"/><c:crossAx val=\"10\"/></c:valAx>"
                 "<c:catAx><c:axId val=\"10\"/><c:axPos val=\"b\"/><c:crossAx val=\"20\"/></c:catAx>") +
        "<c:legend><c:legendPos val=\"tr\"/></c:legend><c:view3D><c:rotX val=\"15\"/></c:view3D>",
        "<c:roundedCorners val=\"1\"/>"));

    C::Plot& plot = area.GetPlot();
    ASSERT_EQ(plot.Count(), 1u);  // the area chart makes no group, and the open says so
    ASSERT_EQ(messages->size(), 1u);
    // The notice gives the number of charts affected and then their kinds, so "(1): area" means
    // one chart with an area group.
    EXPECT_NE(messages->front().find(u"does not draw, shown without them (1): area"), std::u16string::npos)
        << Xlsm::Xml::Narrow(messages->front());
    auto* bar = dynamic_cast<C::Bar*>(plot.Item(0u).Get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->horizontal);
    // Grouping is a number in the model: "stacked" gives 1 here, while the next test expects 2 for
    // "percentStacked" and -1 for an unknown word.
    EXPECT_EQ(bar->grouping, 1);
    EXPECT_EQ(bar->gapWidth, 150);
    EXPECT_EQ(bar->overlap, 100);
    EXPECT_TRUE(bar->varyColors);
    ASSERT_NE(bar->CategoryAxis(), nullptr);
    ASSERT_NE(bar->ValueAxis(), nullptr);
    EXPECT_EQ(bar->CategoryAxis()->id, 10);
    EXPECT_EQ(bar->CategoryAxis()->Kind(), C::Axis::KindCategory);
    EXPECT_EQ(bar->ValueAxis()->id, 20);
    // The axis position becomes a layout mode: "l" gives 3 and "b" gives 2. The same 2 is expected
    // for a legend at "b" in the test of titles and legends.
    EXPECT_EQ(bar->ValueAxis()->LayoutMode(), 3);
    EXPECT_EQ(bar->CategoryAxis()->LayoutMode(), 2);

    // Series are sorted by c:order, not by c:idx or place in the file. The file has index 0 with
    // order 2, index 1 with order 0, and index 2 with no order. Index 1 comes first; index 2 ends
    // with order 2 as well, and the tie leaves it behind index 0 as written.
    C::Series& series = bar->GetSeries();
    ASSERT_EQ(series.Count(), 3u);
    EXPECT_EQ(series.Item(0u)->index, 1);
    EXPECT_EQ(series.Item(0u)->order, 0);
    EXPECT_EQ(series.Item(1u)->index, 0);
    EXPECT_EQ(series.Item(1u)->order, 2);
    EXPECT_EQ(series.Item(2u)->index, 2);
    EXPECT_EQ(series.Item(2u)->order, 2);

    // A manual layout switches the mode to LayoutManual and its fractions are taken over
    // unchanged. The mode "edge" is stored as 1; "factor" is stored as 2, as the title test shows.
    EXPECT_EQ(plot.LayoutMode(), C::LayoutItem::LayoutManual);
    EXPECT_DOUBLE_EQ(plot.Layout().left, 0.1);
    EXPECT_DOUBLE_EQ(plot.Layout().top, 0.2);
    EXPECT_DOUBLE_EQ(plot.Layout().width, 0.5);
    EXPECT_DOUBLE_EQ(plot.Layout().height, 0.6);
    EXPECT_EQ(plot.Layout().lMode, 1);
    EXPECT_EQ(plot.Layout().tMode, 1);

    // A title with no layout has mode 1, and one without c:tx has empty text. The legend position
    // "tr" maps to 0.
    EXPECT_EQ(area.GetTitle().LayoutMode(), 1);
    EXPECT_EQ(PlainText(area.GetTitle().Text()), u"");
    EXPECT_EQ(area.GetLegend().LayoutMode(), 0);
    ASSERT_NE(area.GetView3D(), nullptr);
    // Only c:rotX is given, as 15. The other values are the defaults a view gets when its element
    // is present; without the element GetView3D returns null.
    const C::View3D& view = *area.GetView3D();
    EXPECT_EQ(view.depthPercent, 100);
    EXPECT_EQ(view.heightPercent, 100);
    EXPECT_EQ(view.perspective, 100);
    EXPECT_EQ(view.rotX, 15);
    EXPECT_EQ(view.rotY, 90);
    EXPECT_TRUE(area.roundedCorners);
}

// Six groups go in and five come out, because the doughnut is reported and left out. The items
// below are numbered after that removal, in file order: line, pie, 3D pie, scatter, 3D bar.
TEST_F(XlsxCharts, EveryGroupKindAndItsAxisBinding)
{
    C::Area& area = LoadArea(ChartSpace(PlotArea(
        "<c:lineChart><c:grouping val=\"percentStacked\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
        "<c:pieChart><c:varyColors val=\"1\"/><c:ser><c:idx val=\"0\"/><c:explosion val=\"25\"/></c:ser></c:pieChart>"
        "<c:pie3DChart/>"
        "<c:scatterChart><c:axId val=\"3\"/><c:axId val=\"77\"/><c:axId val=\"1\"/></c:scatterChart>"
        "<c:bar3DChart><c:grouping val=\"bogus\"/><c:axId val=\"4000000000\"/></c:bar3DChart>"
        "<c:doughnutChart><c:ser/></c:doughnutChart>"
        "<c:catAx><c:axId val=\"1\"/></c:catAx><c:valAx><c:axId val=\"2\"/></c:valAx>"
        "<c:valAx><c:axId val=\"3\"/></c:valAx><c:dateAx><c:axId val=\"4000000000\"/></c:dateAx>")));
    C::Plot& plot = area.GetPlot();
    ASSERT_EQ(plot.Count(), 5u);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"(1): doughnut"), std::u16string::npos) << Xlsm::Xml::Narrow(messages->front());
    auto* line = dynamic_cast<C::Line*>(plot.Item(0u).Get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->grouping, 2);
    EXPECT_EQ(line->CategoryAxis()->id, 1);
    EXPECT_EQ(line->ValueAxis()->id, 2);

    auto* pie = plot.Item(1u).Get();
    // The second cast rules out a Pie3D, which a cast to Pie alone might let through. The flat pie
    // names no axes, so its category axis stays null.
    EXPECT_TRUE(dynamic_cast<C::Pie*>(pie) && !dynamic_cast<C::Pie3D*>(pie));
    EXPECT_EQ(pie->CategoryAxis(), nullptr);
    ASSERT_EQ(pie->GetSeries().Count(), 1u);
    EXPECT_EQ(pie->GetSeries().Item(0u)->explosion, 25);
    EXPECT_NE(dynamic_cast<C::Pie3D*>(plot.Item(2u).Get()), nullptr);

    // A value axis named first becomes the category axis; an id of no axis
    // is passed over, and the third id still binds as the value axis.
    auto* scatter = dynamic_cast<C::Scatter*>(plot.Item(3u).Get());
    // The ids are 3, 77 and 1. Axis 3 is a value axis and takes the category place, 77 matches
    // nothing, and axis 1, a category axis, takes the value place.
    ASSERT_NE(scatter, nullptr);
    EXPECT_EQ(scatter->CategoryAxis()->id, 3);
    EXPECT_EQ(scatter->ValueAxis()->id, 1);

    // Ids above the signed range keep their 32 bits and still match.
    auto* bar = dynamic_cast<C::Bar*>(plot.Item(4u).Get());
    // A 3D bar group is loaded as a Bar. Its axis id 4000000000 becomes -294967296 as a signed
    // 32-bit number; the date axis id goes through the same change, so the two still compare
    // equal.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->grouping, -1);
    ASSERT_NE(bar->CategoryAxis(), nullptr);
    EXPECT_EQ(bar->CategoryAxis()->Kind(), C::Axis::KindDate);
    // The lists go by the kind of the axis element and not by the role a group gives it. The
    // category list has axis 1 and the date axis; the value list has axes 2 and 3, although the
    // scatter group uses 3 as its category axis.
    EXPECT_EQ(plot.CategoryAxes().Count(), 2u);
    EXPECT_EQ(plot.ValueAxes().Count(), 2u);
}

TEST_F(XlsxCharts, TitlesAndLegendsTakeTheirPlaceTextAndLayout)
{
    // Gives only the horizontal mode and position. The same text serves the title and the legend,
    // where it stands on either side of other children.
    const std::string manual =
        "<c:layout><c:manualLayout><c:xMode val=\"factor\"/><c:x val=\"0.25\"/></c:manualLayout></c:layout>";
    C::Area& area = LoadArea(ChartSpace(
        "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx>" + manual +
        "<c:overlay val=\"1\"/></c:title><c:autoTitleDeleted val=\"0\"/>" + BarPlot("") +
        "<c:legend>" + manual + "<c:legendPos val=\"b\"/><c:overlay val=\"1\"/></c:legend>"));
    // The layout gives 0.25 with mode "factor", stored as 2. Unlike the plot's layout in the first
    // test, this one has no target, width or height, and it still counts as manual.
    C::Title& title = area.GetTitle();
    EXPECT_EQ(title.LayoutMode(), C::LayoutItem::LayoutManual);
    EXPECT_DOUBLE_EQ(title.Layout().left, 0.25);
    EXPECT_EQ(title.Layout().lMode, 2);
    EXPECT_TRUE(title.overlay);
    EXPECT_EQ(PlainText(title.Text()), u"Sales");
    // The later of a layout and a position decides.
    EXPECT_EQ(area.GetLegend().LayoutMode(), 2);
    EXPECT_TRUE(area.GetLegend().overlay);
    EXPECT_EQ(area.GetView3D(), nullptr);

    // A layout element without a manual layout changes nothing.
    C::Area& automatic = LoadArea(ChartSpace("<c:title><c:layout/></c:title>" + BarPlot("") +
                                             "<c:legend><c:legendPos val=\"r\"/><c:layout/></c:legend>"));
    // The title keeps mode 1, the value it has with no layout element at all. The legend keeps 4,
    // which comes from position "r" although the empty layout follows it.
    EXPECT_EQ(automatic.GetTitle().LayoutMode(), 1);
    EXPECT_EQ(automatic.GetLegend().LayoutMode(), 4);
}

// Three series cover the forms of data: references with and without cached points, literals
// written out of index order, and a name that has only a cell reference beside values of a kind
// that is not read.
TEST_F(XlsxCharts, SeriesDataIsAFormulaOrLiteralPoints)
{
    C::Area& area = LoadArea(ChartSpace(BarPlot(
        "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount "
        "val=\"1\"/><c:pt idx=\"0\"><c:v>Revenue</c:v></c:pt></c:strCache></c:strRef></c:tx>"
        "<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$5</c:f></c:strRef></c:cat>"
        "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$5</c:f><c:numCache><c:formatCode>General</c:formatCode>"
        "<c:ptCount val=\"4\"/><c:pt idx=\"0\"><c:v>99</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
        "<c:ser><c:idx val=\"1\"/><c:order val=\"1\"/><c:tx><c:v>Literal</c:v></c:tx>"
        "<c:cat><c:strLit><c:ptCount val=\"2\"/><c:pt idx=\"1\"><c:v>b</c:v></c:pt><c:pt idx=\"0\"><c:v>a</c:v></c:pt>"
        "</c:strLit></c:cat>"
        "<c:val><c:numLit><c:formatCode>0.0%</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"2\"><c:v>1</c:v></c:pt>"
        "<c:pt idx=\"0\"><c:v>2.5</c:v></c:pt><c:pt idx=\"1\"><c:v>10%</c:v></c:pt></c:numLit></c:val></c:ser>"
        "<c:ser><c:idx val=\"2\"/><c:order val=\"2\"/><c:tx><c:strRef><c:f>Sheet1!$A$1</c:f></c:strRef></c:tx>"
        "<c:val><c:multiLvlStrRef/></c:val></c:ser>")),
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Header</t></is></c></row></sheetData>");
    C::Series& series = area.GetPlot().Item(0u)->GetSeries();
    ASSERT_EQ(series.Count(), 3u);

    const C::Serie& referenced = *series.Item(0u);
    // A reference keeps its formula text as written. The cached point 99 is not carried over, so
    // CachedValues stays empty, whereas the cached text of the series name is used.
    auto* values = dynamic_cast<C::DataSetRef*>(referenced.Values().Get());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->Reference(), u"Sheet1!$B$2:$B$5");
    EXPECT_TRUE(values->CachedValues().empty());
    // A data set points back to the series that holds it, and the loader has to set that link.
    EXPECT_EQ(values->GetSerie(), &referenced);
    auto* categories = dynamic_cast<C::DataSetRef*>(referenced.Categories().Get());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->Reference(), u"Sheet1!$A$2:$A$5");
    EXPECT_EQ(PlainText(referenced.Name()), u"Revenue");

    const C::Serie& literal = *series.Item(1u);
    // Literal points are stored in the order written, and their idx does not move them. The file
    // lists idx 2 as 1, idx 0 as 2.5 and idx 1 as 10%, so Point(0) is 1, Point(1) is 2.5 and
    // Point(2) is 0.1, the percent sign having been applied.
    auto* numbers = dynamic_cast<C::DataSetLit*>(literal.Values().Get());
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->PointCount(), 3u);
    EXPECT_EQ(numbers->Point(0).ToDouble(), 1.0);
    EXPECT_EQ(numbers->Point(1).ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(numbers->Point(2).ToDouble(), 0.1);
    EXPECT_EQ(numbers->formatCode, u"0.0%");
    // Text literals follow the same rule: idx 1 with "b" is written first and becomes Point(0).
    auto* texts = dynamic_cast<C::DataSetLit*>(literal.Categories().Get());
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->PointCount(), 2u);
    EXPECT_EQ(texts->Point(0).GetString(), u"b");
    EXPECT_EQ(PlainText(literal.Name()), u"Literal");

    // A name without a cached text reads its cell.
    const C::Serie& named = *series.Item(2u);
    // The values element holds only c:multiLvlStrRef, which makes no data set, so Values is null
    // and the series is still loaded.
    EXPECT_EQ(named.Values(), nullptr);
    ASSERT_EQ(named.Name().Count(), 1u);
    ASSERT_EQ(named.Name().Item(0)->Count(), 1u);
    // The name refers to A1, which the sheet data of this test fills with "Header". The text
    // therefore comes from the loaded cell and not from the chart part.
    EXPECT_EQ(named.Name().Item(0)->Item(0)->Text(), u"Header");
}

TEST_F(XlsxCharts, MarkersLabelsAndPoints)
{
    // The %s stands for the label position and is replaced by labelsAt; it is not a printf format.
    // The label range switch sits in an extension list under the c15 prefix.
    const std::string labels =
        "<c:dLbls><c:numFmt formatCode=\"0.00\" sourceLinked=\"0\"/><c:separator>; </c:separator>"
        "<c:dLblPos val=\"%s\"/><c:showVal val=\"1\"/><c:showCatName val=\"true\"/><c:showPercent val=\"0\"/>"
        "<c:extLst><c:ext uri=\"x\"><c15:showDataLabelsRange val=\"1\"/></c:ext></c:extLst></c:dLbls>";
    // Works on a copy, so the template can be used again for the next position.
    auto labelsAt = [&labels](const std::string& position) {
        std::string text = labels;
        text.replace(text.find("%s"), 2, position);
        return text;
    };
    C::Area& area = LoadArea(ChartSpace(PlotArea(
        "<c:lineChart><c:ser><c:idx val=\"0\"/>" + labelsAt("outEnd") +
        "<c:marker><c:symbol val=\"dash\"/><c:size val=\"7\"/><c:spPr><a:noFill/></c:spPr></c:marker>"
        "<c:dPt><c:idx val=\"3\"/><c:explosion val=\"5\"/></c:dPt>"
        "<c:extLst><c:ext uri=\"y\"><c15:dataLabelsRange><c15:f>Sheet1!$D$2:$D$5</c15:f></c15:dataLabelsRange>"
        "</c:ext></c:extLst></c:ser>"
        "<c:ser><c:idx val=\"1\"/>" + labelsAt("bogus") +
        "<c:marker><c:symbol val=\"Diamond\"/></c:marker>"
        "<c:dPt><c:idx val=\"2\"/><c:explosion val=\"2\"/></c:dPt><c:dPt><c:idx val=\"0\"/></c:dPt>"
        "<c:dPt><c:idx val=\"2\"/><c:explosion val=\"9\"/></c:dPt><c:dPt><c:explosion val=\"4\"/></c:dPt></c:ser>"
        "<c:ser><c:idx val=\"2\"/><c:extLst><c:ext uri=\"y\"><c15:dataLabelsRange><c15:f>Sheet1!$E$2</c15:f>"
        "</c15:dataLabelsRange></c:ext></c:extLst></c:ser>"
        "</c:lineChart>")));
    C::Series& series = area.GetPlot().Item(0u)->GetSeries();
    ASSERT_EQ(series.Count(), 3u);

    const C::Serie& first = *series.Item(0u);
    ASSERT_NE(first.Labels(), nullptr);
    // "outEnd" maps to 7. The second series has the unknown word "bogus" and is expected to get 3.
    EXPECT_EQ(first.Labels()->position, 7);
    // The bits are 64 for showVal, 2 for showCatName and 0x80 for showDataLabelsRange. showPercent
    // is written with 0 and adds no bit.
    EXPECT_EQ(first.Labels()->flags, 64u | 2u | 0x80u);
    EXPECT_EQ(first.Labels()->numberFormat.code, u"0.00");
    EXPECT_FALSE(first.Labels()->numberFormat.linked);
    EXPECT_EQ(first.Labels()->separator, u"; ");
    // The range formula comes from the extension list of the series, not from c:dLbls, and is
    // stored in the same labels object.
    EXPECT_EQ(first.Labels()->range, u"Sheet1!$D$2:$D$5");
    ASSERT_NE(first.GetMarker(), nullptr);
    EXPECT_EQ(first.GetMarker()->symbol, 0);
    // The stored size is seven units for a point, so 7 gives 49 and the default of 5 gives 35.
    EXPECT_EQ(first.GetMarker()->size, 49);  // half of seven points
    EXPECT_NE(first.GetMarker()->style, nullptr);
    // A point at index 3 of none: four slots, three empty.
    ASSERT_EQ(first.Points().Count(), 4u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(first.Points().Item(i), nullptr) << i;
    EXPECT_EQ(first.Points().Item(3u)->explosion, 5);

    const C::Serie& second = *series.Item(1u);
    EXPECT_EQ(second.Labels()->position, 3);
    EXPECT_EQ(second.GetMarker()->symbol, 3);
    // Points given out of order land on their indexes; a later point for a
    // slot replaces the earlier; a point without index is appended.
    ASSERT_EQ(second.Points().Count(), 4u);
    // The file gives indexes 2, 0, 2 and none. Index 2 makes three slots, 0 fills the first, the
    // second 2 replaces explosion 2 with 9, and the last point is appended as slot 3 with
    // explosion 4. Slot 1 stays null.
    EXPECT_NE(second.Points().Item(0u), nullptr);
    EXPECT_EQ(second.Points().Item(1u), nullptr);
    EXPECT_EQ(second.Points().Item(2u)->explosion, 9);
    EXPECT_EQ(second.Points().Item(3u)->explosion, 4);

    // A label range alone makes labels for it.
    ASSERT_NE(series.Item(2u)->Labels(), nullptr);
    EXPECT_EQ(series.Item(2u)->Labels()->range, u"Sheet1!$E$2");
    // The labels object exists only to carry the range. Nothing asked for a label to be shown, so
    // the flags stay 0.
    EXPECT_EQ(series.Item(2u)->Labels()->flags, 0u);

    // Default axis lines follow the screen's resolution; marker sizes are
    // points, 5 when the marker gives none.
    static const XlsxChartDisplay120 display;
    // The display has to be in place before the load, because default line widths are worked out
    // then. SetDisplay takes a pointer, so the object is static and outlives the call.
    Platform::SetDisplay(&display);
    C::Area& wide = LoadArea(ChartSpace(BarPlot("<c:ser><c:marker><c:size val=\"7\"/></c:marker></c:ser>"
                                                "<c:ser><c:marker><c:symbol val=\"square\"/></c:marker></c:ser>")));
    // The display is taken away before the values are read, so the checks below see what the load
    // stored and not something computed on demand.
    Platform::SetDisplay(nullptr);
    EXPECT_EQ(wide.GetPlot().Item(0u)->GetSeries().Item(0u)->GetMarker()->size, 49);
    EXPECT_EQ(wide.GetPlot().Item(0u)->GetSeries().Item(1u)->GetMarker()->size, 35);
    // One pixel is thinner at 120 dots per inch: 9 here, against 11 in the axis test, which sets
    // no display.
    EXPECT_EQ(wide.GetPlot().ValueAxes().Item(0u)->ShapeStyle().GetLine()->width, 9);
}

// The category axis receives units and no line style, the value axis explicit styles and one unit
// that does not belong to it. Together they show which settings depend on the kind of axis and
// what stands in for missing ones.
TEST_F(XlsxCharts, AxesTakeUnitsScalingTicksFormatsAndDefaultLines)
{
    C::Area& area = LoadArea(ChartSpace(BarPlot(
        "",
        "<c:scaling><c:orientation val=\"maxMin\"/></c:scaling><c:delete val=\"1\"/><c:majorUnit val=\"5\"/>"
        "<c:minorUnit val=\"1\"/><c:baseUnit val=\"2\"/><c:majorTickMark val=\"cross\"/><c:minorTickMark val=\"in\"/>"
        "<c:tickLblPos val=\"low\"/><c:crossBetween val=\"midCat\"/><c:majorGridlines/>",
        "<c:scaling><c:orientation val=\"minMax\"/><c:max val=\"120.5\"/><c:min val=\"-3\"/></c:scaling>"
        "<c:numFmt formatCode=\"&quot;$&quot;#,##0\" sourceLinked=\"1\"/><c:majorUnit val=\"20\"/>"
        "<c:baseTimeUnit val=\"days\"/><c:tickLblPos val=\"sideways\"/>"
        "<c:majorGridlines><c:spPr><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>"
        "</c:spPr></c:majorGridlines><c:spPr><a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln>"
        "</c:spPr><c:crossBetween val=\"between\"/>")));
    C::Plot& plot = area.GetPlot();
    C::Axis& category = *plot.CategoryAxes().Item(0u);
    C::Axis& value = *plot.ValueAxes().Item(0u);

    EXPECT_EQ(category.Flags(), 0u);  // units mean nothing on a category axis
    EXPECT_TRUE(category.deleted);
    // Orientation is optional: "maxMin" gives 1 and "minMax" gives 0, so a stored 0 differs from
    // no orientation at all.
    EXPECT_EQ(category.Scaling().Orientation(), std::optional<uint8_t>(1));
    EXPECT_EQ(category.majorTickMark, 3);
    EXPECT_EQ(category.minorTickMark, 1);
    EXPECT_EQ(category.tickLabelPosition, 2);
    EXPECT_EQ(category.crossBetween, 2);
    EXPECT_EQ(category.crossAx, 20);
    // No c:spPr: a grey line of one screen pixel, and gridlines alike.
    const auto* line = category.ShapeStyle().GetLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetColor(), Spreadsheet::Color::FromRgb(Spreadsheet::MakeColorRef(161, 163, 165)));
    EXPECT_EQ(line->width, 11);
    ASSERT_NE(category.majorGridLines, nullptr);
    ASSERT_NE(category.majorGridLines->GetLine(), nullptr);
    // The gridlines element is empty. Its presence alone creates the gridlines, and they get the
    // same default colour and width as the axis line.
    EXPECT_EQ(category.majorGridLines->GetLine()->GetColor(), line->GetColor());
    EXPECT_EQ(category.majorGridLines->GetLine()->width, 11);

    auto& dynamic = dynamic_cast<C::AxisDynamic&>(value);
    // The flags record which units were given. Only the major unit counts here, as 8; the time
    // unit is refused and sets no bit.
    EXPECT_EQ(value.Flags(), 8u);
    EXPECT_EQ(dynamic.majorUnit, 20.0);
    EXPECT_EQ(value.Scaling().Orientation(), std::optional<uint8_t>(0));
    EXPECT_EQ(value.Scaling().Max(), std::optional<double>(120.5));
    EXPECT_EQ(value.Scaling().Min(), std::optional<double>(-3.0));
    // The XML reader has already turned &quot; into plain quotes, so the format code is stored
    // with them.
    EXPECT_EQ(value.NumberFormat(), u"\"$\"#,##0");
    EXPECT_TRUE(value.sourceLinked);
    // An unknown label position leaves the file format's default: next to the axis.
    EXPECT_EQ(value.tickLabelPosition, 3);
    EXPECT_EQ(value.crossBetween, 1);
    EXPECT_EQ(value.ShapeStyle().GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x00FF00));
    ASSERT_NE(value.majorGridLines, nullptr);
    // Colours keep red in the low byte, so FF0000 in the file is 0x0000FF here. The green axis
    // line reads the same in either byte order; this red line is what shows the swap.
    EXPECT_EQ(value.majorGridLines->GetLine()->GetColor(), Spreadsheet::Color::FromRgb(0x0000FF));
    // A time unit on a value axis is reported, and the rest still loads.
    EXPECT_NE(ConsoleOf(*m_book).find(u"Load::Axis: Date axis expected"), std::u16string::npos);
}

TEST_F(XlsxCharts, DateAxesTakeTheirTimeUnits)
{
    C::Area& area = LoadArea(ChartSpace(PlotArea(
        "<c:lineChart><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
        "<c:dateAx><c:axId val=\"1\"/><c:baseTimeUnit val=\"months\"/><c:majorTimeUnit val=\"Years\"/>"
        "<c:majorUnit val=\"2\"/><c:baseUnit val=\"1\"/></c:dateAx><c:valAx><c:axId val=\"2\"/></c:valAx>")));
    // The line group names axis 1, and the axis object is of the date class because its element is
    // c:dateAx. Only this class has the unit types checked below.
    auto* date = dynamic_cast<C::AxisDate*>(area.GetPlot().Item(0u)->CategoryAxis());
    ASSERT_NE(date, nullptr);
    // "months" gives 2 and "Years" gives 3, the capital letter making no difference.
    EXPECT_EQ(date->BaseUnitType(), 2);
    EXPECT_EQ(date->MajorUnitType(), 3);
    // Four unit elements are given and four bits are set. The 8 is the major unit, as on the value
    // axis in the previous test.
    EXPECT_EQ(date->Flags(), 0x20u | 0x40u | 8u | 4u);
    EXPECT_EQ(date->majorUnit, 2.0);
    // Neither axis says where its labels go: both have them next to the axis.
    EXPECT_EQ(date->tickLabelPosition, 3);
    EXPECT_EQ(area.GetPlot().ValueAxes().Item(0u)->tickLabelPosition, 3);
    // The same c:baseTimeUnit that is reported on a value axis must pass silently on a date axis.
    EXPECT_EQ(ConsoleOf(*m_book), u"");
}

// Indexes beyond what a series can hold are dropped with the rest of the
// chart kept, instead of asking for billions of empty slots.
TEST_F(XlsxCharts, PointIndexesPastTheBoundAreDropped)
{
    C::Area& area = LoadArea(ChartSpace(PlotArea(
        "<c:pieChart><c:ser><c:idx val=\"0\"/><c:dPt><c:idx val=\"4000000000\"/></c:dPt>"
        "<c:dPt><c:idx val=\"65536\"/></c:dPt><c:dPt><c:idx val=\"-1\"/></c:dPt>"
        "<c:dPt><c:idx val=\"65535\"/><c:explosion val=\"1\"/></c:dPt>"
        "<c:val><c:numLit><c:pt idx=\"0\"><c:v>4</c:v></c:pt></c:numLit></c:val></c:ser></c:pieChart>")));
    const C::Serie& serie = *area.GetPlot().Item(0u)->GetSeries().Item(0u);
    // The highest index accepted is 65535, which makes 65536 slots. The indexes 4000000000, 65536
    // and -1 leave no trace, and the point after them is still read.
    ASSERT_EQ(serie.Points().Count(), 65536u);
    EXPECT_EQ(serie.Points().Item(65535u)->explosion, 1);
    ASSERT_NE(serie.Values(), nullptr);
    // The values follow the dropped points in the file, so finding them shows that reading went
    // on. The literal has no c:ptCount, and its one point still counts.
    EXPECT_EQ(serie.Values()->PointCount(), 1u);
}

// Across the book, the empty slots that point indexes make stay within the
// loader's budget: a small part cannot ask for gigabytes of them.
TEST_F(XlsxCharts, PointSlotsStayWithinTheBooksBudget)
{
    // Each of the three series asks for points 2, 40000 and 0 in that order, so a series needs 3
    // slots first and 39,998 more for the second point. The last point falls into a slot that
    // already exists.
    std::string series;
    for (int i = 0; i < 3; ++i)
        series += "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:dPt><c:idx val=\"2\"/></c:dPt>"
                  "<c:dPt><c:idx val=\"40000\"/></c:dPt><c:dPt><c:idx val=\"0\"/></c:dPt></c:ser>";
    Entries entries = OneSheetBook("<sheetData/><drawing r:id=\"rIdD\"/>",
                                   ChartTestRel("rIdD", "drawing", "../drawings/drawing1.xml"));
    entries.push_back({"xl/drawings/drawing1.xml", kChartFrameDrawing});
    entries.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                       RelsXml(ChartTestRel("rIdC", "chart", "../charts/chart1.xml"))});
    entries.push_back({"xl/charts/chart1.xml", ChartSpace(PlotArea("<c:pieChart>" + series + "</c:pieChart>"))});
    auto book = NewBook();
    // The loader is made by hand and not through LoadEntries, because the test needs its budget
    // field before and after the load.
    CXlsmStgLoader loader(*book);
    // Must be set before Load, which draws the budget down for the whole book.
    loader.chartPointSlots = 80010;
    loader.Load(MakePackage(entries), u"memory");
    const C::Series& loaded = AreaOf(*book).GetPlot().Item(0u)->GetSeries();
    ASSERT_EQ(loaded.Count(), 3u);
    // Two series get their 40,001 slots; the third keeps its points at 2
    // and 0 but not the one at 40,000, which no longer fits.
    EXPECT_EQ(loaded.Item(0u)->Points().Count(), 40001u);
    EXPECT_EQ(loaded.Item(1u)->Points().Count(), 40001u);
    EXPECT_EQ(loaded.Item(2u)->Points().Count(), 3u);
    EXPECT_NE(loaded.Item(2u)->Points().Item(0u), nullptr);
    // Two full series cost 2 x 40,001 = 80,002 slots and leave 8. The third spends 3 on index 2,
    // cannot pay 39,998 for index 40000, and places index 0 at no cost, so 5 remain. A refused
    // point is not charged.
    EXPECT_EQ(loader.chartPointSlots, 5u);
}

TEST_F(XlsxCharts, MissingMistypedAndDamagedChartParts)
{
    // No part, another relationship type, a part that is no chart space:
    // the frame keeps an empty chart and the book loads without a word.
    struct Case {
        // Names the case in failure messages, since the checks share one loop.
        const char* what;
        std::string part;
        std::string type;
    };
    // An empty part text means that LoadChart leaves the part out. The blank part is a different
    // case: it is present but holds only white space, and it must not be reported as bad XML.
    const Case cases[] = {
        {"missing part", "", "chart"},
        {"mistyped relationship", ChartSpace(BarPlot("")), "image"},
        {"foreign root", "<c:other xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>", "chart"},
        {"no chart element", "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>",
         "chart"},
        {"blank part", "  \n", "chart"},
    };
    for (const Case& c : cases) {
        // Messages pile up across loads of one test, so they are cleared to make the check below
        // speak of this case alone.
        messages->clear();
        auto book = LoadChart(c.part, c.type);
        ASSERT_TRUE(book) << c.what;
        EXPECT_TRUE(messages->empty()) << c.what;
        Spreadsheet::ShapeList& shapes = book->GetSheets().Item(uint32_t{0})->GetShapes();
        // With a relationship that is not of type chart the frame makes no shape at all, unlike
        // the other cases, which keep an area with an empty plot. AreaOf would throw here, hence
        // the separate branch.
        if (c.type != "chart") {
            EXPECT_EQ(shapes.Count(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(AreaOf(*book).GetPlot().Count(), 0u) << c.what;
    }

    messages->clear();
    // The bar chart element is left open, so the part is not well-formed. The returned book is not
    // looked at; what counts is that the last message names the damaged part.
    LoadChart(ChartSpace("<c:plotArea><c:barChart></c:plotArea>"));
    ASSERT_FALSE(messages->empty());
    EXPECT_NE(messages->back().find(u"'xl/charts/chart1.xml' is not well-formed XML"), std::u16string::npos);
}

TEST_F(XlsxCharts, ChartSheetsCarryTheirChart)
{
    // The second sheet is a chart sheet, told apart by its relationship type. Relationship ids are
    // local to the part that owns them, so rId1 is the worksheet in the workbook and the drawing
    // in the chart sheet.
    Entries entries = BookEntries(
        WorkbookXml("<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                    "<sheet name=\"Chart1\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"),
        RelsXml(WorksheetRel(1, "rId1") + ChartTestRel("rId2", "chartsheet", "chartsheets/sheet1.xml")));
    entries.push_back({"xl/chartsheets/sheet1.xml",
                       "<chartsheet" + kSheetNs + "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                       "<drawing r:id=\"rId1\"/></chartsheet>"});
    entries.push_back({"xl/chartsheets/_rels/sheet1.xml.rels",
                       RelsXml(ChartTestRel("rId1", "drawing", "../drawings/drawing1.xml"))});
    entries.push_back({"xl/drawings/drawing1.xml", kChartFrameDrawing});
    entries.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                       RelsXml(ChartTestRel("rIdC", "chart", "../charts/chart1.xml"))});
    entries.push_back({"xl/charts/chart1.xml",
                       ChartSpace(PlotArea("<c:pie3DChart><c:ser><c:idx val=\"0\"/></c:ser></c:pie3DChart>"))});
    auto book = LoadEntries(entries);
    ASSERT_TRUE(book);
    // Item 1 is the second sheet. The cast fails if it was loaded as a plain worksheet.
    auto* sheet = dynamic_cast<Spreadsheet::Chartsheet*>(book->GetSheets().Item(uint32_t{1}));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->Chart(), nullptr);
    ASSERT_EQ(sheet->Chart()->GetPlot().Count(), 1u);
    // The chart sheet reuses the drawing with cell anchors from the other tests, and its chart is
    // reached without going through a shape list.
    EXPECT_NE(dynamic_cast<C::Pie3D*>(sheet->Chart()->GetPlot().Item(0u).Get()), nullptr);
}

} // namespace XlsxTest

namespace XlsxTest {

// The chart seed of the fuzz target loads whole, so that its mutations start
// from every reader of the chart parts.
TEST_F(XlsxCharts, TheChartSeedReachesEveryChartReader)
{
    auto book = LoadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/openpyxl-charts.xlsx"));
    // An empty list also means that no group in the seed was left out with a notice.
    ASSERT_TRUE(messages->empty()) << Xlsm::Xml::Narrow(messages->front());
    Spreadsheet::ShapeList& shapes = book->GetSheets().Item(uint32_t{0})->GetShapes();
    ASSERT_EQ(shapes.Count(), 5u);
    std::vector<int> kinds;
    for (const auto& shape : shapes) {
        auto* area = dynamic_cast<C::Area*>(shape.Get());
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(area->GetPlot().Count(), 1u);
        const C::Chart* group = area->GetPlot().Item(0u).Get();
        // Pie3D is tested before Pie, so that a 3D pie is not counted as a flat one if it also
        // passes as a Pie. A kind outside the list gives 0 and fails the comparison below.
        kinds.push_back(dynamic_cast<const C::Pie3D*>(group)     ? 4
                        : dynamic_cast<const C::Pie*>(group)     ? 3
                        : dynamic_cast<const C::Scatter*>(group) ? 5
                        : dynamic_cast<const C::Line*>(group)    ? 2
                        : dynamic_cast<const C::Bar*>(group)     ? 1
                                                                 : 0);
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5}));
    // The seed carries a time unit on an axis that is not a date axis. That goes to the console
    // only, which is why the message list above can be empty.
    EXPECT_NE(ConsoleOf(*book).find(u"Load::Axis: Date axis expected"), std::u16string::npos);
    auto* sheet = dynamic_cast<Spreadsheet::Chartsheet*>(book->GetSheets().Item(uint32_t{1}));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->Chart(), nullptr);
    EXPECT_EQ(sheet->Chart()->GetPlot().Count(), 1u);

    // Our save keeps the chart parts as they are.
    ASSERT_EQ(Save(*book, PathOf("saved.xlsx")), u"");
    auto source = ReadPackageEntries(ReadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/openpyxl-charts.xlsx")));
    auto saved = ReadPackageEntries(ReadFile(PathOf("saved.xlsx")));
    // Five charts on the first sheet and one on the chart sheet make six parts. They are compared
    // as text, so even a change in spacing or attribute order would fail.
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "xl/charts/chart" + std::to_string(n) + ".xml";
        EXPECT_EQ(saved[name], source[name]) << name;
    }
    // The program's own format writes the charts as loaded (empty point
    // slots and standard groupings among them) and reads them back.
    XmlStorage::Register(*app);
    const std::vector<uint8_t> xml = XmlStorage::CStorage::Write(*book, false);
    auto again = NewBook();
    XmlBookTest::CTextStream stream(std::string(xml.begin(), xml.end()));
    ASSERT_TRUE(again->LoadFromStream(stream, u".xml", u"Packed")) << Xlsm::Xml::Narrow(messages->back());
    Spreadsheet::ShapeList& reread = again->GetSheets().Item(uint32_t{0})->GetShapes();
    ASSERT_EQ(reread.Count(), 5u);
    // Shape 2 is the flat pie, the third kind in the list above. Its slot count and the explosion
    // of the last slot must survive writing and reading back.
    const C::Chart& pie = *dynamic_cast<C::Area&>(*reread.Item(2u)).GetPlot().Item(0u);
    ASSERT_EQ(pie.GetSeries().Count(), 2u);
    EXPECT_EQ(pie.GetSeries().Item(0u)->Points().Count(), 3u);
    EXPECT_EQ(pie.GetSeries().Item(0u)->Points().Item(2u)->explosion, 10);
}

// A chart Boolean element without val is true, as openpyxl reads it; an
// explicit val keeps its meaning. The chart seed is edited byte for byte.
TEST_F(XlsxCharts, FlagElementsWithoutValAreTrue)
{
    auto source = ReadPackageEntries(ReadFile(Utils::DecodeUtf8(std::string(XLSX_FUZZ_CORPUS) + "/openpyxl-charts.xlsx")));
    // Replaces the first occurrence only, in the entry map captured by reference. The search must
    // succeed, or a changed seed would let the test pass without testing anything. ASSERT_NE
    // leaves only this lambda, so the test itself runs on after a miss.
    auto edit = [&source](const std::string& part, const std::string& from, const std::string& to) {
        std::string& text = source[part];
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << part << " " << from;
        text.replace(at, from.size(), to);
    };
    edit("xl/charts/chart3.xml", "<varyColors val=\"1\"/>", "<varyColors/>");
    edit("xl/charts/chart3.xml", "<showPercent val=\"1\"/>", "<showPercent/>");
    edit("xl/charts/chart3.xml", "<c15:showDataLabelsRange val=\"1\"/>", "<c15:showDataLabelsRange/>");
    edit("xl/charts/chart4.xml", "<rAngAx val=\"1\"/>", "<rAngAx/>");
    // The one edit that goes the other way: an explicit "false" must still switch the flag off.
    edit("xl/charts/chart4.xml", "<varyColors val=\"1\"/>", "<varyColors val=\"false\"/>");
    auto book = LoadEntries(Entries(source.begin(), source.end()));
    ASSERT_TRUE(book && messages->empty());
    Spreadsheet::ShapeList& shapes = book->GetSheets().Item(uint32_t{0})->GetShapes();
    ASSERT_EQ(shapes.Count(), 5u);

    auto& pieArea = dynamic_cast<C::Area&>(*shapes.Item(2u));
    const C::Chart& pie = *pieArea.GetPlot().Item(0u);
    EXPECT_TRUE(pie.varyColors);
    ASSERT_EQ(pie.GetSeries().Count(), 2u);
    ASSERT_NE(pie.GetSeries().Item(1u)->Labels(), nullptr);
    // The percent and label range switches were stripped of val above and must still contribute
    // their bits, the range being 0x80.
    EXPECT_EQ(pie.GetSeries().Item(1u)->Labels()->flags, 16u | 4u | 0x80u);

    auto& pie3DArea = dynamic_cast<C::Area&>(*shapes.Item(3u));
    EXPECT_FALSE(pie3DArea.GetPlot().Item(0u)->varyColors);
    EXPECT_FALSE(pie3DArea.roundedCorners);
    ASSERT_NE(pie3DArea.GetView3D(), nullptr);
    EXPECT_TRUE(pie3DArea.GetView3D()->rightAngleAxes);

    // Every flag the chart reader takes, empty and then with each spelling.
    for (const auto& spelling : std::vector<std::pair<std::string, bool>>{
             {"", true}, {" val=\"0\"", false}, {" val=\"1\"", true}, {" val=\"false\"", false},
             {" val=\"true\"", true}}) {
        const std::string& val = spelling.first;
        const bool expected = spelling.second;
        SCOPED_TRACE(val);
        // Builds one flag element with the current spelling; the c15 prefix is needed for the
        // label range switch.
        auto flag = [&val](const std::string& name, const std::string& prefix = "c") {
            return "<" + prefix + ":" + name + val + "/>";
        };
        // The flags are spread over title, legend, group, labels, category axis, view and chart
        // space, so one load covers them all. varyColors rides in the series argument of BarPlot,
        // which places it inside the bar group.
        C::Area& area = LoadArea(ChartSpace(
            "<c:title>" + flag("overlay") + "</c:title><c:legend>" + flag("overlay") + "</c:legend>" +
                BarPlot("<c:ser><c:idx val=\"0\"/><c:dLbls>" + flag("showVal") + flag("showLegendKey") +
                            "<c:extLst><c:ext uri=\"x\">" + flag("showDataLabelsRange", "c15") +
                            "</c:ext></c:extLst></c:dLbls></c:ser>" + flag("varyColors"),
                        flag("delete")) +
                "<c:view3D>" + flag("rAngAx") + "</c:view3D>",
            flag("roundedCorners")));
        EXPECT_EQ(area.GetTitle().overlay, expected);
        EXPECT_EQ(area.GetLegend().overlay, expected);
        EXPECT_EQ(area.roundedCorners, expected);
        ASSERT_NE(area.GetView3D(), nullptr);
        EXPECT_EQ(area.GetView3D()->rightAngleAxes, expected);
        const C::Chart& group = *area.GetPlot().Item(0u);
        EXPECT_EQ(group.varyColors, expected);
        EXPECT_EQ(group.CategoryAxis()->deleted, expected);
        // The value axis has no c:delete in any round. A missing element means false, while an
        // element without val means true.
        EXPECT_FALSE(group.ValueAxis()->deleted);
        ASSERT_NE(group.GetSeries().Item(0u)->Labels(), nullptr);
        // With true the bits are 64 for showVal, 8 for showLegendKey and 0x80 for the label range.
        // With false the labels object is still there, and its flags are 0.
        EXPECT_EQ(group.GetSeries().Item(0u)->Labels()->flags, expected ? 64u | 8u | 0x80u : 0u);
    }
}

} // namespace XlsxTest
