/*
 * Implements the base behaviour of controls that form a tree and report what happens to them as
 * events through m_sender. A parent shares ownership of its children and they point back to it.
 * Repainting, capture, focus and tooltips go through the form, which a control finds by climbing
 * its parents, so without one those requests do nothing. Positions are relative to the parent and
 * y grows upward; GetFormPosition and GetFormRect turn them into form coordinates.
 */
#include "controls/Control.h"

#include "controls/Form.h"
#include "model/RichText.h"
#include "platform/Window.h"

namespace VirtualControls {

CControl::~CControl() = default;

// The nearest form on the way up wins, so it is enough for the topmost control to have one set.
CForm* CControl::GetForm() const
{
    for (const CControl* control = this; control; control = control->m_parent)
        if (control->m_form)
            return control->m_form;
    return nullptr;
}

void CControl::SetRepaintEnabled(bool enabled)
{
    if (m_repaintEnabled == enabled)
        return;
    m_repaintEnabled = enabled;
    OnRepaintEnabledChanged();
}

void CControl::Invalidate()
{
    if (!m_repaintEnabled)
        return;
    if (CForm* form = GetForm())
        form->InvalidateControl(this);
}

// Without a form m_captured keeps its old value, so the flag never claims a capture that no form
// was asked for.
void CControl::SetCapture(bool capture)
{
    CForm* form = GetForm();
    if (!form)
        return;
    form->SetCapture(this, capture);
    m_captured = capture;
}

CControl* CControl::AddChild(const CstSharedPtr<CControl>& child)
{
    if (!child)
        return nullptr;
    // The child is listed and linked before the event goes out, so receivers find it already in
    // place.
    m_children.push_back(child);
    child->m_parent = this;
    m_sender.FireEvent(Events::Control::CBase(Events::Control::ChildAddedId, child.Get()));
    return child.Get();
}

CControl* CControl::AddChild(CControl* child)
{
    if (!child)
        return nullptr;
    return AddChild(CstSharedPtr<CControl>(child));
}

CControl* CControl::GetChild(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].Get() : nullptr;
}

void CControl::RemoveChild(std::size_t index)
{
    if (index >= m_children.size())
        return;
    // The child stays alive until the receivers have heard of it.
    CstSharedPtr<CControl> child = m_children[index];
    // Receivers are told while the child is still in the list and still has its parent.
    m_sender.FireEvent(Events::Control::CBase(Events::Control::ChildRemovedId, child.Get()));
    // A receiver may have changed the list; find the child again.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == child) {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // A receiver may have given the child to another parent, and that link must survive.
    if (child->m_parent == this)
        child->m_parent = nullptr;
}

void CControl::RemoveChild(const CControl* child)
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].Get() == child) {
            // The removal shifts the indices, so the search ends here; a child listed twice loses
            // only its first entry.
            RemoveChild(i);
            return;
        }
}

// The origin is the top left corner: a control 300 wide and 200 high gives {0, 0, 300, -200}.
CRect CControl::GetClientRect() { return {0, 0, GetWidth(), -GetHeight()}; }

Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> CControl::GetRichToolTip() { return {}; }

void CControl::OnCaptureLost()
{
    if (m_captured)
        SetCapture(false);
}

void CControl::OnLButtonDown(CPoint point)
{
    m_buttonDownTime = Platform::Input().TickCount();
    m_sender.FireEvent(Events::Control::CMouse(Events::Control::LButtonDownId, this, point));
}

void CControl::OnLButtonDblClk(CPoint point)
{
    m_sender.FireEvent(Events::Control::CMouse(Events::Control::LButtonDblClkId, this, point));
    // A control that does not handle double clicks gets a second press instead, so quick repeated
    // clicks are not lost.
    if (!HandlesDoubleClick())
        OnLButtonDown(point);
}

void CControl::OnLButtonUp(CPoint point)
{
    // A time of zero marks the button as up.
    m_buttonDownTime = 0;
    m_sender.FireEvent(Events::Control::CMouse(Events::Control::LButtonUpId, this, point));
}

void CControl::OnRButtonDown(CPoint point)
{
    m_sender.FireEvent(Events::Control::CMouse(Events::Control::RButtonDownId, this, point));
}

void CControl::OnMouseHover(CPoint /*point*/)
{
    CForm* form = GetForm();
    if (!form)
        return;
    auto rich = GetRichToolTip();
    // A rich tooltip with content takes precedence over the plain text, and with neither nothing
    // is shown.
    if (rich && !rich->Empty()) {
        form->ShowRichTooltip(rich);
        return;
    }
    const std::u16string text = GetToolTipText();
    if (!text.empty())
        form->ShowTooltip(text);
}

void CControl::OnKeyDown(unsigned key, unsigned /*repeat*/, unsigned /*flags*/)
{
    m_sender.FireEvent(Events::Control::CKb(Events::Control::KeyDownId, this, key));
}

void CControl::OnKeyUp(unsigned key, unsigned /*repeat*/, unsigned /*flags*/)
{
    m_sender.FireEvent(Events::Control::CKb(Events::Control::KeyUpId, this, key));
}

// The flag and the state hook come before the event, so receivers see the new state. Setting the
// same state again fires nothing.
void CControl::SetFocused(bool focused, CControl* other)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    OnStateChanged();
    const EventService::EventId id = focused ? Events::Control::FocusGainedId : Events::Control::FocusLostId;
    m_sender.FireEvent(Events::Control::CFocus(id, this, other));
}

void CControl::RequestFocus()
{
    // Focus is only asked for here; m_focused changes in SetFocused.
    if (CForm* form = GetForm())
        form->SetFocus(this);
}

void CControl::OnAttach() { m_sender.FireEvent(Events::Control::CBase(Events::Control::AttachedId, this)); }

void CControl::OnDetach() { m_sender.FireEvent(Events::Control::CBase(Events::Control::DetachedId, this)); }

// Adds the position and client offset of every ancestor, but not the control's own client offset.
// A control at (40, -40) in a topmost parent at (100, -200) with offset (0, -20) gives (140,
// -260).
CPoint GetFormPosition(CControl* control)
{
    if (!control)
        return {0, 0};
    CPoint position = control->GetPosition();
    for (CControl* ancestor = control->GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        const CPoint offset = ancestor->GetClientOffset();
        const CPoint at = ancestor->GetPosition();
        position.x += offset.x + at.x;
        position.y += offset.y + at.y;
    }
    return position;
}

CRect GetFormRect(CControl* control)
{
    if (!control)
        return {};
    // The client rectangle need not start at zero, as in a scrolled CHeader, so all four sides are
    // shifted.
    CRect rect = control->GetClientRect();
    const CPoint at = GetFormPosition(control);
    return {rect.left + at.x, rect.top + at.y, rect.right + at.x, rect.bottom + at.y};
}

bool IsCtrlDown() { return Platform::Input().CtrlDown(); }
bool IsShiftDown() { return Platform::Input().ShiftDown(); }

// Only this control's link is set; its descendants reach the form through GetForm.
void CForm::AddControl(CControl* control)
{
    if (control)
        control->SetForm(this);
}

void CForm::RemoveControl(CControl* control)
{
    if (control)
        control->SetForm(nullptr);
}

} // namespace VirtualControls
