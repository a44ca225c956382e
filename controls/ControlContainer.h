#pragma once
// Two layers that give a model-bound control child controls:
// CControlContainer mirrors the controls of a container model as child
// views, keeps them in step with the model and draws the container's
// background picture; CControlWithScrollbars mirrors the model's scroll
// bars and turns their value changes into scroll notifications.
//
// Views come from the process-wide view factory; the host paints the
// children and routes input to them.

#include "controls/ControlVba.h"
#include "drawing/Image.h"
#include "foundation/SharedPtr.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ScrollControls.h"
#include "model/vba/VbaEvents.h"

#include <cstdint>

namespace DrawingLib {
class IDeviceContext;
}

namespace VirtualControls {

namespace container_detail {

// The view of the child model added to the control, then the control
// hears the child's own events.
void AttachChild(CControlVba& control, Spreadsheet::Vba::Control* child);
// The background picture of a container model, or none.
Spreadsheet::SharedPtr<DrawingLib::Image::CContext> LoadPicture(const Spreadsheet::Vba::ControlContainer& model);
// Placed by its size mode and alignment, or tiled from the top-left
// corner in whole tiles of its pixel size.
void PaintPicture(DrawingLib::IDeviceContext& dc, const DrawingLib::Image::CContext& picture, bool tiled,
                  const CRect& client);
// The model of a container event, when it concerns this container.
Spreadsheet::Vba::Control* ChildOfEvent(const EventService::CEvent& event,
                                         const Spreadsheet::Vba::ControlContainer* container);

} // namespace container_detail

template <class T>
class CControlContainer : public T {
public:
    explicit CControlContainer(Spreadsheet::Vba::ControlContainer* model) : T(model), m_container(model) {}

    virtual void OnChildAdded(Spreadsheet::Vba::Control* child) { this->Subscribe(&child->Sender()); }
    virtual void OnChildRemoved(Spreadsheet::Vba::Control* child) { this->Unsubscribe(&child->Sender()); }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::Vba::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::ControlContainer_ControlAdded) {
            if (Spreadsheet::Vba::Control* child = container_detail::ChildOfEvent(event, m_container)) {
                this->CreateChild(child);
                OnChildAdded(child);
            }
        } else if (id == Types::ControlContainer_ControlDetaching) {
            // Heard while the child still names its parent.
            if (Spreadsheet::Vba::Control* child = container_detail::ChildOfEvent(event, m_container)) {
                CControlVba::RemoveChild(child);
                OnChildRemoved(child);
            }
        }
    }

    void OnAttach() override
    {
        T::OnAttach();
        if (!m_container)
            return;
        for (unsigned i = 0; i < m_container->Count(); ++i)
            if (Spreadsheet::Vba::Control* child = m_container->Item(i).Get())
                container_detail::AttachChild(*this, child);
        m_picture = container_detail::LoadPicture(*m_container);
    }

    void OnDetach() override
    {
        T::OnDetach();
        if (!m_container)
            return;
        for (unsigned i = 0; i < m_container->Count(); ++i)
            if (Spreadsheet::Vba::Control* child = m_container->Item(i).Get()) {
                this->Unsubscribe(&child->Sender());
                CControlVba::RemoveChild(child);
            }
    }

    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        T::Paint(dc);
        if (m_picture && m_container)
            container_detail::PaintPicture(dc, *m_picture, m_container->PictureTiling(), this->GetClientRect());
    }

    Spreadsheet::Vba::ControlContainer* ContainerModel() const { return m_container; }
    const Spreadsheet::SharedPtr<DrawingLib::Image::CContext>& Picture() const { return m_picture; }

private:
    Spreadsheet::Vba::ControlContainer* m_container;
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> m_picture;
};

template <class T>
class CControlWithScrollbars : public T {
public:
    using ScrollbarPart = Spreadsheet::Vba::Controls::ControlWithScrollbarsData;

    explicit CControlWithScrollbars(Spreadsheet::Vba::ControlData* model)
        : T(model),
          m_bars(model ? static_cast<ScrollbarPart*>(model->Cast(ScrollbarPart::TypeId())) : nullptr)
    {
        if (!m_bars)
            return;
        if (auto* bar = GetHorizontalScrollbar())
            container_detail::AttachChild(*this, bar);
        if (auto* bar = GetVerticalScrollbar())
            container_detail::AttachChild(*this, bar);
    }

    virtual void OnVerticalScroll(std::uint32_t /*value*/) {}
    virtual void OnHorizontalScroll(std::uint32_t /*value*/) {}
    virtual void OnHorizontalScrollbarCreated() {}
    virtual void OnVerticalScrollbarCreated() {}

    Spreadsheet::Vba::Control* GetHorizontalScrollbar() const
    {
        return m_bars ? m_bars->HorizontalScrollbar().Get() : nullptr;
    }
    Spreadsheet::Vba::Control* GetVerticalScrollbar() const
    {
        return m_bars ? m_bars->VerticalScrollbar().Get() : nullptr;
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        if (!m_bars)
            return;
        namespace Types = Spreadsheet::Vba::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::ControlWithScrollbars_HorizontalAttached) {
            if (auto* bar = GetHorizontalScrollbar()) {
                container_detail::AttachChild(*this, bar);
                OnHorizontalScrollbarCreated();
            }
        } else if (id == Types::ControlWithScrollbars_VerticalAttached) {
            if (auto* bar = GetVerticalScrollbar()) {
                container_detail::AttachChild(*this, bar);
                OnVerticalScrollbarCreated();
            }
        } else if (id == Types::ControlWithScrollbars_HorizontalDetached) {
            Drop(GetHorizontalScrollbar());
        } else if (id == Types::ControlWithScrollbars_VerticalDetached) {
            Drop(GetVerticalScrollbar());
        } else if (id == Types::Scrollbar_ValueChanged) {
            const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
            const Spreadsheet::Vba::Control* sender = base ? base->Sender() : nullptr;
            if (!sender)
                return;
            // Only the current bars count: a replaced bar may still speak.
            if (sender == GetHorizontalScrollbar())
                OnHorizontalScroll(ValueOf(*sender));
            else if (sender == GetVerticalScrollbar())
                OnVerticalScroll(ValueOf(*sender));
        }
    }

private:
    void Drop(Spreadsheet::Vba::Control* bar)
    {
        if (!bar)
            return;
        this->Unsubscribe(&bar->Sender());
        CControlVba::RemoveChild(bar);
    }
    static std::uint32_t ValueOf(const Spreadsheet::Vba::Control& bar)
    {
        const _st_variant value = bar.Value();
        return value.IsNumber() ? static_cast<std::uint32_t>(value.ToDouble()) : 0u;
    }

    ScrollbarPart* m_bars;
};

} // namespace VirtualControls
