#pragma once
// Pies and 3-D pies: slices laid out clockwise from twelve o'clock (or from
// the 3-D view's rotation), exploded slices moved out, labels placed around
// the edge without overlapping, and for the 3-D pie darkened walls and cut
// faces below the flattened tops.

#include "charts/ChartObject.h"
#include "charts/SeriesLook.h"

#include "drawing/TextFont.h"

#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet::Charts {
class DataPoint;
class Pie;
class Pie3D;
} // namespace Spreadsheet::Charts

namespace ChartUI {

namespace PieMath {
// The point of the ellipse bounded by r at angle a (degrees, clockwise
// from three o'clock).
CPoint EllipsePoint(const CRect& r, double a);
// Each dimension loses the fraction f of itself, half on each side.
CRect Shrink(const CRect& r, double f);
// The angle on the ellipse bounded by r at which the circle it flattens
// shows angle a: the turn stays in the same quadrant, and a stays a
// around a circle.
double FlattenedAngle(const CRect& r, double a);
} // namespace PieMath

struct PieSlice {
    double start = 0.0;
    _st_variant category;
    double end = 0.0;
    FillPtr fill;
    std::u16string labelText;
    OutlinePtr outline;
    Spreadsheet::Charts::DataPoint* point = nullptr;
    Spreadsheet::Charts::Serie* serie = nullptr;
    double sweep = 0.0;
    std::shared_ptr<TextDrawingUtils::CTextFont> labelFont;
    std::int32_t labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;
    CRect rect;
    double value = 0.0;
};

class CPieChart : public CChart1D {
public:
    explicit CPieChart(Spreadsheet::Charts::Chart* group);

    void OnAttach() override;
    void RebuildPoints() override;
    void RebuildPointsFor(unsigned serie) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;

    const std::vector<PieSlice>& Slices() const { return m_slices; }
    const std::vector<ShapePtr>& Shapes() const { return m_shapes; }
    const CRect& PieRect() const { return m_pieRect; }
    std::int32_t LargestExplosion() const { return m_largestExplosion; }

protected:
    virtual void AdjustLabelPosition(double /*mid*/, std::uint8_t /*position*/, CPoint& /*point*/) {}
    virtual double StartAngle() { return 0.0; }
    virtual void BuildShapes(std::vector<ShapePtr>& shapes);
    virtual CRect MakePieRect();
    virtual void Layout();
    // Where a slice's angle (its share of the turn) is drawn on the pie's
    // rectangle: the same angle on a round pie.
    virtual double DrawnAngle(const CRect& /*rect*/, double angle) const { return angle; }

    bool HasRect() const { return m_rect.right > m_rect.left && m_rect.top > m_rect.bottom; }

    std::int32_t m_largestExplosion = 0;
    bool m_outsideLabels = false;
    std::vector<PieSlice> m_slices;
    CRect m_pieRect;
    std::vector<ShapePtr> m_shapes;

private:
    void MakeColours(PieSlice& slice, unsigned index) const;
    Spreadsheet::Charts::Pie* m_pie;
};

class CPie3DChart : public CPieChart {
public:
    explicit CPie3DChart(Spreadsheet::Charts::Chart* group);
    std::int32_t Depth() const { return m_depth; }

protected:
    void AdjustLabelPosition(double mid, std::uint8_t position, CPoint& point) override;
    double StartAngle() override;
    void BuildShapes(std::vector<ShapePtr>& shapes) override;
    CRect MakePieRect() override;
    void Layout() override;
    // The pie lies flattened: a slice keeps its share of the circle it is
    // seen as.
    double DrawnAngle(const CRect& rect, double angle) const override;

private:
    static FillPtr MakeDarkFill(const DrawingLib::Fill::CFill* fill);

    std::int32_t m_depth = 0;
};

} // namespace ChartUI
