/*
 * Tests that load and save charts as ChartArea elements in the XML book format. Read puts an
 * element on the demo book's first sheet, loads that text and returns the chart, while Write
 * places a chart on the fixture's own book, saves it and cuts the element out again. The tests
 * compare the model with the input, the written text with exact attributes, and through RoundTrip
 * one save with the next. Together they fix which defaults are filled in, what is left out of the
 * text, and how attributes that contradict each other are settled.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "model/ChartArea.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"

namespace XmlBookTest {

namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

// A chart travels as a ChartArea shape on a sheet: these put one on the
// demo book's first sheet and take it back out of the saved text.
class XmlBookCharts : public CXmlBookFixture {
protected:
    XmlBookCharts() : book(LoadText(DemoBook)) {}

    // Adopt takes over the reference that the factory hands out. Write, in contrast, wraps an area
    // that already has an owner and so uses the plain constructor.
    SharedPtr<C::Area> NewArea() { return SharedPtr<C::Area>::Adopt(app->GetFactory().CreateArea(book.Get())); }
    static Spreadsheet::ShapeList& ShapesOf(Spreadsheet::Book& owner)
    {
        return dynamic_cast<Spreadsheet::Datasheet&>(*owner.GetSheets().Item(std::uint16_t{1})).GetShapes();
    }

    // The ChartArea element the book writes for the area.
    std::string Write(const C::Area& area)
    {
        // The sheet's shapes are removed first so that the ChartArea found in the text is the one
        // under test, and removed again so that the next call starts empty. The area may belong to
        // another book, as those from Read do; it sits in this list just for the save.
        Spreadsheet::ShapeList& shapes = ShapesOf(*book);
        while (shapes.Count() != 0)
            shapes.RemoveAt(0);
        // The shape list holds shapes that are not const, hence the cast; the tests pass the area
        // as const to show that writing it is not meant to change it.
        shapes.Add(SharedPtr<Spreadsheet::Shapes::Shape>(const_cast<C::Area*>(&area)));
        const std::string text = ElementText(SavedText(*book), "ChartArea");
        while (shapes.Count() != 0)
            shapes.RemoveAt(0);
        return text;
    }

    // The chart a book with that element on its first sheet loads.
    SharedPtr<C::Area> Read(const std::string& element)
    {
        // The loaded book is kept in the fixture until the test ends, so the returned chart does
        // not outlive the book it came from.
        loaded.push_back(LoadText(DemoWithSheet1("<Shapes>" + element + "</Shapes>")));
        Spreadsheet::ShapeList& shapes = ShapesOf(*loaded.back());
        // EXPECT is used because ASSERT needs a function that returns void. A missing shape
        // therefore goes on to the return below, which gives a null pointer instead of asking for
        // item 0.
        EXPECT_EQ(shapes.Count(), 1u) << element;
        return SharedPtr<C::Area>(shapes.Count() ? dynamic_cast<C::Area*>(shapes.Item(0).Get()) : nullptr);
    }

    // Loaded, saved, loaded again: the two loads save the same bytes.
    SharedPtr<C::Area> RoundTrip(const C::Area& area)
    {
        // The comparison starts with the text saved after the first load, so something lost in the
        // very first write or read is not noticed here. Tests that call this check the values or
        // the text of the first pass themselves.
        auto loaded = Read(Write(area));
        const std::string saved = Write(*loaded);
        auto again = Read(saved);
        EXPECT_EQ(Write(*again), saved);
        return again;
    }

    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    SharedPtr<Spreadsheet::Book> book;
    std::vector<SharedPtr<Spreadsheet::Book>> loaded;
};

// A manual layout is written as a Fixed child and without a layout attribute, while another mode,
// such as the plot's 3, is written as the attribute alone.
TEST_F(XmlBookCharts, LayoutItemsWriteFixedForManualLayoutAndReadItBack)
{
    auto area = NewArea();
    C::ManualLayout layout;
    layout.height = 0.25;
    layout.hMode = 1;
    layout.left = 0.125;
    layout.lMode = 2;
    layout.tMode = 3;
    layout.top = 0.5;
    layout.width = 0.75;
    layout.wMode = 4;
    // Setting a manual layout also decides the mode: the legend never gets one explicitly, and
    // reads back as mode 5.
    area->GetLegend().SetManualLayout(layout);
    area->GetLegend().overlay = true;
    area->GetPlot().SetLayoutMode(3);
    const std::string text = Write(*area);
    EXPECT_TRUE(Has(text, "<Legend overlay=\"1\"><Fixed height=\"0.25\" hMode=\"1\" left=\"0.125\" lMode=\"2\" tMode=\"3\" "
                          "top=\"0.5\" width=\"0.75\" wMode=\"4\" /></Legend>"))
        << text;
    EXPECT_TRUE(Has(text, "<Plot layout=\"3\" overlay=\"0\" />")) << text;
    auto read = Read(text);
    EXPECT_EQ(read->GetLegend().LayoutMode(), 5);
    EXPECT_EQ(read->GetLegend().Layout(), layout);
    EXPECT_EQ(read->GetPlot().LayoutMode(), 3);

    // The element name is accepted in lower case, and a Fixed with one attribute leaves the other
    // members as a fresh ManualLayout has them.
    auto title = Read("<ChartArea><Title><fixed height=\"0.5\" /></Title></ChartArea>");
    C::ManualLayout onlyHeight;
    onlyHeight.height = 0.5;
    EXPECT_EQ(title->GetTitle().Layout(), onlyHeight);
    EXPECT_EQ(title->GetTitle().LayoutMode(), 5);
}

// The element gives rotX alone, so 30 is kept and the rest comes from the defaults: rotY 90, the
// three percentages 100, no right-angle axes. The unknown child Extra is passed over. On saving,
// the whole set is written out, so the file no longer depends on the defaults.
TEST_F(XmlBookCharts, View3DStartsFromItsDefaults)
{
    auto area = Read("<ChartArea roundedCorners=\"1\"><View3D rotX=\"30\"><Extra /></View3D></ChartArea>");
    ASSERT_TRUE(area->GetView3D());
    const C::View3D& view = *area->GetView3D();
    EXPECT_EQ(view.rotX, 30);
    EXPECT_EQ(view.rotY, 90);
    EXPECT_EQ(std::vector({view.depthPercent, view.heightPercent, view.perspective}), std::vector({100, 100, 100}));
    EXPECT_FALSE(view.rightAngleAxes);
    EXPECT_TRUE(area->roundedCorners);
    // A chart plots visible cells only unless it says otherwise, which is kept.
    EXPECT_TRUE(area->plotVisibleOnly);
    // The true default is left out of the text, so a document without the attribute and a saved
    // default mean the same. A false value has to be written, or the next load would turn it back
    // to true.
    EXPECT_FALSE(Has(Write(*area), "plotVisibleOnly"));
    auto hiddenToo = Read("<ChartArea plotVisibleOnly=\"0\" />");
    EXPECT_FALSE(hiddenToo->plotVisibleOnly);
    EXPECT_FALSE(Read(Write(*hiddenToo))->plotVisibleOnly);
    EXPECT_TRUE(Has(Write(*area), "<View3D depthPercent=\"100\" hPercent=\"100\" perspective=\"100\" rAngAx=\"0\" "
                                  "rotX=\"30\" rotY=\"90\" />"));
    // A new chart has no 3D view, and the element must stay absent: its mere presence would create
    // one on loading.
    EXPECT_FALSE(Has(Write(*NewArea()), "View3D"));
}

TEST_F(XmlBookCharts, PartsMissingFromTheDocumentKeepWhatANewChartHas)
{
    auto area = NewArea();
    // The axis is added without a chart group to use it. The expected text shows the Plot as a
    // self-closing element, which proves that the axis was left out.
    area->GetPlot().CategoryAxes().Insert(SharedPtr<C::Axis>::Adopt(app->GetFactory().CreateAxisCat()));
    const std::string text = Write(*area);
    // Axes without a chart group are not written; an empty title has no Text.
    EXPECT_TRUE(Has(text, " roundedCorners=\"0\">")) << text;
    EXPECT_TRUE(Has(text, "<Plot layout=\"0\" overlay=\"0\" /><Legend layout=\"0\" overlay=\"0\" /><ChartStyle><Area>"))
        << text;
    EXPECT_TRUE(Has(text, "<Title layout=\"0\" overlay=\"0\" /></ChartArea>")) << text;

    // The style names just a font size for Axis, which loads into BodyText. The title text keeps
    // the 18-point bold font and the chart area its own shape style, as in a new chart, and the
    // unknown child Other is ignored.
    auto bare = Read("<ChartArea><ChartStyle><Axis><DefRPr fontSize=\"11\" /></Axis><Other /></ChartStyle></ChartArea>");
    EXPECT_TRUE(Has(Write(*bare), "<Legend layout=\"0\" overlay=\"0\" />"));
    const C::Style::Style& style = bare->ChartStyle();
    EXPECT_EQ(style.BodyText().Font().fontSize, 11);
    EXPECT_TRUE(style.BodyText().Font().fontName.empty());
    EXPECT_EQ(style.TitleText().Font().fontSize, 18);
    EXPECT_TRUE(style.TitleText().Font().fontBold);
    EXPECT_FALSE(style.ChartArea().ShapeStyle().IsDefault());
}

TEST_F(XmlBookCharts, AxesWriteTheirLimitsOnlyWhenGivenAndScalingOverridesThem)
{
    // The Line group is there because axes are not written without one. Both axis lists accept a
    // mix of kinds: CatAxis holds Val elements too, and ValAxis holds a Cat and two Dates, so the
    // counts are 3 and 4.
    auto area = Read(
        "<ChartArea><Plot><CatAxis><Cat max=\"5\" id=\"7\" /><Val /><Val max=\"100\" id=\"9\" /></CatAxis>"
        "<ValAxis><Val max=\"100\"><Scaling max=\"50\" /></Val><Cat><Scaling orientation=\"1\" /><majorgridlines /></Cat>"
        "<Date baseUnit=\"0\" baseUnitType=\"2\" /><Date baseUnitType=\"2\" baseUnit=\"0\" /></ValAxis>"
        "<Charts><Line /></Charts></Plot></ChartArea>");
    const C::AxisArray& cats = area->GetPlot().CategoryAxes();
    const C::AxisArray& vals = area->GetPlot().ValueAxes();
    ASSERT_EQ(cats.Count(), 3u);
    ASSERT_EQ(vals.Count(), 4u);
    // The maximum stands on the axis itself and there is no Scaling, so 100 is taken over and the
    // minimum stays unset.
    const auto& limited = *Spreadsheet::Cast::To<C::AxisDynamic>(cats.Item(2).Get());
    EXPECT_TRUE(limited.HasMaximum());
    EXPECT_FALSE(limited.HasMinimum());
    EXPECT_EQ(limited.Maximum(), 100.0);
    const auto& scaled = *Spreadsheet::Cast::To<C::AxisDynamic>(vals.Item(0).Get());
    // The axis says 100 and its Scaling says 50; the Scaling wins, and 50 is then written in both
    // places. Bit 0x02 of the flags is set here, while the axis with id 9, whose maximum has no
    // Scaling behind it, is written with flags 0.
    EXPECT_EQ(scaled.Maximum(), 50.0);
    EXPECT_EQ(scaled.Scaling().Max(), std::optional<double>(50.0));
    EXPECT_EQ(scaled.Flags() & 0x02u, 0x02u);
    EXPECT_EQ(vals.Item(1)->Scaling().Orientation(), std::optional<std::uint8_t>(1));
    EXPECT_FALSE(vals.Item(1)->Scaling().Max());
    EXPECT_TRUE(vals.Item(1)->majorGridLines);
    // Attributes are applied in the order they are written. Setting baseUnitType while baseUnit is
    // 0 raises the unit to 1, so the first Date ends with 1; in the second, baseUnit="0" comes
    // last and the 0 stays.
    const auto& monthly = *Spreadsheet::Cast::To<C::AxisDate>(vals.Item(2).Get());
    EXPECT_EQ(monthly.baseUnit, 1.0);
    EXPECT_EQ(monthly.BaseUnitType(), 2);
    EXPECT_EQ(Spreadsheet::Cast::To<C::AxisDate>(vals.Item(3).Get())->baseUnit, 0.0);

    const std::string text = Write(*area);
    // The input gave this Cat a max of 5, which is absent here: a category axis has no limits of
    // its own to write. An axis without an id is written as -1, as the Val below shows.
    EXPECT_TRUE(Has(text, "<CatAxis><Cat layout=\"0\" overlay=\"0\" crossAx=\"0\" crossBetween=\"1\" deleted=\"0\" id=\"7\" "
                          "flags=\"0\" majorTickMark=\"0\" minorTickMark=\"0\" numFmt=\"\" srcLnk=\"0\" "
                          "tickLabelPosition=\"4\"><Scaling /></Cat>"))
        << text;
    EXPECT_TRUE(Has(text, "<Val layout=\"0\" overlay=\"0\" crossAx=\"0\" crossBetween=\"2\" deleted=\"0\" id=\"-1\" flags=\"0\" "
                          "majorTickMark=\"0\" minorTickMark=\"0\" numFmt=\"\" srcLnk=\"0\" tickLabelPosition=\"4\" "
                          "baseUnit=\"0\" majorUnit=\"0\" minorUnit=\"0\"><Scaling /></Val>"))
        << text;
    EXPECT_TRUE(Has(text, "id=\"9\" flags=\"0\" majorTickMark=\"0\" minorTickMark=\"0\" numFmt=\"\" srcLnk=\"0\" "
                          "tickLabelPosition=\"4\" baseUnit=\"0\" majorUnit=\"0\" max=\"100\" minorUnit=\"0\">"))
        << text;
    EXPECT_TRUE(Has(text, "<Scaling orientation=\"1\" />")) << text;
    // A category axis nobody changed.
    area->GetPlot().CategoryAxes().Insert(SharedPtr<C::Axis>::Adopt(app->GetFactory().CreateAxisCat()));
    EXPECT_TRUE(Has(Write(*area), "<Cat layout=\"0\" overlay=\"0\" crossAx=\"0\" crossBetween=\"1\" deleted=\"0\" id=\"-1\" "
                                  "flags=\"0\" majorTickMark=\"0\" minorTickMark=\"0\" numFmt=\"\" srcLnk=\"0\" "
                                  "tickLabelPosition=\"4\"><Scaling /></Cat></CatAxis>"));
    EXPECT_TRUE(Has(text, "flags=\"2\"")) << text;
    EXPECT_TRUE(Has(text, "max=\"50\" minorUnit=\"0\"><Scaling max=\"50\" /></Val>")) << text;
    EXPECT_TRUE(Has(text, "baseUnitType=\"2\" majorUnitType=\"1\"")) << text;
    RoundTrip(*area);
}

// Goes through real files with LoadFromPath and SaveAs instead of Read and Write. The bar group
// binds axis 20 and has one value, 1, yet opening the book must not replace the given limits of 80
// and -5 with ones fitted to that value.
TEST_F(XmlBookCharts, ValueAxisLimitsWithoutAScalingSurviveTheOpenAndAreWrittenBack)
{
    const std::u16string path = PathOf("limits.xml");
    WriteText(path, DemoWithSheet1("<Shapes><ChartArea id=\"1\"><Plot><ValAxis><Val id=\"20\" max=\"80\" min=\"-5\" />"
                                   "<Val id=\"21\" max=\"9\"><Scaling min=\"1\" /></Val></ValAxis><Charts><Bar "
                                   "valAxis=\"20\"><Series><Serie index=\"0\"><Values><DataSetLit><Points><Pt>1</Pt>"
                                   "</Points></DataSetLit></Values></Serie></Series></Bar></Charts></Plot></ChartArea>"
                                   "</Shapes>"));
    auto opened = NewBook();
    ASSERT_TRUE(opened->LoadFromPath(path));
    ASSERT_EQ(ShapesOf(*opened).Count(), 1u);
    const auto& plot = dynamic_cast<C::Area&>(*ShapesOf(*opened).Item(0)).GetPlot();
    const auto& own = *Spreadsheet::Cast::To<C::AxisVal>(plot.ValueAxes().Item(0).Get());
    // This axis has its maximum on itself and its minimum in the Scaling. The two are merged
    // rather than one source replacing the other, giving 9 and 1.
    const auto& mixed = *Spreadsheet::Cast::To<C::AxisVal>(plot.ValueAxes().Item(1).Get());
    EXPECT_TRUE(own.HasMaximum() && own.HasMinimum());
    EXPECT_EQ(own.Maximum(), 80.0);
    EXPECT_EQ(own.Minimum(), -5.0);
    EXPECT_EQ(mixed.Maximum(), 9.0);
    EXPECT_EQ(mixed.Minimum(), 1.0);

    const std::u16string saved = PathOf("limits-saved.xml");
    ASSERT_TRUE(opened->SaveAs(saved));
    const std::string text = ReadText(saved);
    // After a save the limits stand on the axis and in its Scaling alike, whichever place they
    // were read from.
    EXPECT_TRUE(Has(text, "max=\"80\" min=\"-5\" minorUnit=\"0\"><Scaling max=\"80\" min=\"-5\" /></Val>")) << text;
    EXPECT_TRUE(Has(text, "max=\"9\" min=\"1\" minorUnit=\"0\"><Scaling max=\"9\" min=\"1\" /></Val>")) << text;
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(saved));
    // The limits now come from both places, and reading them again must not change the element.
    EXPECT_EQ(ElementText(SavedText(*again), "ValAxis"), ElementText(text, "ValAxis"));
    EXPECT_TRUE(app->messages.empty());
}

// Of the four groups Area3D is not taken over, so Scatter becomes item 2 and the count is 3.
// Attributes the Bar does not give get their defaults, a gap of 150 and an overlap of 0.
TEST_F(XmlBookCharts, GroupsWriteTheirKindAndBindAxesByIdentifier)
{
    auto area = Read(
        "<ChartArea><Plot><CatAxis><Cat id=\"1\" /></CatAxis><ValAxis><Val id=\"2\" /></ValAxis><Charts>"
        "<Bar varyColors=\"0\" group=\"0\" bar=\"0\" catAxis=\"2\" valAxis=\"5\" /><Pie3D /><Area3D /><Scatter scatterStyle=\"4\" catAxis=\"1\" valAxis=\"2\" />"
        "</Charts></Plot></ChartArea>");
    C::Plot& plot = area->GetPlot();
    ASSERT_EQ(plot.Count(), 3u);
    const auto& bar = dynamic_cast<const C::Bar&>(*plot.Item(0));
    EXPECT_FALSE(bar.horizontal);
    EXPECT_EQ(bar.gapWidth, 150);
    EXPECT_EQ(bar.overlap, 0);
    // No category axis has id 2, so the value axis that has it is bound.
    EXPECT_EQ(bar.CategoryAxis(), plot.ValueAxes().Item(0).Get());
    // No axis has the id 5, so the bar is left without a value axis and the load still succeeds.
    // The attribute is then missing from the written text, as is the overlap of 0.
    EXPECT_EQ(bar.ValueAxis(), nullptr);
    EXPECT_EQ(dynamic_cast<const C::Scatter&>(*plot.Item(2)).scatterStyle, 4);

    const std::string text = Write(*area);
    EXPECT_TRUE(Has(text, "<Charts><Bar varyColors=\"0\" catAxis=\"2\" group=\"0\" bar=\"0\" gap=\"150\" />"
                          "<Pie3D varyColors=\"0\" /><Scatter varyColors=\"0\" catAxis=\"1\" group=\"0\" valAxis=\"2\" "
                          "scatterStyle=\"4\" /></Charts>"))
        << text;
    // The space after Pie matters, since <Pie3D begins with the same letters.
    EXPECT_FALSE(Has(text, "<Pie ")) << text;
    RoundTrip(*area);
}

// Covers how a series sorts out its parts: typed and empty points, two data sets in one Values
// element, data points that are sparse and repeated, and a second series whose Categories and
// Labels are empty.
TEST_F(XmlBookCharts, SeriesKeepTheirDataPointsLabelsAndLiteralValues)
{
    auto area = Read(
        "<ChartArea><Plot><Charts><Line><Series><Serie index=\"0\" order=\"1\" explosion=\"3\">"
        "<Name><Block><P text=\"Sales\" /></Block></Name>"
        "<Categories><DataSetLit><Points><Pt t=\"s\">2024</Pt><Pt /><Pt>x</Pt></Points></DataSetLit></Categories>"
        "<Values><DataSetLit><Points><Pt>9</Pt></Points></DataSetLit>"
        "<DataSetRef ref=\"Sheet1!$B$1:$B$3\"><Points><Pt>1</Pt><Pt>2</Pt></Points></DataSetRef></Values>"
        "<Labels flags=\"66\" position=\"7\" range=\"Sheet1!$C$1\" separator=\"; \"><NumFmt linked=\"0\" code=\"0.0\" />"
        "</Labels><DataPoints><Pt index=\"3\" /><Pt index=\"0\" /><Pt index=\"3\" explosion=\"12\" /></DataPoints>"
        "<Marker size=\"7\" symbol=\"2\" /></Serie>"
        "<Serie><Categories /><Values><DataSetLit><Points><Pt>1</Pt><Pt></Pt><Pt>3</Pt></Points></DataSetLit></Values>"
        "<Labels /></Serie></Series></Line></Charts></Plot></ChartArea>");
    const C::Series& series = area->GetPlot().Item(0)->GetSeries();
    ASSERT_EQ(series.Count(), 2u);
    const C::Serie& first = *series.Item(0);
    EXPECT_EQ(std::vector({first.index, first.order, first.explosion}), std::vector({0, 1, 3}));
    ASSERT_EQ(first.Categories()->PointCount(), 3u);
    // The t="s" mark keeps 2024 a text; without it the digits would be open to being read as a
    // number. It has to be written back for the same reason.
    EXPECT_EQ(first.Categories()->Point(0).Type(), _st_variant(u"2024").Type());
    EXPECT_EQ(first.Categories()->Point(0), _st_variant(u"2024"));
    // Values holds a literal set and then a reference, and the later one is kept. Its listed
    // points are not loaded, so the count is 0 and the element is written with the ref alone.
    const auto* reference = dynamic_cast<const C::DataSetRef*>(first.Values().Get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->Reference(), u"Sheet1!$B$1:$B$3");
    EXPECT_EQ(reference->PointCount(), 0u);
    EXPECT_EQ(reference->GetSerie(), &first);
    // Data points are stored at their index, so the highest index 3 gives four slots, of which 1
    // and 2 are null and must be tested before use. Index 3 appears twice, and the later element
    // with an explosion of 12 is the one that counts.
    ASSERT_EQ(first.Points().Count(), 4u);
    EXPECT_TRUE(first.Points().Item(0) && first.Points().Item(3));
    EXPECT_FALSE(first.Points().Item(1) || first.Points().Item(2));
    EXPECT_EQ(first.Points().Item(3)->explosion, 12);
    const C::DataLabels::Labels& labels = *first.Labels();
    EXPECT_EQ(labels.flags, 66u);
    EXPECT_EQ(labels.position, 7);
    EXPECT_EQ(labels.range, u"Sheet1!$C$1");
    EXPECT_EQ(labels.separator, u"; ");
    EXPECT_EQ(labels.numberFormat.code, u"0.0");
    EXPECT_FALSE(labels.numberFormat.linked);
    EXPECT_EQ(first.GetMarker()->symbol, 2);

    const C::Serie& second = *series.Item(1);
    // An empty Categories element gives no data set at all, while an empty Pt does count as a
    // point: the third value must stay at index 2.
    EXPECT_FALSE(second.Categories());
    ASSERT_EQ(second.Values()->PointCount(), 3u);
    EXPECT_EQ(second.Values()->Point(1).Type(), _st_variant().Type());
    EXPECT_EQ(second.Values()->Point(2), _st_variant(3.0));

    const std::string text = Write(*area);
    EXPECT_TRUE(Has(text, "<Pt t=\"s\">2024</Pt><Pt /><Pt>x</Pt>")) << text;
    EXPECT_TRUE(Has(text, "<Values><DataSetRef ref=\"Sheet1!$B$1:$B$3\" /></Values>")) << text;
    // Written in index order, whatever the order in the input, with the null slots skipped.
    EXPECT_TRUE(Has(text, "<DataPoints><Pt index=\"0\" /><Pt index=\"3\" explosion=\"12\" /></DataPoints>")) << text;
    EXPECT_TRUE(Has(text, "<Pt>1</Pt><Pt /><Pt>3</Pt>")) << text;
    EXPECT_TRUE(Has(text, "<Labels flags=\"0\" position=\"1\" range=\"\" separator=\"&#10;\"><NumFmt linked=\"1\" /></Labels>") ||
                Has(text, "<NumFmt linked=\"1\" /></Labels>"))
        << text;
    EXPECT_TRUE(Has(text, "<Marker size=\"7\" symbol=\"2\" />")) << text;
    RoundTrip(*area);
}

// Starts from one document that uses as many parts as possible, checks that a first load and save
// keeps its attributes, and then that further rounds change nothing.
TEST_F(XmlBookCharts, EveryPartOfAChartSurvivesTwoRoundTrips)
{
    // Each styled part has a geometry number of its own, from 5 for the grid lines to 11 for the
    // chart area, so a style that gets lost can be told from the others.
    const std::string input = 
        "<ChartArea roundedCorners=\"1\"><Plot layout=\"4\" overlay=\"1\"><CatAxis><Cat id=\"10\" crossAx=\"20\" "
        "numFmt=\"General\" srcLnk=\"1\" deleted=\"1\" majorTickMark=\"2\" minorTickMark=\"1\" tickLabelPosition=\"3\" "
        "layout=\"2\"><TextProps><Block><P text=\"axis\" /></Block></TextProps></Cat></CatAxis>"
        "<ValAxis><Val id=\"20\" crossAx=\"10\" majorUnit=\"5\" min=\"-5\"><Scaling min=\"-10\" orientation=\"0\" />"
        "<MajorGridLines geometry=\"5\" /><Style geometry=\"6\" /></Val>"
        "<Date id=\"30\" majorUnitType=\"3\" /></ValAxis>"
        "<Charts><Bar catAxis=\"10\" valAxis=\"20\" group=\"1\" gap=\"80\" overlap=\"-20\" varyColors=\"1\"><Series>"
        "<Serie index=\"0\" order=\"0\"><Style geometry=\"7\" /><Labels flags=\"64\"><Style geometry=\"8\" /></Labels><Values><DataSetLit><Points><Pt>1.5</Pt><Pt t=\"e\">#N/A</Pt></Points></DataSetLit>"
        "</Values></Serie></Series></Bar><Line catAxis=\"10\" valAxis=\"30\"><Series><Serie index=\"1\" order=\"1\">"
        "<Marker size=\"5\" symbol=\"4\"><Style geometry=\"9\" /></Marker></Serie></Series></Line><Pie varyColors=\"1\"><Series><Serie index=\"2\" "
        "order=\"2\"><DataPoints><Pt index=\"1\" explosion=\"25\"><Style geometry=\"10\" /></Pt></DataPoints></Serie></Series></Pie><Pie3D />"
        "<Scatter catAxis=\"10\" valAxis=\"20\" scatterStyle=\"2\" /></Charts></Plot>"
        "<Legend layout=\"4\"><TextProps><Block><P text=\"legend\" /></Block></TextProps></Legend>"
        "<ChartStyle><Area><Style geometry=\"11\" /></Area><Axis><DefRPr fontSize=\"8\" fontName=\"Serif\" /></Axis>"
        "</ChartStyle>"
        "<Title overlay=\"1\"><Fixed height=\"0.1\" width=\"0.4\" /><TextProps><Block><P text=\"props\" /></Block></TextProps>"
        "<Text><Block><P text=\"Quarterly\" /></Block></Text></Title>"
        "<TextProps><Block><P text=\"default\" /></Block></TextProps>"
        "<View3D rotY=\"20\" rAngAx=\"1\" perspective=\"30\" /></ChartArea>";
    auto area = Read(input);
    const std::string first = Write(*area);
    // The scaling's minimum overrides the axis's own.
    EXPECT_EQ(AttributesMissingFrom(input, first), std::vector<std::string>{"min=\"-5\""});
    auto again = RoundTrip(*area);
    EXPECT_EQ(Write(*again), first);
    // These also pin defaults that the input leaves out: bar="1" on the Bar group and
    // varyColors="0" on Pie3D.
    for (const char* part : {"<Bar varyColors=\"1\" catAxis=\"10\" group=\"1\" valAxis=\"20\" bar=\"1\" gap=\"80\" overlap=\"-20\">",
                             "<Pt t=\"e\">#N/A</Pt>", "<P text=\"Quarterly\">", "min=\"-10\"",
                             "<Pie3D varyColors=\"0\" />", "<Axis><DefRPr fontSize=\"8\" fontName=\"Serif\" /></Axis>",
                             "<MajorGridLines geometry=\"5\">", "<Style geometry=\"6\">", "<Style geometry=\"7\">",
                             "<Style geometry=\"8\">", "<Style geometry=\"9\">", "<Style geometry=\"10\">",
                             "<Area><DefRPr /><Style geometry=\"11\">"})
        EXPECT_TRUE(Has(first, part)) << part << "\n" << first;
}

// The index decides how many slots the series needs, so it is bounded while loading: 65535 and -1
// are accepted, 65536 and -2 are not.
TEST_F(XmlBookCharts, DataPointIndexesOutsideTheirBoundFailTheLoad)
{
    const std::string sheetStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book><Contents><Sheets>"
                                   "<Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents><Sheets>"
                                   "<Datasheet id=\"1\" name=\"Sheet1\"><Shapes><Group><Shapes><ChartArea><Plot><Charts>"
                                   "<Pie><Series><Serie><DataPoints>";
    const std::string sheetEnd = "</DataPoints></Serie></Series></Pie></Charts></Plot></ChartArea></Shapes></Group>"
                                 "</Shapes></Datasheet></Sheets></Book>";
    for (const char* point : {"<Pt index=\"65536\" />", "<Pt index=\"-2\" />"}) {
        auto target = NewBook();
        CTextStream stream(sheetStart + point + sheetEnd);
        app->messages.clear();
        EXPECT_FALSE(target->LoadFromStream(stream, u".xml", u"Packed")) << point;
        ASSERT_EQ(app->messages.size(), 1u) << point;
        EXPECT_NE(app->messages[0].find(u"data point index"), std::u16string::npos) << point;
        EXPECT_NE(app->messages[0].find(u"line 1, column "), std::u16string::npos) << point;
    }
    app->messages.clear();
    // Both limits load without a message. The Pt with index -9 lies inside another Pt, where it is
    // not read as a data point, so its index is not checked.
    LoadText(sheetStart + "<Pt index=\"65535\" /><Pt index=\"-1\" /><Pt><Pt index=\"-9\" /></Pt>" + sheetEnd);
    EXPECT_TRUE(app->messages.empty());
}

} // namespace XmlBookTest
