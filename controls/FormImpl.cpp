/*
 * Runs a tree of controls inside one platform window: window input, painting and timer ticks
 * become calls on the controls, and the events the controls fire come back as changes of focus,
 * capture, hover and pop-ups. Attach makes the engine the window's handler, Start builds views for
 * the models CollectModels yields, and Detach takes it all down again. Mouse input finds its
 * control by HitTest or capture, and keys go to the focused control. While a drop-down is open,
 * keys and the wheel go to that window's engine instead. Handlers walk copies of the control
 * lists, because a control may add or remove others while it is being called.
 */
#include "controls/FormImpl.h"

#include "controls/Control.h"
#include "controls/ControlVba.h"
#include "controls/FormEvents.h"
#include "controls/Menu.h"
#include "drawing/DeviceContext.h"
#include "drawing/DrawingHelpers.h"
#include "foundation/Units.h"
#include "model/AppSwitches.h"
#include "model/Application.h"
#include "model/ModelEventTypes.h"
#include "model/vba/Buttons.h"
#include "model/vba/ListEvents.h"
#include "model/MenuControl.h"
#include "model/vba/VbaEvents.h"
#include "platform/Canvas.h"
#include "platform/SystemColors.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace VirtualForm {
namespace form_impl_detail {

using VirtualControls::CControl;

constexpr unsigned kKeyTab = 9;
constexpr unsigned kKeyEnter = 13;
constexpr unsigned kKeyEscape = 27;

// Inclusive on every edge, y up.
bool ContainsPoint(const CRect& rect, CPoint point)
{
    // Since y grows upwards, a control 100 wide and 50 high at the origin has top 0 and bottom
    // -50: y = -50 still hits and y = -51 misses. Two controls that share an edge both contain the
    // points on it, and the order of the search decides between them.
    return point.x >= rect.left && point.x <= rect.right && point.y <= rect.top && point.y >= rect.bottom;
}

CPoint Units(Platform::IntPoint pixels)
{
    CPoint point{pixels.x, pixels.y};
    Utils::FromPixels(point);
    return point;
}

// Enabled state is left out here, unlike in CControlFilterMouse, so a disabled control that takes
// the wheel is still picked. OnMouseWheel then finds it disabled and does nothing, and the wheel
// does not scroll what lies beneath.
class CControlFilterMouseWheel : public CFormImpl::IControlFilter {
public:
    bool Accept(CControl* control) const override
    {
        return control->AcceptsMouse() && control->AcceptsMouseWheel();
    }
    bool DescendIntoDisabled() const override { return false; }
};

// The top-level controls (or a container's children) that take part in
// the Tab order: visible, and holding children or showing a model that is
// a visible tab stop; sorted by Tab index ("none" last), ties in list order.
std::vector<CControl*> TabCandidates(const std::deque<CstSharedPtr<CControl>>& controls)
{
    std::vector<CControl*> found;
    for (const auto& control : controls) {
        if (!control || !control->IsVisible())
            continue;
        const Spreadsheet::Vba::ControlData* model = VirtualControls::GetModel(control.Get());
        // A control with children gets in whatever its own model says, because AppendTabOrder
        // reaches the children only through it. RebuildTabOrder later drops those that are not tab
        // stops themselves.
        if (control->GetChildCount() > 0 || (model && model->TabStop() && model->Visible()))
            found.push_back(control.Get());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](CControl* a, CControl* b) { return a->GetTabIndex() < b->GetTabIndex(); });
    return found;
}

// Appends depth first, a container ahead of its children, so Tab indexes compare only between
// siblings. With A (index 1) holding C (5) and D (2), and B (3) beside A, the order is A, D, C, B.
void AppendTabOrder(const std::deque<CstSharedPtr<CControl>>& controls, std::vector<CControl*>& order)
{
    for (CControl* control : TabCandidates(controls)) {
        order.push_back(control);
        if (control->GetChildCount() > 0)
            AppendTabOrder(control->Children(), order);
    }
}

// A control does not count as its own ancestor, and a null control has none.
bool IsAncestorOf(const CControl* ancestor, const CControl* control)
{
    for (const CControl* up = control ? control->GetParent() : nullptr; up; up = up->GetParent())
        if (up == ancestor)
            return true;
    return false;
}

// Runs the operation with the control's repaint flag off, so that focus and
// hover resets of a closing window paint nothing.
template <class F>
void WithoutRepaint(CControl* control, F operation)
{
    control->SetRepaintEnabled(false);
    operation();
    control->SetRepaintEnabled(true);
}

} // namespace form_impl_detail

using VirtualControls::CControl;
namespace ControlEvent = VirtualControls::Events::Control;

bool CFormImpl::CControlFilterMouse::Accept(CControl* control) const
{
    return control->IsEnabled() && control->AcceptsMouse();
}

CFormImpl::CFormImpl() : m_background(Platform::GetSystemColor(Platform::kColorButtonFace)) {}

// After Detach the window pointer is null and the control list empty, so this does nothing. It
// matters for an engine that ends while still attached.
CFormImpl::~CFormImpl()
{
    // The window may outlive the engine: it must not call back into it.
    if (m_window) {
        StopTimers();
        m_window->SetHandler(nullptr);
    }
    // Others may share ownership of these views and keep them longer than the engine lives, so
    // their pointer back to it is cleared.
    for (const auto& control : m_controls)
        if (control)
            control->SetForm(nullptr);
}

// The input, focus, timer and event handlers catch CAssertException and end here: a failed check
// abandons the action in hand and shows its message. Painting swallows the exception instead, and
// other exception types pass through.
void CFormImpl::ShowAssertion(const CAssertException& failure)
{
    Spreadsheet::Application::Instance().MsgBox(failure.Message(), 0, std::u16string());
}

// ---- attachment ----------------------------------------------------------

void CFormImpl::Attach(Platform::Window& window, EventService::CReceiver* owner)
{
    // The window and the receiver must be set before Start: AddControl subscribes the receiver to
    // the senders of the controls, and the timers are set on the window.
    m_window = &window;
    m_owner = owner ? owner : &m_ownReceiver;
    // The engine's own receiver listens to the application switches so that OnEventFired learns
    // when screen updating changes. A receiver passed in gets no such subscription here.
    if (m_owner == &m_ownReceiver)
        m_ownReceiver.Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
    window.SetHandler(this);
    Start();
    OnAttached();
    // Start gives out the focus only when the window already has it. Here a window without the
    // platform focus gets a focused control too, so that keys handed to this engine have somewhere
    // to go.
    if (!m_focus)
        MoveFocus(true);
}

void CFormImpl::Detach()
{
    // The pop-up, timers and capture go first, while the window pointer they need is still set.
    ClosePopup();
    StopTimers();
    ReleaseCapture();
    m_focusToRestore = nullptr;
    // The control is told directly and not through SetFocus, which would invalidate the whole
    // window.
    if (CControl* focus = m_focus)
        form_impl_detail::WithoutRepaint(focus, [focus] { focus->SetFocused(false, nullptr); });
    // This must be null before the removals below. Otherwise RemoveControl would pass the focus on
    // to another control about to be removed, once for each one that held it.
    m_focus = nullptr;
    if (CControl* hover = m_hover) {
        form_impl_detail::WithoutRepaint(hover, [hover] {
            hover->SetHovered(false);
            hover->Invalidate();
        });
    }
    m_hover = nullptr;
    // RemoveControl erases from m_controls, so the loop runs over a copy, which also keeps the
    // controls alive until the end.
    const auto controls = m_controls;
    for (const auto& control : controls)
        if (control)
            RemoveControl(control.Get());
    m_tabOrder.clear();
    m_controls.clear();
    m_captured = false;
    m_captureControl = nullptr;
    // The engine's own receiver drops what is left, such as the application switches and the
    // pop-up engines. A receiver passed in may listen to other things, so it loses only the
    // controls, which RemoveControl has already unsubscribed.
    if (m_owner == &m_ownReceiver)
        m_ownReceiver.UnsubscribeAll();
    if (m_window)
        m_window->SetHandler(nullptr);
    // Cleared last, because the steps above still use the window for timers and capture, and as
    // the source named in the ControlRemovedId events.
    m_window = nullptr;
}

// An id of -1 means the timer is not running, so repeated calls from Start do not set it twice.
// The window must not be null.
void CFormImpl::StartTimers()
{
    if (m_timer1 == -1) {
        m_window->SetTimer(kSlowTimer, kSlowInterval);
        m_timer1 = kSlowTimer;
    }
    if (m_timer2 == -1) {
        m_window->SetTimer(kFastTimer, kFastInterval);
        m_timer2 = kFastTimer;
    }
}

void CFormImpl::StopTimers()
{
    if (m_window && m_window->HasHandle()) {
        if (m_timer1 != -1)
            m_window->KillTimer(m_timer1);
        if (m_timer2 != -1)
            m_window->KillTimer(m_timer2);
    }
    // The ids are reset even when there was no handle to kill the timers on, so that the next
    // StartTimers sets both again.
    m_timer1 = -1;
    m_timer2 = -1;
}

// May be called again at any time: a model that already has a view keeps it, and only new models
// get one. It does not remove views whose model is no longer collected; RemoveModel and
// RemoveControl do that.
void CFormImpl::Start()
{
    SetHoverControl(nullptr);
    // CollectModels appends, so the list of the last start has to go first.
    m_rootModels.clear();
    CollectModels(m_rootModels);
    for (Spreadsheet::Vba::ControlData* model : m_rootModels) {
        const bool shown = std::any_of(m_controls.begin(), m_controls.end(), [model](const auto& control) {
            return VirtualControls::GetModel(control.Get()) == model;
        });
        if (shown)
            continue;
        // A model for which no view can be made is skipped and stays in m_rootModels, so the next
        // Start tries it again.
        CstSharedPtr<CControl> view(VirtualControls::MakeView(model));
        if (!view)
            continue;
        // The view is listed before AddControl so that listeners to ControlAddedId already find it
        // among the top-level controls.
        m_controls.push_back(view);
        AddControl(view.Get());
    }
    if (m_window)
        StartTimers();
    // MoveFocus chooses from this list, so it must be rebuilt with the new views before the focus
    // is given out.
    RebuildTabOrder();
    if (m_window && !m_focus && m_window->HasFocus())
        MoveFocus(true);
    OnStarted();
}

// ---- controls ------------------------------------------------------------

void CFormImpl::AddControl(CControl* control)
{
    if (!control)
        return;
    // Fired before the control has its form and before the check for a repeated call, so a control
    // added twice is announced twice.
    FireEvent(Events::CControl(m_window, Events::ControlAddedId, control));
    control->SetForm(this);
    EventService::CReceiver* owner = &Owner();
    // The subscription marks a control as already set up. A second call sets its form again but
    // does not repeat OnAttach or walk the children.
    if (owner->IsSubscribed(&control->Sender()))
        return;
    // The receiver subscribes only after OnAttach, so events the control fires from inside it are
    // not heard. Children created there are not lost: the list is read afterwards and each goes
    // through AddControl.
    control->OnAttach();
    owner->Subscribe(&control->Sender());
    const auto children = control->Children();
    for (const auto& child : children)
        AddControl(child.Get());
    // Called once the children are in, so an override sees the complete subtree attached. Neither
    // m_controls nor the Tab order has been touched here; that is up to the caller.
    OnControlAdded(control);
}

void CFormImpl::RemoveControl(CControl* control)
{
    Utils::Assert(control != nullptr, u"RemoveControl: Invalid control object");
    FireEvent(Events::CControl(m_window, Events::ControlRemovedId, control));
    // Dropping the engine's own reference must not end the control before
    // the removal is done.
    CstSharedPtr<CControl> keep;
    // Only a top-level control is found here. For a child the search fails and no extra reference
    // is taken, as its parent's list is what holds it.
    auto top = std::find(m_controls.begin(), m_controls.end(), control);
    if (top != m_controls.end()) {
        keep = *top;
        m_controls.erase(top);
    }
    auto tab = std::find(m_tabOrder.begin(), m_tabOrder.end(), control);
    if (tab != m_tabOrder.end())
        m_tabOrder.erase(tab);
    // Children go before their parent is detached, the reverse of AddControl, where the parent is
    // attached first.
    const auto children = control->Children();
    for (const auto& child : children)
        if (child)
            RemoveControl(child.Get());
    control->SetForm(nullptr);
    EventService::CReceiver* owner = &Owner();
    // OnDetach and OnControlRemoved run only for a control that was subscribed, so each pairs with
    // one OnAttach and a second removal does not repeat them.
    if (owner->IsSubscribed(&control->Sender())) {
        owner->Unsubscribe(&control->Sender());
        control->OnDetach();
        OnControlRemoved(control);
    }
    // The control has left the Tab order by now, so MoveFocus cannot choose it again. For a
    // top-level control it starts from the end: with stops A, B, C, removing A leaves B, C and the
    // focus goes to C. If no enabled stop is left, the focus is still here and is simply cleared.
    if (m_focus == control) {
        MoveFocus(false);
        if (m_focus == control)
            SetFocus(nullptr);
    }
    // The pointer is only forgotten. The removed control is not told that it lost the hover, nor
    // repainted.
    if (m_hover == control)
        m_hover = nullptr;
    if (m_focusToRestore == control)
        m_focusToRestore = nullptr;
    // A removed control cannot keep the mouse.
    if (m_captureControl == control) {
        m_captureControl = nullptr;
        if (m_captured && m_window)
            m_window->ReleaseCapture();
        m_captured = false;
    }
    // The control may be in the middle of its own handler, as when a click removes the button that
    // was clicked. Parking the last reference here keeps it alive until the handler has returned;
    // outside input handling it is released at once.
    if (m_inputDepth > 0 && keep)
        m_heldWhileHandling.push_back(std::move(keep));
}

CFormImpl::CHandlingInput::~CHandlingInput()
{
    // Handlers nest, for instance when a click opens a message box that lets more input through,
    // so only the outermost one releases the parked controls. The swap empties the member before
    // the controls are destroyed, so code run by their destructors finds an empty list.
    if (--m_form.m_inputDepth == 0)
        std::vector<CstSharedPtr<CControl>>().swap(m_form.m_heldWhileHandling);
}

// Searches the top-level views only. The model also leaves m_rootModels, which holds plain
// pointers and must not keep one to a model that is going away.
void CFormImpl::RemoveModel(Spreadsheet::Vba::ControlData* model)
{
    const auto controls = m_controls;
    for (const auto& control : controls) {
        Utils::Assert(control != nullptr, u"RemoveControl: Invalid control object");
        if (VirtualControls::GetModel(control.Get()) == model)
            RemoveControl(control.Get());
    }
    auto it = std::find(m_rootModels.begin(), m_rootModels.end(), model);
    if (it != m_rootModels.end())
        m_rootModels.erase(it);
}

bool CFormImpl::IsSubscribed(const EventService::CSender* sender) { return Owner().IsSubscribed(sender); }

void CFormImpl::Subscribe(const EventService::CSender* sender, bool subscribe)
{
    if (subscribe)
        Owner().Subscribe(sender);
    else
        Owner().Unsubscribe(sender);
}

// ---- focus and Tab order ---------------------------------------------------

void CFormImpl::SetFocus(CControl* control)
{
    if (m_focus == control)
        return;
    CControl* old = m_focus;
    // The old control may set the focus itself while it is being told that it lost it. With the
    // member empty, that inner call works normally, and its choice stands: the test below then
    // finds a focus and drops the outer request.
    m_focus = nullptr;
    if (old)
        old->SetFocused(false, control);
    if (!m_focus) {
        m_focus = control;
        if (control)
            control->SetFocused(true, old);
    }
    if (m_window)
        m_window->Invalidate(nullptr, true);
}

void CFormImpl::RebuildTabOrder()
{
    // Disabled controls stay in the order. MoveFocus checks the enabled state at the moment of the
    // move, so enabling or disabling a control needs no rebuild.
    std::vector<CControl*> order;
    form_impl_detail::AppendTabOrder(m_controls, order);
    m_tabOrder.clear();
    for (CControl* control : order)
        if (control->IsTabStop())
            m_tabOrder.push_back(control);
}

void CFormImpl::MoveFocus(bool forward)
{
    const std::size_t n = m_tabOrder.size();
    auto enabled = [this](std::size_t i) { return m_tabOrder[i]->IsEnabled(); };
    // With nothing focused the direction does not matter: the first enabled stop gets the focus.
    if (!m_focus) {
        for (std::size_t i = 0; i < n; ++i)
            if (enabled(i)) {
                SetFocus(m_tabOrder[i]);
                return;
            }
        return;
    }
    // n stands for "not in the order". A focused control that is not a stop itself counts as
    // standing at its outermost listed ancestor, since containers come before their children in
    // the list.
    std::size_t index = n;
    auto own = std::find(m_tabOrder.begin(), m_tabOrder.end(), m_focus);
    if (own != m_tabOrder.end()) {
        index = static_cast<std::size_t>(own - m_tabOrder.begin());
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (form_impl_detail::IsAncestorOf(m_tabOrder[i], m_focus)) {
                index = i;
                break;
            }
    }
    // Tries the stops after the focus, then wraps to the start. With an index of n the first loop
    // does not run, so the search begins at the first stop. The second may come round to the
    // focused control itself, which SetFocus ignores.
    if (forward) {
        for (std::size_t i = index + 1; i < n; ++i)
            if (enabled(i)) {
                SetFocus(m_tabOrder[i]);
                return;
            }
        for (std::size_t i = 0; i < n; ++i)
            if (enabled(i)) {
                SetFocus(m_tabOrder[i]);
                return;
            }
        return;
    }
    // The condition tests before it decrements, so an index of 0 gives no pass and the unsigned
    // counter is not used below zero. From index 2 it tries 1, then 0.
    for (std::size_t i = std::min(index, n); i-- > 0;)
        if (enabled(i)) {
            SetFocus(m_tabOrder[i]);
            return;
        }
    // The wrap to the end. With four stops and the focus on the first, this tries 3, 2, 1.
    for (std::size_t i = n; i-- > 1;)
        if (enabled(i)) {
            SetFocus(m_tabOrder[i]);
            return;
        }
    // A disabled first entry never takes the focus: it stays, as forward.
    if (n > 0 && enabled(0))
        SetFocus(m_tabOrder[0]);
}

// ---- capture, hover, tooltips ----------------------------------------------

void CFormImpl::SetCapture(CControl* control, bool capture)
{
    if (capture) {
        if (m_window)
            m_window->SetCapture();
        m_captureControl = control;
    } else {
        // Cleared before the window lets go, so a loss of capture reported during that call finds
        // no control to notify: this one gave the mouse up itself.
        m_captureControl = nullptr;
        if (m_window)
            m_window->ReleaseCapture();
    }
    m_captured = capture;
    if (capture)
        m_tooltipCapture = false; // the control's capture now, not the tooltip's
}

// Ends the capture from the host's side, so unlike SetCapture with false it tells the control. The
// pointer is cleared before that call, so a nested release does not tell it twice.
void CFormImpl::ReleaseCapture()
{
    CControl* control = m_captureControl;
    m_captureControl = nullptr;
    if (control)
        control->OnCaptureLost();
    if (m_captured) {
        if (m_window)
            m_window->ReleaseCapture();
        m_captured = false;
    }
    m_tooltipCapture = false;
}

void CFormImpl::SetHoverControl(CControl* control)
{
    if (control == m_hover)
        return;
    CControl* old = m_hover;
    m_hover = nullptr;
    if (old && old->IsHovered()) {
        old->SetHovered(false);
        old->Invalidate();
    }
    // A control that takes no hover leaves m_hover null. The hovered control is also the one
    // OnPaint draws last, above its neighbours.
    if (control && control->AcceptsHover()) {
        m_hover = control;
        control->SetHovered(true);
        control->Invalidate();
    }
}

void CFormImpl::ShowTooltip(const std::u16string& text)
{
    if (!m_window || !m_popupWindows)
        return;
    if (!m_tooltip)
        m_tooltip = m_popupWindows->MakeTooltip(false);
    if (!m_tooltip)
        return;
    m_tooltip->SetText(text);
    m_tooltip->ShowFor(*m_window);
    // The next move must reach this window to hide the tooltip. A control
    // holding the mouse keeps it.
    if (!m_captured) {
        // m_captured stays false for this capture, so OnMouseMove goes on hit-testing and hovering
        // as usual. The separate flag lets HideTooltips give back just this one.
        m_window->SetCapture();
        m_tooltipCapture = true;
    }
}

// Takes no mouse capture, unlike ShowTooltip. The next real move, press, key or wheel turn that
// reaches this window hides it through HideTooltips.
void CFormImpl::ShowRichTooltip(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text)
{
    if (!m_window || !m_popupWindows)
        return;
    if (!m_richTooltip)
        m_richTooltip = m_popupWindows->MakeTooltip(true);
    if (!m_richTooltip)
        return;
    m_richTooltip->SetRichText(text);
    m_richTooltip->ShowFor(*m_window);
}

void CFormImpl::HideTooltips()
{
    for (ITooltipWindow* tooltip : {m_tooltip.Get(), m_richTooltip.Get()})
        if (tooltip && tooltip->HasHandle() && tooltip->IsVisible())
            tooltip->Hide();
    // Only the capture taken for the tooltip goes: a control's drag keeps
    // its own.
    if (m_tooltipCapture) {
        m_tooltipCapture = false;
        if (!m_captured && m_window)
            m_window->ReleaseCapture();
    }
}

void CFormImpl::ShowPopupMenu(CControl* control, CPoint point)
{
    if (!control || !m_window || !m_popupWindows)
        return;
    const std::u16string name = control->GetPopupMenu();
    if (name.empty())
        return;
    // The point is relative to the control, so the control's place on the form is added before the
    // change to pixels: (10, -20) in a control at (100, -50) becomes (110, -70).
    const CPoint at = VirtualControls::GetFormPosition(control);
    CPoint pixels{point.x + at.x, point.y + at.y};
    Utils::ToPixels(pixels);
    const Platform::IntPoint screen = m_window->ClientToScreen({pixels.x, pixels.y});
    if (!m_popupMenu)
        m_popupMenu = m_popupWindows->MakePopupMenu();
    if (!m_popupMenu)
        return;
    m_popupMenu->PrepareNamed(name, control, {screen.x, screen.y});
    ShowDropDown(m_popupMenu.Get());
}

void CFormImpl::ShowPopupMenu(Spreadsheet::Menu::Popup* popup, Platform::IntPoint screen,
                              VirtualControls::IPopupMenuOwner* owner)
{
    if (!popup || !m_window || !m_popupWindows)
        return;
    // ShowDropDown ignores a window that is already the open one, so a menu showing another popup
    // has to be closed before it can be shown anew. For the same popup the menu stays up.
    if (m_popupMenu && m_popupMenu->ShownPopup() != popup)
        ClosePopup();
    if (!m_popupMenu)
        m_popupMenu = m_popupWindows->MakePopupMenu();
    if (!m_popupMenu)
        return;
    m_popupMenu->PrepareSubmenu(popup, owner, {screen.x, screen.y});
    ShowDropDown(m_popupMenu.Get());
}

// ---- drop-downs --------------------------------------------------------------

void CFormImpl::ClosePopup()
{
    // After Close, m_dropDown is not cleared here but by the DropDownClosedId event in
    // OnEventFired. A window without a handle has nothing to close and is forgotten directly.
    if (m_dropDown && m_dropDown->HasHandle())
        m_dropDown->Close();
    else
        m_dropDown = nullptr;
}

void CFormImpl::ShowComboDropDown(CControl* control)
{
    if (!control || !m_popupWindows)
        return;
    if (!m_comboWindow)
        m_comboWindow = m_popupWindows->MakeComboDropDown();
    if (!m_comboWindow)
        return;
    m_comboWindow->Bind(control);
    ShowDropDown(m_comboWindow.Get());
}

void CFormImpl::ShowColorPicker(const std::u16string& key, CPoint screen, VirtualControls::IColorPickerOwner* owner)
{
    if (!m_popupWindows)
        return;
    if (!m_colorPicker)
        m_colorPicker = m_popupWindows->MakeColorPicker();
    if (!m_colorPicker)
        return;
    m_colorPicker->Prepare(owner, key, screen);
    ShowDropDown(m_colorPicker.Get());
}

void CFormImpl::ShowDropDown(IDropWindow* window)
{
    if (!window || window == m_dropDown)
        return;
    // Set before ShowFor, so that events arriving during the showing already find the window.
    // OnFocusOut relies on this to recognise a pop-up that takes the focus as it opens.
    m_dropDown = window;
    EventService::CReceiver* owner = &Owner();
    // DropDownClosedId and the drop-down's own requests reach OnEventFired through this
    // subscription. It outlasts a single showing, hence the check before subscribing again.
    if (!owner->IsSubscribed(&window->Engine()))
        owner->Subscribe(&window->Engine());
    if (m_window)
        window->ShowFor(*m_window);
}

// ---- hit tests -------------------------------------------------------------

CPoint CFormImpl::MakeRealtive(CControl* control, CPoint point)
{
    Utils::Assert(control != nullptr, u"MakeRealtive: Invalid control");
    // The reverse of the sum in ShowPopupMenu: form point (110, -70) is (10, -20) in a control at
    // (100, -50).
    const CPoint at = VirtualControls::GetFormPosition(control);
    return {point.x - at.x, point.y - at.y};
}

namespace form_impl_detail {

// The pick under the point inside the control, or null. passThrough tells
// the caller that an enabled control declined the mouse and nothing inside
// took it, so that what lies beneath may.
CControl* DescendInto(CControl* control, CPoint point, const CFormImpl::IControlFilter& filter, bool& passThrough)
{
    passThrough = false;
    // The control itself is only the fallback: a pick among its children wins over it.
    CControl* candidate = filter.Accept(control) ? control : nullptr;
    if (!control->IsEnabled() && !filter.DescendIntoDisabled())
        return candidate;
    const auto children = control->Children();
    // Backwards, because later children are painted over earlier ones and the topmost must be
    // asked first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CControl* child = it->Get();
        if (!child || !child->IsVisible() || !ContainsPoint(VirtualControls::GetFormRect(child), point))
            continue;
        bool childPasses = false;
        if (CControl* found = DescendInto(child, point, filter, childPasses))
            return found;
        // A child under the point that neither took the mouse nor lets it through hides its
        // siblings beneath, so the search ends and the control's own candidate stands. A disabled
        // button thus shields whatever it covers.
        if (!childPasses)
            break;
    }
    // All three conditions count: a disabled control, or one that takes the mouse but was refused
    // by the filter, still blocks what is beneath.
    passThrough = !candidate && control->IsEnabled() && !control->AcceptsMouse();
    return candidate;
}

} // namespace form_impl_detail

CControl* CFormImpl::HitTest(CPoint point, const IControlFilter& filter)
{
    const auto controls = m_controls;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        CControl* control = it->Get();
        if (!control || !control->IsVisible())
            continue;
        if (!form_impl_detail::ContainsPoint(VirtualControls::GetFormRect(control), point))
            continue;
        bool passes = false;
        CControl* found = form_impl_detail::DescendInto(control, point, filter, passes);
        // Null can be the final answer too: a top-level control that does not let the point
        // through stops the search even when nothing was picked.
        if (found || !passes)
            return found;
    }
    return nullptr;
}

// ---- mouse -------------------------------------------------------------------

void CFormImpl::ClickMouse(Platform::IntPoint pixels, EventService::EventId query, void (CControl::*press)(CPoint),
                           bool contextClick)
{
    try {
        IDropWindow* open = m_dropDown;
        // Remembers whose drop-down this press closes, so that the same press on its owner does
        // not open it again when the owner fires DropDownId or DropDownFormId. It must be read
        // before ClosePopup, as the closing event clears m_dropDown and m_dropFormOwner.
        m_closedByPress = open && m_comboWindow && open == static_cast<IDropWindow*>(m_comboWindow.Get())
                              ? m_comboWindow->BoundControl()
                              : open ? m_dropFormOwner : nullptr;
        ClosePopup();
        HideTooltips();
        // The memory lasts for this one press. The destructor clears it on the early returns and
        // when an exception leaves the block.
        struct ClearAfter {
            CControl*& slot;
            ~ClearAfter() { slot = nullptr; }
        } clear{m_closedByPress};
        const CPoint point = form_impl_detail::Units(pixels);
        CControl* control = HitTest(point, CControlFilterMouse());
        if (!control || !control->IsEnabled())
            return;
        const CPoint relative = MakeRealtive(control, point);
        // Listeners get the press first. One that sets handled keeps it from the control and also
        // stops OnContextClick.
        Events::CQueryMouse question(control, query, relative);
        FireQuery(question);
        if (question.handled)
            return;
        (control->*press)(relative);
        if (contextClick)
            OnContextClick(control);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnLButtonDown(Platform::IntPoint point)
{
    const CHandlingInput handling(*this);
    ClickMouse(point, Events::QueryLButtonDownId, &CControl::OnLButtonDown, false);
}

void CFormImpl::OnLButtonDblClk(Platform::IntPoint point)
{
    const CHandlingInput handling(*this);
    ClickMouse(point, Events::QueryLButtonDblClkId, &CControl::OnLButtonDblClk, false);
}

void CFormImpl::OnRButtonDown(Platform::IntPoint point)
{
    const CHandlingInput handling(*this);
    ClickMouse(point, Events::QueryRButtonDownId, &CControl::OnRButtonDown, true);
}

void CFormImpl::OnLButtonUp(Platform::IntPoint point)
{
    const CHandlingInput handling(*this);
    try {
        // A release goes only to the control that captured the mouse, wherever the pointer is, so
        // the relative point may lie outside it. A control that did not take the capture on the
        // press hears no release.
        if (m_captured && m_captureControl)
            m_captureControl->OnLButtonUp(MakeRealtive(m_captureControl, form_impl_detail::Units(point)));
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnMouseMove(Platform::IntPoint pixels)
{
    const CHandlingInput handling(*this);
    try {
        const CPoint point = form_impl_detail::Units(pixels);
        // A move can be reported while the pointer stands still, for instance when a window
        // appears under it. Comparing with the last position keeps a tooltip from being hidden by
        // its own appearance.
        if (point != m_lastMouse) {
            HideTooltips();
            m_lastMouse = point;
        }
        // During a capture no hit test is made and the hover stays as it was. A capture without a
        // control swallows the move.
        if (m_captured) {
            if (m_captureControl)
                m_captureControl->OnMouseMove(MakeRealtive(m_captureControl, point));
            return;
        }
        CControl* control = HitTest(point, CControlFilterMouse());
        SetHoverControl(control);
        if (control && control->IsEnabled())
            control->OnMouseMove(MakeRealtive(control, point));
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnMouseWheel(unsigned flags, int delta, Platform::IntPoint screenPoint)
{
    const CHandlingInput handling(*this);
    try {
        HideTooltips();
        // An open drop-down gets the wheel wherever the pointer is. The point is handed on in
        // screen pixels because the other engine has a window of its own to convert it with.
        if (m_dropDown && m_dropDown->HasHandle()) {
            m_dropDown->Engine().OnMouseWheel(flags, delta, screenPoint);
            return;
        }
        if (!m_window)
            return;
        const CPoint point = form_impl_detail::Units(m_window->ScreenToClient(screenPoint));
        CControl* control = HitTest(point, form_impl_detail::CControlFilterMouseWheel());
        if (control && control->IsEnabled())
            control->OnMouseWheel(flags, delta, MakeRealtive(control, point));
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnMouseHover(Platform::IntPoint /*point*/)
{
    try {
        if (!m_window)
            return;
        // Uses where the pointer is now, not the point that came with the call.
        const CPoint point = form_impl_detail::Units(m_window->CursorPosition());
        CControl* control = m_hover ? m_hover : HitTest(point, CControlFilterHover());
        if (control)
            control->OnMouseHover(MakeRealtive(control, point));
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnMouseLeave()
{
    if (m_hover)
        SetHoverControl(nullptr);
}

void CFormImpl::OnSetCursor(Platform::IntPoint pixels)
{
    try {
        if (!m_window)
            return;
        const CPoint point = form_impl_detail::Units(pixels);
        CControl* control = HitTest(point, CControlFilterMouse());
        if (!control) {
            m_window->SetCursor(Platform::kArrowCursor);
            return;
        }
        // A cursor of 0 means the control has no wish, and the present one stays. Where no control
        // is hit, the arrow is set.
        if (const std::uint32_t cursor = control->GetCursor(MakeRealtive(control, point)))
            m_window->SetCursor(cursor);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnCaptureLost() { ReleaseCapture(); }

// ---- keyboard ----------------------------------------------------------------

void CFormImpl::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    const CHandlingInput handling(*this);
    // Pop-ups do not take the focus, so the keys keep arriving at the host's window and are passed
    // on from here. The host's own listeners are not asked meanwhile.
    if (m_dropDown && m_dropDown->HasHandle()) {
        m_dropDown->Engine().OnKeyDown(key, repeat, flags);
        return;
    }
    try {
        HideTooltips();
        // Asked even when nothing is focused, so listeners to this query must expect a null
        // control.
        Events::CQuery question(m_focus, Events::QueryKeyDownId, static_cast<std::uint16_t>(key));
        FireQuery(question);
        if (question.handled)
            return;
        // When OnEnter declines, the key goes on down to the focused control. Tab, by contrast,
        // stops here in either direction and does not reach a control.
        if (key == form_impl_detail::kKeyEnter && OnEnter())
            return;
        if (key == form_impl_detail::kKeyTab) {
            MoveFocus(!VirtualControls::IsShiftDown());
            return;
        }
        if (key == form_impl_detail::kKeyEscape && OnEscape())
            return;
        if (m_focus && m_focus->IsEnabled())
            m_focus->OnKeyDown(key, repeat, flags);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnKeyUp(unsigned key, unsigned repeat, unsigned flags)
{
    const CHandlingInput handling(*this);
    if (m_dropDown && m_dropDown->HasHandle()) {
        m_dropDown->Engine().OnKeyUp(key, repeat, flags);
        return;
    }
    try {
        if (m_focus && m_focus->IsEnabled())
            m_focus->OnKeyUp(key, repeat, flags);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnChar(char16_t character, unsigned repeat, unsigned flags)
{
    const CHandlingInput handling(*this);
    if (m_dropDown && m_dropDown->HasHandle()) {
        m_dropDown->Engine().OnChar(character, repeat, flags);
        return;
    }
    try {
        // Checked before the query, so a character query carries an enabled, focused control,
        // unlike the one for key presses.
        if (!m_focus || !m_focus->IsEnabled())
            return;
        Events::CQuery question(m_focus, Events::QueryCharId, static_cast<std::uint16_t>(character));
        FireQuery(question);
        if (!question.handled)
            m_focus->OnChar(character, repeat, flags);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

// Searches depth first, a control before its children, and returns the first match; null for a
// null control or when there is none.
CControl* CFormImpl::FindDefaultButton(CControl* control)
{
    if (!control)
        return nullptr;
    auto* button = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Button>(VirtualControls::GetModel(control));
    if (button && button->Default())
        return control;
    const auto children = control->Children();
    for (const auto& child : children)
        if (CControl* found = FindDefaultButton(child.Get()))
            return found;
    return nullptr;
}

// Returns false only when the focused control wants the key for itself. Otherwise the first
// default button is clicked, and with no such button Enter moves the focus on like Tab.
bool CFormImpl::OnEnter()
{
    if (m_focus && m_focus->WantsReturn())
        return false;
    const auto controls = m_controls;
    for (const auto& control : controls) {
        if (CControl* found = FindDefaultButton(control.Get())) {
            // The click goes to the model, not the view. The cast needs no check, since
            // FindDefaultButton returns only controls whose model is a Button.
            Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Button>(VirtualControls::GetModel(found))->OnClick();
            return true;
        }
    }
    MoveFocus(true);
    return true;
}

// ---- window focus, timers, close -------------------------------------------------

void CFormImpl::OnFocusIn(Platform::Window* /*other*/)
{
    const CHandlingInput handling(*this);
    try {
        // The control that OnFocusOut set aside gets the focus back once. RemoveControl clears
        // this pointer when its control goes, so it does not outlast it.
        if (m_focusToRestore) {
            CControl* restore = m_focusToRestore;
            m_focusToRestore = nullptr;
            SetFocus(restore);
        } else if (!m_focus) {
            MoveFocus(true);
        }
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnFocusOut(Platform::Window* other)
{
    const CHandlingInput handling(*this);
    try {
        // A pop-up of ours that took the focus (it opened under the pointer
        // of a display whose focus follows the pointer) stays open, and the
        // form keeps its focused control.
        if (other && m_dropDown && m_dropDown->HasHandle() && other == m_dropDown->Engine().GetWindow())
            return;
        ReleaseCapture();
        ClosePopup();
        const Platform::Window* mine = m_window ? m_window->TopLevel() : nullptr;
        const Platform::Window* theirs = other ? other->TopLevel() : nullptr;
        // When the focus moves within the same top-level window, the form keeps its focused
        // control. When it leaves for another one, or for none, the control is saved first and
        // then told, so that OnFocusIn can bring it back.
        if (mine != theirs) {
            m_focusToRestore = m_focus;
            SetFocus(nullptr);
        }
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

namespace form_impl_detail {

// Ticks the control first, then its children at every depth. The flag is true for the slow timer
// and false for the fast one.
void TickControl(CControl* control, bool firstTimer)
{
    Utils::Assert(control != nullptr, u"TimerImpl: Invalid control");
    control->OnTimer(firstTimer);
    const auto children = control->Children();
    for (const auto& child : children)
        TickControl(child.Get(), firstTimer);
}

} // namespace form_impl_detail

void CFormImpl::OnTimer(int id)
{
    const CHandlingInput handling(*this);
    if (id != kSlowTimer && id != kFastTimer)
        return;
    try {
        const auto controls = m_controls;
        for (const auto& control : controls)
            form_impl_detail::TickControl(control.Get(), id == kSlowTimer);
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

void CFormImpl::OnClose() { Detach(); }

// ---- painting ------------------------------------------------------------------

void CFormImpl::InvalidateControl(CControl* control)
{
    if (!control || !m_window || !m_window->HasHandle())
        return;
    CRect rect = VirtualControls::GetFormRect(control);
    // With y upwards a proper rectangle has top above bottom, so top <= bottom means it is empty.
    if (rect.right - rect.left <= 0 || rect.top <= rect.bottom)
        return;
    Utils::ToPixels(rect);
    // The control's edges are inclusive while the window's rectangle ends before its right and
    // bottom, hence the extra pixel: a right edge at 20 becomes 21.
    const Platform::IntRect pixels{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    m_window->Invalidate(&pixels, true);
}

namespace form_impl_detail {

// Where the host paints a control, in window pixels: its corner, its size
// and the part of it not cut at its parent's edge; and its corner on the
// form in thousandths, which its children start from.
struct PaintedArea {
    CPoint at;
    int width = 0, height = 0;
    int shownWidth = 0, shownHeight = 0;
    CPoint formPosition;
};

// The parent's area, when the host paints it in the same pass, saves
// walking up the chain again for every child.
std::optional<PaintedArea> AreaToPaint(CControl* control, const PaintedArea* parentArea)
{
    const CRect client = control->GetClientRect();
    if (control->IsPaintSuppressed() || DrawingLib::IsEmptyRect(client))
        return std::nullopt;
    CRect pixels = client;
    Utils::ToPixels(pixels);
    PaintedArea area;
    area.width = pixels.right - pixels.left;
    area.height = pixels.bottom - pixels.top;
    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;
    CControl* parent = control->GetParent();
    if (parent && parentArea) {
        // The same sum GetFormPosition would reach, made in units and not from the parent's
        // pixels, so that rounding does not pile up with each level of nesting.
        const CPoint position = control->GetPosition(), offset = parent->GetClientOffset();
        area.formPosition = {position.x + offset.x + parentArea->formPosition.x,
                             position.y + offset.y + parentArea->formPosition.y};
    } else {
        area.formPosition = VirtualControls::GetFormPosition(control);
    }
    area.at = area.formPosition;
    Utils::ToPixels(area.at);
    area.shownWidth = area.width;
    area.shownHeight = area.height;
    if (parent) {
        CPoint parentAt;
        int parentWidth = 0, parentHeight = 0;
        if (parentArea) {
            parentAt = parentArea->at;
            parentWidth = parentArea->width;
            parentHeight = parentArea->height;
        } else {
            CRect parentRect = parent->GetClientRect();
            Utils::ToPixels(parentRect);
            parentAt = VirtualControls::GetFormPosition(parent);
            Utils::ToPixels(parentAt);
            parentWidth = parentRect.right - parentRect.left;
            parentHeight = parentRect.bottom - parentRect.top;
        }
        // With the parent's right edge at 100, a control at 60 that is 41 wide ends at 101 and is
        // left whole; at 42 wide it ends at 102 and is cut to 40. One that starts beyond the edge
        // gets a negative shown size, which PaintControlIn turns into an empty clip.
        const int parentRight = parentAt.x + parentWidth;
        const int parentBottom = parentAt.y + parentHeight;
        // One pixel of overhang is rounding; more is cut at the parent's edge.
        if (area.at.x + area.shownWidth > parentRight + 1)
            area.shownWidth = parentRight - area.at.x;
        if (area.at.y + area.shownHeight > parentBottom + 1)
            area.shownHeight = parentBottom - area.at.y;
    }
    return area;
}

// True when the host lays an opaque background under the control, or the
// control paints one itself, over the whole of the window.
bool CoversWindow(CControl* control, Platform::IntSize window)
{
    // A transparent control leaves the window's background visible, so its size does not matter.
    if (!control || control->IsTransparent())
        return false;
    const std::optional<PaintedArea> area = AreaToPaint(control, nullptr);
    return area && area->at.x <= 0 && area->at.y <= 0 &&
           area->at.x + std::min(area->width, area->shownWidth) >= window.cx &&
           area->at.y + std::min(area->height, area->shownHeight) >= window.cy;
}

} // namespace form_impl_detail

void CFormImpl::OnPaint(Platform::Canvas& canvas)
{
    if (!m_window)
        return;
    const Platform::IntSize size = m_window->ClientSize();
    if (!PaintsNow()) {
        // Drops the pending update, or the window would go on asking for a paint. The picture is
        // made good when screen updating changes, as OnEventFired then invalidates the whole
        // window.
        m_window->Validate();
        return;
    }
    // The window hands over an offscreen image already: the controls go
    // straight onto it.
    const Platform::CanvasStateScope state(canvas);
    canvas.SetWindowOrg({0, 0});
    canvas.SetViewportOrg({0, 0});
    try {
        // A form's surface usually covers the window: its background is not
        // laid twice.
        const auto& controls = m_controls;
        // The hovered control is not counted as a cover: it is painted last, so the others would
        // be drawn with no background under them.
        CControl* hover = m_hover;
        if (std::none_of(controls.begin(), controls.end(), [size, hover](const auto& control) {
                return control.Get() != hover && form_impl_detail::CoversWindow(control.Get(), size);
            }))
            canvas.FillRect({0, 0, size.cx, size.cy}, m_background);
        PaintControls(canvas);
        if (hover) {
            // Climbs to the top level: every ancestor must leave its children to the host and must
            // not paint this branch itself. Otherwise an ancestor has drawn the control already,
            // or it is not the host's to draw.
            bool hostPaints = true;
            for (CControl *below = hover, *up = hover->GetParent(); up && hostPaints; below = up, up = up->GetParent())
                hostPaints = up->HostPaintsChildren() && !up->PaintsChild(below);
            if (hover->IsVisible() && !DrawingLib::IsEmptyRect(hover->GetClientRect()) && hostPaints)
                PaintControl(canvas, hover);
        }
    } catch (const CAssertException&) {
        // A paint that fails stops quietly; the next one tries again.
    }
}

// OnPaint lays the background, or a control does, wherever it paints at
// all. While the screen does not update (a macro runs) it paints nothing,
// and the window must keep the picture it has: a message box or form the
// macro opens over it would otherwise leave a blank frame behind.
bool CFormImpl::PaintsEveryPixel() const { return m_window != nullptr; }

bool CFormImpl::PaintsNow() const
{
    return m_paintWithoutScreenUpdating || Spreadsheet::AppSwitches::Current().ScreenUpdating();
}

void CFormImpl::PaintControls(Platform::Canvas& canvas)
{
    const auto controls = m_controls;
    for (const auto& control : controls)
        if (control && control.Get() != m_hover)
            PaintControl(canvas, control.Get());
}

void CFormImpl::PaintControl(Platform::Canvas& canvas, CControl* control) { PaintControlIn(canvas, control, nullptr); }

void CFormImpl::PaintControlIn(Platform::Canvas& canvas, CControl* control, const form_impl_detail::PaintedArea* parent)
{
    const std::optional<form_impl_detail::PaintedArea> area = form_impl_detail::AreaToPaint(control, parent);
    if (!area)
        return;
    const CRect client = control->GetClientRect();
    {
        // The control sees a device of its own: origin at its corner, no
        // font, colour or origin left by the last control, nothing drawn
        // beyond its shown part. A see-through control keeps what lies
        // beneath; any other starts from the background unless it paints
        // its own over all of itself.
        const Platform::CanvasStateScope state(canvas);
        canvas.SetViewportOrg({area->at.x, area->at.y});
        canvas.IntersectClipRect({0, 0, std::max(area->shownWidth, 0), std::max(area->shownHeight, 0)});
        if (!control->IsTransparent() && !control->PaintsItsWholeArea())
            canvas.FillRect({0, 0, area->width, area->height}, m_background);
        DrawingLib::CDeviceContext dc(&canvas, m_zoom);
        control->Paint(dc);
    }

    // Most controls have no children: the copy that keeps them alive while
    // they paint is made only when there are some.
    if (!control->HostPaintsChildren() || control->Children().empty())
        return;
    // The parent's size in units, for skipping children that lie wholly outside it.
    const int W = client.right - client.left, H = client.top - client.bottom;
    const auto children = control->Children();
    for (const auto& entry : children) {
        CControl* child = entry.Get();
        if (!child || child == m_hover || !child->IsVisible() || DrawingLib::IsEmptyRect(child->GetClientRect()) ||
            control->PaintsChild(child))
            continue;
        const CPoint p = child->GetPosition();
        const int w = child->GetWidth(), h = child->GetHeight();
        // Children sit at negative y below the parent's top. In a parent 100 high, a child at y =
        // -90 shows its upper part and is painted, while one at -100 is skipped. The parent's area
        // is passed on only to a true child; for any other the position is worked out by walking
        // up its own chain.
        if (p.x + w > 0 && p.x < W && p.y - h < 0 && p.y > -H)
            PaintControlIn(canvas, child, child->GetParent() == control ? &*area : nullptr);
    }
}

// ---- events heard ----------------------------------------------------------------

void CFormImpl::OnEventFired(const EventService::CEvent& event)
{
    try {
        const EventService::EventId id = event.GetId();
        // The cast is unchecked, so this may be called only in branches whose id belongs to a
        // control event.
        const auto controlOf = [&event] { return static_cast<const ControlEvent::CBase&>(event).Control(); };
        if (id == Spreadsheet::EventTypes::Application_ScreenUpdatingChanged) {
            if (m_window)
                m_window->Invalidate(nullptr, false);
        } else if (id == ControlEvent::RequestFocusId) {
            SetFocus(controlOf());
        } else if (id == ControlEvent::ChildAddedId) {
            // A view that lays out new children (a grid showing the buttons
            // of another sheet) needs them in the Tab order at once, not
            // at the form's next start.
            AddControl(controlOf());
            RebuildTabOrder();
        } else if (id == ControlEvent::CloseFormId) {
            if (m_window)
                m_window->PostClose();
        } else if (id == ControlEvent::MenuClickId) {
            // The menu is closed before the command runs, so whatever the command opens does not
            // meet a menu still on the screen. The owner is asked for only after the close, so the
            // menu window has to keep it until then.
            ClosePopup();
            const auto* click = dynamic_cast<const VirtualControls::Events::Menu::CCommandClick*>(&event);
            if (m_popupMenu && click && click->Command())
                if (VirtualControls::IPopupMenuOwner* owner = m_popupMenu->MenuOwner())
                    owner->OnCommand(click->Command()->Tag());
        } else if (id == ControlEvent::ClosePopupId) {
            ClosePopup();
        } else if (id == ControlEvent::PopupMenuId) {
            const auto& open = static_cast<const ControlEvent::CPopupMenu&>(event);
            if (open.Owner() && m_window && m_popupWindows) {
                CPoint pixels = open.Point();
                Utils::ToPixels(pixels);
                const Platform::IntPoint screen = m_window->ClientToScreen({pixels.x, pixels.y});
                // As in ShowPopupMenu, a menu showing another popup must close first, because
                // ShowDropDown skips a window that is already open.
                if (m_popupMenu && m_popupMenu->ShownPopup() != open.Item())
                    ClosePopup();
                if (!m_popupMenu)
                    m_popupMenu = m_popupWindows->MakePopupMenu();
                if (m_popupMenu) {
                    m_popupMenu->PrepareSubmenu(open.Item(), open.Owner(), {screen.x, screen.y});
                    ShowDropDown(m_popupMenu.Get());
                }
            }
        } else if (id == Spreadsheet::Vba::EventTypes::ColorPicker_ColorChanged) {
            const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
            // Other colour pickers may fire the same event, for instance one placed on the form
            // itself. Only a pick in the picker window of this host closes the pop-up.
            if (m_colorPicker && base && m_colorPicker->Shows(base->Sender()))
                ClosePopup();
        } else if (id == ControlEvent::DropDownId) {
            CControl* control = controlOf();
            // A close request is honoured whoever sends it. To open, the control must belong to
            // this form, as the receiver may be shared, and must not be the one whose list this
            // very press has just closed.
            if (!static_cast<const ControlEvent::CDropDown&>(event).Open())
                ClosePopup();
            else if (control && control->GetForm() == this && control != m_closedByPress)
                ShowComboDropDown(control);
        } else if (id == ControlEvent::DropDownFormId) {
            // A press on the owner of an open window closed it; the press
            // must not open it again.
            const auto& drop = static_cast<const ControlEvent::CDropDownForm&>(event);
            if (!drop.Open()) {
                ClosePopup();
            } else if (!drop.Control() || drop.Control() != m_closedByPress) {
                ShowDropDown(drop.Window());
                // The owner is recorded only if its window is now the open one. ClickMouse reads
                // it to tell whose drop-down a press has closed.
                if (m_dropDown == drop.Window())
                    m_dropFormOwner = drop.Control();
            }
        } else if (id == ControlEvent::ChildrenClearedId) {
            if (CControl* parent = controlOf()) {
                // The parent must still list its children when it fires this event, because they
                // are found through it.
                const auto children = parent->Children();
                for (const auto& child : children) {
                    Utils::Assert(child != nullptr, u"RemoveControl: Invalid control object");
                    RemoveControl(child.Get());
                }
            }
        } else if (id == ControlEvent::ChildRemovedId) {
            // The control named by this event is the removed child, not its parent; ChildAddedId
            // works the same way.
            CControl* child = controlOf();
            Utils::Assert(child != nullptr, u"RemoveControl: Invalid control object");
            RemoveControl(child);
        } else if (id == Spreadsheet::Vba::EventTypes::Control_Click) {
            Spreadsheet::Vba::Control* model = static_cast<const Spreadsheet::Vba::Events::Base&>(event).Sender();
            Utils::Assert(model != nullptr, u"OnEventFired: Invalid button");
            OnButtonClick(model->Name());
        } else if (id == Events::DropDownClosedId) {
            const auto& closed = static_cast<const Events::CBase&>(event);
            // A late message from a drop-down that has since been replaced names another window
            // and must not clear the current one.
            if (m_dropDown && closed.Window() == m_dropDown->Engine().GetWindow()) {
                m_dropDown = nullptr;
                m_dropFormOwner = nullptr;
            }
        } else if (id == Spreadsheet::Vba::EventTypes::ControlData_VisibleChanged) {
            // Visibility decides who enters the Tab order, so the list is built again. The focus
            // itself does not move here.
            RebuildTabOrder();
        }
    } catch (const CAssertException& failure) {
        ShowAssertion(failure);
    }
}

} // namespace VirtualForm
