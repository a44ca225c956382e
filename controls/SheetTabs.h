#pragma once
// The strip of sheet tabs at the bottom of a workbook window: one tab per
// sheet, the active sheet's tab selected, two scroll arrows when the tabs
// do not all fit, and a drop button that opens the list of all sheets.
// Scroll arrows act on release, and repeat while held.

#include "controls/DropControls.h"

#include <cstdint>
#include <deque>

namespace Spreadsheet::Vba::Controls {
class SheetTab;
}

namespace VirtualControls {

class CSheetTab : public CDropControlImpl<CControlVba> {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    enum Button : std::uint32_t { ScrollLeft = 1, ScrollRight = 2, DropList = 3 };

    explicit CSheetTab(Spreadsheet::Vba::Controls::SheetTab* model);
    ~CSheetTab() override;

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnTimer(bool firstTimer) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnRButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnChar(char16_t character, unsigned repeat, unsigned flags) override;
    void OnAttach() override;
    void OnSizeChanged() override;
    CSize GetDropWindowSize() override;
    int GetDropWindowPlacement() override { return 3; }

    CRect ButtonRect(std::uint32_t button);
    std::uint32_t ButtonAt(CPoint point);
    std::uint32_t TabAt(CPoint point) const;
    const std::deque<CRect>& TabRects() const { return m_rects; }
    std::uint32_t FirstVisible() const { return m_first; }
    std::uint32_t LastVisible() const { return m_last; }
    bool LeftArrowEnabled() const { return m_leftEnabled; }
    bool RightArrowEnabled() const { return m_rightEnabled; }
    bool DropButtonShown() const { return m_dropShown; }

private:
    void Layout();
    void KeepSelectedVisible();
    bool FullyVisible(std::uint32_t tab);
    void PressButton(std::uint32_t button);
    std::uint32_t TabCount() const;
    // The tab's colour resolved for drawing; false when it has none.
    bool TabColour(std::uint32_t tab, std::uint32_t& colour) const;

    Spreadsheet::Vba::Controls::SheetTab* m_strip;
    std::deque<CRect> m_rects;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
    std::uint32_t m_hotTab = kNone;
    std::uint32_t m_pressedTab = kNone;
    std::uint32_t m_hotButton = kNone;
    std::uint32_t m_pressedButton = kNone;
    bool m_leftEnabled = false;
    bool m_rightEnabled = false;
    bool m_dropShown = false;
};

} // namespace VirtualControls
