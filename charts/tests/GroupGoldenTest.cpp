// Each kind of chart group drawn headless from a book read back from its XML
// form, compared with committed reference images.

#include "charts/tests/ChartGroupSupport.h"

#include "foundation/Units.h"
#include "model/ChartArea.h"
#include "model/ChartSeries.h"
#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <cstdlib>

namespace chart_test {

namespace {

class CGroupGolden : public CGroupFixture {
protected:
    CGroupGolden() { Platform::UseFixedTextMetrics(false); }

    static void ShowAxes(C::Area& area)
    {
        for (C::Axis* axis : {GroupOf(area).CategoryAxis(), GroupOf(area).ValueAxis()}) {
            axis->tickLabelPosition = 2;
            axis->majorTickMark = 2;
        }
    }
    static C::DataLabels::Labels& AddLabels(C::Chart& group, std::int32_t position, std::uint32_t flags)
    {
        auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
        labels->position = position;
        labels->flags = flags;
        group.GetSeries().Item(0)->SetLabels(labels);
        return *labels;
    }
    C::Area& PieChart(bool threeD, unsigned column)
    {
        C::Area& area = AddChart("pie");
        if (threeD) {
            area.GetPlot().RemoveAt(0);
            area.GetPlot().Insert(SharedPtr<C::Chart>::Adopt(Factory().CreatePie3D()));
            auto view = Spreadsheet::MakeShared<C::View3D>();
            view->rotX = 30;
            view->rotY = 0;
            area.SetView3D(view);
        }
        const double values[] = {30, 20, 25, 25};
        for (unsigned r = 0; r < 4; ++r)
            sheet->GetCell(r, column, true)->SetValue(_st_variant(values[r]));
        const std::u16string letter(1, static_cast<char16_t>(u'A' + column));
        AddSerie(GroupOf(area), u"Sheet1!" + letter + u"1:" + letter + u"4");
        GroupOf(area).varyColors = true;
        return area;
    }

    std::string Compare(C::Area& area, const std::string& name)
    {
        const int width = 360;
        const int height = 240;
        area.SetWidth(Utils::PixelsToHiEnglishX(width));
        area.SetHeight(Utils::PixelsToHiEnglishY(height));
        ChartUI::CAreaImpl view(&area);
        view.OnAttach();
        Platform::ImageSurface image(width, height);
        image.Fill(0xFFFFFFFF);
        std::unique_ptr<Platform::Canvas> canvas(Platform::Canvas::ForImage(image));
        DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
        view.Paint(dc);
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        const std::string folder = std::string(data ? data : "charts/tests/data") + "/golden";
        return Platform::CompareWithGolden(image, folder, name, {48, 0.02});
    }
};

} // namespace

TEST_F(CGroupGolden, EveryKindFromABookReadBackFromXml)
{
    C::Area& columns = Chart({{20, 60}, {35, 50}, {50, 40}, {65, 30}}, 0, 80);
    ShowAxes(columns);
    ValueAxis(columns).majorGridLines = Gridlines(0xC0C0C0);

    C::Area& bars = Chart({{20, 30, 10}, {35, 20, 25}, {15, 40, 30}}, 0, 100, 1);
    static_cast<C::Bar&>(GroupOf(bars)).horizontal = true;
    static_cast<C::Bar&>(GroupOf(bars)).gapWidth = 60;
    GroupOf(bars).CategoryAxis()->SetLayoutMode(3);
    ValueAxis(bars).SetLayoutMode(2);
    ShowAxes(bars);
    ValueAxis(bars).majorGridLines = Gridlines(0xC0C0C0);

    C::Area& line = Chart({{12}, {30}, {22}, {45}, {38}}, 0, 60, 0, "line");
    ShowAxes(line);
    AddLabels(GroupOf(line), 17, 0x40);

    xValues = {1, 2.5, 4, 6, 7.5};
    xRange = std::pair<double, double>{0, 8};
    C::Area& scatter = Chart({{5, 40}, {25, 30}, {15, 35}, {45, 10}, {30, 20}}, 0, 50, 0, "scatter");
    ShowAxes(scatter);
    ValueAxis(scatter).majorGridLines = Gridlines(0xC0C0C0);
    xValues.clear();
    xRange.reset();

    C::Area& pie = PieChart(false, 7);
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    point->explosion = 20;
    GroupOf(pie).GetSeries().Item(0)->Points().Insert(point);
    AddLabels(GroupOf(pie), 7, 0x10);

    PieChart(true, 8);
    book->Open();

    auto loaded = ThroughXml(*book);
    auto& shapes = loaded->GetSheets().Item(std::uint16_t{0})->GetShapes();
    ASSERT_EQ(shapes.Count(), 6u);
    const char* names[] = {"group_columns", "group_stacked_bars", "group_line", "group_scatter", "group_pie",
                           "group_pie3d"};
    for (unsigned k = 0; k < 6; ++k) {
        auto* area = dynamic_cast<C::Area*>(shapes.Item(k).Get());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(Compare(*area, names[k]), "");
    }
}

} // namespace chart_test
