// A chart sheet shows its chart through the chart view: the sheet view
// places the chart and the area view draws it. Compared with a committed
// reference image.

#include "charts/tests/ChartsheetTestSupport.h"

#include "controls/FormImpl.h"
#include "platform/GoldenImage.h"
#include "platform/HeadlessWindow.h"

#include <cstdlib>

namespace chart_test {

namespace {

// The book window's form: the chart sheet's view model is its one root.
class CChartsheetForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class CChartsheetGolden : public CChartsheetFixture {
protected:
    ~CChartsheetGolden() override { form.Detach(); }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {kChartsheetWidth, kChartsheetHeight}};
    CChartsheetForm form;
};

} // namespace

TEST_F(CChartsheetGolden, TheChartSheetShowsItsChart)
{
    ASSERT_NO_FATAL_FAILURE(BuildChartsheet());
    form.roots.push_back(model.Get());
    form.Attach(window);
    form.Start();
    VirtualControls::CChartsheetView* view = nullptr;
    for (const auto& control : form.Controls())
        if (auto* found = Spreadsheet::Cast::To<VirtualControls::CChartsheetView>(control.Get()))
            view = found;
    ASSERT_NE(view, nullptr);
    auto* chart = dynamic_cast<ChartUI::CAreaImpl*>(view->FindChild(area.Get()));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->PlotView(), nullptr);
    const Platform::ImageSurface& image = window.Paint();
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "charts/tests/data") + "/golden";
    EXPECT_EQ(Platform::CompareWithGolden(image, folder, "chartsheet", Platform::RenderTolerance()), "");
}

} // namespace chart_test
