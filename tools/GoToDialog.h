#pragma once
// The modal "Go To ..." dialog: one address, parsed with the reference
// parser it is given; Go ends it with 1 only for a valid reference.

#include "tools/DialogWindow.h"

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"

#include <string>

namespace Spreadsheet {
class Window;
namespace Vba::Controls {
class Button;
class Label;
class TextBox;
} // namespace Vba::Controls
} // namespace Spreadsheet

namespace WbLib {
class CReferenceParser;
}

namespace Tools {

class CGoToDlg : public WinLib::CDynamicDlg {
public:
    explicit CGoToDlg(const WbLib::CReferenceParser& parser);
    ~CGoToDlg() override;

    // What the box shows when the dialog opens.
    void SetAddress(const std::u16string& text);
    // The reference of the address that ended the dialog with 1; #REF!
    // before.
    const _st_ref& Reference() const { return m_reference; }

    Spreadsheet::Vba::Controls::TextBox& AddressBox() const { return *m_address; }
    Spreadsheet::Vba::Controls::Button& GoButton() const { return *m_ok; }
    Spreadsheet::Vba::Controls::Button& CancelButton() const { return *m_cancel; }

    // Places the controls in a client area of the size (thousandths of an inch).
    void Layout(int width, int height);

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    const WbLib::CReferenceParser& m_parser;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_label;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> m_address;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_ok;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_cancel;
    _st_ref m_reference;
};

// Selects the area in the window, on the active sheet when the reference
// names no sheet; false for anything but an area.
bool SelectGoToReference(Spreadsheet::Window& window, _st_ref reference);
// Runs the dialog for the window's book and selects the address entered.
// Whether the selection moved.
bool GoToInWindow(Spreadsheet::Window& window);

} // namespace Tools
