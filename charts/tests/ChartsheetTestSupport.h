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

    // The book, its chart sheet with a line chart, and the sheet's view
    // model sized to the window; the book is open.
    void BuildChartsheet()
    {
        const char16_t* names[] = {u"Q1", u"Q2", u"Q3", u"Q4"};
        for (int row = 0; row < 4; ++row) {
            sheet->GetCell(row, 0, true)->SetValue(std::u16string(names[row]));
            sheet->GetCell(row, 1, true)->SetValue(_st_variant(10.0 + row * row * 5));
        }
        chartsheet = SharedPtr<Spreadsheet::Chartsheet>::Adopt(Factory().CreateChartsheet(book.Get(), 1));
        chartsheet->SetName(u"Chart1");
        book->GetSheets().Add(chartsheet.Get());

        area = SharedPtr<C::Area>::Adopt(Factory().CreateArea(book.Get()));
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
