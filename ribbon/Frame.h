#pragma once
// A window with a ribbon: the ribbon area ("frmRibbon") across the top and
// the client area ("frmClientArea") below it, both shown by the window's
// form engine. The frame lays them out when the window is sized, keeps the
// client area's children in line with what the derived window supplies,
// opens the menus of drop buttons and runs a tab's OnActivate procedure
// when the user switches tabs. T is a form host (VirtualForm::CFormImpl or
// a class derived from it).

#include "ribbon/Controls.h"
#include "ribbon/DropButtonSite.h"
#include "ribbon/FrameParts.h"

#include "controls/DropButtons.h"
#include "controls/ControlEvents.h"
#include "controls/Multipage.h"
#include "foundation/EventReceiver.h"
#include "model/MenuControlParent.h"
#include "model/vba/ListEvents.h"

#include <deque>
#include <utility>

namespace Ribbon {

template <class T>
class CFrame : public T {
public:
    using MultiPage = Spreadsheet::Vba::Controls::MultiPage;
    using Frame = Spreadsheet::Vba::Controls::Frame;

    template <class... Args>
    explicit CFrame(Args&&... args)
        : T(std::forward<Args>(args)...), m_ribbon(MakeRibbonArea()), m_client(MakeClientArea()), m_receiver(*this)
    {
        m_receiver.Subscribe(&m_ribbon->Sender());
        for (const auto& page : *m_ribbon)
            if (page)
                m_receiver.Subscribe(&page->Sender());
    }
    // The views go before the models they show.
    ~CFrame() override
    {
        if (this->GetWindow())
            this->Detach();
        m_receiver.UnsubscribeAll();
    }

    // The ribbon model, a new reference: derived windows and VBA put their
    // tabs on it.
    Spreadsheet::SharedPtr<MultiPage> GetRibbon() const { return m_ribbon; }
    Frame& ClientArea() const { return *m_client; }
    CDropButtonSite& DropButtonSite() { return m_site; }
    Spreadsheet::Menu::Popup* LastPopup() const { return m_popup.Get(); }
    VirtualControls::CMultipage* RibbonView()
    {
        if (!m_view) {
            m_view = FindRibbonView(*this, *m_ribbon);
            if (m_view)
                LayoutRibbon();
        }
        return m_view;
    }

    // The derived window's content, appended to the list.
    virtual void CollectControls(ContentList& /*list*/) {}
    // The client area was laid out to this size.
    virtual void Layout(int /*width*/, int /*height*/) {}
    // Fills the ribbon; called once the window exists.
    virtual void BuildRibbon(MultiPage& /*ribbon*/) {}
    virtual void OnActiveTabChanged(Spreadsheet::Vba::Control& /*page*/) {}
    virtual void OnTabPageResized(Spreadsheet::Vba::Control& /*page*/) {}

    // Lays out the ribbon and the client area for the window's size.
    void LayoutRibbon()
    {
        static bool running = false; // process-wide, as the frames share the toolkit
        if (running || !m_view || !this->GetWindow())
            return;
        running = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{running};
        int width = 0, height = 0;
        if (LayoutRibbonFrame(*m_ribbon, *m_client, m_view->TabHeight(), this->GetWindow()->ClientSize(), width,
                              height))
            Layout(width, height);
    }

    // The form host: the ribbon, then the client area with the content.
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        // The first request comes with the window's creation: the ribbon is
        // filled before its view is made and first lays it out.
        if (!m_built) {
            m_built = true;
            BuildRibbon(*m_ribbon);
        }
        models.push_back(m_ribbon.Get());
        models.push_back(m_client.Get());
        ContentList content;
        CollectControls(content);
        SynchroniseClientArea(*m_client, content);
    }
    void OnStarted() override
    {
        T::OnStarted();
        RibbonView();
    }
    void OnSized(Platform::IntSize clientSize, int showState) override
    {
        T::OnSized(clientSize, showState);
        LayoutRibbon();
    }
    void OnControlAdded(VirtualControls::CControl* control) override
    {
        T::OnControlAdded(control);
        if (!m_view && control && VirtualControls::GetModel(control) == m_ribbon.Get())
            RibbonView();
    }
    void OnControlRemoved(VirtualControls::CControl* control) override
    {
        if (control && control == m_view)
            m_view = nullptr;
        T::OnControlRemoved(control);
    }
    // Views report here: the ribbon's laid out its tab row, a drop button's
    // arrow was pressed.
    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace E = VirtualControls::Events::Control;
        const EventService::EventId id = event.GetId();
        if (id != E::MultipageNotifyId && id != E::DropRequestId)
            return;
        VirtualControls::CControl* view = static_cast<const E::CBase&>(event).Control();
        if (id == E::MultipageNotifyId) {
            if (view && view == m_view)
                LayoutRibbon();
            return;
        }
        auto* button = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DropImageButton>(
            view ? VirtualControls::GetModel(view) : nullptr);
        if (button)
            ShowDropMenu(*this, m_site, m_popup, *button, view);
    }

private:
    class CModelReceiver : public EventService::CReceiver {
    public:
        explicit CModelReceiver(CFrame& frame) : m_frame(frame) {}
        void OnEventFired(const EventService::CEvent& event) override { m_frame.OnModelEvent(event); }

    private:
        CFrame& m_frame;
    };

    // Events of the ribbon and of its pages.
    void OnModelEvent(const EventService::CEvent& event)
    {
        namespace Types = Spreadsheet::Vba::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::ControlData_VisibleChanged) {
            const auto* data = dynamic_cast<const Spreadsheet::Vba::Events::BaseData*>(&event);
            if (data && data->Sender() == m_ribbon.Get())
                LayoutRibbon();
            return;
        }
        const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
        Spreadsheet::Vba::Control* control = base ? base->Sender() : nullptr;
        if (!control)
            return;
        if (id == Types::ControlContainer_ControlAdded) {
            if (control->Parent() == m_ribbon.Get())
                m_receiver.Subscribe(&control->Sender());
            else
                SetupControlSize(*control);
        } else if (id == Types::Control_SizeChanged) {
            if (control->Parent() == m_ribbon.Get())
                OnTabPageResized(*control);
        } else if (id == Types::MultiPage_PageChanged && control == m_ribbon.Get()) {
            SwitchTab();
        }
    }

    void SwitchTab()
    {
        Spreadsheet::Vba::Control* page = SelectedPage(*m_ribbon);
        if (!page)
            return;
        OnActiveTabChanged(*page);
        if (const CTabImpl* tab = PartOf<CTabImpl>(page))
            RunProcedure(tab->OnActivate);
    }

    Spreadsheet::SharedPtr<MultiPage> m_ribbon;
    Spreadsheet::SharedPtr<Frame> m_client;
    CDropButtonSite m_site;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> m_popup;
    VirtualControls::CMultipage* m_view = nullptr;
    bool m_built = false;
    CModelReceiver m_receiver;
};

} // namespace Ribbon
