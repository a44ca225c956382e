/*
 * Shows the controls of a popup as a column of rows and turns mouse and keys into events for
 * commands and submenus. The popup comes from the model directly or is looked up by name; Rebuild
 * then lets the owner update it and lays out the visible controls in m_items. Painting, hit
 * testing and the input handlers work on that snapshot and on the hot index, so changes in the
 * popup show only after another Rebuild. Y decreases down the control, so a row's top is greater
 * than its bottom.
 */
#include "controls/Menu.h"

#include "controls/ControlPainter.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "model/Application.h"
#include "model/MenuBars.h"
#include "model/MenuControlParent.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"

namespace VirtualControls {

namespace menu_detail {

// The key numbers are Windows virtual key codes, as OnKeyDown receives them.
constexpr unsigned kEnter = 13;
constexpr unsigned kSpace = 32;
constexpr unsigned kEnd = 35;
constexpr unsigned kHome = 36;
constexpr unsigned kLeft = 37;
constexpr unsigned kUp = 38;
constexpr unsigned kRight = 39;
constexpr unsigned kDown = 40;
// Drawn in place of a command's own image while the command's flag is set.
constexpr std::uint32_t kCheckImage = 35;
// The background mode in which text leaves the colour behind it showing, so the hot row's
// highlight is not broken up by its caption.
constexpr int kTransparent = 1;

int W() { return Spreadsheet::Defaults::LineWidth(1); }

bool IsSeparator(const Spreadsheet::Menu::Control* control) { return AsMenuSeparator(control) != nullptr; }

Spreadsheet::Menu::Popup* AsPopup(Spreadsheet::Menu::Control* control)
{
    return Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(control);
}

// Commands, separators and the popup itself, depth first.
void UpdateTree(IPopupMenuOwner& owner, Spreadsheet::Menu::Popup& popup)
{
    // The popup is updated before its controls are walked, and Count is read again on each pass,
    // so controls the owner adds or removes here are taken into account.
    owner.UpdatePopup(&popup);
    auto& controls = popup.GetControls();
    for (unsigned i = 0; i < controls.Count(); ++i) {
        Spreadsheet::Menu::Control* control = controls.Item(i).Get();
        if (!control)
            continue;
        if (Spreadsheet::Menu::Popup* inner = AsPopup(control))
            UpdateTree(owner, *inner);
        else
            owner.UpdateCommand(control);
    }
}

Spreadsheet::Menu::Popup* FindPopup(Spreadsheet::Menu::ControlParent& bar, const std::u16string& name)
{
    return AsPopup(bar.FindControl(Spreadsheet::Menu::KindPopup, Spreadsheet::Menu::Control::None, name, false, true));
}

} // namespace menu_detail

namespace MenuImpl {

void CControl::SetOwner(IPopupMenuOwner* owner)
{
    if (owner == m_owner)
        return;
    // The new value is stored before the hook runs, here and in the two setters below, so a hook
    // that reads it sees the new state, and one that sets the same value again returns at the
    // check instead of recursing.
    m_owner = owner;
    OnOwnerChanged();
}

void CControl::SetHot(std::size_t index)
{
    if (index == m_hot)
        return;
    m_hot = index;
    OnHotChanged();
}

void CControl::SetPopup(Spreadsheet::Menu::Popup* popup)
{
    if (popup == m_popup)
        return;
    m_popup = popup;
    OnPopupChanged();
}

} // namespace MenuImpl

CMenu::CMenu(Spreadsheet::Vba::Controls::Menu* model) : CControlVba(model), m_menu(model) {}

CMenu::~CMenu() = default;

const void* CMenu::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The pointer loses its type on return, so it must already point at the MenuImpl::CControl
    // part of the object, which can lie at another address than the object itself.
    if (typeId == MenuImpl::CControl::TypeId())
        return static_cast<const MenuImpl::CControl*>(this);
    return CControlVba::Cast(typeId);
}

void* CMenu::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CMenu*>(this)->Cast(typeId));
}

void CMenu::OnAttach()
{
    CControlVba::OnAttach();
    // Set before the popup is resolved, because row heights are measured with this font.
    m_format.SetFont(m_menu ? m_menu->GetFont() : nullptr);
    ResolvePopup();
}

void CMenu::OnDetach()
{
    // Dropped before the base detaches, so the popup hook still runs on an attached control.
    SetPopup(nullptr);
    CControlVba::OnDetach();
}

void CMenu::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    // Each row stores the control's full width in its rectangle, so a new size needs new rows.
    Rebuild();
}

void CMenu::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // Text names the command bar and SecondText the popup on it, so a change to either can lead to
    // another popup.
    if (id == Types::Menu_TextChanged || id == Types::Menu_SecondTextChanged)
        ResolvePopup();
}

void CMenu::ResolvePopup()
{
    if (!m_menu)
        return;
    Spreadsheet::Menu::Popup* candidate = nullptr;
    // A popup object held by the model wins over the names. If the object is of another kind, the
    // candidate stays null and the menu ends up empty.
    if (Spreadsheet::Object* direct = m_menu->PopupMenu()) {
        candidate = Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(direct);
    } else {
        const std::u16string& name = m_menu->SecondText();
        if (name.empty())
            return;
        // Clearing first makes the final SetPopup count as a change even when the search finds the
        // same popup again, so the hook runs after a renaming.
        SetPopup(nullptr);
        Spreadsheet::Menu::Bars& bars = Spreadsheet::Application::Instance().GetCommandBars();
        if (!m_menu->Text().empty()) {
            if (Spreadsheet::Menu::Bar* bar = bars.Find(m_menu->Text()))
                candidate = menu_detail::FindPopup(*bar, name);
        } else {
            // With no bar named, the first bar that has a popup of this name supplies it.
            for (const auto& bar : bars) {
                if (bar && (candidate = menu_detail::FindPopup(*bar, name)))
                    break;
            }
        }
    }
    SetPopup(candidate);
}

int CMenu::ItemHeight(DrawingLib::IDeviceContext& dc, Spreadsheet::Menu::Control& control)
{
    if (menu_detail::IsSeparator(&control))
        return 3 * menu_detail::W();
    // The extra 100 is the 50 that Paint leaves above the caption and as much below it: a caption
    // 300 high gives a row of 400.
    return m_format.GetTextExtent(dc, control.Caption()).cy + 100;
}

void CMenu::Rebuild()
{
    // The hot index counts rows of the old list, so it is reset before that list is replaced.
    SetHot(kNone);
    Spreadsheet::Menu::Popup* popup = Popup();
    // The owner's update comes before the layout, which reads the visibility and captions it may
    // change.
    if (popup && Owner())
        menu_detail::UpdateTree(*Owner(), *popup);
    m_items.clear();
    if (!popup) {
        CControlVba::Invalidate();
        return;
    }
    const int width = GetWidth();
    // The function does not run when no measuring canvas can be made; the menu then has no rows.
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        int y = 0;
        auto& controls = popup->GetControls();
        for (unsigned i = 0; i < controls.Count(); ++i) {
            Spreadsheet::Menu::Control* control = controls.Item(i).Get();
            if (!control || !control->Visible())
                continue;
            const int height = ItemHeight(dc, *control);
            // Rows stack downwards from 0: heights of 400 and 300 give tops of 0 and -400 and
            // bottoms of -400 and -700. Hidden controls take no space.
            m_items.push_back(std::make_shared<Item>(Item{control, {0, -y, width, -(y + height)}}));
            y += height;
        }
    });
    CControlVba::Invalidate();
}

std::size_t CMenu::ItemAt(CPoint point) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const CRect& r = m_items[i]->rect;
        // Both edges count as inside, so a point on the border between two rows belongs to the
        // upper one, which is tested first.
        if (r.bottom <= point.y && point.y <= r.top && r.left <= point.x && point.x <= r.right)
            return i;
    }
    return kNone;
}

void CMenu::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    dc.FillRect(client, 0xFFFFFF);
    // With no hot row the index lies outside the list and nothing is highlighted. The highlight
    // goes down before the captions, which would otherwise be covered.
    if (HotIndex() < m_items.size())
        dc.FillRect(m_items[HotIndex()]->rect, 0xFCF0E4);
    DrawingLib::CFontSelector font(dc, m_format.GetFont(dc));
    dc.SetBkMode(menu_detail::kTransparent);
    const int w = menu_detail::W();
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    for (const auto& item : m_items) {
        const CRect& r = item->rect;
        const int x0 = 50 + r.left;
        Spreadsheet::Menu::Control* control = item->control;
        if (menu_detail::IsSeparator(control)) {
            dc.DrawLine({x0, r.top - w}, {r.right - 50, r.top - w}, w, 0xDDDCDA, 0);
            continue;
        }
        std::int32_t image = control->data;
        if (Spreadsheet::Cast::To<Spreadsheet::Menu::Command>(control) && control->flag)
            image = static_cast<std::int32_t>(menu_detail::kCheckImage);
        // A negative image number means no icon. The offset centres the icon in the row: with top
        // 0, bottom -400 and an icon size of 200, y is (-400 + 200) / 2 = -100, leaving 100 above
        // and below.
        if (image >= 0)
            dc.DrawIcon(CPoint{x0, r.top + (r.bottom - r.top + s16) / 2}, static_cast<std::uint32_t>(image));
        dc.SetTextColor(control->Enabled() ? 0x000000 : 0xA5A3A1);
        dc.TextOut(s16 + 100 + r.left, r.top - 50, control->Caption());
        if (menu_detail::AsPopup(control)) {
            // The tip of a small triangle pointing right, half an icon's width in from the row's
            // edge and at mid-height; it marks rows that open a submenu.
            const int h = r.right - s16 / 2;
            const int m = (r.top + r.bottom) / 2;
            auto* arrow = new DrawingLib::GraphicShape::CPoligon();
            arrow->AddPoint(h - 30, m + 30);
            arrow->AddPoint(h, m);
            arrow->AddPoint(h - 30, m - 30);
            CstSharedPtr<DrawingLib::GraphicShape::CShape> shape(arrow);
            shape->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(new DrawingLib::Fill::CSolid(0x000000)));
            dc.DrawShape(shape, r);
        }
    }
    DrawingLib::CControlPainter::Instance().DrawBorder(dc, client, true, IsFocused(), IsHovered(),
                                                       IsHovered() ? 1 : GetBorderStyle());
}

void CMenu::Activate(std::size_t index)
{
    if (!Owner() || index >= m_items.size())
        return;
    Spreadsheet::Menu::Control* control = m_items[index]->control;
    if (menu_detail::AsPopup(control)) {
        OpenSubmenu(index);
        return;
    }
    // Disabled commands and separators fall through without an event.
    if (Spreadsheet::Cast::To<Spreadsheet::Menu::Command>(control) && control->Enabled())
        Sender().FireEvent(Events::Menu::CCommandClick(control));
}

void CMenu::OpenSubmenu(std::size_t index)
{
    if (index >= m_items.size())
        return;
    Spreadsheet::Menu::Popup* popup = menu_detail::AsPopup(m_items[index]->control);
    if (!popup || !popup->Enabled())
        return;
    const CRect& r = m_items[index]->rect;
    // The point lies 60 inside the row's right edge and 60 below its top, so a submenu placed
    // there overlaps its row: right 2000 and top -400 give (1940, -460).
    Sender().FireEvent(Events::Control::CPopupMenu(Owner(), popup, CPoint{r.right - 60, r.top - 60}));
}

void CMenu::MoveHot(bool forward, std::size_t from)
{
    const std::size_t n = m_items.size();
    for (std::size_t step = 0; step < n; ++step) {
        // The search starts at from itself and wraps around. Adding n before subtracting keeps the
        // unsigned value from going below zero: with n = 5, from = 0 and step = 1 the next row is
        // 4. If every row is a separator, the hot row stays as it was.
        const std::size_t i = forward ? (from + step) % n : (from + n - step) % n;
        if (!menu_detail::IsSeparator(m_items[i]->control)) {
            SetHot(i);
            return;
        }
    }
}

void CMenu::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CControlVba::OnKeyDown(key, repeat, flags);
    const std::size_t n = m_items.size();
    switch (key) {
    case menu_detail::kEnter:
    case menu_detail::kSpace:
        if (HotIndex() < n)
            Activate(HotIndex());
        return;
    case menu_detail::kLeft:
        if (Popup() && Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(
                           static_cast<Spreadsheet::Menu::Control*>(Popup()->Parent())))
            Sender().FireEvent(Events::Control::CBase(Events::Control::MenuBackId, this));
        return;
    case menu_detail::kRight:
        if (HotIndex() < n && menu_detail::AsPopup(m_items[HotIndex()]->control))
            OpenSubmenu(HotIndex());
        return;
    default: break;
    }
    // Without rows, n - 1 below would wrap to a huge index.
    if (n == 0)
        return;
    // A repeat count of 0 still moves once.
    for (unsigned i = 0; i < std::max(repeat, 1u); ++i) {
        const std::size_t hot = HotIndex();
        switch (key) {
        // Down from the last row, or from an index outside the list, starts at the first row; Up
        // likewise goes to the last from the first or from outside.
        case menu_detail::kDown: MoveHot(true, hot >= n - 1 ? 0 : hot + 1); break;
        case menu_detail::kUp: MoveHot(false, hot >= n || hot == 0 ? n - 1 : hot - 1); break;
        case menu_detail::kHome: MoveHot(true, 0); break;
        case menu_detail::kEnd: MoveHot(false, n - 1); break;
        default: return;
        }
    }
}

void CMenu::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    // Capture brings the button's release here even when the mouse has left the control by then.
    SetCapture(true);
}

void CMenu::OnLButtonUp(CPoint point)
{
    // Capture ends before the row is activated, so a command or submenu started by it does not run
    // with the mouse still held. The row under the release counts, wherever the button went down.
    SetCapture(false);
    CControlVba::OnLButtonUp(point);
    const std::size_t index = ItemAt(point);
    if (index != kNone)
        Activate(index);
}

void CMenu::OnMouseMove(CPoint point)
{
    std::size_t index = ItemAt(point);
    // Separators never become hot, the same rule MoveHot keeps for the keys.
    if (index != kNone && menu_detail::IsSeparator(m_items[index]->control))
        index = kNone;
    SetHot(index);
}

void CMenu::OnMouseHover(CPoint point)
{
    CControlVba::OnMouseHover(point);
    // Uses the row the last mouse move or key made hot, not the point. Resting on anything but a
    // popup row closes the popup open in the form.
    const std::size_t hot = HotIndex();
    if (hot < m_items.size() && menu_detail::AsPopup(m_items[hot]->control))
        OpenSubmenu(hot);
    else if (CForm* form = GetForm())
        form->ClosePopup();
}

void CMenu::Invalidate()
{
    CControlVba::Invalidate();
    // Once the mouse is no longer over the control, a repaint request also drops the highlight.
    if (!IsHovered())
        SetHot(kNone);
}

} // namespace VirtualControls
