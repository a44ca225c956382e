/*
 * Lets a view stand in front of a form-control model without copying its state: the getters ask
 * the model on each call and give a fixed value when there is none. Changes travel the other way
 * as events, which OnEventFired turns into redraws, focus requests and the clearing of children.
 * Child views come from one process-wide factory, so the application's own must be registered
 * before CreateChild can produce anything. The free functions measure a model's text in its own
 * font and can size the model from the result.
 */
#include "controls/ControlVba.h"

#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ControlParts.h"
#include "model/vba/ControlData.h"
#include "model/vba/VbaEvents.h"

namespace VirtualControls {

CControlVba::CControlVba(Spreadsheet::Vba::ControlData* model) : m_model(model)
{
    if (m_model)
        Subscribe(&m_model->Sender());
}

bool CControlVba::IsEnabled() { return m_model && m_model->Enabled(); }
bool CControlVba::IsLocked() { return m_model && m_model->Locked(); }
bool CControlVba::IsVisible() { return m_model && m_model->Visible(); }
std::uint32_t CControlVba::GetBorderColor() { return m_model ? m_model->BorderColor() : 0; }
std::uint8_t CControlVba::GetBorderStyle() { return m_model ? m_model->BorderStyle() : 0; }
// Falls back to white, while the border colour falls back to 0.
std::uint32_t CControlVba::GetBackColor() { return m_model ? m_model->BackColor() : 0xFFFFFF; }
int CControlVba::GetLeft() { return m_model ? m_model->Left() : 0; }
int CControlVba::GetTop() { return m_model ? m_model->Top() : 0; }
int CControlVba::GetHeight() { return m_model ? m_model->Height() : 0; }
int CControlVba::GetWidth() { return m_model ? m_model->Width() : 0; }

// Writes to the model only. The view reacts when the model's size event reaches OnEventFired, not
// here.
void CControlVba::SetSize(int width, int height)
{
    if (m_model)
        m_model->SetSize(width, height);
}

bool CControlVba::IsTabStop() { return m_model && m_model->TabStop(); }
std::uint32_t CControlVba::GetTabIndex() { return m_model ? m_model->TabIndex() : 0xFFFFFFFFu; }
std::u16string CControlVba::GetToolTipText() { return m_model ? m_model->ControlTipText() : std::u16string(); }
bool CControlVba::WantsReturn() { return m_model && m_model->WantReturn(); }

void CControlVba::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::ControlContainer_ControlsChanged) {
        // The host drops the views it knows first; containers then build
        // the new children.
        Sender().FireEvent(Events::Control::CBase(Events::Control::ChildrenClearedId, this));
        ChildList().clear();
    } else if (id == Types::Control_FocusRequested) {
        RequestFocus();
    } else if (id == Types::Control_PositionChanged) {
        OnPositionChanged();
    } else if (id == Types::Control_SizeChanged) {
        // Containers also hear their children's models.
        const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
        // The same event id arrives for a child's model too, so the sender is compared: a label
        // resized inside a frame must not run the frame's own OnSizeChanged.
        if (base && m_model && static_cast<Spreadsheet::Vba::ControlData*>(base->Sender()) == m_model)
            OnSizeChanged();
    } else if (id == Types::ControlData_VisibleChanged) {
        // A redraw is enough, because IsVisible reads the new value from the model.
        Invalidate();
    } else if (id == Types::ControlData_EnabledChanged) {
        OnEnabledChanged();
        Invalidate();
    }
}

CControl* CControlVba::CreateChild(Spreadsheet::Vba::ControlData* model)
{
    return AddChild(MakeView(model));
}

// Depth first: with children A (a container holding A1) and B, a deep search for B visits A, A1,
// then B. A null model finds nothing, since views without a model are skipped.
CControl* CControlVba::FindChild(const Spreadsheet::Vba::ControlData* model, bool deep) const
{
    for (const CstSharedPtr<CControl>& child : Children()) {
        Spreadsheet::Vba::ControlData* childModel = GetModel(child.Get());
        if (childModel && childModel == model)
            return child.Get();
        if (!deep || !childModel || !Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(childModel))
            continue;
        if (auto* container = Spreadsheet::Cast::To<CControlVba>(child.Get()))
            if (CControl* found = container->FindChild(model, true))
                return found;
    }
    return nullptr;
}

void CControlVba::RemoveChild(const Spreadsheet::Vba::ControlData* model)
{
    const auto& children = Children();
    // Only the first match goes, and the loop ends there because the removal shifts the indexes.
    // Without the test for a null model, null would match the first child that has no model.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (GetModel(children[i].Get()) == model && model) {
            CControl::RemoveChild(i);
            return;
        }
}

Spreadsheet::Vba::ControlData* GetModel(CControl* control)
{
    CControlVba* view = Spreadsheet::Cast::To<CControlVba>(control);
    return view ? view->Model() : nullptr;
}

CSize MeasureText(const Spreadsheet::Vba::ControlData* model, const std::u16string& text)
{
    CSize size;
    if (text.empty())
        return size;
    const auto* control = Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(model);
    TextDrawingUtils::CTextFont font(true);
    font.SetFont(control ? control->GetFont() : nullptr);
    // The lambda writes into the local size, which is why the measuring must finish before the
    // return.
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { size = font.GetTextExtent(dc, text); });
    return size;
}

CSize MeasureCaption(const Spreadsheet::Vba::ControlData* model)
{
    const auto* captioned = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::ControlWithCaption>(model);
    return captioned ? MeasureText(model, captioned->Caption()) : CSize{};
}

// A caption measuring 500 by 150 gives a size of 580 by 230; an empty or absent caption still
// gives 80 by 80.
void AutoSize(Spreadsheet::Vba::ControlData* model)
{
    if (!model)
        return;
    const CSize caption = MeasureCaption(model);
    model->SetSize(caption.cx + 80, caption.cy + 80);
}

// A fixed sample keeps the result independent of the control's own text, which would measure 0
// when empty.
int GetLineHeight(const Spreadsheet::Vba::ControlData* model) { return MeasureText(model, u"AA").cy; }

CControl* CProxyFactory::Control(const Spreadsheet::Vba::ControlData* /*model*/) const { return nullptr; }

namespace proxy_factory_detail {
CstSharedPtr<CProxyFactory>& Registered()
{
    static CstSharedPtr<CProxyFactory> factory;
    return factory;
}
} // namespace proxy_factory_detail

// The reference may dangle once SetInstance replaces the factory, so fetch it anew for each use.
CProxyFactory& CProxyFactory::Instance()
{
    auto& registered = proxy_factory_detail::Registered();
    if (!registered)
        registered = CstSharedPtr<CProxyFactory>(new CProxyFactory);
    return *registered;
}

// An empty pointer clears the registration, and the next Instance call then registers a base
// factory.
void CProxyFactory::SetInstance(const CstSharedPtr<CProxyFactory>& factory)
{
    auto& registered = proxy_factory_detail::Registered();
    if (registered.Get() != factory.Get())
        registered = factory;
}

CControl* MakeView(const Spreadsheet::Vba::ControlData* model) { return CProxyFactory::Instance().Control(model); }

} // namespace VirtualControls
