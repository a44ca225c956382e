/*
 * Keeps a strip of tabs in step with the pages of a model and hosts the selected page as a child
 * view. Model events arrive in OnEventFired, which swaps the child, has the form start again and
 * lays the tabs out. Layout chooses the range of tabs shown, and painting and hit testing both
 * walk that range with the same steps. The range indexes the tab list, while the hot, pressed and
 * selected tabs are page indices of the model; the two differ once a page has no tab. Y runs
 * downwards into negative values, so the strip spans 0 to minus the tab height.
 */
#include "controls/Multipage.h"

#include "controls/ControlPainter.h"
#include "controls/DropControls.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "model/vba/Containers.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/VbaEvents.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualControls {

namespace multipage_detail {

const Spreadsheet::Vba::Controls::ControlWithCaption* Captioned(const Spreadsheet::Vba::Control* page)
{
    // Cast hands back an untyped pointer, so the static_cast is right only for the very type whose
    // id was asked for.
    return page ? static_cast<const Spreadsheet::Vba::Controls::ControlWithCaption*>(
                      page->Cast(Spreadsheet::Vba::Controls::ControlWithCaption::TypeId()))
                : nullptr;
}

const Spreadsheet::Vba::Controls::UserForm* AsPage(const Spreadsheet::Vba::Control* page)
{
    return Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::UserForm>(page);
}

// The colour the model set, or the neutral surface.
std::uint32_t SetBackColour(const Spreadsheet::Vba::ControlData* data)
{
    return data && (data->SetMask() & 1) ? data->BackColor() : 0xF0F0F0u;
}

} // namespace multipage_detail

CMultipage::CMultipage(Spreadsheet::Vba::Controls::MultiPage* model) : CControlVba(model), m_pages(model) {}

CMultipage::~CMultipage() = default;

const void* CMultipage::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The conversion must come before the pointer turns into void: this base lies at another
    // address within the object, and a caller casting the raw pointer back would otherwise read
    // the wrong part.
    if (typeId == MultiPage::CControl::TypeId())
        return static_cast<const MultiPage::CControl*>(this);
    return CControlVba::Cast(typeId);
}

void* CMultipage::Cast(unsigned typeId) { return const_cast<void*>(static_cast<const CMultipage*>(this)->Cast(typeId)); }

void CMultipage::OnPagesChanged()
{
    LayoutTabs(true);
    PositionPages();
    Sender().FireEvent(Events::Control::CBase(Events::Control::MultipageNotifyId, this));
}

// Takes the strip's measures from a two-letter sample: its width becomes the horizontal margin,
// its height the base of the tab height. With a sample 200 high and a line width of 20, the strip
// is 200 + 2 * (20 + 40) = 320 high. Only a changed height leads to a new layout and a
// notification.
void CMultipage::MeasureTabHeight()
{
    const CSize aa = MeasureText(m_pages, u"AA");
    m_horizontalMargin = aa.cx;
    const int height = aa.cy + 2 * (Spreadsheet::Defaults::LineWidth() + 40);
    if (height == m_tabHeight)
        return;
    m_tabHeight = height;
    OnPagesChanged();
}

void CMultipage::BuildTabs()
{
    m_tabs.clear();
    if (!m_pages)
        return;
    for (unsigned i = 0; i < m_pages->Count(); ++i) {
        Spreadsheet::Vba::Control* page = m_pages->Item(i).Get();
        // A skipped page leaves a gap in the page numbers but not in the list: with page 1 of
        // three hidden, tabs 0 and 1 carry pages 0 and 2. Code that goes from a tab to the model
        // must therefore use the tab's page field.
        if (!page || !page->Enabled() || !page->Visible())
            continue;
        auto tab = std::make_shared<Tab>();
        tab->page = i;
        tab->format = std::make_shared<TextDrawingUtils::CTextFont>(true);
        tab->format->SetFont(page->GetFont());
        if (const auto* captioned = multipage_detail::Captioned(page))
            tab->caption = captioned->Caption();
        const CSize size = MeasureText(page, tab->caption);
        // The margin is added on both sides, so a caption 500 wide with a margin of 100 makes a
        // tab of 700. The margin must have been measured before this runs.
        tab->width = size.cx + 2 * m_horizontalMargin;
        tab->height = size.cy + 2 * 40;
        m_tabs.push_back(std::move(tab));
    }
}

// Recomputes the range of tabs shown and the arrows; the tabs themselves are made anew only on
// request, since scrolling and resizing leave their captions and widths alone.
void CMultipage::LayoutTabs(bool rebuild)
{
    if (rebuild)
        BuildTabs();
    m_leftShown = m_rightShown = false;
    if (m_tabs.empty()) {
        m_firstVisible = m_lastVisible = kNone;
        return;
    }
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    const int right = GetClientRect().right;
    // The right arrow ends 50 short of the client edge, and the left arrow stands another 50 to
    // its left. Both rectangles have their top above their bottom in negative y.
    m_rightRect = {right - 50 - s16, -50, right - 50, -50 - s16};
    m_leftRect = {right - 100 - 2 * s16, -50, right - 100 - s16, -50 - s16};
    const int available = right - 2 * s16 - 200;
    const auto last = static_cast<std::uint32_t>(m_tabs.size() - 1);
    // The scroll position survives a new layout but is held within the list, as tabs may have gone
    // since. With three tabs left, a former first tab 5 becomes 2; with no position yet, it starts
    // at 0.
    m_firstVisible = m_firstVisible == kNone ? 0 : std::min(m_firstVisible, last);
    // The range grows from the first tab while the running width is below the space available.
    // With 1200 available and tabs 500 wide, the sum goes 50, 680, 1310, so the range ends two
    // tabs after the first if the list reaches that far.
    m_lastVisible = m_firstVisible;
    // The last tab may run under the arrows; it is drawn in part.
    for (int h = 50; h < available && m_lastVisible != last; ++m_lastVisible)
        h += m_tabs[m_lastVisible]->width + 130;
    m_leftShown = m_firstVisible != 0;
    m_rightShown = m_lastVisible < last;
}

// Puts the page 40 inside the area under the strip, and resizes it only if the model fits pages.
// In a control of 1000 by 800 with a strip of 200, the page sits at (40, -240) and measures 920 by
// 520. The width check keeps the result at 1 or more, and a height of zero or less leaves the size
// untouched.
void CMultipage::PositionPage(Spreadsheet::Vba::Control* page)
{
    if (!page || !m_pages)
        return;
    page->SetPosition(40, -m_tabHeight - 40);
    const int width = GetWidth();
    if (m_pages->FitPages() && width >= 81) {
        const int height = GetHeight() - m_tabHeight - 80;
        if (height > 0)
            page->SetSize(width - 80, height);
    }
}

void CMultipage::PositionPages()
{
    if (!m_pages)
        return;
    for (unsigned i = 0; i < m_pages->Count(); ++i)
        PositionPage(m_pages->Item(i).Get());
}

// Old children go first, from the end, so at most one page view remains. An index past the last
// page, which includes the value for no selection, leaves the control without a child.
void CMultipage::ShowSelectedPage()
{
    while (GetChildCount() > 0)
        VirtualControls::CControl::RemoveChild(GetChildCount() - 1);
    if (!m_pages)
        return;
    const std::uint32_t selected = m_pages->SelectedIndex();
    if (selected >= m_pages->Count())
        return;
    Spreadsheet::Vba::Control* page = m_pages->Item(selected).Get();
    if (!page)
        return;
    CreateChild(page);
    PositionPage(page);
}

void CMultipage::RebuildHostList()
{
    if (CForm* form = GetForm())
        form->Start();
}

bool CMultipage::HasTab(std::uint32_t page) const
{
    return std::any_of(m_tabs.begin(), m_tabs.end(), [page](const auto& tab) { return tab->page == page; });
}

bool CMultipage::IsOwnPage(const Spreadsheet::Vba::ControlData* data) const
{
    const auto* control = Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(data);
    return control && m_pages && control->Parent() == m_pages;
}

// Follows the x steps of Paint, but a tab also answers 40 beyond its right edge. With a margin of
// 100 and a width of 500, the first tab takes 100 to 640 and the next begins at 690; between them
// there is no hit. Change the steps here and in Paint together.
std::uint32_t CMultipage::TabAt(CPoint point) const
{
    if (m_firstVisible == kNone || point.y < -m_tabHeight)
        return kNone;
    int x = m_horizontalMargin;
    for (std::uint32_t i = m_firstVisible; i <= m_lastVisible && i < m_tabs.size(); ++i) {
        const Tab& tab = *m_tabs[i];
        if (x <= point.x && point.x <= x + tab.width + 40)
            return tab.page;
        x += tab.width + 90;
    }
    return kNone;
}

int CMultipage::ArrowAt(CPoint point) const
{
    if (m_leftShown && drop_detail::InRect(m_leftRect, point))
        return LeftArrow;
    if (m_rightShown && drop_detail::InRect(m_rightRect, point))
        return RightArrow;
    return NoArrow;
}

void CMultipage::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    const auto* data = dynamic_cast<const Spreadsheet::Vba::Events::BaseData*>(&event);
    Spreadsheet::Vba::Control* sender = base ? base->Sender() : nullptr;
    bool handled = true;
    bool pagesChanged = false;
    if (id == Types::ControlContainer_ControlAdded && IsOwnPage(sender)) {
        // Pages present at attach time are subscribed in OnAttach; later ones are picked up here,
        // or their caption, visibility and enabled changes would go unnoticed.
        Subscribe(&sender->Sender());
        PositionPage(sender);
        pagesChanged = true;
    } else if (id == Types::ControlContainer_ControlDetaching && IsOwnPage(sender)) {
        Unsubscribe(&sender->Sender());
        // The removal event comes after the page has left: know it then.
        m_leaving = sender;
    } else if (id == Types::ControlContainer_ControlRemoved && sender && sender == m_leaving) {
        // The remembered pointer is only compared, never followed, and is cleared so that a later
        // removal cannot match it.
        m_leaving = nullptr;
        pagesChanged = true;
    } else if ((id == Types::ControlContainer_ControlsChanged && sender && sender == m_pages) ||
               (id == Types::ControlData_VisibleChanged && data && IsOwnPage(data->Sender()))) {
        pagesChanged = true;
    } else if (id == Types::Control_CaptionChanged && IsOwnPage(sender)) {
        BuildTabs();
    } else if (id == Types::ControlData_EnabledChanged && data && IsOwnPage(data->Sender())) {
        // Enabling or disabling changes which pages have tabs, but not which page is selected, so
        // the child view stays.
        LayoutTabs(true);
    } else if (id == Types::MultiPage_PageChanged && sender && sender == m_pages) {
        ShowSelectedPage();
        RebuildHostList();
    } else {
        handled = false;
    }
    // The child must match the model before the form starts again, hence this order.
    if (pagesChanged) {
        ShowSelectedPage();
        RebuildHostList();
        LayoutTabs(true);
    }
    if (handled)
        Invalidate();
    CControlVba::OnEventFired(event);
}

// Once the pointer is outside, hot and pressed marks are dropped before repainting. A press
// forgotten this way selects or scrolls nothing on release.
void CMultipage::Invalidate()
{
    if (!IsHovered()) {
        m_hotArrow = m_pressedArrow = NoArrow;
        m_hotTab = m_pressedTab = kNone;
    }
    CControlVba::Invalidate();
}

void CMultipage::Paint(DrawingLib::IDeviceContext& dc)
{
    const int w = Spreadsheet::Defaults::LineWidth();
    const int width = GetWidth();
    const int bottom = -GetHeight();
    dc.FillRect({0, 0, width, -m_tabHeight}, multipage_detail::SetBackColour(m_pages));
    const std::uint32_t selected = m_pages ? m_pages->SelectedIndex() : kNone;
    const Spreadsheet::Vba::Control* selectedPage =
        m_pages && selected < m_pages->Count() ? m_pages->Item(selected).Get() : nullptr;
    if (selectedPage)
        dc.FillRect({0, -m_tabHeight, width, bottom}, multipage_detail::SetBackColour(selectedPage));

    bool selectedDrawn = false;
    CRect selectedRect;
    if (m_firstVisible != kNone) {
        dc.SetBkMode(Platform::kTransparentBackground);
        int x = m_horizontalMargin;
        for (std::uint32_t i = m_firstVisible; i <= m_lastVisible && i < m_tabs.size(); ++i) {
            const Tab& tab = *m_tabs[i];
            const CRect rect{x, -w, x + tab.width, -w - m_tabHeight};
            const auto* page = m_pages ? multipage_detail::AsPage(m_pages->Item(tab.page).Get()) : nullptr;
            const std::uint32_t tabColour = page ? page->TabColour() : kNone;
            const bool hot = tab.page == m_hotTab;
            const bool isSelected = tab.page == selected;
            // Hot wins over the page's own tab colour, which wins over the plain face colour of a
            // selected tab. An ordinary tab gets no fill and shows the strip behind it.
            if (isSelected || hot || tabColour != kNone) {
                const std::uint32_t fill = hot                 ? 0xBF6408u
                                           : tabColour != kNone ? tabColour
                                                                : Platform::GetSystemColor(Platform::kColor3dFace);
                dc.FillRect(rect, fill);
                if (isSelected && IsFocused())
                    dc.DrawFocusRect({rect.left + 2 * w, rect.top - 2 * w, rect.right - 2 * w, rect.bottom + 2 * w}, 0);
            }
            if (isSelected) {
                selectedDrawn = true;
                selectedRect = rect;
            }
            std::uint32_t text = page && page->TabTextColour() != kNone
                                     ? page->TabTextColour()
                                     : Platform::GetSystemColor(Platform::kColorWindowText);
            if (hot || tab.page == m_pressedTab)
                text = 0xFFFFFF;
            tab.format->SetTextColour(text);
            tab.format->WriteLines(dc, {x + m_horizontalMargin, -w - 40}, tab.caption);
            x += tab.width + 90;
        }
    }

    // The arrows come after the tabs because the last tab may reach beneath them.
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    const bool enabled = IsEnabled();
    if (m_leftShown)
        painter.DrawLeftButton(dc, m_leftRect, enabled, m_hotArrow == LeftArrow, m_pressedArrow == LeftArrow);
    if (m_rightShown)
        painter.DrawRightButton(dc, m_rightRect, enabled, m_hotArrow == RightArrow, m_pressedArrow == RightArrow);

    constexpr std::uint32_t outline = 0xDDDCDA;
    const int y = -m_tabHeight;
    // The line runs up and over the selected tab and leaves its foot open, joining it to the page.
    // If that tab is scrolled out of range, a straight line closes the strip. Tab fills reach one
    // line width below the strip, so the outline has to follow them.
    if (selectedDrawn) {
        dc.DrawLine({0, y}, {selectedRect.left, y}, w, outline, 0);
        dc.DrawLine({selectedRect.left, y}, {selectedRect.left, -w}, w, outline, 0);
        dc.DrawLine({selectedRect.left, -w}, {selectedRect.right, -w}, w, outline, 0);
        dc.DrawLine({selectedRect.right, -w}, {selectedRect.right, y}, w, outline, 0);
        dc.DrawLine({selectedRect.right, y}, {width, y}, w, outline, 0);
    } else {
        dc.DrawLine({0, y}, {width, y}, w, outline, 0);
    }
    if (m_pages && m_pages->ShowFrame()) {
        dc.DrawLine({0, y}, {0, bottom + w}, w, outline, 0);
        dc.DrawLine({0, bottom + w}, {width - w, bottom + w}, w, outline, 0);
        dc.DrawLine({width - w, bottom + w}, {width - w, y}, w, outline, 0);
    }
}

void CMultipage::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    SetCapture(true);
    const int arrow = ArrowAt(point);
    bool changed = arrow != m_pressedArrow;
    m_pressedArrow = arrow;
    if (!changed) {
        const std::uint32_t tab = TabAt(point);
        changed = tab != m_pressedTab;
        m_pressedTab = tab;
    }
    if (changed)
        Invalidate();
}

// A press counts only if the release hits the same tab or arrow. Choosing a tab just sets the
// model's index; the child view is swapped in OnEventFired when the page change is announced.
void CMultipage::OnLButtonUp(CPoint point)
{
    CControlVba::OnLButtonUp(point);
    SetCapture(false);
    if (m_pressedArrow == NoArrow) {
        if (m_pressedTab != kNone && TabAt(point) == m_pressedTab && m_pages)
            m_pages->SetSelectedIndex(m_pressedTab);
        m_pressedTab = kNone;
    } else {
        if (ArrowAt(point) == m_pressedArrow && m_firstVisible != kNone) {
            const std::uint32_t before = m_firstVisible;
            if (m_pressedArrow == LeftArrow && m_firstVisible > 0)
                --m_firstVisible;
            else if (m_pressedArrow == RightArrow && m_firstVisible + 1 < m_tabs.size())
                ++m_firstVisible;
            // Scrolling moves the first tab by one, after which the end of the range and both
            // arrows must be worked out again.
            if (m_firstVisible != before)
                LayoutTabs(false);
        }
        m_pressedArrow = NoArrow;
    }
    Invalidate();
}

void CMultipage::OnMouseMove(CPoint point)
{
    const int arrow = ArrowAt(point);
    bool changed = arrow != m_hotArrow;
    m_hotArrow = arrow;
    if (!changed && arrow == NoArrow) {
        const std::uint32_t tab = TabAt(point);
        changed = tab != m_hotTab;
        m_hotTab = tab;
    }
    if (changed)
        Invalidate();
}

void CMultipage::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CControlVba::OnKeyDown(key, repeat, flags);
    if (m_tabs.size() < 2 || !m_pages)
        return;
    const std::uint32_t selected = m_pages->SelectedIndex();
    // Without this check, adding 1 to the no-selection value would wrap to 0 and pass for a real
    // page.
    if (selected == kNone)
        return;
    // The neighbour must have a tab: with page 1 hidden and page 0 selected, key 39 leaves the
    // selection where it is.
    if (key == 37 && selected > 0 && HasTab(selected - 1))
        SelectPreviousPage(m_pages, selected);
    else if (key == 39 && HasTab(selected + 1))
        SelectNextPage(m_pages, selected);
}

void CMultipage::OnAttach()
{
    CControlVba::OnAttach();
    ShowSelectedPage();
    // The first measurement changes the height from 0, which moves the page just shown below the
    // strip. If the height is unchanged, no layout follows, so the tabs are built separately
    // afterwards.
    MeasureTabHeight();
    BuildTabs();
    if (!m_pages)
        return;
    for (unsigned i = 0; i < m_pages->Count(); ++i)
        if (Spreadsheet::Vba::Control* page = m_pages->Item(i).Get())
            Subscribe(&page->Sender());
}

void CMultipage::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    // Tab widths do not depend on the control's width, so the existing tabs are kept and only the
    // range and arrows change.
    LayoutTabs(false);
    PositionPages();
}

} // namespace VirtualControls
