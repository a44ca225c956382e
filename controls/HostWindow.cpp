/*
 * Ties a real window to the form engine attached to it: the window is created, the engine
 * attaches, and on the way out the engine is detached before the window object is freed. The plain
 * window lives until Destroy, while the dialog is made, run and released within DoModal.
 */
#include "controls/HostWindow.h"

#include "foundation/Utf.h"
#include "model/Application.h"

namespace VirtualForm {

void InstallHostFailureHandler()
{
    Platform::SetCallbackFailureHandler([](const std::string& what) {
        Spreadsheet::Application::Instance().MsgBox(Utils::DecodeUtf8(what), 0, std::u16string());
    });
}

CFormImplWnd::~CFormImplWnd() { Destroy(); }

bool CFormImplWnd::Create(const Platform::RealWindowOptions& options)
{
    m_window = Platform::RealWindow::Create(options);
    if (!m_window)
        return false;
    m_window->Show();
    Attach(*m_window);
    return true;
}

void CFormImplWnd::Destroy()
{
    if (!m_window)
        return;
    if (m_window->HasHandle())
        m_window->Close();
    // Detach runs only while the engine still holds a window, and before the reset, which would
    // leave the engine's plain pointer dangling.
    if (GetWindow())
        Detach();
    m_window.reset();
}

CFormImplDlg::~CFormImplDlg()
{
    if (m_window && m_window->HasHandle())
        m_window->Close();
    if (GetWindow())
        Detach();
}

bool CFormImplDlg::OnInitDialog(Platform::Window& window)
{
    Attach(window);
    if (!GetFocusControl())
        MoveFocus(true);
    return false;
}

bool CFormImplDlg::OnEscape()
{
    if (Platform::Window* window = GetWindow())
        window->PostClose();
    return true;
}

bool CFormImplDlg::DoModal(const Platform::RealWindowOptions& options)
{
    m_window = Platform::RealWindow::Create(options);
    if (!m_window)
        return false;
    OnInitDialog(*m_window);
    m_window->RunModal();
    if (GetWindow())
        Detach();
    m_window.reset();
    return true;
}

} // namespace VirtualForm
