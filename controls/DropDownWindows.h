#pragma once
// The windows a form host opens beside its own: the drop list of a combo
// box, the colour picker, the popup menu and the two tooltips. Each shows
// one control model through the toolkit, in a popup window that never
// takes the focus from the host.

#include "controls/FormImpl.h"
#include "controls/PopupWindows.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "platform/PopupPort.h"

#include <memory>
#include <string>

namespace Spreadsheet {
class Book;
}
namespace Spreadsheet::Vba::Controls {
class ColorPicker;
class Label;
class List;
class Menu;
class RichTextLabel;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

class CControlWithDropState;
namespace MenuImpl {
class CControl;
}

// What the colour-picker window asks and tells the one who opened it.
class IColorPickerOwner {
public:
    // The book whose theme resolves the picker's theme colours.
    virtual Spreadsheet::Book* GetPickerBook() { return nullptr; }
    virtual Spreadsheet::Color GetAutomaticColor(const std::u16string& /*key*/) { return {}; }
    virtual std::u16string GetAutomaticCaption(const std::u16string& /*key*/) { return {}; }
    virtual void OnColorPicked(const std::u16string& /*key*/, const Spreadsheet::Color& /*colour*/) {}
    virtual void OnPickerClosed(const std::u16string& /*key*/) {}
    virtual void OnPickerOpened(const std::u16string& /*key*/) {}

protected:
    ~IColorPickerOwner() = default;
};

} // namespace VirtualControls

namespace VirtualForm {

// A popup window with an engine of its own that closes on Escape, after
// Enter, and whenever its host closes it; the host hears DropDownClosedId.
class CDropDownWnd : public CFormImpl, public virtual IDropWindow {
public:
    CDropDownWnd();
    ~CDropDownWnd() override;

    // IDropWindow.
    bool HasHandle() const override;
    void Close() override;
    CFormImpl& Engine() override { return *this; }
    void ShowFor(Platform::Window& owner) override;

    // Units; (0, 0) shows an empty window.
    virtual CSize GetPreferredSize() { return {0, 0}; }
    // The top-left corner, screen pixels.
    virtual CPoint GetAnchorPoint() { return {0, 0}; }

    bool OnEscape() override;
    bool OnEnter() override;
    void OnClose() override;

    Platform::PopupPort* Port() const { return m_port.get(); }
    // Whose drop-down this is; null before the first showing.
    Platform::Window* OwnerWindow() const { return m_owner; }

protected:
    // The window was made and the engine attached to it.
    virtual void OnCreate() {}
    // The window has its size (client pixels given).
    virtual void OnSized(Platform::IntSize /*client*/) {}
    // The engine detaches, and the host hears DropDownClosedId.
    virtual void OnCloseWindow();
    // Places the window again at its preferred size and anchor.
    void PlaceAgain();

private:
    std::unique_ptr<Platform::PopupPort> m_port;
    Platform::Window* m_owner = nullptr;
};

class CComboBoxDropDownWnd : public CDropDownWnd, public IComboDropWindow {
public:
    CComboBoxDropDownWnd();
    ~CComboBoxDropDownWnd() override;

    void Bind(VirtualControls::CControl* control) override;
    void ShowFor(Platform::Window& owner) override;
    CSize GetPreferredSize() override;
    CPoint GetAnchorPoint() override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    void OnEventFired(const EventService::CEvent& event) override;

    VirtualControls::CControl* BoundControl() const override { return m_control; }
    Spreadsheet::Vba::Controls::List* List() const { return m_list; }

protected:
    void OnCreate() override;
    void OnCloseWindow() override;

private:
    void Forget();
    VirtualControls::CControlWithDropState* DropState() const;

    VirtualControls::CControl* m_control = nullptr;
    Spreadsheet::Vba::ControlData* m_model = nullptr;
    Spreadsheet::Vba::Controls::List* m_list = nullptr;
};

class CColorPickerWnd : public CDropDownWnd, public IColorPickerWindow {
public:
    CColorPickerWnd();
    ~CColorPickerWnd() override;

    void Prepare(VirtualControls::IColorPickerOwner* owner, const std::u16string& key, CPoint screen) override;
    bool Shows(const Spreadsheet::Vba::ControlData* model) const override;
    CSize GetPreferredSize() override;
    CPoint GetAnchorPoint() override { return m_anchor; }
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    void OnEventFired(const EventService::CEvent& event) override;

    Spreadsheet::Vba::Controls::ColorPicker* Picker() const { return m_picker.Get(); }

protected:
    void OnCreate() override;
    void OnSized(Platform::IntSize client) override;
    void OnCloseWindow() override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ColorPicker> m_picker;
    CPoint m_anchor;
    VirtualControls::IColorPickerOwner* m_pickerOwner = nullptr;
    std::u16string m_key;
};

class CPopupMenuWnd : public CDropDownWnd, public IPopupMenuWindow {
public:
    CPopupMenuWnd();
    ~CPopupMenuWnd() override;

    void PrepareNamed(const std::u16string& popupName, VirtualControls::IPopupMenuOwner* owner,
                      CPoint screen) override;
    void PrepareSubmenu(Spreadsheet::Menu::Popup* popup, VirtualControls::IPopupMenuOwner* owner,
                        CPoint screen) override;
    VirtualControls::IPopupMenuOwner* MenuOwner() const override { return m_menuOwner; }
    Spreadsheet::Menu::Popup* ShownPopup() const override;
    CSize GetPreferredSize() override;
    CPoint GetAnchorPoint() override { return m_anchor; }
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    void OnEventFired(const EventService::CEvent& event) override;

    Spreadsheet::Vba::Controls::Menu* MenuModel() const { return m_menu.Get(); }
    VirtualControls::MenuImpl::CControl* MenuControl() const { return m_menuControl; }

protected:
    void OnCreate() override;
    void OnSized(Platform::IntSize client) override;
    void OnCloseWindow() override;

private:
    void ShowLevel(Spreadsheet::Menu::Popup* popup, CPoint screen);

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Menu> m_menu;
    VirtualControls::MenuImpl::CControl* m_menuControl = nullptr;
    VirtualControls::IPopupMenuOwner* m_menuOwner = nullptr;
    CPoint m_anchor;
};

// The tooltips: a label (plain text) or a rich-text label above the
// pointer, hidden rather than closed.
class CTooltipWndBase : public CFormImpl, public ITooltipWindow {
public:
    CTooltipWndBase();
    ~CTooltipWndBase() override;

    bool HasHandle() const override;
    bool IsVisible() const override;
    void SetText(const std::u16string& /*text*/) override {}
    void SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& /*text*/) override {}
    void ShowFor(Platform::Window& owner) override;
    void Hide() override;
    void OnClose() override { CFormImpl::OnClose(); }

    Platform::PopupPort* Port() const { return m_port.get(); }

protected:
    // The label, then a one-pixel border in the window frame colour so the
    // tip stands out from a form of the same colour.
    void PaintControls(Platform::Canvas& canvas) override;
    // The label's rectangle and the window's size, both in units.
    virtual void Measure(const Platform::IntRect& workArea, CRect& label, CSize& window) = 0;
    virtual Spreadsheet::Vba::ControlData* Label() const = 0;
    // Keeps the window on the screen's top-left edges too.
    virtual bool KeepTopLeft() const { return false; }

private:
    std::unique_ptr<Platform::PopupPort> m_port;
};

class CTooltipWnd : public CTooltipWndBase {
public:
    CTooltipWnd();
    ~CTooltipWnd() override;
    void SetText(const std::u16string& text) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;
    const std::u16string& Text() const { return m_text; }

protected:
    void Measure(const Platform::IntRect& workArea, CRect& label, CSize& window) override;
    Spreadsheet::Vba::ControlData* Label() const override;

private:
    std::u16string m_text;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_label;
};

class CTooltipRtfWnd : public CTooltipWndBase {
public:
    CTooltipRtfWnd();
    ~CTooltipRtfWnd() override;
    void SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

protected:
    void Measure(const Platform::IntRect& workArea, CRect& label, CSize& window) override;
    Spreadsheet::Vba::ControlData* Label() const override;
    bool KeepTopLeft() const override { return true; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> m_text;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::RichTextLabel> m_label;
};

// The host's popup windows of every kind.
class CPopupWindows : public IPopupWindows {
public:
    CstSharedPtr<ITooltipWindow> MakeTooltip(bool rich) override;
    CstSharedPtr<IComboDropWindow> MakeComboDropDown() override;
    CstSharedPtr<IColorPickerWindow> MakeColorPicker() override;
    CstSharedPtr<IPopupMenuWindow> MakePopupMenu() override;
};

} // namespace VirtualForm
