/*
 * Shows a VBA run-time error in a dialog built from model controls. The constructor creates the
 * controls and listens to the buttons; OnInitDialog then fills in the statement and call stack
 * before the base class does its own initialisation. Clicks arrive by button name, so the names
 * given in the constructor must match those tested in Button and OnButtonClick.
 */
#include "app/VbaErrorDialog.h"

#include "app/InputBoxDialog.h"

#include "controls/DialogHelpers.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/vba/Buttons.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/Clipboard.h"

namespace WinLib {

namespace {

// The break goes before each line but the first, so two lines give one break and nothing trails;
// an empty list gives an empty string.
std::u16string JoinLines(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? u"\r\n" : u"") + lines[i];
    return text;
}

} // namespace

std::u16string VbaErrorReport(const Spreadsheet::Vba::Error& error)
{
    return u"Error occurred: " + error.message + u"\r\n\r\nCurrent statement:\r\n" + JoinLines(error.statement) +
           u"\r\n\r\nCall stack:\r\n" + JoinLines(error.callStack);
}

CVbaErrorDlg::CVbaErrorDlg(const Spreadsheet::Vba::Error& error) : m_error(error)
{
    namespace V = VirtualForm;
    // Tops are negative and decrease down the dialog: the message at -350 lies above the statement
    // at -950 and the call stack at -1600.
    auto message = V::CreateTextBox(m_error.message, 100, -350, 4700, 250, true, false);
    m_statement = V::CreateTextBox(u"", 100, -950, 4700, 250, true, false);
    m_callStack = V::CreateList(u"List.CallStack");
    m_callStack->SetLeft(100);
    m_callStack->SetTop(-1600);
    m_callStack->SetWidth(4600);
    m_callStack->SetHeight(1050);
    m_close = V::CreateButton(u"Close", u"btnOK", 100, -2750, 1000, 300, true);
    V::SetButtonStyle(*m_close, 2);
    m_close->SetTabIndex(1);
    m_close->SetTabStop(true);
    m_copy = V::CreateButton(u"Copy", u"btnCopy", 1600, -2750, 1000, 300, true);
    m_copy->SetTabIndex(2);
    m_copy->SetTabStop(true);
    // Send at 1200 and Copy at 1600, each 1000 wide, would overlap; these left positions are
    // provisional, because Fill lays out the row anew.
    m_send = V::CreateButton(u"Send Report ...", u"btnSend", 1200, -2750, 1000, 300, false);
    V::SetButtonStyle(*m_send, 1);
    m_send->SetTabIndex(0);
    m_send->SetTabStop(true);
    // Holds a reference to each control shown. The labels and the message box have no member of
    // their own, so this list is what keeps them after the constructor.
    m_controls = {V::CreateLabel(u"Error occurred:", 100, -100, 1000, 200, 1),
                  message,
                  V::CreateLabel(u"Current statement:", 100, -700, 1500, 200, 1),
                  m_statement,
                  V::CreateLabel(u"Call Stack:", 100, -1300, 1000, 200, 1),
                  m_callStack,
                  m_close,
                  m_copy,
                  m_send};
    ListenToButton(*m_close);
    ListenToButton(*m_copy);
    ListenToButton(*m_send);
    // The report can be long: the window may be made larger.
    m_options.resizable = true;
}

CVbaErrorDlg::~CVbaErrorDlg() = default;

Spreadsheet::Vba::Controls::Button& CVbaErrorDlg::Button(const std::u16string& name) const
{
    if (Utils::EqualsNoCase(name, u"btnCopy"))
        return *m_copy;
    if (Utils::EqualsNoCase(name, u"btnSend"))
        return *m_send;
    // Any other name, btnOK included, yields Close.
    return *m_close;
}

void CVbaErrorDlg::Fill()
{
    if (!m_callStack->Rows())
        m_callStack->CreateRows();
    // Cleared first, so that a second Fill does not double the entries.
    m_callStack->Rows()->Clear();
    for (const std::u16string& entry : m_error.callStack)
        m_callStack->Rows()->Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ListItem>::Adopt(
            new Spreadsheet::Vba::Controls::ListItem(_st_variant(entry))));
    m_statement->SetText(JoinLines(m_error.statement));
    VirtualForm::CentreRow({m_close.Get(), m_send.Get(), m_copy.Get()}, 100, 4700, 100);
}

CRect CVbaErrorDlg::GetInitialRect() { return CentredInWorkArea(4900, 3200); }

int CVbaErrorDlg::OnInitDialog()
{
    Fill();
    CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(u"Error");
    return 0;
}

void CVbaErrorDlg::OnButtonClick(const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"btnCopy")) {
        Platform::Clipboard().SetText(VbaErrorReport(m_error));
    } else if (Utils::EqualsNoCase(name, u"btnOK")) {
        if (DialogWindow() && DialogWindow()->HasHandle())
            DialogWindow()->PostClose();
    } else if (Utils::EqualsNoCase(name, u"btnSend")) {
        Spreadsheet::Application& application = Spreadsheet::Application::Instance();
        // The page comes from the application's options; with no address set the click does
        // nothing.
        const std::u16string& url = application.GetOptions().vbaErrorUrl;
        if (!url.empty())
            application.FollowHyperlink(url);
    }
}

void CVbaErrorDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    // These are plain pointers: the references stay in m_controls, so the dialog must outlive
    // their use.
    for (const auto& control : m_controls)
        models.push_back(control.Get());
}

} // namespace WinLib
