#pragma once
// The control bar: a horizontal strip of small icon buttons and
// separators. Pointing at a button lights it and shows its tooltip; a
// click on it runs the item's action.

#include "controls/ControlContainer.h"

#include <cstdint>

namespace Spreadsheet::Vba::Controls {
class ControlBar;
class ControlBarItem;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

class CControlBar : public CControlContainer<CControlVba> {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    explicit CControlBar(Spreadsheet::Vba::Controls::ControlBar* model);
    ~CControlBar() override;

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnMouseHover(CPoint point) override;

    // The slot of each item along x: [start, end]; a hidden item's slot is
    // empty (start == end) and never hit.
    CRect SlotRect(std::uint32_t index);
    // The last item whose slot holds x (both ends count), or none.
    std::uint32_t ItemAt(int x);
    std::uint32_t HotItem() const { return m_hot; }

private:
    Spreadsheet::Vba::Controls::ControlBarItem* ItemOf(std::uint32_t index) const;
    std::uint32_t ItemCount() const;

    Spreadsheet::Vba::Controls::ControlBar* m_bar;
    std::uint32_t m_hot = kNone;
};

} // namespace VirtualControls
