/*
 * Runs the popup windows of the program: drop lists, the colour picker, popup menus and tooltips,
 * each a small form over control models. A window is first told what to show (Bind, a Prepare
 * method or a text setter), then ShowFor makes a platform port if there is none, attaches the form
 * to it, places it and shows it. Drop-down windows take their size and corner from
 * GetPreferredSize and GetAnchorPoint, while tooltips measure their label and follow the pointer.
 * Closing a drop-down ends in OnCloseWindow, where each class undoes its own state before the base
 * class announces the close.
 */
#include "controls/DropDownWindows.h"

#include "controls/DropControls.h"
#include "controls/FormEvents.h"
#include "controls/Menu.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/RichText.h"
#include "drawing/TextFont.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/MenuControlParent.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualForm {

namespace drop_window_detail {

using VirtualControls::CControl;
namespace ControlEvent = VirtualControls::Events::Control;

int LineW() { return Spreadsheet::Defaults::LineWidth(1); }
// n pixels in units.
int P(int n) { return Utils::PixelsToHiEnglishX(n); }

// Makes a model of the given kind and returns it as a T. The result is empty when the made control
// is not a T, which is why the windows test their model before each use.
template <class T>
Spreadsheet::SharedPtr<T> MakeModel(std::int32_t kind)
{
    Spreadsheet::Vba::Control* made = Spreadsheet::Vba::Factory().CreateControl(kind);
    auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(made);
    return Spreadsheet::SharedPtr<T>(Spreadsheet::Cast::To<T>(model.Get()));
}

// Units (y up) to a point in the window's client pixels (y down).
Platform::IntPoint ClientPixels(CPoint units)
{
    Utils::ToPixels(units);
    return {units.x, units.y};
}

// The window's top-left corner: moved back inside the work area's right and
// bottom edges; the left and top edges are not checked.
Platform::IntPoint Fit(Platform::IntPoint at, Platform::IntSize size, const Platform::IntRect& work)
{
    // With a work area ending at 1920 and a window 300 wide, a left edge of 1800 moves to 1620.
    if (at.x + size.cx > work.right)
        at.x = work.right - size.cx;
    if (at.y + size.cy > work.bottom)
        at.y = work.bottom - size.cy;
    return at;
}

Platform::IntSize PixelSize(CSize units)
{
    return {Utils::HiEnglishToPixelsX(units.cx), Utils::HiEnglishToPixelsY(units.cy)};
}

CSize UnitSize(Platform::IntSize pixels)
{
    return {Utils::PixelsToHiEnglishX(pixels.cx), Utils::PixelsToHiEnglishY(pixels.cy)};
}

// The cursor's screen position, seen through the owner window.
Platform::IntPoint Cursor(Platform::Window& owner) { return owner.ClientToScreen(owner.CursorPosition()); }

// True for the combos whose list takes the control's own width and opens straight below it,
// without asking IDropWindowOwner for size or placement.
bool IsWideCombo(CControl* control, Spreadsheet::Vba::ControlData* model)
{
    if (!model)
        return false;
    if (Spreadsheet::Cast::To<Spreadsheet::Shapes::ComboBox>(model))
        return true;
    const auto* vba = Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(model);
    return control && vba && (vba->Kind() == 25 || vba->Kind() == 17);
}

} // namespace drop_window_detail

namespace dwd = drop_window_detail;

// ---- the drop-down base -------------------------------------------------------

CDropDownWnd::CDropDownWnd()
{
    SetBackgroundColor(Platform::GetSystemColor(Platform::kColorWindow));
    SetPaintWithoutScreenUpdating(true);
}

CDropDownWnd::~CDropDownWnd()
{
    // Quietly: the host may be going too.
    if (GetWindow())
        Detach();
    // The form lets go of the window first, because the window belongs to the port released here.
    m_port.reset();
}

// A port can be there while its window is gone, so both are tested; ShowFor then makes a new port.
bool CDropDownWnd::HasHandle() const { return m_port && m_port->GetWindow().HasHandle(); }

void CDropDownWnd::Close()
{
    if (HasHandle())
        m_port->Close();
}

// The first call makes the port and runs OnCreate; later calls reuse the window as long as it has
// its handle and only place and show it again. If no port can be made, nothing changes and
// HasHandle() stays false, which callers can test.
void CDropDownWnd::ShowFor(Platform::Window& owner)
{
    if (!HasHandle()) {
        std::unique_ptr<Platform::PopupPort> port = Platform::Popups().Create(owner, Platform::PopupKind::DropDown);
        if (!port)
            return;
        m_port = std::move(port);
        // Set before Attach and OnCreate, so that code run from them already finds the new owner
        // window.
        m_owner = &owner;
        Attach(m_port->GetWindow());
        OnCreate();
    }
    m_owner = &owner;
    // Placed before it is shown, so that the window does not appear at its former position first.
    PlaceAgain();
    m_port->Show();
    m_port->GetWindow().Invalidate(nullptr, true);
}

void CDropDownWnd::PlaceAgain()
{
    if (!HasHandle() || !m_owner)
        return;
    // The preferred size is in units and is converted here, while the anchor point is already in
    // screen pixels although it comes as a CPoint. OnSized gets pixels too, and the derived
    // windows convert them back to units for their models.
    const Platform::IntSize size = dwd::PixelSize(GetPreferredSize());
    const CPoint anchor = GetAnchorPoint();
    const Platform::IntRect work = Platform::Popups().WorkArea(*m_owner);
    m_port->Place(dwd::Fit({anchor.x, anchor.y}, size, work), size);
    OnSized(size);
}

bool CDropDownWnd::OnEscape()
{
    // The close is posted instead of done at once, so the key handling still runs on a live
    // window.
    if (Platform::Window* window = GetWindow())
        window->PostClose();
    return true;
}

bool CDropDownWnd::OnEnter()
{
    // A control that takes Enter itself (a menu choosing its item) gets it;
    // closing first would lose the choice.
    if (!CFormImpl::OnEnter())
        return false;
    if (Platform::Window* window = GetWindow())
        window->PostClose();
    return true;
}

void CDropDownWnd::OnClose() { OnCloseWindow(); }

// Derived classes override this, clear their own state and call this version last. The event
// carries GetWindow(), so it is fired before the form itself closes.
void CDropDownWnd::OnCloseWindow()
{
    FireEvent(Events::CBase(GetWindow(), Events::DropDownClosedId));
    CFormImpl::OnClose();
}

// ---- combo drop-down ------------------------------------------------------------

CComboBoxDropDownWnd::CComboBoxDropDownWnd() = default;

CComboBoxDropDownWnd::~CComboBoxDropDownWnd()
{
    if (m_control)
        Subscribe(&m_control->Sender(), false);
}

// Points the window at another control, or at none when given null. The old subscription is
// dropped first, so binding the same control again does not leave two. The list is null for a
// control without a combo part, and the window is then empty.
void CComboBoxDropDownWnd::Bind(VirtualControls::CControl* control)
{
    if (m_control)
        Subscribe(&m_control->Sender(), false);
    m_control = control;
    m_model = VirtualControls::GetModel(control);
    auto* combo = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::IComboBoxImpl>(m_model);
    m_list = combo ? combo->DropList() : nullptr;
    if (m_control)
        Subscribe(&m_control->Sender(), true);
}

// Null when there is no control or when it keeps no drop state; both callers test for that.
VirtualControls::CControlWithDropState* CComboBoxDropDownWnd::DropState() const
{
    return Spreadsheet::Cast::To<VirtualControls::CControlWithDropState>(m_control);
}

void CComboBoxDropDownWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (m_list)
        models.push_back(m_list);
}

void CComboBoxDropDownWnd::OnCreate()
{
    // The engine's own receiver was renewed with the window.
    if (m_control)
        Subscribe(&m_control->Sender(), true);
    // Tells the control that its window is open, so that it can draw itself dropped. This runs
    // when a window is made, not each time one is shown again; OnCloseWindow takes the flag back.
    if (VirtualControls::CControlWithDropState* state = DropState()) {
        state->SetDropped(true);
        state->OnDropStateChanged();
    }
}

void CComboBoxDropDownWnd::ShowFor(Platform::Window& owner)
{
    if (m_list) {
        m_list->SetTabStop(true);
        m_list->SetTabIndex(0);
        // OnCloseWindow hides the list, so it has to be made visible again for each showing.
        m_list->SetVisible(true);
        m_list->SetPosition(0, 0);
    }
    // A new list since the last showing gets its view.
    if (HasHandle())
        Start();
    CDropDownWnd::ShowFor(owner);
    if (m_list && HasHandle()) {
        // The list is fitted to the client area the window really got, which can differ from the
        // preferred size after the conversion to whole pixels.
        const CSize client = dwd::UnitSize(Port()->GetWindow().ClientSize());
        m_list->SetSize(client.cx, client.cy);
        Port()->GetWindow().Invalidate(nullptr, true);
    }
}

CSize CComboBoxDropDownWnd::GetPreferredSize()
{
    if (!m_list)
        return {0, 0};
    const int w = dwd::LineW();
    CSize list;
    TextDrawingUtils::CTextFont font(true);
    font.SetFont(m_list->GetFont());
    const Spreadsheet::Vba::Controls::ListItems* rows = m_list->Rows();
    const std::uint32_t n = rows ? rows->Count() : 0;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        // Rows without an item add no width but still count in the height, which comes from n
        // alone.
        for (std::uint32_t i = 0; i < n; ++i)
            if (const Spreadsheet::Vba::Controls::ListItem* row = rows->Item(i).Get())
                list.cx = std::max(list.cx, font.GetTextExtent(dc, row->Value(0).ToString()).cx);
        list.cy = static_cast<int>(n) * (font.GetTextExtent(dc, u"AA").cy + 40);
    });
    // The height stops at 2000. Five rows with a line height of 160 and w = 10 give 5 * 200 + 40 =
    // 1040, while ten rows would give 2040 and are cut to 2000.
    CSize size{list.cx + 4 * w + dwd::P(18) + 120, std::min(list.cy + 4 * w, 2000)};
    if (dwd::IsWideCombo(m_control, m_model)) {
        size.cx = m_control->GetWidth();
    } else if (auto* owner = Spreadsheet::Cast::To<VirtualControls::IDropWindowOwner>(m_control)) {
        // Only the width of the owner's answer is used; the height stays the one worked out from
        // the rows.
        const CSize wanted = owner->GetDropWindowSize();
        if (wanted.cx > 0)
            size.cx = wanted.cx;
    }
    return size;
}

// Finds the top-left corner in units on the owner's form, then turns it into client pixels and, if
// there is an owner window, into screen pixels. With y up, subtracting the height goes down to the
// control's lower edge.
CPoint CComboBoxDropDownWnd::GetAnchorPoint()
{
    if (!m_control)
        return {0, 0};
    CPoint at = VirtualControls::GetFormPosition(m_control);
    const int height = m_control->GetHeight();
    if (dwd::IsWideCombo(m_control, m_model)) {
        at.y -= height;
    } else if (auto* owner = Spreadsheet::Cast::To<VirtualControls::IDropWindowOwner>(m_control)) {
        switch (owner->GetDropWindowPlacement()) {
        case 2:
            at.y -= height;
            // Lines up the right edges: for a control 300 wide and a list 500 wide the corner
            // moves 200 to the left.
            at.x += m_control->GetWidth() - GetPreferredSize().cx;
            break;
        case 3: at.x += m_control->GetWidth(); break;
        default: at.y -= height; break;
        }
    } else {
        // A control that is neither a wide combo nor a drop window owner gets the list at its
        // right side, with the tops level.
        at.x += m_control->GetWidth();
    }
    const Platform::IntPoint client = dwd::ClientPixels(at);
    Platform::Window* parent = OwnerWindow();
    const Platform::IntPoint screen = parent ? parent->ClientToScreen(client) : client;
    return {screen.x, screen.y};
}

void CComboBoxDropDownWnd::OnEventFired(const EventService::CEvent& event)
{
    CFormImpl::OnEventFired(event);
    const EventService::EventId id = event.GetId();
    // The control is going away, so the pointers to it, its model and its list are dropped before
    // anything can use them again.
    if (id == dwd::ControlEvent::DetachedId) {
        if (static_cast<const dwd::ControlEvent::CBase&>(event).Control() == m_control)
            Bind(nullptr);
    } else if (id == dwd::ControlEvent::LButtonUpId) {
        // A click in the list chooses and closes.
        dwd::CControl* control = static_cast<const dwd::ControlEvent::CBase&>(event).Control();
        // The view is matched through its model, so a button release on the bound control itself
        // does not close the window.
        if (m_list && VirtualControls::GetModel(control) == m_list)
            if (Platform::Window* window = GetWindow())
                window->PostClose();
    }
}

void CComboBoxDropDownWnd::Forget()
{
    if (m_control)
        Subscribe(&m_control->Sender(), false);
    m_control = nullptr;
    m_model = nullptr;
    m_list = nullptr;
}

void CComboBoxDropDownWnd::OnCloseWindow()
{
    // Has to come before Forget(), because DropState() works from m_control.
    if (VirtualControls::CControlWithDropState* state = DropState()) {
        state->SetDropped(false);
        state->OnDropStateChanged();
    }
    if (m_list)
        m_list->SetVisible(false);
    // The list goes with its window; the next showing makes its view anew.
    if (m_list)
        RemoveModel(m_list);
    // After this the window knows neither control nor list, so Bind must be called again before
    // the next showing.
    Forget();
    CDropDownWnd::OnCloseWindow();
}

// ---- colour picker ------------------------------------------------------------

CColorPickerWnd::CColorPickerWnd() : m_picker(dwd::MakeModel<Spreadsheet::Vba::Controls::ColorPicker>(1019))
{
    if (m_picker) {
        m_picker->SetBorderStyle(1);
        m_picker->SetBorderColor(0xFFFFFF);
        m_picker->SetTabStop(true);
        m_picker->SetTabIndex(0);
        // The picker reports a choice through its model's sender, and OnEventFired below waits for
        // it. The destructor ends the subscription.
        Subscribe(&m_picker->Sender(), true);
    }
}

CColorPickerWnd::~CColorPickerWnd()
{
    if (m_picker)
        Subscribe(&m_picker->Sender(), false);
}

// Call this before ShowFor: OnCreate reads the owner and key when the window is made. The key goes
// back to the owner with each call, so one owner can serve several pickers.
void CColorPickerWnd::Prepare(VirtualControls::IColorPickerOwner* owner, const std::u16string& key, CPoint screen)
{
    m_pickerOwner = owner;
    m_key = key;
    m_anchor = screen;
}

bool CColorPickerWnd::Shows(const Spreadsheet::Vba::ControlData* model) const
{
    // The null test matters: without it a null model would match a window whose picker could not
    // be made.
    return model && model == m_picker.Get();
}

void CColorPickerWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (m_picker)
        models.push_back(m_picker.Get());
}

void CColorPickerWnd::OnCreate()
{
    if (!m_picker)
        return;
    Subscribe(&m_picker->Sender(), true);
    // Book, automatic colour and caption are set before the owner hears that the picker is open,
    // so it finds the picker filled in.
    if (m_pickerOwner) {
        m_picker->SetBook(m_pickerOwner->GetPickerBook());
        m_picker->SetSecondColour(m_pickerOwner->GetAutomaticColor(m_key));
        m_picker->SetText(m_pickerOwner->GetAutomaticCaption(m_key));
        m_pickerOwner->OnPickerOpened(m_key);
    }
    m_picker->SetVisible(true);
}

CSize CColorPickerWnd::GetPreferredSize()
{
    const int w = dwd::LineW();
    // A fixed size that does not depend on the owner or the key. If 12 pixels are 125 units, w is
    // 10 and the small control size is 160, it comes to 1710 by 1355.
    return {10 * dwd::P(12) + 2 * w + 440, Spreadsheet::Defaults::SmallControlSize() + 4 * w + 7 * dwd::P(12) + 280};
}

void CColorPickerWnd::OnSized(Platform::IntSize client)
{
    if (!m_picker)
        return;
    // The size arrives in pixels and the model wants units; the picker fills the whole client
    // area.
    const CSize size = dwd::UnitSize(client);
    m_picker->SetPosition(0, 0);
    m_picker->SetSize(size.cx, size.cy);
}

void CColorPickerWnd::OnEventFired(const EventService::CEvent& event)
{
    // The cast gives null for events of other families, and the sender is compared so that only
    // this window's own picker counts as a choice.
    const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    if (event.GetId() == Spreadsheet::Vba::EventTypes::ColorPicker_ColorChanged && base && m_picker &&
        static_cast<Spreadsheet::Vba::ControlData*>(base->Sender()) == m_picker.Get()) {
        // The owner gets the colour before the event goes on, because the host may close the
        // picker on hearing it and OnCloseWindow then calls the owner again.
        if (m_pickerOwner)
            m_pickerOwner->OnColorPicked(m_key, m_picker->Colour());
        // The host closes the picker when it hears the choice.
        FireEvent(event);
        return;
    }
    CFormImpl::OnEventFired(event);
}

void CColorPickerWnd::OnCloseWindow()
{
    // The owner is told while the picker is still visible and before the base class announces the
    // close.
    if (m_pickerOwner)
        m_pickerOwner->OnPickerClosed(m_key);
    if (m_picker)
        m_picker->SetVisible(false);
    CDropDownWnd::OnCloseWindow();
}

// ---- popup menu -------------------------------------------------------------------

CPopupMenuWnd::CPopupMenuWnd() : m_menu(dwd::MakeModel<Spreadsheet::Vba::Controls::Menu>(1018))
{
    if (m_menu) {
        m_menu->SetBorderStyle(1);
        m_menu->SetBorderColor(0xF0F0F0);
        m_menu->SetTabStop(true);
        m_menu->SetTabIndex(0);
    }
}

CPopupMenuWnd::~CPopupMenuWnd() = default;

void CPopupMenuWnd::PrepareNamed(const std::u16string& popupName, VirtualControls::IPopupMenuOwner* owner,
                                 CPoint screen)
{
    if (!m_menu)
        return;
    // The first call passes no popup object and keeps the current name, so that a popup set by
    // PrepareSubmenu or ShowLevel gives way; the second call then selects the popup by its name.
    m_menu->ShowPopup(nullptr, m_menu->SecondText());
    m_menu->ShowPopup(std::u16string(), popupName);
    m_menuOwner = owner;
    m_anchor = screen;
}

void CPopupMenuWnd::PrepareSubmenu(Spreadsheet::Menu::Popup* popup, VirtualControls::IPopupMenuOwner* owner,
                                   CPoint screen)
{
    if (!m_menu)
        return;
    // The popup's tag serves as the name that the owner later gets in OnPopupOpened and
    // OnPopupClosed.
    m_menu->ShowPopup(popup, popup ? popup->Tag() : std::u16string());
    m_menuOwner = owner;
    m_anchor = screen;
}

Spreadsheet::Menu::Popup* CPopupMenuWnd::ShownPopup() const
{
    // Read from the menu's view, so there is no shown popup before OnCreate has found that view or
    // after the window has closed.
    return m_menuControl ? m_menuControl->Popup() : nullptr;
}

void CPopupMenuWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (m_menu)
        models.push_back(m_menu.Get());
}

void CPopupMenuWnd::OnCreate()
{
    // Looks up the menu's view among the controls of the form, which must therefore be attached
    // already. GetPreferredSize needs this pointer, and ShowFor places the window only after
    // OnCreate.
    m_menuControl = nullptr;
    for (const auto& control : Controls())
        if (auto* part = Spreadsheet::Cast::To<VirtualControls::MenuImpl::CControl>(control.Get())) {
            m_menuControl = part;
            break;
        }
    if (m_menuOwner && m_menu) {
        m_menuOwner->OnPopupOpened(m_menu->SecondText());
        if (m_menuControl)
            m_menuControl->SetOwner(m_menuOwner);
    }
    if (m_menu)
        m_menu->SetVisible(true);
}

CSize CPopupMenuWnd::GetPreferredSize()
{
    CSize measured;
    auto* menu = dynamic_cast<VirtualControls::CMenu*>(m_menuControl);
    Spreadsheet::Menu::Popup* popup = ShownPopup();
    if (menu && popup) {
        // Adds up the heights of the visible items and takes the widest caption. Separators count
        // in the height but not in the width.
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            auto& controls = popup->GetControls();
            for (unsigned i = 0; i < controls.Count(); ++i) {
                Spreadsheet::Menu::Control* control = controls.Item(i).Get();
                if (!control || !control->Visible())
                    continue;
                measured.cy += menu->ItemHeight(dc, *control);
                if (!VirtualControls::AsMenuSeparator(control))
                    measured.cx =
                        std::max(measured.cx, menu->TextFormat().GetTextExtent(dc, control->Caption()).cx);
            }
        });
    }
    const int w = dwd::LineW();
    // With a widest caption of 900, w = 10 and a small control size of 160 the width is 900 + 20 +
    // 320 + 150 = 1390. Without a view or a popup only these fixed parts remain.
    return {measured.cx + 2 * w + 2 * Spreadsheet::Defaults::SmallControlSize() + 150, measured.cy + 2 * w};
}

void CPopupMenuWnd::OnSized(Platform::IntSize client)
{
    if (!m_menu)
        return;
    const CSize size = dwd::UnitSize(client);
    m_menu->SetPosition(0, 0);
    m_menu->SetSize(size.cx, size.cy);
}

// Swaps the popup shown in the open window, then sizes and places the window anew, since the other
// level can have more or longer items. A null popup leaves the current level as it is.
void CPopupMenuWnd::ShowLevel(Spreadsheet::Menu::Popup* popup, CPoint screen)
{
    if (!m_menu || !popup)
        return;
    m_menu->ShowPopup(popup, popup->Tag());
    m_anchor = screen;
    PlaceAgain();
    if (Platform::Window* window = GetWindow())
        window->Invalidate(nullptr, true);
}

void CPopupMenuWnd::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    if (id == dwd::ControlEvent::MenuClickId) {
        // The choice is passed on to the listeners of this window, and the form's own handling is
        // skipped.
        FireEvent(event);
        return;
    }
    if (id == dwd::ControlEvent::PopupMenuId) {
        // Submenus replace the level shown, in this window.
        const auto& open = static_cast<const dwd::ControlEvent::CPopupMenu&>(event);
        Platform::Window* window = GetWindow();
        if (window && open.Item()) {
            // The event gives the point in units of this window, but the anchor must be in screen
            // pixels.
            const Platform::IntPoint screen = window->ClientToScreen(dwd::ClientPixels(open.Point()));
            ShowLevel(open.Item(), {screen.x, screen.y});
        }
        return;
    }
    if (id == VirtualControls::Events::Control::MenuBackId) {
        Spreadsheet::Menu::Popup* shown = ShownPopup();
        // At the top level the parent is no popup, so the cast gives null and ShowLevel keeps the
        // menu as it is. Otherwise the parent level opens at the current anchor.
        auto* parent = shown ? Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(
                                   static_cast<Spreadsheet::Menu::Control*>(shown->Parent()))
                             : nullptr;
        ShowLevel(parent, m_anchor);
        return;
    }
    CFormImpl::OnEventFired(event);
}

void CPopupMenuWnd::OnCloseWindow()
{
    // The owner is told first, while the menu still holds the name of the popup that was shown.
    if (m_menuOwner && m_menu)
        m_menuOwner->OnPopupClosed(m_menu->SecondText());
    if (m_menu)
        m_menu->SetVisible(false);
    // The view goes with the window, so the pointer must not outlive it; OnCreate looks it up
    // again.
    m_menuControl = nullptr;
    CDropDownWnd::OnCloseWindow();
}

// ---- tooltips ---------------------------------------------------------------------

CTooltipWndBase::CTooltipWndBase()
{
    SetBackgroundColor(Platform::GetSystemColor(Platform::kColorWindow));
    SetPaintWithoutScreenUpdating(true);
}

CTooltipWndBase::~CTooltipWndBase()
{
    // As in the drop-down base, the form is detached before the port that holds its window is
    // released.
    if (GetWindow())
        Detach();
    m_port.reset();
}

bool CTooltipWndBase::HasHandle() const { return m_port && m_port->GetWindow().HasHandle(); }

bool CTooltipWndBase::IsVisible() const { return HasHandle() && m_port->IsVisible(); }

void CTooltipWndBase::Hide()
{
    // The port is kept, so the next ShowFor uses the same window again.
    if (HasHandle())
        m_port->Hide();
}

void CTooltipWndBase::ShowFor(Platform::Window& owner)
{
    if (!HasHandle()) {
        std::unique_ptr<Platform::PopupPort> port = Platform::Popups().Create(owner, Platform::PopupKind::Tooltip);
        if (!port)
            return;
        m_port = std::move(port);
        Attach(m_port->GetWindow());
    }
    // A label made since the window was gets its view.
    Start();
    const Platform::IntRect work = Platform::Popups().WorkArea(owner);
    CRect label;
    CSize window;
    // Gives the label rectangle in units with y up and the window size around it; nothing is
    // placed until both are known.
    Measure(work, label, window);
    if (Spreadsheet::Vba::ControlData* model = Label()) {
        model->SetPosition(label.left, label.top);
        // Top minus bottom is the height with y up: a label of {0, 0, 500, -200} is 200 high.
        model->SetSize(label.right - label.left, label.top - label.bottom);
    }
    const Platform::IntSize size = dwd::PixelSize(window);
    // Just above the pointer, inside the work area.
    Platform::IntPoint at = dwd::Cursor(owner);
    if (at.x + size.cx > work.right)
        at.x = work.right - size.cx;
    if (at.y + size.cy > work.bottom)
        at.y = work.bottom - size.cy;
    // Moved up by its own height only after the edges are checked. With a work area ending at
    // 1040, a pointer at 1030 and a tooltip 40 high, the top goes from 1030 to 1000 and then to
    // 960.
    at.y -= size.cy;
    // The move up can push the window past the top of the screen; windows that ask for it are held
    // at 0 on both axes.
    if (KeepTopLeft()) {
        at.x = std::max(at.x, 0);
        at.y = std::max(at.y, 0);
    }
    m_port->Place(at, size);
    m_port->Show();
    m_port->GetWindow().Invalidate(nullptr, true);
}

void CTooltipWndBase::PaintControls(Platform::Canvas& canvas)
{
    // The label is painted first, so that it cannot cover the frame.
    CFormImpl::PaintControls(canvas);
    if (Platform::Window* window = GetWindow()) {
        const Platform::IntSize size = window->ClientSize();
        // System colour 6, the window frame.
        canvas.FrameRect({0, 0, size.cx, size.cy}, 1, Platform::GetSystemColor(6));
    }
}

CTooltipWnd::CTooltipWnd() : m_label(dwd::MakeModel<Spreadsheet::Vba::Controls::Label>(21))
{
    if (m_label) {
        m_label->SetForeColor(0x5D5D5D);
        m_label->SetWordWrap(true);
    }
}

CTooltipWnd::~CTooltipWnd() = default;

void CTooltipWnd::SetText(const std::u16string& text)
{
    // Kept beside the caption because Measure works from this copy, also when there is no label.
    m_text = text;
    if (m_label)
        m_label->SetCaption(text);
}

void CTooltipWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (m_label)
        models.push_back(m_label.Get());
}

Spreadsheet::Vba::ControlData* CTooltipWnd::Label() const { return m_label.Get(); }

void CTooltipWnd::Measure(const Platform::IntRect& work, CRect& label, CSize& window)
{
    CSize extent;
    TextDrawingUtils::CTextFont font(true);
    font.SetWordWrap(m_label && m_label->WordWrap());
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        // Text without a line break is measured as one line, with no limit on its width.
        if (m_text.find(u'\n') == std::u16string::npos) {
            extent = font.GetTextExtent(dc, m_text);
            return;
        }
        // Lines wrap inside the work area less 20 pixels a side.
        const int width = dwd::P(std::max(work.right - work.left - 40, 0));
        const int height = Utils::PixelsToHiEnglishY(std::max(work.bottom - work.top - 40, 0));
        extent = font.MeasureWrapped(dc, {0, 0, width, -height}, m_text);
    });
    // The label fills the whole window: text of 1200 by 160 gives a window of 1280 by 240 and a
    // label of {0, 0, 1280, -240}.
    window = {extent.cx + 80, extent.cy + 80};
    label = {0, 0, window.cx, -window.cy};
}

CTooltipRtfWnd::CTooltipRtfWnd() : m_label(dwd::MakeModel<Spreadsheet::Vba::Controls::RichTextLabel>(1021))
{
    if (m_label)
        m_label->SetWordWrap(true);
}

CTooltipRtfWnd::~CTooltipRtfWnd() = default;

void CTooltipRtfWnd::SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text)
{
    // The shared pointer keeps the text alive for Measure, while the label is handed the plain
    // pointer.
    m_text = text;
    if (m_label)
        m_label->SetText(text.Get());
}

void CTooltipRtfWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (m_label)
        models.push_back(m_label.Get());
}

Spreadsheet::Vba::ControlData* CTooltipRtfWnd::Label() const { return m_label.Get(); }

void CTooltipRtfWnd::Measure(const Platform::IntRect& /*work*/, CRect& label, CSize& window)
{
    CSize extent;
    if (m_text) {
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            // At most 7 inches wide and 10 high.
            TextDrawingUtils::CTextFormat format(nullptr, {0, 0, 7000, -10000});
            format.wordWrap = true;
            TextDrawingUtils::CRichTextLayout layout;
            layout.Layout(dc, format, *m_text);
            extent = layout.GetExtent();
        });
    }
    // Here the margin of 80 on each side lies outside the label: text of 2000 by 500 gives a label
    // of {80, -80, 2080, -580} in a window of 2160 by 660.
    label = {80, -80, 80 + extent.cx, -80 - extent.cy};
    window = {extent.cx + 160, extent.cy + 160};
}

// ---- the set --------------------------------------------------------------------

CstSharedPtr<ITooltipWindow> CPopupWindows::MakeTooltip(bool rich)
{
    // Both kinds are shown and placed by the same base class; they differ in their label model and
    // in how they measure it.
    if (rich)
        return CstSharedPtr<ITooltipWindow>(new CTooltipRtfWnd);
    return CstSharedPtr<ITooltipWindow>(new CTooltipWnd);
}

CstSharedPtr<IComboDropWindow> CPopupWindows::MakeComboDropDown()
{
    // The new window has no control yet. Until Bind gives it one it has no list, and its preferred
    // size is 0 by 0.
    return CstSharedPtr<IComboDropWindow>(new CComboBoxDropDownWnd);
}

CstSharedPtr<IColorPickerWindow> CPopupWindows::MakeColorPicker()
{
    return CstSharedPtr<IColorPickerWindow>(new CColorPickerWnd);
}

CstSharedPtr<IPopupMenuWindow> CPopupWindows::MakePopupMenu()
{
    return CstSharedPtr<IPopupMenuWindow>(new CPopupMenuWnd);
}

} // namespace VirtualForm
