#pragma once
// The base of the chart-group views inside a plot: each keeps its group
// model and the inner rectangle it draws in. Two-dimensional groups also
// keep the views of their two axes, which the plot binds.

#include "controls/Control.h"
#include "drawing/GraphicShape.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}

namespace Spreadsheet::Charts {
class Chart;
class Chart2D;
class Serie;
} // namespace Spreadsheet::Charts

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

// Where the values of one category interval of a series fall along the
// value axis: 0 at its first stop, 1 at its last. Several rows can share an
// interval (several values on one date); the kinds draw the largest.
struct PointRecord {
    std::uint8_t flag = 0;
    double largest = 0.0;
    double smallest = 0.0;
    std::vector<double> fractions;
    // Where a stacked point's segment starts, as a fraction of the value
    // axis: the top of the stack below it on its side of zero.
    double base = 0.0;
    // A category of the data whose value is no number: a blank or a text
    // cell, not a position of the axis without data.
    bool blank = false;
};

struct DataLabel {
    _st_variant category;
    Spreadsheet::Charts::Serie* serie = nullptr;
    // The labels' preset geometry around the text, with their fill and line.
    CstSharedPtr<DrawingLib::GraphicShape::CShape> background;
    std::u16string text;
    CRect rect;
    _st_variant value;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Bars, lines and scatter charts: they reserve room for their axes when
// the plot gives them its rectangle.
class CChart2D : public CChartObjectImpl {
public:
    explicit CChart2D(Spreadsheet::Charts::Chart* group);

    void BindAxes(CAxis2D* category, CAxis2D* value)
    {
        m_categoryAxis = category;
        m_valueAxis = value;
    }
    CAxis2D* CategoryAxisView() const { return m_categoryAxis; }
    CAxis2D* ValueAxisView() const { return m_valueAxis; }
    Spreadsheet::Charts::Chart2D* Group2D() const { return m_group2D; }
    virtual void BuildDataLabels() {}

    // Cuts the axis bands from the plot rectangle (or, for a plot placed by
    // hand, puts them outside it) and keeps the rest.
    void SetRect(const CRect& rect) override;
    // Every value's fraction along the value axis, then the labels.
    void RebuildPoints() override;

    const std::vector<std::vector<PointRecord>>& Points() const { return m_points; }
    const std::vector<DataLabel>& Labels() const { return m_labels; }
    // The values at the value axis' first and last stops.
    double RangeFirst() const { return m_rangeFirst; }
    double RangeLast() const { return m_rangeLast; }

protected:
    void DrawGridlines(DrawingLib::IDeviceContext& dc);
    void MakeDataLabel(Spreadsheet::Charts::Serie& serie, const _st_variant& category, const _st_variant& value,
                       int x, int y);
    void DrawDataLabels(DrawingLib::IDeviceContext& dc);
    double Zoom();

    std::vector<std::vector<PointRecord>> m_points;
    std::vector<DataLabel> m_labels;
    double m_rangeFirst = 0.0;
    double m_rangeLast = 0.0;

private:
    Spreadsheet::Charts::Chart2D* m_group2D = nullptr;
    CAxis2D* m_categoryAxis = nullptr;
    CAxis2D* m_valueAxis = nullptr;
};

namespace Factory {
// A new view of a chart group by its kind, owned by the caller; null for a
// kind without one yet.
CChartObjectImpl* Chart(Spreadsheet::Charts::Chart* group);
} // namespace Factory

} // namespace ChartUI
