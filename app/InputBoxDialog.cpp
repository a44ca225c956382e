/*
 * Asks for one line of text in a small dialog of fixed size. The constructor makes the controls
 * and listens to both buttons, and CollectModels lists the controls for the dialog. OnInitDialog
 * places them and sets the title, and a button click ends the run with 1 or 2.
 */
#include "app/InputBoxDialog.h"

#include "controls/ControlVba.h"
#include "controls/DialogHelpers.h"
#include "foundation/Units.h"
#include "foundation/CharCase.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "platform/DisplayInfo.h"

namespace WinLib {

namespace {

constexpr int kInputBoxWidth = 4900;
constexpr int kInputBoxHeight = 1100;

} // namespace

CInputBoxDlg::CInputBoxDlg()
{
    // Made without a size; SetPrompt at the end of the constructor measures the text and gives it
    // one.
    m_prompt = VirtualForm::CreateLabel(u"", 0, 0, 0, 0, 1);
    m_input = VirtualForm::CreateTextBox(u"", 100, -350, 4700, 250, false, false);
    m_input->SetTabIndex(0);
    m_input->SetTabStop(true);
    m_ok = VirtualForm::CreateButton(u"OK", u"btnOK", 100, -2750, 1000, 260, true);
    VirtualForm::SetButtonStyle(*m_ok, 1);
    m_ok->SetTabIndex(1);
    m_ok->SetTabStop(true);
    m_cancel = VirtualForm::CreateButton(u"Close", u"btnCancel", 1500, -2750, 1000, 260, false);
    VirtualForm::SetButtonStyle(*m_cancel, 2);
    m_cancel->SetTabIndex(2);
    m_cancel->SetTabStop(true);
    ListenToButton(*m_cancel);
    ListenToButton(*m_ok);
    m_options.resizable = false;
    SetPrompt(u"Prompt:");
}

CInputBoxDlg::~CInputBoxDlg() = default;

// Resizes the label but does not move the rows. Layout centres them when the dialog starts, so a
// prompt of another height belongs before that.
void CInputBoxDlg::SetPrompt(const std::u16string& prompt)
{
    m_prompt->SetCaption(prompt);
    const CSize extent = VirtualControls::MeasureText(m_prompt.Get(), prompt);
    m_prompt->SetWidth(extent.cx + 80);
    m_prompt->SetHeight(extent.cy);
}

// Kept in the options for OnInitDialog; a window that is already open gets the title at once.
void CInputBoxDlg::SetTitle(const std::u16string& title)
{
    m_options.title = title;
    if (DialogWindow() && DialogWindow()->HasHandle())
        DialogWindow()->SetTitle(title);
}

void CInputBoxDlg::SetText(const std::u16string& text) { m_input->SetText(text); }

void CInputBoxDlg::Layout()
{
    const std::deque<VirtualForm::Row> rows{{m_prompt.Get(), m_ok.Get()}, {m_cancel.Get()}, {m_input.Get()}};
    for (const VirtualForm::Row& row : rows)
        row.front()->SetLeft(40);
    VirtualForm::CentreRows(rows, kInputBoxHeight, 40);
    // OK is not the first in its row, so the loop above leaves it alone. Its right edge goes to
    // 4860: a width of 1000 gives a left of 3860.
    m_ok->SetLeft(4860 - m_ok->Width());
    m_cancel->SetLeft(m_ok->Left());
    // From the left of 40 this also ends at 4860, leaving a margin of 40 in the width of 4900.
    m_input->SetWidth(4820);
}

CRect CInputBoxDlg::GetInitialRect() { return CentredInWorkArea(kInputBoxWidth, kInputBoxHeight); }

int CInputBoxDlg::OnInitDialog()
{
    Layout();
    CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

void CInputBoxDlg::OnButtonClick(const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"btnCancel")) {
        EndDialog(2);
    } else if (Utils::EqualsNoCase(name, u"btnOK")) {
        // Only OK copies the text, and it does so before the dialog ends.
        m_result = m_input->Text();
        EndDialog(1);
    }
}

void CInputBoxDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(m_prompt.Get());
    models.push_back(m_input.Get());
    models.push_back(m_ok.Get());
    models.push_back(m_cancel.Get());
}

} // namespace WinLib
