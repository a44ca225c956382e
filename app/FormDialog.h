#pragma once
// A VBA user form in a window: CFormDlg shows one form (its caption,
// colour, controls, size and start-up position) in a dialog that can't be
// resized, minimised or maximised, asks the form before it closes and runs
// its Activate once initialised. CFormPlacement is the placement rule on its
// own, in pixels.

#include "tools/DialogWindow.h"

#include "platform/DisplayInfo.h"

#include <optional>

namespace Spreadsheet::Vba {
class Form;
}

namespace WinLib {

// What the form's window asks of its form object.
class IFormEvents {
public:
    // "UserForm_QueryClose": false keeps the window open.
    virtual bool QueryClose() = 0;
    // "UserForm_Activate".
    virtual void Activate() = 0;

protected:
    ~IFormEvents() = default;
};

struct FormPlacement {
    // The client rectangle from the form's Left, Top, Width and Height.
    Platform::IntRect client;
    // What the frame adds around the client area.
    Platform::IntSize nonClient;
    std::int32_t startUpPosition = 1;
    // For 1: the parent's window, else the main or the foreground one.
    std::optional<Platform::IntRect> owner;
    Platform::IntSize screen;
};

// The window rectangle (screen pixels): centred on the owner (1) or the
// screen (2, 3) one pixel up and left, else where the form says.
Platform::IntRect PlaceUserForm(const FormPlacement& placement);

class CFormDlg : public CDynamicDlg {
public:
    // The form's surface colour when it sets none.
    static constexpr std::uint32_t kFormBackground = 0xF0F0F0;

    CFormDlg(Spreadsheet::Vba::Form* form, IFormEvents* events);

    Spreadsheet::Vba::Form* GetForm() const { return m_form; }

    // The form's child controls, in the form's order.
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    int OnInitDialog() override;
    bool OnCloseRequest() override;
    void OnTimer(int id) override;
    // The form's Activate, from the loop once the window is up.
    int OnFormActivate();
    // The depth of the loop that handles the form's events (see
    // Platform::LoopDepth): its own modal loop, or the loop it was shown
    // from for a modeless form.
    void SetOwnLoopDepth(int depth) { m_ownLoopDepth = depth; }

private:
    Platform::IntRect Placement();
    // No loop deeper than the one handling the form's events runs, unless
    // it is the running code's own DoEvents.
    bool OwnLoopIsInnermost() const;

    Spreadsheet::Vba::Form* m_form; // not owned
    IFormEvents* m_events;
    bool m_activatePending = false;
    int m_ownLoopDepth = 1;
};

} // namespace WinLib
