#pragma once
// The form engine: owns a window's top-level controls, paints them onto
// the window's offscreen image (each clipped to its own rectangle, as if
// on a layer of its own), turns the window's mouse and key input into
// control calls after offering it to its listeners, keeps the keyboard
// focus, the Tab order, the mouse capture and the control under the mouse,
// runs the window's two timers, shows tooltips and drop-downs, and listens
// to the events of its controls.
//
// Every point handed to a control is in thousandths of an inch (y up),
// relative to that control.

#include "controls/Form.h"
#include "controls/PopupWindows.h"
#include "foundation/Assert.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "platform/Window.h"

#include <cstdint>
#include <deque>
#include <vector>
#include <memory>

namespace Spreadsheet::Menu {
class Popup;
}

namespace VirtualForm {

namespace form_impl_detail {
struct PaintedArea;
}

class CFormImpl : public VirtualControls::CForm, public EventService::CSender, public Platform::WindowHandler {
public:
    using CControl = VirtualControls::CControl;

    // Which control a hit test returns.
    class IControlFilter {
    public:
        virtual bool Accept(CControl* control) const = 0;
        virtual bool DescendIntoDisabled() const = 0;

    protected:
        ~IControlFilter() = default;
    };
    // Enabled controls that take the mouse; stops at disabled ones.
    class CControlFilterMouse : public IControlFilter {
    public:
        bool Accept(CControl* control) const override;
        bool DescendIntoDisabled() const override { return false; }
    };
    // Every control, disabled ones and their children included.
    class CControlFilterHover : public IControlFilter {
    public:
        bool Accept(CControl* /*control*/) const override { return true; }
        bool DescendIntoDisabled() const override { return true; }
    };

    static constexpr int kSlowTimer = 1;
    static constexpr int kFastTimer = 2;
    static constexpr int kSlowInterval = 500;
    static constexpr int kFastInterval = 200;

    CFormImpl();
    ~CFormImpl() override;
    CFormImpl(const CFormImpl&) = delete;
    CFormImpl& operator=(const CFormImpl&) = delete;

    // The window's creation: the engine takes the window's input, starts,
    // and focuses the first control. The owner receiver hears every
    // control's events and passes them to OnEventFired; without one the
    // engine uses a receiver of its own, which also hears the application's
    // switches.
    void Attach(Platform::Window& window, EventService::CReceiver* owner = nullptr);
    // The window closes: timers stop, the focus and hover are reset quietly
    // and every control is removed.
    void Detach();

    Platform::Window* GetWindow() const { return m_window; }
    double GetZoom() const { return m_zoom; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    std::uint32_t GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(std::uint32_t colour) { m_background = colour; }
    void SetPaintWithoutScreenUpdating(bool on) { m_paintWithoutScreenUpdating = on; }
    // Where tooltip windows come from; none shows no tooltips. Not owned.
    void SetPopupWindows(IPopupWindows* windows) { m_popupWindows = windows; }

    CControl* GetFocusControl() const { return m_focus; }
    CControl* GetHoverControl() const { return m_hover; }
    CControl* GetCaptureControl() const { return m_captureControl; }
    bool IsCaptured() const { return m_captured; }
    const std::deque<CstSharedPtr<CControl>>& Controls() const { return m_controls; }
    const std::deque<CControl*>& TabOrder() const { return m_tabOrder; }
    const std::deque<Spreadsheet::Vba::ControlData*>& RootModels() const { return m_rootModels; }
    IDropWindow* CurrentDropDown() const { return m_dropDown; }

    // CForm.
    void SetCapture(CControl* control, bool capture) override;
    void ClosePopup() override;
    void InvalidateControl(CControl* control) override;
    void Start() override;
    void SetFocus(CControl* control) override;
    void ShowTooltip(const std::u16string& text) override;
    void ShowRichTooltip(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text) override;
    void ShowPopupMenu(CControl* control, CPoint point) override;
    // That popup at the screen point (pixels), its notices to the owner.
    void ShowPopupMenu(Spreadsheet::Menu::Popup* popup, Platform::IntPoint screen,
                       VirtualControls::IPopupMenuOwner* owner);
    void AddControl(CControl* control) override;
    void RemoveControl(CControl* control) override;

    // The engine's own operations.
    virtual void OnEventFired(const EventService::CEvent& event);
    virtual void OnFormNotify(int /*argument*/) {}
    // Whether the owner receiver hears the sender; subscribes or
    // unsubscribes it.
    virtual bool IsSubscribed(const EventService::CSender* sender);
    virtual void Subscribe(const EventService::CSender* sender, bool subscribe);
    virtual void OnButtonClick(const std::u16string& /*name*/) {}
    virtual void OnControlAdded(CControl* /*control*/) {}
    virtual void OnControlRemoved(CControl* /*control*/) {}
    virtual void OnContextClick(CControl* /*control*/) {}
    virtual void OnStarted() {}
    // Paints the top-level controls in list order, the hover control left
    // out.
    virtual void PaintControls(Platform::Canvas& canvas);
    virtual void OnAttached() {}
    virtual bool OnEscape() { return false; }
    // Enter: clicks the default button unless the focus control wants the
    // key; without a default button the focus moves on.
    virtual bool OnEnter();

    // Window input (client pixels), as the window port delivers it.
    void OnPaint(Platform::Canvas& canvas) override;
    bool PaintsEveryPixel() const override;
    // Not with screen updating off, unless the form paints regardless.
    bool PaintsNow() const override;
    void OnLButtonDown(Platform::IntPoint point) override;
    void OnLButtonUp(Platform::IntPoint point) override;
    void OnLButtonDblClk(Platform::IntPoint point) override;
    void OnRButtonDown(Platform::IntPoint point) override;
    void OnMouseMove(Platform::IntPoint point) override;
    void OnMouseWheel(unsigned flags, int delta, Platform::IntPoint screenPoint) override;
    void OnMouseHover(Platform::IntPoint point) override;
    void OnMouseLeave() override;
    void OnSetCursor(Platform::IntPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void OnChar(char16_t character, unsigned repeat, unsigned flags) override;
    void OnFocusIn(Platform::Window* other) override;
    void OnFocusOut(Platform::Window* other) override;
    void OnCaptureLost() override;
    void OnTimer(int id) override;
    void OnClose() override;
    // Clicks on the title bar never reach the engine; a moved window
    // closes its drop-down instead.
    void OnMoved() override { ClosePopup(); }

    // Units relative to the control; a null control fails.
    static CPoint MakeRealtive(CControl* control, CPoint point);
    // The control at the point (form units) that the filter picks, or null.
    CControl* HitTest(CPoint point, const IControlFilter& filter);
    void MoveFocus(bool forward);
    void RebuildTabOrder();
    void SetHoverControl(CControl* control);
    // The capture control hears that it lost the capture; the window's
    // capture is released.
    void ReleaseCapture();
    // Removes every top-level view of the model, then the model.
    void RemoveModel(Spreadsheet::Vba::ControlData* model);
    void ShowDropDown(IDropWindow* window);
    // The drop list of a control of this engine, under or beside it.
    void ShowComboDropDown(CControl* control);
    // The colour picker at the screen point (pixels) for the owner, which
    // edits what the key text names.
    void ShowColorPicker(const std::u16string& key, CPoint screen, VirtualControls::IColorPickerOwner* owner);
    void HideTooltips();
    void PaintControl(Platform::Canvas& canvas, CControl* control);

private:
    void PaintControlIn(Platform::Canvas& canvas, CControl* control, const form_impl_detail::PaintedArea* parent);
    class COwnReceiver : public EventService::CReceiver {
    public:
        explicit COwnReceiver(CFormImpl& engine) : m_engine(engine) {}
        void OnEventFired(const EventService::CEvent& event) override { m_engine.OnEventFired(event); }

    private:
        CFormImpl& m_engine;
    };

    // While the form handles an input (a click, a key, a timer's tick, a
    // focus change), the controls it lets go are held until the outermost
    // handling ends: the control handling the input may be among them, its
    // procedure having unloaded the form.
    class CHandlingInput {
    public:
        explicit CHandlingInput(CFormImpl& form) : m_form(form) { ++form.m_inputDepth; }
        ~CHandlingInput();
        CHandlingInput(const CHandlingInput&) = delete;
        CHandlingInput& operator=(const CHandlingInput&) = delete;

    private:
        CFormImpl& m_form;
    };

    void ShowAssertion(const CAssertException& failure);
    void ClickMouse(Platform::IntPoint pixels, EventService::EventId query, void (CControl::*press)(CPoint),
                    bool contextClick);
    CControl* Descend(CControl* control, CPoint point, const IControlFilter& filter);
    CControl* FindDefaultButton(CControl* control);
    EventService::CReceiver& Owner() { return m_owner ? *m_owner : m_ownReceiver; }
    void StartTimers();
    void StopTimers();

    EventService::CReceiver* m_owner = nullptr;
    Platform::Window* m_window = nullptr;
    double m_zoom = 1.0;
    std::uint32_t m_background;
    CControl* m_focus = nullptr;
    CControl* m_focusToRestore = nullptr;
    CControl* m_hover = nullptr;
    std::deque<Spreadsheet::Vba::ControlData*> m_rootModels;
    std::deque<CstSharedPtr<CControl>> m_controls;
    bool m_captured = false;
    CControl* m_captureControl = nullptr;
    CPoint m_lastMouse{-0x7FFFFFFF, -0x7FFFFFFF};
    std::deque<CControl*> m_tabOrder;
    bool m_paintWithoutScreenUpdating = false;
    IDropWindow* m_dropDown = nullptr;
    int m_timer1 = -1;
    int m_timer2 = -1;
    IPopupWindows* m_popupWindows = nullptr;
    CstSharedPtr<IComboDropWindow> m_comboWindow;
    CstSharedPtr<IColorPickerWindow> m_colorPicker;
    CstSharedPtr<IPopupMenuWindow> m_popupMenu;
    // The control whose drop list the press being handled closed: the same
    // press does not open it again.
    CControl* m_closedByPress = nullptr;
    // The control that asked for the drop-down window showing now, if any.
    CControl* m_dropFormOwner = nullptr;
    CstSharedPtr<ITooltipWindow> m_tooltip;
    CstSharedPtr<ITooltipWindow> m_richTooltip;
    // The capture taken for a shown plain tooltip, released when the
    // tooltips hide; a control's own capture is left alone.
    bool m_tooltipCapture = false;
    COwnReceiver m_ownReceiver{*this};
    int m_inputDepth = 0;
    std::vector<CstSharedPtr<CControl>> m_heldWhileHandling;
};

} // namespace VirtualForm
