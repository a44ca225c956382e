#pragma once
// Line and scatter groups: each series drawn as markers joined by straight
// segments. Lines place their points by category; scatter charts by their X
// values, or by the position of their category when the X axis has no range.

#include "charts/ChartObject.h"

#include <utility>
#include <vector>

namespace ChartUI {

class CLineChart : public CChart2D {
public:
    using CChart2D::CChart2D;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void BuildDataLabels() override;

private:
    // Where category interval n of the axis places its points.
    int CategoryPosition(unsigned n) const;
};

class CScatterChart : public CChart2D {
public:
    using CChart2D::CChart2D;
    void OnAttach() override;
    void RebuildPoints() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;

    // Per series, the {x, y} fractions of its drawn points: 0 at each axis'
    // first stop, 1 at the end of its last interval.
    const std::vector<std::vector<std::pair<double, double>>>& ScatterPoints() const { return m_scatter; }

private:
    void RebuildScatterPoints();

    std::vector<std::vector<std::pair<double, double>>> m_scatter;
    // For each point, whether a cell without a number came before it since
    // the last point: no segment leads to it.
    std::vector<std::vector<bool>> m_breaks;
};

} // namespace ChartUI
