#pragma once
// A control that owns a drop-down window with controls of its own (a form
// in a popup) and asks its host to open or close it. The window tells the
// control through the drop state while it is open.

#include "controls/ControlEvents.h"
#include "controls/DropControls.h"
#include "controls/PopupWindows.h"

namespace VirtualControls {

template <class T, class U>
class CDropFormControlImpl : public T, public IDropWindowOwner, public CControlWithDropState {
public:
    explicit CDropFormControlImpl(U* model) : T(model), m_model(model) {}

    // Asks the host to show or close the window.
    virtual void SetDropDownVisible(bool show)
    {
        this->Sender().FireEvent(
            Events::Control::CDropDownForm(Events::Control::DropDownFormId, this, show, m_dropWindow));
    }

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == CControlWithDropState::TypeId())
            return static_cast<const CControlWithDropState*>(this);
        if (typeId == IDropWindowOwner::TypeId())
            return static_cast<const IDropWindowOwner*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return const_cast<void*>(static_cast<const CDropFormControlImpl*>(this)->Cast(typeId));
    }

    // The window chooses its own size and place.
    CSize GetDropWindowSize() override { return {0, 0}; }
    int GetDropWindowPlacement() override { return 0; }
    void OnDropStateChanged() override { this->Invalidate(); }

    U* DropModel() const { return m_model; }
    VirtualForm::IDropWindow* DropWindow() const { return m_dropWindow; }

protected:
    void SetDropWindow(VirtualForm::IDropWindow* window) { m_dropWindow = window; }

private:
    U* m_model;                                     // not owned
    VirtualForm::IDropWindow* m_dropWindow = nullptr; // not owned
};

} // namespace VirtualControls
