#pragma once
// A chart sheet with a line chart over four cells, and the view factory that
// gives the sheet's view model the chart-sheet view and the chart its chart
// view: shared by the headless reference image and the real-window test.

#include "charts/AreaView.h"
#include "charts/tests/ChartTestSupport.h"

#include "controls/ChartsheetView.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Chartsheet.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"

namespace chart_test {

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

constexpr int kChartsheetWidth = 360, kChartsheetHeight = 240;

class CChartsheetFixture : public CChartBookFixture {
protected:
    CChartsheetFixture()
    {
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CChartViewFactory));
    }
    ~CChartsheetFixture() override
    {
        model = nullptr;
        bars.clear();
        chartsheet = nullptr;
        area = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    }

    // The chart sheet "Chart1" of the committed book (a line chart over four
    // cells of Sheet1) and the sheet's view model sized to the window.
    void BuildChartsheet()
    {
        SharedPtr<Spreadsheet::Book> loaded = LoadTestBook("chart_groups.xml");
        ASSERT_TRUE(loaded);
        chartsheet = SharedPtr<Spreadsheet::Chartsheet>(
            dynamic_cast<Spreadsheet::Chartsheet*>(loaded->GetSheets().Item(std::u16string_view(u"Chart1"))));
        ASSERT_TRUE(chartsheet);
        ASSERT_EQ(chartsheet->GetShapes().Count(), 1u);
        area = SharedPtr<C::Area>(dynamic_cast<C::Area*>(chartsheet->GetShapes().Item(0).Get()));
        ASSERT_TRUE(area);

        model = SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView>::Adopt(
            new Spreadsheet::Vba::Controls::ChartsheetView);
        model->SetSize(Utils::PixelsToHiEnglishX(kChartsheetWidth), Utils::PixelsToHiEnglishY(kChartsheetHeight));
        for (int i = 0; i < 2; ++i)
            bars.push_back(
                SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>::Adopt(new Spreadsheet::Vba::Controls::Scrollbar));
        model->SetHorizontalScrollbar(bars[0].Get());
        model->SetVerticalScrollbar(bars[1].Get());
        model->SetSheet(chartsheet.Get());
    }

    SharedPtr<Spreadsheet::Vba::Controls::ChartsheetView> model;
    std::vector<SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>> bars;
    SharedPtr<Spreadsheet::Chartsheet> chartsheet;
    SharedPtr<C::Area> area;
};

} // namespace chart_test
