#pragma once
// Columns and bars: clustered side by side or stacked, with the gap between
// categories and the overlap between the bars of one category the group
// gives.

#include "charts/ChartObject.h"

namespace ChartUI {

// Where one category and one bar fall along the category direction: a
// span from lo to hi (x for columns, y upwards for bars).
namespace BarLayout {

struct Span {
    int lo = 0;
    int hi = 0;
    bool Empty() const { return hi <= lo; }
};

// The slot of category a of e along [start, start + length): mid axes
// (categories on the tick marks) give the first and last half slots; with a
// gap of `gap` percent over n bars the slot narrows; reversed axes mirror it.
Span CategorySlot(int start, int length, int e, int a, bool mid, bool reversed, bool withGap, int gap, int n);
// Bar i of n inside a slot, overlapping by `overlap` percent (negative:
// spaced).
Span SeriesSlot(const Span& slot, int i, int n, int overlap);

} // namespace BarLayout

class CBarChart : public CChart2D {
public:
    using CChart2D::CChart2D;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    // A value label at the end of each bar of a series that shows them.
    void BuildDataLabels() override;

private:
    BarLayout::Span Slot(int a, bool withGap);
    // The position of a value fraction along the value axis.
    int ValuePosition(double fraction) const;
    void DrawBar(DrawingLib::IDeviceContext& dc, unsigned serie, unsigned point, const CRect& rect);
};

} // namespace ChartUI
