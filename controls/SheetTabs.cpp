/*
 * Shows a workbook's sheet tabs as a strip with scroll buttons and a drop-down list of all tabs.
 * Layout measures tabs from m_first on until the strip is full and stores their rectangles, so
 * entry i of m_rects belongs to tab m_first + i; painting and hit tests rely on that. Scrolling
 * means changing m_first and running Layout again. Mouse and keys pass a selection to the model,
 * whose index event then leads to KeepSelectedVisible. Y grows upwards, so top is the larger y.
 */
#include "controls/SheetTabs.h"

#include "controls/ControlPainter.h"
#include "controls/MeasureContext.h"
#include "controls/ModelFont.h"
#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/vba/Font.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/VbaEvents.h"
#include "platform/SystemColors.h"
#include "platform/Window.h"

#include <algorithm>

namespace VirtualControls {

namespace sheet_tab_detail {

// The interface font at the weight, with what the model's font sets.
Platform::FontSpec TabFont(const Spreadsheet::Vba::Control* model, int weight)
{
    // The defaults have to be set up before the interface font is read.
    TextDrawingUtils::InitDefaultFonts();
    Platform::FontSpec font = TextDrawingUtils::UiFont();
    if (model && model->GetFont())
        ApplyModelFont(*model->GetFont(), font);
    // Set last, so the caller's weight wins over one from the model's font.
    font.weight = weight;
    return font;
}

} // namespace sheet_tab_detail

CSheetTab::CSheetTab(Spreadsheet::Vba::Controls::SheetTab* model)
    : CDropControlImpl<CControlVba>(model), m_strip(model)
{
}

CSheetTab::~CSheetTab() = default;

// Gives 0 without a model, which is why the loops in Layout and GetDropWindowSize can use m_strip
// without testing it.
std::uint32_t CSheetTab::TabCount() const { return m_strip ? m_strip->GetTabs().Count() : 0; }

// Returns false, leaving the colour untouched, for a missing tab, an automatic colour, or a colour
// that needs a book to resolve when there is none. A direct RGB colour needs no book.
bool CSheetTab::TabColour(std::uint32_t tab, std::uint32_t& colour) const
{
    if (!m_strip)
        return false;
    const auto item = m_strip->GetTabs().Item(tab);
    if (!item)
        return false;
    const Spreadsheet::Color model = item->Colour();
    if (model.Type == Spreadsheet::Color::Automatic)
        return false;
    const Spreadsheet::Sheet* sheet = m_strip->SheetAt(tab);
    const Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    if (model.Type == Spreadsheet::Color::Rgb)
        colour = model.Clr;
    else if (book)
        colour = DrawingLib::ResolveModelColour(*book, model);
    else
        return false;
    // Drops the top byte, so that Paint can put its own there.
    colour &= 0xFFFFFF;
    return true;
}

// The buttons are squares as wide as the strip is high. In a strip 3000 wide and 300 high they
// take 0 to 300, 2400 to 2700 and 2700 to 3000, leaving 300 to 2400 for tabs.
CRect CSheetTab::ButtonRect(std::uint32_t button)
{
    const CRect c = GetClientRect();
    const int h = c.top - c.bottom;
    switch (button) {
    case ScrollLeft:
        return {c.left, c.top, c.left + h, c.bottom};
    case ScrollRight:
        return {c.right - 2 * h, c.top, c.right - h, c.bottom};
    case DropList:
        return {c.right - h, c.top, c.right, c.bottom};
    default:
        return {};
    }
}

// Places tabs from m_first until one reaches the right-hand buttons; that one is kept as m_last
// even if cut. With room from 300 to 2400 and tabs 800 wide, three are placed, the third running
// to 2700.
void CSheetTab::Layout()
{
    m_leftEnabled = m_rightEnabled = m_dropShown = false;
    m_rects.clear();
    const CRect c = GetClientRect();
    if (c.right <= c.left || c.top <= c.bottom)
        return;
    const int h = c.top - c.bottom;
    const int end = c.right - 2 * h;
    const std::uint32_t count = TabCount();
    // Tabs removed since the strip last scrolled: start at the last one.
    if (count > 0 && m_first >= count)
        m_first = count - 1;
    bool cut = false;
    TextDrawingUtils::CTextFont font(true);
    // Measured at the heavier weight that Paint gives selected and hot tabs, so a tab keeps its
    // width when its state changes.
    font.SetLogFont(sheet_tab_detail::TabFont(nullptr, 700));
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        int x = c.left + h;
        for (std::uint32_t i = m_first; i < count; ++i) {
            // A missing tab still gets a rectangle, with empty text, so the rectangles stay in
            // step with the tab numbers.
            const auto tab = m_strip->GetTabs().Item(i);
            const int width = font.GetTextExtent(dc, tab ? tab->Text() : std::u16string()).cx + 2 * 50;
            m_rects.push_back({x, c.top, x + width, c.bottom});
            m_last = i;
            x += width;
            if (x >= end) {
                m_rightEnabled = true;
                cut = true;
                break;
            }
        }
    });
    // With no tabs m_last is 0, as it is for a single tab; the empty m_rects tells the two apart.
    if (!cut)
        m_last = count > 0 ? count - 1 : 0;
    m_leftEnabled = m_first > 0;
    m_rightEnabled = m_last + 1 < count;
    m_dropShown = count > 1;
}

// Layout stops at the first tab to reach the buttons, so of the tabs placed only m_last can be
// cut. A tab ending exactly at the scroll button counts as fully visible.
bool CSheetTab::FullyVisible(std::uint32_t tab)
{
    if (tab < m_first || tab > m_last || m_rects.empty())
        return false;
    if (tab != m_last)
        return true;
    const std::size_t at = tab - m_first;
    return at < m_rects.size() && m_rects[at].right <= ButtonRect(ScrollRight).left;
}

void CSheetTab::KeepSelectedVisible()
{
    if (!m_strip || m_strip->Width() <= 0)
        return;
    // The comparisons below need a current m_last, which only a layout provides.
    if (m_rects.empty())
        Layout();
    const std::uint32_t selected = m_strip->SelectedIndex();
    const std::uint32_t count = TabCount();
    if (selected == kNone || selected >= count) {
        Invalidate();
        return;
    }
    if (selected < m_first) {
        m_first = selected;
        Layout();
    } else if (selected > m_last) {
        // Jumps by as many tabs as the selected one lies past the last: with tabs 2 to 5 placed
        // and 7 selected, the strip starts at 4. Widths differ, so the loop then goes on tab by
        // tab. It ends at the latest when the selected tab comes first, which covers a tab wider
        // than the strip.
        m_first += selected - m_last;
        Layout();
        while (m_first < selected && !FullyVisible(selected)) {
            ++m_first;
            Layout();
        }
    } else if (selected == m_last && selected != m_first && !FullyVisible(selected)) {
        ++m_first;
        Layout();
    }
    Invalidate();
}

// Disabled or hidden buttons do not answer. Callers ask here before TabAt, because a cut tab's
// rectangle runs on beneath the right-hand buttons.
std::uint32_t CSheetTab::ButtonAt(CPoint point)
{
    if (m_leftEnabled && drop_detail::InRect(ButtonRect(ScrollLeft), point))
        return ScrollLeft;
    if (m_rightEnabled && drop_detail::InRect(ButtonRect(ScrollRight), point))
        return ScrollRight;
    if (m_dropShown && drop_detail::InRect(ButtonRect(DropList), point))
        return DropList;
    return kNone;
}

std::uint32_t CSheetTab::TabAt(CPoint point) const
{
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (drop_detail::InRect(m_rects[i], point))
            return m_first + static_cast<std::uint32_t>(i);
    return kNone;
}

// Carries out a button's action for a click, for the timer's repeat and for the keyboard.
// Scrolling moves by one tab; the list button opens or closes the list.
void CSheetTab::PressButton(std::uint32_t button)
{
    if (button == ScrollLeft || button == ScrollRight) {
        if (button == ScrollLeft && m_first > 0)
            --m_first;
        else if (button == ScrollRight && m_first + 1 < TabCount())
            ++m_first;
        Layout();
        Invalidate();
    } else if (button == DropList) {
        DropDown(!IsDropped());
    }
}

void CSheetTab::OnEventFired(const EventService::CEvent& event)
{
    CDropControlImpl<CControlVba>::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // Events from any sender but this strip's own model stop here, after the base class has seen
    // them.
    const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    if (!base || !m_strip || base->Sender() != m_strip)
        return;
    if (id == Types::TabStrip_TabsChanged) {
        // The strip announces each added tab and each rebuild alike.
        if (m_strip->Width() >= 1) {
            // Runs even when the selection is in view, since the old rectangles no longer match
            // the tabs; KeepSelectedVisible lays out again only if it has to scroll.
            Layout();
            KeepSelectedVisible();
        }
        Invalidate();
    } else if (id == Types::ListItems_ListIndexChanged) {
        KeepSelectedVisible();
    }
}

// A repaint while the pointer is elsewhere drops the hot and pressed marks. A release after that
// finds nothing pressed and so selects nothing.
void CSheetTab::Invalidate()
{
    if (!IsHovered())
        m_hotTab = m_pressedTab = m_hotButton = m_pressedButton = kNone;
    CDropControlImpl<CControlVba>::Invalidate();
}

void CSheetTab::Paint(DrawingLib::IDeviceContext& dc)
{
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    painter.DrawLeftButton(dc, ButtonRect(ScrollLeft), m_leftEnabled, m_hotButton == ScrollLeft,
                           m_pressedButton == ScrollLeft);
    const std::uint32_t selected = m_strip ? m_strip->SelectedIndex() : kNone;
    const int b = Spreadsheet::Defaults::LineWidth();
    const bool focused = IsFocused();
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const std::uint32_t tab = m_first + static_cast<std::uint32_t>(i);
        const auto item = m_strip ? m_strip->GetTabs().Item(tab) : Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Tab>();
        const CRect& r = m_rects[i];
        const bool isSelected = tab == selected;
        const bool hot = tab == m_hotTab;
        const bool pressed = tab == m_pressedTab;
        std::uint32_t colour = 0;
        const bool coloured = TabColour(tab, colour);
        DrawingLib::CControlPainter::CTabItemState state;
        state.enabled = true;
        state.selected = isSelected;
        state.marked = item && item->Flag();
        state.pressed = pressed;
        state.hot = hot;
        // A hot tab keeps the painter's own background; its colour then shows only in the band
        // along its foot.
        if (coloured && !hot) {
            state.backColour = colour | 0xE5000000u;
            state.mask |= 1;
        }
        painter.DrawTab(dc, r, state);
        if (isSelected && focused)
            dc.DrawFocusRect({r.left + b, r.top - b, r.right - b, r.bottom + b}, 0);
        if (coloured)
            dc.FillRect({r.left + b, r.bottom + b + Spreadsheet::Defaults::LineWidth(3), r.right - b, r.bottom + b},
                        colour);
        TextDrawingUtils::CTextFont font(true);
        font.SetLogFont(sheet_tab_detail::TabFont(m_strip, isSelected || hot ? 700 : 400));
        // Text is white on the selected tab when the strip has the focus, and on other tabs while
        // hot or pressed.
        const bool white = (isSelected && focused) || ((hot || pressed) && !isSelected);
        dc.SetBkMode(Platform::kTransparentBackground);
        dc.SetTextColor(white ? 0xFFFFFFu : Platform::GetSystemColor(Platform::kColorWindowText));
        font.DrawInRect(dc, r, item ? item->Text() : std::u16string(), 2, 2);
    }
    // Drawn after the tabs, so that these buttons cover the overhang of a cut tab.
    painter.DrawRightButton(dc, ButtonRect(ScrollRight), m_rightEnabled, m_hotButton == ScrollRight,
                            m_pressedButton == ScrollRight);
    if (m_dropShown)
        painter.DrawDropButton(dc, ButtonRect(DropList), true, m_hotButton == DropList, m_pressedButton == DropList);
    const bool hovered = IsHovered();
    painter.DrawBorder(dc, GetClientRect(), IsEnabled(), focused, hovered, hovered ? 1 : GetBorderStyle());
}

void CSheetTab::OnTimer(bool firstTimer)
{
    CDropControlImpl<CControlVba>::OnTimer(firstTimer);
    // Only the scroll buttons repeat; the list button would open and close the list in turn.
    if (firstTimer || (m_pressedButton != ScrollLeft && m_pressedButton != ScrollRight))
        return;
    // Scrolls on each tick once the button has been held for more than 600 ticks of the clock.
    if (Platform::Input().TickCount() - ButtonDownTime() > 600)
        PressButton(m_pressedButton);
}

// Only marks what was pressed, a button or a tab. The action waits for OnLButtonUp, apart from the
// repeated scrolling in OnTimer.
void CSheetTab::OnLButtonDown(CPoint point)
{
    CDropControlImpl<CControlVba>::OnLButtonDown(point);
    SetCapture(true);
    const std::uint32_t button = ButtonAt(point);
    bool changed = button != m_pressedButton;
    m_pressedButton = button;
    if (!changed) {
        const std::uint32_t tab = TabAt(point);
        changed = tab != m_pressedTab;
        m_pressedTab = tab;
    }
    if (changed)
        Invalidate();
}

// Acts only when the pointer is released on the same tab or button it pressed, so dragging off
// cancels the click.
void CSheetTab::OnLButtonUp(CPoint point)
{
    CDropControlImpl<CControlVba>::OnLButtonUp(point);
    SetCapture(false);
    if (m_pressedButton == kNone) {
        if (m_pressedTab != kNone && TabAt(point) == m_pressedTab && m_strip)
            m_strip->SetSelectedIndex(m_pressedTab);
        m_pressedTab = kNone;
    } else {
        // Copied and cleared before PressButton runs, so the repaint it asks for no longer shows
        // the button as pressed.
        const std::uint32_t button = m_pressedButton;
        m_pressedButton = kNone;
        if (ButtonAt(point) == button)
            PressButton(button);
    }
    Invalidate();
}

void CSheetTab::OnRButtonDown(CPoint point) { CDropControlImpl<CControlVba>::OnRButtonDown(point); }

void CSheetTab::OnMouseMove(CPoint point)
{
    const std::uint32_t button = ButtonAt(point);
    bool changed = button != m_hotButton;
    m_hotButton = button;
    if (!changed && button == kNone) {
        const std::uint32_t tab = TabAt(point);
        changed = tab != m_hotTab;
        m_hotTab = tab;
    }
    if (changed)
        Invalidate();
}

void CSheetTab::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CDropControlImpl<CControlVba>::OnKeyDown(key, repeat, flags);
    if (!m_strip)
        return;
    const std::uint32_t selected = m_strip->SelectedIndex();
    if (selected == kNone)
        return;
    // Key 37 selects the tab before and key 39 the one after; at either end the selection stays
    // put instead of wrapping round.
    if (key == 37 && selected > 0)
        m_strip->SetSelectedIndex(selected - 1);
    else if (key == 39 && selected + 1 < TabCount())
        m_strip->SetSelectedIndex(selected + 1);
}

void CSheetTab::OnChar(char16_t character, unsigned repeat, unsigned flags)
{
    CDropControlImpl<CControlVba>::OnChar(character, repeat, flags);
    if (character == u' ' && IsCtrlDown())
        PressButton(DropList);
}

void CSheetTab::OnAttach()
{
    CDropControlImpl<CControlVba>::OnAttach();
    Layout();
}

// When a wider strip leaves room on the right, earlier tabs are brought back one at a time until
// the row reaches the buttons; the last step is then undone if it went that far. With tabs 600
// wide, room from 300 to 2400 and two tabs shown, the row grows to 2100, then 2700, and goes back
// to 2100.
void CSheetTab::OnSizeChanged()
{
    CDropControlImpl<CControlVba>::OnSizeChanged();
    Layout();
    const CRect c = GetClientRect();
    const int end = c.right - 2 * (c.top - c.bottom);
    bool widened = false;
    while (m_first > 0 && !m_rects.empty() && m_rects.back().right < end) {
        --m_first;
        Layout();
        widened = true;
    }
    // A row that was already cut before the resize was not widened, so its first tab stays.
    if (widened && !m_rects.empty() && m_rects.back().right >= end) {
        ++m_first;
        Layout();
    }
}

// Wide enough for the longest tab text at normal weight, plus one control height and 120 units.
CSize CSheetTab::GetDropWindowSize()
{
    int widest = 0;
    TextDrawingUtils::CTextFont font(true);
    font.SetLogFont(sheet_tab_detail::TabFont(nullptr, 400));
    const std::uint32_t count = TabCount();
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto tab = m_strip->GetTabs().Item(i))
                widest = std::max(widest, font.GetTextExtent(dc, tab->Text()).cx);
    });
    return {widest + Spreadsheet::Defaults::ControlHeight() + 120, GetDropListHeight()};
}

} // namespace VirtualControls
