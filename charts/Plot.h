#pragma once
// The plot view: owns one view per axis and per chart group, shares the
// plot rectangle among the groups, gives each axis the band the groups
// reserved on its side, and moves a category axis to where its value axis
// crosses zero.

#include "charts/ChartControl.h"

#include "foundation/CstSharedPtr.h"

#include <vector>

namespace Spreadsheet::Charts {
class Axis;
class Plot;
} // namespace Spreadsheet::Charts

namespace ChartUI {

class CAxis2D;
class CChartObjectImpl;

class CPlotImpl {
public:
    virtual ~CPlotImpl() = default;
    virtual void SetRect(const CRect& rect) { plotRect = rect; }

    CRect plotRect;
};

// The views are the plot's children, which own them.
class CPlot : public CControl, public CPlotImpl {
public:
    explicit CPlot(Spreadsheet::Charts::Plot* plot);

    Spreadsheet::Charts::Plot* PlotModel() const { return m_plot; }
    const std::vector<CAxis2D*>& CategoryAxisViews() const { return m_categoryAxes; }
    const std::vector<CAxis2D*>& ValueAxisViews() const { return m_valueAxes; }
    const std::vector<CChartObjectImpl*>& ChartViews() const { return m_charts; }

    void OnAttach() override;
    // Lays the groups, the axes and the points out in the rectangle.
    void SetRect(const CRect& rect) override;
    // After the chart was refreshed: the axes and points again.
    void Refresh();
    void Paint(DrawingLib::IDeviceContext& dc) override;

    // The category axis crossing the value axis moves to the value 0.
    static void PlaceCrossingAxis(CAxis2D& value, CAxis2D& crossing);

private:
    CAxis2D* ViewOf(const Spreadsheet::Charts::Axis* axis, bool categoriesFirst) const;

    Spreadsheet::Charts::Plot* m_plot;
    std::vector<CAxis2D*> m_categoryAxes;
    std::vector<CChartObjectImpl*> m_charts;
    std::vector<CAxis2D*> m_valueAxes;
};

} // namespace ChartUI
