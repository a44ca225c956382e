// Each kind of chart group drawn headless from the committed XML book,
// compared with committed reference images.

#include "charts/tests/ChartGroupSupport.h"

#include "foundation/Units.h"
#include "model/ChartArea.h"
#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <cstdlib>

namespace chart_test {

namespace {

class CGroupGolden : public CChartBookFixture {
protected:
    CGroupGolden() { Platform::UseFixedTextMetrics(false); }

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
        return Platform::CompareWithGolden(image, TestDataFolder() + "/golden", name, Platform::RenderTolerance());
    }
};

} // namespace

// Clustered columns with gridlines, horizontal stacked bars, a line with
// markers and value labels, a scatter, a pie with an exploded slice and
// outside percentage labels, and a 3-D pie tilted by 30 degrees.
TEST_F(CGroupGolden, EveryKindFromTheCommittedBook)
{
    auto loaded = LoadTestBook("chart_groups.xml");
    ASSERT_TRUE(loaded);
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
