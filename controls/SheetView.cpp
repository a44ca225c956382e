/*
 * Turns model events into layout, child upkeep and painting for a view of one sheet. Attaching
 * subscribes to the model's layout, view settings and sheet, and later events rebind one of these
 * sources, lay out again or repaint. RebuildChildViews matches the child views to the shapes
 * CollectChildren picks, and DrawChildren paints them by moving the device context's origin to
 * each in turn. The watched sources are remembered by pointer, so that the old one can be
 * unsubscribed before another takes its place.
 */
#include "controls/SheetView.h"

#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"
#include "model/AppSwitches.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ClipboardModel.h"
#include "model/ModelEventTypes.h"
#include "model/Shape.h"
#include "model/ShapeEvents.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "model/View.h"
#include "model/WindowEvents.h"
#include "model/vba/SheetViews.h"

#include <algorithm>

namespace VirtualControls {

namespace sheet_view_detail {

// Covers changes to the list itself and to a single shape's anchor, size or visibility, since
// either kind can alter which views are wanted or where they stand.
bool IsShapeListChange(EventService::EventId id)
{
    namespace T = Spreadsheet::Shapes::EventTypes;
    return id == T::ShapeList_ShapeAdded || id == T::ShapeList_ShapeRemoved || id == T::ShapeList_OrderChanged ||
           id == T::Shape_AnchorChanged || id == T::Shape_VisibleChanged || id == T::Shape_SizeChanged;
}

// Keeps what a view draws inside the rectangle (units, relative to the
// device context's origin) until the scope ends. The far edges take one
// more device pixel, as a control's invalidation does, so outlines on
// those edges stay whole.
class CShapeClip {
public:
    CShapeClip(DrawingLib::IDeviceContext& dc, const CRect& rect)
    {
        // Only a CDeviceContext that has a canvas can be clipped. With any other context m_canvas
        // stays null, drawing goes on unclipped and the destructor has nothing to undo.
        auto* device = dynamic_cast<DrawingLib::CDeviceContext*>(&dc);
        m_canvas = device ? device->GetDC() : nullptr;
        if (!m_canvas)
            return;
        const CPoint o = dc.GetOrigin();
        const CRect r =
            device->ConvertRectExact({rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y});
        // The state is saved before the clip is narrowed, so that the destructor's RestoreState
        // brings back the caller's wider clip.
        m_canvas->SaveState();
        m_canvas->IntersectClipRect({r.left, r.top, r.right + 1, r.bottom + 1});
    }
    ~CShapeClip()
    {
        if (m_canvas)
            m_canvas->RestoreState();
    }
    // A copy would restore the same saved state a second time.
    CShapeClip(const CShapeClip&) = delete;
    CShapeClip& operator=(const CShapeClip&) = delete;

private:
    Platform::Canvas* m_canvas = nullptr;
};

} // namespace sheet_view_detail

CSheetView::CSheetView(Spreadsheet::Vba::Controls::SheetView* model) : Base(model), m_controlModel(model) {}

CSheetView::~CSheetView() { RemoveShapeViews(); }

ShapeUI::CControlImpl* CSheetView::ShapePart(CControl* view)
{
    return Spreadsheet::Cast::To<ShapeUI::CControlImpl>(view);
}

// The IsSubscribed checks let this run again without subscribing twice to the application-wide
// senders. The Watch and Bind calls need no such check, as they return early when the source is
// unchanged.
void CSheetView::OnAttach()
{
    Base::OnAttach();
    if (m_controlModel) {
        WatchLayout(m_controlModel->Layout());
        WatchViewSettings(m_controlModel->ViewModel());
        BindSheet(m_controlModel->GetSheet());
    }
    const EventService::CSender& switches = Spreadsheet::AppSwitches::Current().Sender();
    if (!IsSubscribed(&switches))
        Subscribe(&switches);
    if (Spreadsheet::Application* app = Spreadsheet::Application::Existing()) {
        if (!IsSubscribed(app))
            Subscribe(app);
        if (!IsSubscribed(&app->GetClipboard()))
            Subscribe(&app->GetClipboard());
    }
}

// Null stops watching. The early return keeps a repeated call from adding a second subscription to
// the same view.
void CSheetView::WatchViewSettings(Spreadsheet::View* view)
{
    if (m_viewSettings == view)
        return;
    if (m_viewSettings)
        Unsubscribe(m_viewSettings);
    m_viewSettings = view;
    if (view)
        Subscribe(view);
}

void CSheetView::WatchLayout(const EventService::CSender* layout)
{
    if (m_layoutSender == layout)
        return;
    if (m_layoutSender)
        Unsubscribe(m_layoutSender);
    m_layoutSender = layout;
    if (layout)
        Subscribe(layout);
}

// Moves the subscriptions from the old sheet and its book to the new ones. Null is allowed and
// leaves the view unbound, though both hooks still run.
void CSheetView::BindSheet(Spreadsheet::Sheet* sheet)
{
    if (sheet == m_sheet)
        return;
    // The book is released through the stored pointer, the very one that was subscribed, rather
    // than by asking the old sheet for its book again.
    if (m_bookSender) {
        Unsubscribe(m_bookSender);
        m_bookSender = nullptr;
    }
    if (m_sheet)
        Unsubscribe(&m_sheet->Sender());
    // Runs while m_sheet is still the old sheet, so an override can let go of what it holds there.
    // OnBindSheet runs last, when the new sheet and its subscriptions are in place.
    OnUnbindSheet();
    m_sheet = sheet;
    if (m_sheet) {
        if (Spreadsheet::Book* book = m_sheet->GetBook()) {
            m_bookSender = book;
            Subscribe(m_bookSender);
        }
        Subscribe(&m_sheet->Sender());
    }
    OnBindSheet();
}

// Work put off here is caught up in OnEventFired, which calls LayoutView when screen updating
// comes back on.
void CSheetView::LayoutWhenAllowed()
{
    if (Spreadsheet::AppSwitches::Current().ScreenUpdating())
        LayoutView();
    else
        m_layoutCurrent = false;
}

void CSheetView::RemoveShapeViews()
{
    // Counts down because removing a child shifts the ones after it. Children without a shape
    // part, such as scroll bars, stay.
    for (std::size_t i = GetChildCount(); i-- > 0;)
        if (ShapePart(GetChild(i)))
            CControl::RemoveChild(i);
}

// Keeps the order of the sheet's list and passes over empty entries, ActiveX shapes and hidden
// ones. GetShapeRect gives an empty rectangle unless overridden, and then only connectors get
// through.
void CSheetView::CollectChildren(std::vector<Spreadsheet::Shapes::Shape*>& shapes)
{
    if (!m_sheet)
        return;
    const Spreadsheet::ShapeList& list = m_sheet->GetShapes();
    for (unsigned i = 0; i < list.Count(); ++i) {
        Spreadsheet::Shapes::Shape* shape = list.Item(i).Get();
        if (!shape || shape->ActiveX() || !IsShapeVisible(shape))
            continue;
        const CRect r = GetShapeRect(shape);
        // The y axis points up, so a rectangle with height has its top above its bottom in value.
        const bool hasArea = r.right > r.left && r.top > r.bottom;
        // Lines may have no width or no height and are still shown.
        if (hasArea || Spreadsheet::Cast::To<Spreadsheet::Shapes::Connector>(shape))
            shapes.push_back(shape);
    }
}

// Works in two passes: views whose shape is no longer wanted go first, then each wanted shape gets
// its view found or created, placed and sized. Views that stay are reused, so what they hold
// survives the rebuild.
void CSheetView::RebuildChildViews()
{
    std::vector<Spreadsheet::Shapes::Shape*> wanted;
    CollectChildren(wanted);
    for (std::size_t i = GetChildCount(); i-- > 0;) {
        CControl* child = GetChild(i);
        if (!ShapePart(child))
            continue;
        // Both sides are compared as ControlData pointers, because under multiple inheritance a
        // shape's own address may differ from that of its ControlData base.
        auto* model = static_cast<Spreadsheet::Vba::ControlData*>(GetModel(child));
        const bool keep = std::any_of(wanted.begin(), wanted.end(), [model](Spreadsheet::Shapes::Shape* shape) {
            return static_cast<Spreadsheet::Vba::ControlData*>(shape) == model;
        });
        if (!keep)
            CControl::RemoveChild(i);
    }
    const double zoom = m_controlModel ? m_controlModel->Zoom() : 1.0;
    for (Spreadsheet::Shapes::Shape* shape : wanted) {
        CControl* view = FindChild(shape);
        if (!view)
            view = CreateChild(shape);
        ShapeUI::CControlImpl* part = ShapePart(view);
        if (!part)
            continue;
        const CRect r = GetShapeRect(shape);
        // The hooks run only on a real change, and after the new values are stored, so an override
        // reads the current place or zoom.
        if (r.left != part->x || r.top != part->y) {
            part->x = r.left;
            part->y = r.top;
            part->OnPlacementChanged();
        }
        if (zoom != part->zoom) {
            part->zoom = zoom;
            part->OnZoomChanged();
        }
        // With y up, height is top minus bottom: left 10, top -20, right 110, bottom -70 gives
        // position (10, -20) and size 100 by 50.
        view->SetSize(r.right - r.left, r.top - r.bottom);
    }
}

bool CSheetView::IsShapeVisible(Spreadsheet::Shapes::Shape* shape) { return shape && shape->Visible(); }

void CSheetView::DrawChildren(DrawingLib::IDeviceContext& dc)
{
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        DrawChild(dc, GetChild(i));
}

// Origins add up through nested calls. From (100, 200), a child at (10, -20) paints at (110, 180),
// and its own child at (5, -5) at (115, 175). The saved origin is put back at the end, so siblings
// don't inherit the shift.
void CSheetView::DrawChild(DrawingLib::IDeviceContext& dc, CControl* child)
{
    if (!child || !child->IsVisible())
        return;
    const CRect client = child->GetClientRect();
    if (client.right <= client.left || client.top <= client.bottom)
        return;
    const CPoint saved = dc.GetOrigin();
    const CPoint position = child->GetPosition();
    dc.SetOrigin({saved.x + position.x, saved.y + position.y});
    if (child->HasSubLayer()) {
        child->GetSubLayerRect();
        child->DrawSubLayer(dc);
    }
    if (child->HostPaintsChildren()) {
        child->Paint(dc);
    } else {
        // A view that paints its own parts (a chart) draws them from data:
        // bars past a fixed axis maximum must not spill over the cells and
        // shapes around it. Other shapes draw unclipped, as they are laid
        // out: line ends beyond a line's box, a text box's overflowing text.
        const sheet_view_detail::CShapeClip clip(dc, client);
        child->Paint(dc);
    }
    // A view that paints its own parts (a chart) is not painted over again.
    if (child->HostPaintsChildren())
        for (std::size_t i = 0; i < child->GetChildCount(); ++i)
            DrawChild(dc, child->GetChild(i));
    dc.SetOrigin(saved);
}

// The base class sees the event first. Changes that can move shapes lay out before they repaint,
// while a change of view settings only repaints.
void CSheetView::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    namespace ModelTypes = Spreadsheet::EventTypes;
    namespace VbaTypes = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == ModelTypes::Application_ScreenUpdatingChanged) {
        const bool on = Spreadsheet::AppSwitches::Current().ScreenUpdating();
        OnScreenUpdatingChanged(on);
        if (on) {
            LayoutView();
            Invalidate();
        }
    } else if (id == ModelTypes::Book_Calculate) {
        LayoutWhenAllowed();
    } else if (id == ModelTypes::View_Changed) {
        Invalidate();
    } else if (id == VbaTypes::SheetView_ChangeSheet) {
        BindSheet(m_controlModel ? m_controlModel->GetSheet() : nullptr);
    } else if (sheet_view_detail::IsShapeListChange(id)) {
        LayoutView();
        Invalidate();
    } else if (id == VbaTypes::SheetView_ViewModelChanging) {
        // Changing and Changed come as a pair: the old view is dropped at the first, and the model
        // is asked for the new one at the second. The layout sender below is handled the same way.
        WatchViewSettings(nullptr);
    } else if (id == VbaTypes::SheetView_ViewModelChanged) {
        WatchViewSettings(m_controlModel ? m_controlModel->ViewModel() : nullptr);
        LayoutView();
        Invalidate();
    } else if (id == ModelTypes::Sheet_ProtectionChanged) {
        OnProtectionChanged();
    } else if (id == VbaTypes::SheetView_LayoutChanging) {
        WatchLayout(nullptr);
    } else if (id == VbaTypes::SheetView_LayoutChanged) {
        WatchLayout(m_controlModel ? m_controlModel->Layout() : nullptr);
        OnLayoutAttached();
    }
}

} // namespace VirtualControls
