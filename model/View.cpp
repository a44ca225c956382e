/*
 * Ties up to four panes to a view and turns what they report into view state. SetPane links a pane
 * both ways, through its owner pointer and an event subscription. OnEventFired then marks the view
 * modified and passes selection changes on to the view's own listeners.
 */
#include "model/View.h"

#include "foundation/ObjectEvent.h"
#include "model/PaneLayout.h"
#include "model/WindowEvents.h"

namespace Spreadsheet {

namespace {
PaneLayout* Layout(Object* pane) { return Cast::To<PaneLayout>(pane); }
} // namespace

View::~View()
{
    // A pane may have been given to another view by now, so only a link that still leads here is
    // cleared.
    for (const SharedPtr<Object>& pane : m_panes)
        if (PaneLayout* layout = Layout(pane.Get()); layout && layout->OwnerView() == this)
            layout->SetOwnerView(nullptr);
}

void View::Accept(Visitors::View& visitor) { visitor.Visit(*this); }
void View::Accept(Visitors::View& visitor) const { visitor.Visit(*this); }

// A changed view is state of the user's that a data file keeps.
void View::Changed()
{
    SetModified(true);
    FireEvent(Object_Event<View>(this, EventTypes::View_Changed));
}

void View::SetPane(PanePosition position, SharedPtr<Object> pane)
{
    if (position >= PaneCount)
        return;
    SharedPtr<Object>& slot = m_panes[position];
    // Compared before the slot is overwritten: m_activePane is a bare pointer, and afterwards the
    // pane it names may be gone.
    if (!m_activePane || m_activePane == slot.Get())
        m_activePane = pane.Get();
    if (PaneLayout* old = Layout(slot.Get())) {
        Unsubscribe(old->LayoutSender());
        if (old->OwnerView() == this)
            old->SetOwnerView(nullptr);
    }
    // m_attachedPane is not counted either, so it is dropped while the slot still holds the old
    // pane.
    if (m_attachedPane == slot.Get())
        m_attachedPane = nullptr;
    slot = std::move(pane);
    if (PaneLayout* layout = Layout(slot.Get())) {
        layout->SetOwnerView(this);
        Subscribe(layout->LayoutSender());
    }
}

void View::SetZoom(double zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    SetModified(true);
    FireEvent(Object_Event<View>(this, EventTypes::View_ZoomChanged));
}

SharedPtr<Object> View::ActivePane() const
{
    for (const SharedPtr<Object>& pane : m_panes)
        if (pane && pane.Get() == m_activePane)
            return pane;
    return nullptr;
}

void View::OnEventFired(const EventService::CEvent& event)
{
    // Any other event of a pane is a scroll or a selection: a change.
    if (event.GetId() != EventTypes::Layout_Attached)
        SetModified(true);
    // Only the pane attached last has its selection passed on; the final null test keeps an event
    // without a sender from matching when none is attached.
    if (event.GetId() == EventTypes::Layout_Attached)
        m_attachedPane = static_cast<const Object_Event<Object>&>(event).Sender();
    else if (event.GetId() == EventTypes::Layout_SelectionChanged &&
             static_cast<const Object_Event<Object>&>(event).Sender() == m_attachedPane && m_attachedPane)
        FireEvent(event);
}

void View::CopyViewFields(const View& source)
{
    // Written straight to the fields, so copying neither fires View_ZoomChanged nor marks this
    // view modified.
    m_zoom = source.m_zoom;
    m_splitX = source.m_splitX;
    m_splitY = source.m_splitY;
}

} // namespace Spreadsheet
