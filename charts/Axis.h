#pragma once
// The axis views of a plot: each divides its rectangle's length into
// intervals, chooses where tick marks and labels go, and draws the axis
// line, ticks and labels. The chart-group views map values to positions
// through the intervals, so the axis layout decides where every bar, point
// and gridline falls.

#include "charts/ChartControl.h"

#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace TextDrawingUtils {
class CTextFont;
}
namespace Spreadsheet {
class Book;
namespace Charts {
class Axis;
class AxisCat;
class AxisDate;
class AxisDynamic;
class AxisVal;
class Chart;
} // namespace Charts
} // namespace Spreadsheet

namespace ChartUI {

// A stretch of the axis: positions along it (x for horizontal axes, y for
// vertical ones) and the axis values at its ends (category indexes for
// category axes).
struct AxisInterval {
    std::int32_t start = 0;
    std::int32_t end = 0;
    double startValue = 0.0;
    double endValue = 0.0;
};

// A label's text with its top-left corner.
struct AxisLabel {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::u16string text;
};

class CAxisImpl {
public:
    virtual ~CAxisImpl() = default;
    virtual void SetRect(const CRect& rect) { axisRect = rect; }
    virtual void Layout() {}
    // Tick marks and labels.
    virtual void Draw(DrawingLib::IDeviceContext& dc);
    virtual Spreadsheet::Charts::Axis* GetAxis() { return nullptr; }
    virtual double GetZoom() { return 1.0; }

    CRect axisRect;
    std::deque<AxisInterval> intervals;
    std::vector<AxisLabel> labels;
    std::vector<std::int32_t> majorPositions;

protected:
    void ClearLayout();
    void DrawTicks(DrawingLib::IDeviceContext& dc, bool vertical, std::uint8_t kind);
    void DrawLabels(DrawingLib::IDeviceContext& dc);
};

class CAxis2D : public CControl, public CAxisImpl {
public:
    explicit CAxis2D(Spreadsheet::Charts::Axis* axis);

    void SetRect(const CRect& rect) override;
    void Draw(DrawingLib::IDeviceContext& dc) override;
    Spreadsheet::Charts::Axis* GetAxis() override { return m_axis; }
    double GetZoom() override;
    virtual bool IsMidCategory();
    virtual std::uint8_t GetMajorTickMark();
    // Drawn on side 3 (left) or 4 (right).
    virtual bool IsVertical();

    void Paint(DrawingLib::IDeviceContext& dc) override;

    // Label texts and the font they are measured with (at zoom 1, sizes
    // scaled after) and drawn with (zoomed).
    // The label of a value or category as the axis shows it, cut to the
    // length of a label.
    std::u16string FormatLabel(const _st_variant& value) const;
    // The same, uncut.
    std::u16string FormatLabelWhole(const _st_variant& value) const;
    void MakeLabelFont(TextDrawingUtils::CTextFont& font, double zoom = 1.0) const;

protected:
    bool MakesLabels() const;
    // Length and start along the axis.
    int Length();
    int Start();
    // The categories of every group of the plot that uses this axis.
    std::vector<_st_variant> PlotCategories() const;
    // Category layout: the axis over the plot's category list.
    void CategoryLayout();

    Spreadsheet::Charts::Axis* m_axis;
};

class CAxis2DVal : public CAxis2D {
public:
    explicit CAxis2DVal(Spreadsheet::Charts::AxisVal* axis);
    void Layout() override;
};

class CAxis2DDate : public CAxis2D {
public:
    explicit CAxis2DDate(Spreadsheet::Charts::AxisDate* axis);
    void Layout() override;
};

class CAxis2DText : public CAxis2D {
public:
    explicit CAxis2DText(Spreadsheet::Charts::AxisCat* axis);
    void Layout() override { CategoryLayout(); }
};

namespace Factory {
// A new view of an axis by its kind, owned by the caller; null for any
// other kind.
CAxis2D* Axis(Spreadsheet::Charts::Axis* axis);
} // namespace Factory

// The side an axis is drawn on (1 top, 2 bottom, 3 left, 4 right). The
// direction comes from the group it serves: a horizontal bar group's
// categories run up the left, every other group's along the bottom, its
// values across. The stored position only picks one of the two sides of
// that direction, since some writers store "left" for every axis; other
// stored values stand.
std::int32_t AxisSide(const Spreadsheet::Charts::Axis* axis);

// Label size estimates on a measuring context.
CSize GetMaxTextSize(DrawingLib::IDeviceContext& dc, const CAxis2D& view, const _st_variant& a, const _st_variant& b);
CSize EstimateValueLabelSize(DrawingLib::IDeviceContext& dc, const Spreadsheet::Charts::Chart* group,
                             const CAxis2D* valueView);
CSize EstimateCategoryLabelSize(DrawingLib::IDeviceContext& dc, const Spreadsheet::Charts::Chart* group,
                                const CAxis2D* categoryView);

// The arithmetic of the layouts, shared and tested on its own.
namespace AxisMath {

// The value axis' label step: from the tick step, doubled (and the count
// halved) while the labels of size t do not fit the length.
double ValueLabelStep(int length, int count, int labelSize, double step);
// Categories per tick interval (one-pixel ticks) and per label.
int CategoryTickStep(int slots, int length, int pixel);
int CategoryLabelStep(int slots, int length, int labelSize);

enum DateUnit : std::int32_t { Days = 1, Months = 2, Years = 3 };
struct DateStep {
    std::int32_t type = Days;
    std::int32_t count = 1;
};
// The unit that fits labels of size b into the length a over [min, max].
DateStep ChooseDateUnit(double min, double max, int a, int b);
// How many units of the type [min, max] spans.
std::int64_t CountDateUnits(double min, double max, std::int32_t type);
// The date n units later: the next days, first days of months or years.
double AdvanceDate(double serial, std::int32_t type, std::int64_t n);

} // namespace AxisMath

} // namespace ChartUI
