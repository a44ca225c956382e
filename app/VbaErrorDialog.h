#pragma once
// The report of a VBA run-time error that no handler caught: its message,
// the failing statement and the call stack, with buttons to close, to copy
// the whole report and to open the support page.

#include "tools/DialogWindow.h"

#include "foundation/SharedPtr.h"
#include "model/vba/VbaError.h"

#include <string>
#include <vector>

namespace Spreadsheet::Vba {
class Control;
}
namespace Spreadsheet::Vba::Controls {
class Button;
class List;
class TextBox;
} // namespace Spreadsheet::Vba::Controls

namespace WinLib {

// The text "Copy" puts on the clipboard: the three parts separated by one
// empty line.
std::u16string VbaErrorReport(const Spreadsheet::Vba::Error& error);

class CVbaErrorDlg : public CDynamicDlg {
public:
    explicit CVbaErrorDlg(const Spreadsheet::Vba::Error& error);
    ~CVbaErrorDlg() override;

    // Fills the statement and the call stack; the buttons Close, Send
    // Report ..., Copy side by side, centred.
    void Fill();

    Spreadsheet::Vba::Controls::TextBox& Statement() const { return *m_statement; }
    Spreadsheet::Vba::Controls::List& CallStack() const { return *m_callStack; }
    Spreadsheet::Vba::Controls::Button& Button(const std::u16string& name) const;

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    Spreadsheet::Vba::Error m_error;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>> m_controls;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> m_statement;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::List> m_callStack;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_close;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_copy;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_send;
};

} // namespace WinLib
