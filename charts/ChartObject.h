#pragma once
// The base of the chart-group views inside a plot: each keeps its group
// model and the inner rectangle it draws in. Two-dimensional groups also
// keep the views of their two axes, which the plot binds.

#include "controls/Control.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"

namespace Spreadsheet::Charts {
class Chart;
}

namespace ChartUI {

class CAxis2D;

class CChartObjectImpl : public VirtualControls::CControl {
public:
    explicit CChartObjectImpl(Spreadsheet::Charts::Chart* group);

    Spreadsheet::Charts::Chart* Group() const { return m_group; }
    const CRect& Rect() const { return m_rect; }
    bool HostPaintsChildren() override { return false; }
    bool AcceptsMouse() override { return false; }

    virtual void OnRectChanged() {}
    // Stores the rectangle when it differs.
    virtual void SetRect(const CRect& rect);
    virtual void RebuildPoints() {}
    virtual void RebuildPointsFor(unsigned /*serie*/) {}

protected:
    CRect m_rect;

private:
    Spreadsheet::Charts::Chart* m_group;
};

// Pies.
class CChart1D : public CChartObjectImpl {
public:
    using CChartObjectImpl::CChartObjectImpl;
};

// Bars, lines and scatter charts: they reserve room for their axes when
// the plot gives them its rectangle.
class CChart2D : public CChartObjectImpl {
public:
    using CChartObjectImpl::CChartObjectImpl;

    void BindAxes(CAxis2D* category, CAxis2D* value)
    {
        m_categoryAxis = category;
        m_valueAxis = value;
    }
    CAxis2D* CategoryAxisView() const { return m_categoryAxis; }
    CAxis2D* ValueAxisView() const { return m_valueAxis; }
    virtual void BuildDataLabels() {}

private:
    CAxis2D* m_categoryAxis = nullptr;
    CAxis2D* m_valueAxis = nullptr;
};

namespace Factory {
// A new view of a chart group by its kind, owned by the caller; null for a
// kind without one yet.
CChartObjectImpl* Chart(Spreadsheet::Charts::Chart* group);
} // namespace Factory

} // namespace ChartUI
