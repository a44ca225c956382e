#pragma once
// The view of a chart: a shape view over the chart area that paints the
// background, the title and the legend, and gives the rest to its plot
// view. The same view is the content of a chart sheet.

#include "charts/SeriesLook.h"

#include "drawing/RichText.h"
#include "shapes/ShapeControl.h"

#include <vector>

namespace Spreadsheet::Charts {
class Area;
}

namespace ChartUI {

class CPlot;

class CAreaImpl : public ShapeUI::CControl<VirtualControls::CControlVba, Spreadsheet::Charts::Area> {
public:
    using Base = ShapeUI::CControl<VirtualControls::CControlVba, Spreadsheet::Charts::Area>;

    explicit CAreaImpl(Spreadsheet::Charts::Area* area);
    ~CAreaImpl() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CAreaImpl>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Base::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Base::Cast(typeId); }

    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnZoomChanged() override;
    bool HostPaintsChildren() override { return false; }
    bool IsShapeControl() override { return true; }
    // The size from the file, held as the layout holds it.
    CRect GetClientRect() override { return ClientBox(); }

    void BuildLegendEntries();
    void BuildTitle();
    void LayoutArea();

    CPlot* PlotView() const { return m_plot; }
    const CRect& LegendRect() const { return m_legendRect; }
    const CRect& TitleRect() const { return m_titleRect; }
    const std::vector<LegendEntry>& Entries() const { return m_entries; }
    int KeyWidth() const { return m_keyWidth; }
    const CstSharedPtr<TextDrawingUtils::CRichTextLayout>& TitleText() const { return m_title; }

private:
    CRect ClientBox();
    CRect TitleSize();
    void WatchSeries();
    void PaintBackground(DrawingLib::IDeviceContext& dc);
    void PaintLegend(DrawingLib::IDeviceContext& dc);

    Spreadsheet::Charts::Area* m_area;
    CPlot* m_plot = nullptr;
    CRect m_legendRect;
    CRect m_titleRect;
    std::vector<LegendEntry> m_entries;
    // The entries' series stay alive until the next build, even when a
    // group lets one go without telling.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Charts::Serie>> m_heldSeries;
    CstSharedPtr<TextDrawingUtils::CRichTextLayout> m_title;
    // The name of the plot's only series, which an untitled chart shows.
    CstSharedPtr<TextDrawingUtils::CRichTextLayout> m_seriesTitle;
    int m_keyWidth = 0;
};

} // namespace ChartUI
