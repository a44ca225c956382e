/*
 * Paints the items of a bar model as slots along x and turns mouse input into one hot item that a
 * click can run. No slot positions are stored: SlotRect and ItemAt both walk the items from x = 0
 * and add up SlotWidth, so painting and hit testing agree. The input handlers share m_hot: a move
 * sets it, a press captures the mouse and thereby freezes it, and a release runs the item if the
 * pointer is still over it. Invalidate drops it once the hover flag is off.
 */
#include "controls/ControlBar.h"

#include "controls/ControlPainter.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/vba/BarControls.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/VbaEvents.h"

namespace VirtualControls {

namespace control_bar_detail {

int ButtonWidth() { return Utils::PixelsToHiEnglishX(24); }

int SlotWidth(const Spreadsheet::Vba::Controls::ControlBarItem& item)
{
    // Zero width keeps a hidden item from shifting its neighbours and makes ItemAt pass over it.
    if (!item.Visible())
        return 0;
    return AsControlBarSeparator(&item) ? ButtonWidth() / 2 : ButtonWidth();
}

} // namespace control_bar_detail

CControlBar::CControlBar(Spreadsheet::Vba::Controls::ControlBar* model)
    : CControlContainer<CControlVba>(model), m_bar(model)
{
}

CControlBar::~CControlBar() = default;

// A null model counts as an empty bar, so the loops over the items do not run.
std::uint32_t CControlBar::ItemCount() const { return m_bar ? m_bar->BarItems().Count() : 0; }

Spreadsheet::Vba::Controls::ControlBarItem* CControlBar::ItemOf(std::uint32_t index) const
{
    return m_bar ? m_bar->BarItems().Item(index).Get() : nullptr;
}

// With ButtonWidth() at 250, a button, a separator and a button get 0 to 250, 250 to 375 and 375
// to 625. The bottom is minus the height because y points up. An index past the last item gives an
// empty rectangle.
CRect CControlBar::SlotRect(std::uint32_t index)
{
    int x = 0;
    const std::uint32_t count = ItemCount();
    for (std::uint32_t i = 0; i < count && i <= index; ++i) {
        const auto* item = ItemOf(i);
        const int width = item ? control_bar_detail::SlotWidth(*item) : 0;
        if (i == index)
            return {x, 0, x + width, -GetHeight()};
        x += width;
    }
    return {};
}

std::uint32_t CControlBar::ItemAt(int x)
{
    std::uint32_t found = kNone;
    int start = 0;
    const std::uint32_t count = ItemCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto* item = ItemOf(i);
        const int width = item ? control_bar_detail::SlotWidth(*item) : 0;
        // Both ends count and the search goes on after a hit, so an edge shared by two slots
        // belongs to the later one: x = 250 between slots 0 to 250 and 250 to 375 gives the
        // second.
        if (width > 0 && start <= x && x <= start + width)
            found = i;
        start += width;
    }
    return found;
}

void CControlBar::OnEventFired(const EventService::CEvent& event)
{
    CControlContainer<CControlVba>::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::ControlBar_ItemAdded || id == Types::ControlBar_ItemRemoved || id == Types::ControlBar_ItemMoved)
        Invalidate();
}

void CControlBar::Invalidate()
{
    CControlContainer<CControlVba>::Invalidate();
    // Leaving the bar is noticed here, at the next repaint request with the hover flag off. The
    // flag must therefore be set before moves are routed in, or the item OnMouseMove has just
    // stored is cleared again at once.
    if (!IsHovered() && m_hot != kNone) {
        m_hot = kNone;
        CControlContainer<CControlVba>::Invalidate();
    }
}

void CControlBar::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    dc.FillRect(client, 0xF0F0F0);
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    if (IsHovered())
        painter.DrawBorder(dc, client, true, true, true, 1);
    const int w = Spreadsheet::Defaults::LineWidth();
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    const std::uint32_t count = ItemCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto* item = ItemOf(i);
        if (!item || !item->Visible())
            continue;
        const CRect slot = SlotRect(i);
        const CRect face{slot.left + w, slot.top - w, slot.right - w, slot.bottom + w};
        // The hot look wins over both display flags, and the first flag wins over the second.
        if (i == m_hot) {
            DrawingLib::CControlPainter::CState state;
            state.enabled = true;
            state.hot = true;
            state.mask = 8;
            painter.DrawButton(dc, face, state);
        } else if (item->FirstDisplayFlag()) {
            dc.FillRect(face, 0x4F54E0);
        } else if (item->SecondDisplayFlag()) {
            dc.FillRect(face, 0xB3B3B3);
        }
        if (item->ImageId() != 0xFFFFFFFFu) {
            // The side margin also serves as the top margin: a slot 250 wide and an icon of 160
            // give 45 for both.
            const int d = (slot.right - slot.left - s16) / 2;
            dc.DrawIcon(CPoint{slot.left + d, slot.top - d}, item->ImageId());
        }
        if (AsControlBarSeparator(item)) {
            const int x = (slot.left + slot.right) / 2;
            dc.DrawLine({x, slot.top - 40}, {x, slot.bottom + 40}, w, 0xDDDCDA, 0);
        }
    }
}

void CControlBar::OnLButtonDown(CPoint point)
{
    CControlContainer<CControlVba>::OnLButtonDown(point);
    // Capture is the mark of a pending click: OnLButtonUp does nothing without it.
    if (m_hot != kNone)
        SetCapture(true);
}

void CControlBar::OnLButtonUp(CPoint point)
{
    CControlContainer<CControlVba>::OnLButtonUp(point);
    if (!IsCaptured())
        return;
    SetCapture(false);
    // Invalidate may have cleared m_hot since the press. Without the first test, a release off the
    // items would match, as ItemAt then returns kNone too.
    if (m_hot != kNone && ItemAt(point.x) == m_hot)
        if (auto* item = ItemOf(m_hot))
            item->Execute();
}

void CControlBar::OnMouseMove(CPoint point)
{
    // The pressed item must stay in m_hot until the release, which compares against it.
    if (IsCaptured())
        return;
    const std::uint32_t hot = ItemAt(point.x);
    if (hot == m_hot)
        return;
    m_hot = hot;
    Invalidate();
}

void CControlBar::OnMouseHover(CPoint /*point*/)
{
    if (m_hot == kNone)
        return;
    const auto* item = ItemOf(m_hot);
    CForm* form = GetForm();
    if (item && form && !item->ToolTipText().empty())
        form->ShowTooltip(item->ToolTipText());
}

} // namespace VirtualControls
