// A chart sheet shows its chart through the chart view: the sheet view
// places the chart and the area view draws it. Compared with a committed
// reference image.

#include "charts/AreaView.h"
#include "charts/tests/ChartTestSupport.h"

#include "controls/ChartsheetView.h"
#include "controls/FormImpl.h"
#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Chartsheet.h"
#include "model/RichText.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"
#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/HeadlessWindow.h"
#include "platform/Surfaces.h"

#include <cstdlib>
#include <memory>

namespace chart_test {

namespace {

// The chart sheet's view model gets the chart-sheet view and chart areas
// the chart view; nothing else gets one.
class CChartViewFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* area = Spreadsheet::Cast::To<C::Area>(data))
            return new ChartUI::CAreaImpl(area);
        if (auto* sheetView = dynamic_cast<Spreadsheet::Vba::Controls::ChartsheetView*>(data))
            return new VirtualControls::CChartsheetView(sheetView);
        return nullptr;
    }
};

// The book window's form: the chart sheet's view model is its one root.
class CChartsheetForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class CChartsheetGolden : public CChartBookFixture {
protected:
    CChartsheetGolden()
    {
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CChartViewFactory));
    }
    ~CChartsheetGolden() override
    {
        form.Detach();
        model = nullptr;
        bars.clear();
        chartsheet = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {360, 240}};
    CChartsheetForm form;
    SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView> model;
    std::vector<SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>> bars;
    SharedPtr<Spreadsheet::Chartsheet> chartsheet;
};

} // namespace

TEST_F(CChartsheetGolden, TheChartSheetShowsItsChart)
{
    const char16_t* names[] = {u"Q1", u"Q2", u"Q3", u"Q4"};
    for (int row = 0; row < 4; ++row) {
        sheet->GetCell(row, 0, true)->SetValue(std::u16string(names[row]));
        sheet->GetCell(row, 1, true)->SetValue(_st_variant(10.0 + row * row * 5));
    }
    chartsheet = SharedPtr<Spreadsheet::Chartsheet>::Adopt(Factory().CreateChartsheet(book.Get(), 1));
    chartsheet->SetName(u"Chart1");
    book->GetSheets().Add(chartsheet.Get());

    auto area = SharedPtr<C::Area>::Adopt(Factory().CreateArea(book.Get()));
    const int width = Utils::PixelsToHiEnglishX(300);
    const int height = Utils::PixelsToHiEnglishY(200);
    area->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, width, height));
    area->SetWidth(width);
    area->SetHeight(height);
    chartsheet->GetShapes().Add(SharedPtr<Spreadsheet::Shapes::Shape>(area.Get()));
    auto category = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisCat());
    category->id = 1;
    category->crossAx = 2;
    category->SetLayoutMode(2);
    category->tickLabelPosition = 2;
    auto value = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisVal());
    value->id = 2;
    value->crossAx = 1;
    value->SetLayoutMode(3);
    area->GetPlot().CategoryAxes().Insert(category);
    area->GetPlot().ValueAxes().Insert(value);
    auto group = SharedPtr<C::Chart>::Adopt(Factory().CreateLine());
    area->GetPlot().Insert(group);
    group->SetCategoryAxis(1);
    group->SetValueAxis(2);
    AddSerie(*group, u"Sheet1!B1:B4", u"Sheet1!A1:A4", 0);
    area->GetLegend().SetLayoutMode(4);
    area->GetTitle().SetLayoutMode(1);
    book->Open();

    model = SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView>::Adopt(new Spreadsheet::Vba::Controls::ChartsheetView);
    model->SetSize(Utils::PixelsToHiEnglishX(360), Utils::PixelsToHiEnglishY(240));
    for (int i = 0; i < 2; ++i)
        bars.push_back(SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>::Adopt(new Spreadsheet::Vba::Controls::Scrollbar));
    model->SetHorizontalScrollbar(bars[0].Get());
    model->SetVerticalScrollbar(bars[1].Get());
    model->SetSheet(chartsheet.Get());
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
    EXPECT_EQ(Platform::CompareWithGolden(image, folder, "chartsheet", {48, 0.02}), "");
}

} // namespace chart_test
