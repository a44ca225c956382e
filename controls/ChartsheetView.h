#pragma once
// The view of a chart sheet: its shapes (in practice the chart) placed
// centred in the window when smaller than it, scrolled by two scroll bars
// when larger.

#include "controls/SheetView.h"

namespace Spreadsheet {
class Book;
class Chartsheet;
} // namespace Spreadsheet

namespace VirtualControls {

namespace ChartsheetView {

// The colours of the view.
class CControl {
public:
    virtual ~CControl() = default;

    std::uint32_t backgroundColour = 0xF0F0F0;
    std::uint32_t windowColour;

protected:
    CControl();
};

} // namespace ChartsheetView

class CChartsheetView : public CSheetView, public ChartsheetView::CControl {
public:
    explicit CChartsheetView(Spreadsheet::Vba::Controls::SheetView* model);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CChartsheetView>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : CSheetView::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CSheetView::Cast(typeId); }

    Spreadsheet::Chartsheet* GetChartsheet() const { return m_chartsheet; }

    void OnBindSheet() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void LayoutView() override;
    void OnVerticalScroll(std::uint32_t value) override;
    void OnHorizontalScroll(std::uint32_t value) override;
    // Only shapes standing at a fixed place are shown.
    bool IsShapeVisible(Spreadsheet::Shapes::Shape* shape) override;
    CRect GetShapeRect(Spreadsheet::Shapes::Shape* shape) override;
    void UpdateHorizontalScrollbar() override;
    void UpdateVerticalScrollbar() override;

private:
    // The chart's view: the view of the sheet's first shape.
    VirtualControls::CControl* ChartView();
    void UpdateScrollbar(Spreadsheet::Vba::Control* bar, int chart, int window);

    Spreadsheet::Book* m_book = nullptr;
    Spreadsheet::Chartsheet* m_chartsheet = nullptr;
};

} // namespace VirtualControls
