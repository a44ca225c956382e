#include "app/FormDialog.h"

#include "app/Application.h"

#include "model/Application.h"
#include "model/vba/Form.h"
#include "platform/Timeouts.h"

namespace WinLib {

namespace {

// The timer that stands for the message posted to run Activate from the
// loop, once the window is up.
constexpr int kActivateTimer = 3;

} // namespace

Platform::IntRect PlaceUserForm(const FormPlacement& placement)
{
    Platform::IntRect rect = placement.client;
    rect.right += placement.nonClient.cx;
    rect.bottom += placement.nonClient.cy;
    std::optional<Platform::IntRect> reference;
    if (placement.startUpPosition == 1)
        reference = placement.owner;
    else if (placement.startUpPosition == 2 || placement.startUpPosition == 3)
        reference = Platform::IntRect{0, 0, placement.screen.cx, placement.screen.cy};
    if (!reference || reference->right == 0 || reference->bottom == 0)
        return rect;
    const Platform::IntRect& ref = *reference;
    const int dx = (ref.right - ref.left - rect.right) / 2 + ref.left - 1;
    rect.left += dx;
    rect.right += dx;
    const int dy = (ref.bottom - ref.top - rect.bottom) / 2 + ref.top - 1;
    rect.top += dy;
    rect.bottom += dy;
    return rect;
}

CFormDlg::CFormDlg(Spreadsheet::Vba::Form* form, IFormEvents* events) : m_form(form), m_events(events)
{
    SetBackgroundColor(kFormBackground);
    // A user form's window keeps the size the form gives it.
    m_options.resizable = false;
}

void CFormDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    if (!m_form)
        return;
    for (const auto& control : *m_form)
        if (control)
            models.push_back(control.Get());
}

Platform::IntRect CFormDlg::Placement()
{
    FormPlacement placement;
    placement.client = UnitsToPixels(
        {m_form->Left(), m_form->Top(), m_form->Left() + m_form->Width(), m_form->Top() - m_form->Height()});
    placement.startUpPosition = m_form->StartUpPosition();
    const Platform::Window* owner = Options().owner;
    if (!owner)
        owner = MainWindow();
    if (owner) {
        const Platform::IntPoint origin = owner->ClientToScreen({0, 0});
        const Platform::IntSize size = owner->ClientSize();
        placement.owner = Platform::IntRect{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    }
    placement.screen = Platform::Display().ScreenSize();
    return PlaceUserForm(placement);
}

int CFormDlg::OnInitDialog()
{
    CDynamicDlg::OnInitDialog();
    Platform::RealWindow* window = DialogWindow();
    if (m_form && window) {
        if (m_form->SetMask() & Spreadsheet::Vba::SetMask_BackColor)
            SetBackgroundColor(m_form->BackColor());
        window->SetTitle(m_form->Caption());
        PlaceWindow(Placement());
        // The engine takes the form's controls again, now the window has
        // its size.
        Start();
        window->Show();
        m_activatePending = true;
        window->SetTimer(kActivateTimer, 0);
    }
    Spreadsheet::Application::Instance().SetEnableEvents(true);
    return 0;
}

void CFormDlg::OnTimer(int id)
{
    if (id != kActivateTimer) {
        CDynamicDlg::OnTimer(id);
        return;
    }
    if (Platform::Window* window = GetWindow())
        window->KillTimer(kActivateTimer);
    OnFormActivate();
}

int CFormDlg::OnFormActivate()
{
    if (!m_activatePending)
        return 0;
    m_activatePending = false;
    if (m_events)
        m_events->Activate();
    return 0;
}

bool CFormDlg::OnCloseRequest()
{
    // The close button pressed while another loop runs inside this form's
    // (a message box, another modal window): that loop runs no other code,
    // so the form's QueryClose does not run there and the form stays; the
    // user closes it again once that loop has ended.
    if (!OwnLoopIsInnermost())
        return false;
    return !m_events || m_events->QueryClose();
}

bool CFormDlg::OwnLoopIsInnermost() const
{
    if (Quillan::CApplication* application = Quillan::CApplication::Running())
        return application->CodeEvents().OwnLoopIsInnermost(m_ownLoopDepth);
    // No application of this program runs the code (a plain model
    // application): there is no DoEvents of its code that may stand deeper,
    // and any deeper loop runs no code of the form.
    return Platform::LoopDepth() <= m_ownLoopDepth;
}

} // namespace WinLib
