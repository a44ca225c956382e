#pragma once
// The multi-page: a row of tabs, one per enabled and visible page, that
// scrolls with two arrow buttons when it is too long, and the selected
// page shown as the only child view below it.

#include "controls/ControlVba.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
class MultiPage;
}
} // namespace Spreadsheet::Vba
namespace TextDrawingUtils {
class CTextFont;
}

namespace VirtualControls {

namespace MultiPage {

// The page-handling part a multi-page view answers casts with.
class CControl {
public:
    virtual ~CControl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControl>(); }
    // Lays the tabs out again, places the pages and announces the new
    // layout.
    virtual void OnPagesChanged() = 0;
};

} // namespace MultiPage

class CMultipage : public CControlVba, public MultiPage::CControl {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    enum Arrow { NoArrow = -1, LeftArrow = 1, RightArrow = 2 };

    struct Tab {
        std::uint32_t page = kNone;
        std::shared_ptr<TextDrawingUtils::CTextFont> format;
        int width = 0;
        int height = 0;
        std::u16string caption;
    };

    explicit CMultipage(Spreadsheet::Vba::Controls::MultiPage* model);
    ~CMultipage() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CMultipage>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    void OnPagesChanged() override;

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnAttach() override;
    void OnSizeChanged() override;

    int TabHeight() const { return m_tabHeight; }
    const std::vector<std::shared_ptr<Tab>>& Tabs() const { return m_tabs; }
    std::uint32_t FirstVisible() const { return m_firstVisible; }
    std::uint32_t LastVisible() const { return m_lastVisible; }
    bool LeftArrowShown() const { return m_leftShown; }
    bool RightArrowShown() const { return m_rightShown; }
    const CRect& LeftArrowRect() const { return m_leftRect; }
    const CRect& RightArrowRect() const { return m_rightRect; }
    // The page index of the tab at the point, or none.
    std::uint32_t TabAt(CPoint point) const;
    int ArrowAt(CPoint point) const;

private:
    void MeasureTabHeight();
    void BuildTabs();
    void LayoutTabs(bool rebuild);
    void PositionPage(Spreadsheet::Vba::Control* page);
    void PositionPages();
    void ShowSelectedPage();
    void RebuildHostList();
    bool HasTab(std::uint32_t page) const;
    bool IsOwnPage(const Spreadsheet::Vba::ControlData* data) const;

    int m_tabHeight = 0;
    Spreadsheet::Vba::Controls::MultiPage* m_pages;
    bool m_leftShown = false;
    bool m_rightShown = false;
    CRect m_leftRect;
    CRect m_rightRect;
    int m_hotArrow = NoArrow;
    int m_pressedArrow = NoArrow;
    std::vector<std::shared_ptr<Tab>> m_tabs;
    std::uint32_t m_firstVisible = kNone;
    std::uint32_t m_lastVisible = kNone;
    int m_horizontalMargin = 0;
    [[maybe_unused]] int m_verticalMargin = 40;
    std::uint32_t m_hotTab = kNone;
    std::uint32_t m_pressedTab = kNone;
    const Spreadsheet::Vba::Control* m_leaving = nullptr;
};

} // namespace VirtualControls
