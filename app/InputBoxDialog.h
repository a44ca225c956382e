#pragma once
// The input box: a prompt, one line of text, OK and Close. The caller puts
// the default answer in the text box, runs the dialog modal and reads the
// result when the run ended with 1 (OK); any other end leaves it empty.

#include "tools/DialogWindow.h"

#include "foundation/SharedPtr.h"

#include <string>

namespace Spreadsheet::Vba::Controls {
class Button;
class Label;
class TextBox;
} // namespace Spreadsheet::Vba::Controls

namespace WinLib {

class CInputBoxDlg : public CDynamicDlg {
public:
    CInputBoxDlg();
    ~CInputBoxDlg() override;

    // The label takes the text's extent, 80 wider.
    void SetPrompt(const std::u16string& prompt);
    void SetTitle(const std::u16string& title);
    void SetText(const std::u16string& text);
    const std::u16string& Result() const { return m_result; }

    Spreadsheet::Vba::Controls::Label& Prompt() const { return *m_prompt; }
    Spreadsheet::Vba::Controls::TextBox& Input() const { return *m_input; }
    Spreadsheet::Vba::Controls::Button& OkButton() const { return *m_ok; }
    Spreadsheet::Vba::Controls::Button& CancelButton() const { return *m_cancel; }

    // The controls in three centred rows: prompt and OK, Close, the text.
    void Layout();

    CRect GetInitialRect() override;
    int OnInitDialog() override;
    void OnButtonClick(const std::u16string& name) override;
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Label> m_prompt;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox> m_input;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_ok;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Button> m_cancel;
    std::u16string m_result;
};

} // namespace WinLib
