#pragma once
// The view of a chart sheet: each of its four panes shows the chart through a
// chart-sheet layout.

#include "model/View.h"

namespace Spreadsheet {

class ChartView : public View {
public:
    ChartView();

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<ChartView>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : View::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : View::Cast(typeId); }
    void Accept(Visitors::View& visitor) override;
    void Accept(Visitors::View& visitor) const override;
    // Zoom and splits copied, with panes of its own.
    SharedPtr<View> Clone() const override;
};

} // namespace Spreadsheet
