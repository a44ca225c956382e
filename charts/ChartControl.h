#pragma once
// The base of the plot and axis views: a control over one part of the chart
// model that its owner places by a rectangle in the chart area's
// coordinates (y up).

#include "controls/Control.h"
#include "foundation/Geometry.h"
#include "foundation/Invalid.h"

namespace Spreadsheet::Charts {
class LayoutItem;
}

namespace ChartUI {

class CControl : public VirtualControls::CControl {
public:
    explicit CControl(Spreadsheet::Charts::LayoutItem* model) : m_model(model) {}

    Spreadsheet::Charts::LayoutItem* Model() const { return m_model; }
    const CRect& Rect() const { return m_rect; }

    int GetLeft() override { return m_rect.left; }
    int GetTop() override { return m_rect.top; }
    int GetWidth() override { return m_rect.right - m_rect.left; }
    // Positive for a rectangle whose top lies above its bottom.
    int GetHeight() override { return m_rect.top - m_rect.bottom; }
    std::uint32_t GetBackColor() override { return 0xFFFFFF; }
    std::uint32_t GetTabIndex() override { return Utils::Invalid<std::uint32_t>; }
    // The owner paints chart parts in its own coordinates.
    bool HostPaintsChildren() override { return false; }
    bool AcceptsMouse() override { return false; }

    // Set by the owner; the base stores nothing.
    virtual void SetRect(const CRect& /*rect*/) {}

protected:
    CRect m_rect;

private:
    Spreadsheet::Charts::LayoutItem* m_model;
};

// The zoom of the shape view that holds the chart, found up the parents; 1
// without one.
double HostZoom(VirtualControls::CControl& view);

} // namespace ChartUI
