#pragma once
// The bar between parts of a window that the user drags: the sheet tabs'
// right edge, the panes' vertical and horizontal splits. Dragging moves the
// model's split position, which the window's owner lays out; the model's
// limits and collapse mode decide where the position may go.

#include "controls/ControlVba.h"

namespace Spreadsheet::Vba::Controls {
class Splitter;
}

namespace VirtualControls {

class CSplitterBar : public CControlVba {
public:
    static constexpr std::uint32_t kAcrossCursor = 32644; // west-east
    static constexpr std::uint32_t kUpDownCursor = 32645; // north-south

    explicit CSplitterBar(Spreadsheet::Vba::Controls::Splitter* model);
    ~CSplitterBar() override;

    void Paint(DrawingLib::IDeviceContext& dc) override;
    std::uint32_t GetCursor(CPoint point) override;
    void OnLButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnCaptureLost() override;
    bool IsDragging() const { return m_dragging; }

private:
    // The split position the mouse at this point of the bar stands for, in
    // the parent's thousandths of an inch: across for a vertical bar, down
    // for a horizontal one.
    std::int32_t PositionAt(CPoint point) const;

    Spreadsheet::Vba::Controls::Splitter* m_splitter;
    CPoint m_grab{0, 0};
    bool m_dragging = false;
};

} // namespace VirtualControls
