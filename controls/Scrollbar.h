#pragma once
// The windowless scroll bar: two arrows, a track and a thumb along a
// vertical or horizontal axis, driven by the mouse with auto-repeat while
// an arrow or the track is held. It reads its range and value through its
// own virtual operations, so bindings to different models share it.
//
// Layout and hit tests run as if the bar were vertical; a horizontal bar
// is mirrored into that frame and back.

#include "controls/ControlVba.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
template <class T>
class ScrollbarImpl;
}
} // namespace Spreadsheet::Vba

namespace VirtualControls {

class CScrollbar : public CControlVba {
public:
    using Mark = std::pair<std::int32_t, std::int32_t>;
    using Marks = std::vector<Mark>;
    enum Part { NoPart = -1, FirstArrow = 1, SecondArrow = 2, Thumb = 3 };
    static constexpr int kMarkThickness = 40;

    explicit CScrollbar(Spreadsheet::Vba::ControlData* model);
    ~CScrollbar() override;

    virtual std::uint32_t GetMin() { return 0; }
    virtual std::uint32_t GetMax() { return 0; }
    virtual void SetValue(std::uint32_t /*value*/) {}
    virtual std::uint32_t GetValue() { return 0; }
    virtual std::uint32_t GetSmallChange() { return 0; }
    virtual std::uint32_t GetLargeChange() { return 0; }
    virtual bool IsProportionalThumb() { return true; }
    virtual bool IsVertical() { return true; }
    virtual std::uint32_t GetCentreMarkColor() = 0;
    virtual Marks GetCentreMarks() = 0;
    virtual std::uint32_t GetEdgeMarkColor() = 0;
    virtual Marks GetEdgeMarks() = 0;

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    bool PaintsItsWholeArea() override;
    void OnTimer(bool firstTimer) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnAttach() override;
    void OnSizeChanged() override;

    // The parts of the last layout, in the control's own orientation; an
    // empty rectangle is a part not shown.
    const CRect& FirstArrowRect() const { return m_firstArrow; }
    const CRect& SecondArrowRect() const { return m_secondArrow; }
    const CRect& TrackRect() const { return m_track; }
    const CRect& ThumbRect() const { return m_thumb; }
    int HotPart() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }

    void Layout();
    // Unsigned steps that never wrap below 0 nor pass Max.
    std::uint32_t Decrease(std::uint32_t step);
    std::uint32_t Increase(std::uint32_t step);

private:
    CRect Mirrored(const CRect& r);
    CPoint Mirrored(CPoint p);
    // The parts in the vertical frame.
    CRect Vertical(const CRect& r) { return IsVertical() ? r : Mirrored(r); }
    CPoint Vertical(CPoint p) { return IsVertical() ? p : Mirrored(p); }
    void Step(CPoint press, bool stepTrack);

    const CRect m_empty{};
    CRect m_firstArrow;
    CRect m_secondArrow;
    CRect m_track;
    CRect m_thumb;
    int m_hot = NoPart;
    bool m_pressed = false;
    bool m_dragging = false;
    CPoint m_press;
    CPoint m_dragStart;
    std::uint32_t m_dragValue = 0;
};

// A scroll bar of a form's scroll-bar model.
class CScrollbarVba : public CScrollbar {
public:
    using Model = Spreadsheet::Vba::Controls::ScrollbarImpl<Spreadsheet::Vba::Control>;
    explicit CScrollbarVba(Model* model);

    std::uint32_t GetMin() override;
    std::uint32_t GetMax() override;
    void SetValue(std::uint32_t value) override;
    std::uint32_t GetValue() override;
    std::uint32_t GetSmallChange() override;
    std::uint32_t GetLargeChange() override;
    bool IsProportionalThumb() override;
    bool IsVertical() override;
    // The form's scroll-bar model keeps no marks.
    std::uint32_t GetCentreMarkColor() override { return 0; }
    Marks GetCentreMarks() override { return {}; }
    std::uint32_t GetEdgeMarkColor() override { return 0; }
    Marks GetEdgeMarks() override { return {}; }

private:
    Model* m_bar;
};

} // namespace VirtualControls
