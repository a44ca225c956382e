#include "tools/DialogWindow.h"

#include "foundation/Units.h"
#include "model/Application.h"
#include "model/vba/ControlData.h"
#include "platform/DisplayInfo.h"
#include "platform/SystemColors.h"

namespace WinLib {

namespace {

DialogWindowMaker& RegisteredMaker()
{
    static DialogWindowMaker maker;
    return maker;
}

MainWindowSource& RegisteredMainWindow()
{
    static MainWindowSource source;
    return source;
}

} // namespace

void SetDialogWindowMaker(DialogWindowMaker maker) { RegisteredMaker() = std::move(maker); }

std::unique_ptr<Platform::RealWindow> MakeDialogWindow(const Platform::RealWindowOptions& options)
{
    if (const DialogWindowMaker& maker = RegisteredMaker())
        return maker(options);
    return Platform::RealWindow::Create(options);
}

void SetMainWindowSource(MainWindowSource source) { RegisteredMainWindow() = std::move(source); }

const Platform::Window* MainWindow()
{
    const MainWindowSource& source = RegisteredMainWindow();
    return source ? source() : nullptr;
}

CRect PixelsToUnits(const Platform::IntRect& pixels)
{
    return {Utils::PixelsToHiEnglishX(pixels.left), -Utils::PixelsToHiEnglishY(pixels.top),
            Utils::PixelsToHiEnglishX(pixels.right), -Utils::PixelsToHiEnglishY(pixels.bottom)};
}

Platform::IntRect UnitsToPixels(const CRect& units)
{
    return {Utils::HiEnglishToPixelsX(units.left), Utils::HiEnglishToPixelsY(-units.top),
            Utils::HiEnglishToPixelsX(units.right), Utils::HiEnglishToPixelsY(-units.bottom)};
}

CRect CentredInWorkArea(int width, int height)
{
    const Platform::IntRect area = Platform::Display().WorkArea();
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    if (areaWidth <= 0 || areaHeight <= 0)
        return {};
    const int w = Utils::HiEnglishToPixelsX(width), h = Utils::HiEnglishToPixelsY(height);
    const int left = area.left + (areaWidth - w) / 2, top = area.top + (areaHeight - h) / 2;
    return PixelsToUnits({left, top, left + w, top + h});
}

CDialogWindow::CDialogWindow()
{
    m_options.title = Spreadsheet::Application::Instance().Caption();
    m_options.clientSize = {0, 0};
    m_options.position = {0, 0};
    SetPopupWindows(&m_popups);
}

CDialogWindow::~CDialogWindow()
{
    if (m_dialog && m_dialog->HasHandle())
        m_dialog->Close();
    if (GetWindow())
        Detach();
}

CRect CDialogWindow::GetInitialRect()
{
    const Platform::IntRect area = Platform::Display().WorkArea();
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return {};
    const int w = static_cast<int>(width * 0.75), h = static_cast<int>(height * 0.75);
    const int left = area.left + (width - w) / 2, top = area.top + (height - h) / 2;
    return PixelsToUnits({left, top, left + w, top + h});
}

bool CDialogWindow::MakeWindow(const Platform::Window* parent)
{
    if (m_dialog && m_dialog->HasHandle())
        m_dialog->Close();
    if (GetWindow())
        Detach();
    // The window made before may be the one whose callback is under way (a
    // form shown again from its own control's event): closed, it is let go
    // at the safe point, where nothing of it is on the stack.
    if (Spreadsheet::Application* application = Spreadsheet::Application::Existing(); m_dialog && application)
        application->Defer([gone = std::shared_ptr<Platform::RealWindow>(std::move(m_dialog))] {});
    Platform::RealWindowOptions options = m_options;
    options.owner = parent;
    m_dialog = MakeDialogWindow(options);
    if (!m_dialog)
        return false;
    OnInitDialog();
    return true;
}

bool CDialogWindow::Create(const Platform::Window* parent)
{
    m_modal = false;
    if (!MakeWindow(parent))
        return false;
    m_dialog->Show();
    return true;
}

int CDialogWindow::DoModal()
{
    m_modal = true;
    m_result = 0;
    if (!MakeWindow(MainWindow())) {
        m_modal = false;
        return -1;
    }
    m_dialog->RunModal();
    m_modal = false;
    return m_result;
}

bool CDialogWindow::EndDialog(int result)
{
    if (!m_dialog || !m_dialog->HasHandle())
        return false;
    m_result = result;
    if (m_modal)
        m_dialog->Close();
    else
        m_dialog->Hide();
    return true;
}

int CDialogWindow::OnInitDialog()
{
    if (!m_dialog)
        return 0;
    CFormImplDlg::OnInitDialog(*m_dialog);
    PlaceWindow(UnitsToPixels(GetInitialRect()));
    return 0;
}

void CDialogWindow::PlaceWindow(const Platform::IntRect& pixels)
{
    if (!m_dialog)
        return;
    m_dialog->Place({pixels.left, pixels.top}, {pixels.right - pixels.left, pixels.bottom - pixels.top});
    // A window of fixed size reports no size change of its own; the
    // content is laid out for the size it was given.
    OnSized(m_dialog->ClientSize(), Platform::ShowNormal);
}

void CDialogWindow::OnSized(Platform::IntSize clientSize, int showState)
{
    CFormImplDlg::OnSized(clientSize, showState);
    if (clientSize.cx >= 1 && clientSize.cy >= 1 && GetWindow())
        GetWindow()->Invalidate(nullptr, true);
}

void CDialogWindow::OnClose()
{
    CFormImplDlg::OnClose();
    if (GetWindow())
        Detach();
}

CDynamicDlg::CDynamicDlg() { SetBackgroundColor(Platform::GetSystemColor(Platform::kColorWindow)); }

void CDynamicDlg::ListenToButton(Spreadsheet::Vba::ControlData& button)
{
    m_buttons.emplace_back(&button);
    if (!IsSubscribed(&button.Sender()))
        Subscribe(&button.Sender(), true);
}

int CDynamicDlg::OnInitDialog()
{
    CDialogWindow::OnInitDialog();
    // A closed window took the subscriptions with it.
    for (const auto& button : m_buttons)
        if (!IsSubscribed(&button->Sender()))
            Subscribe(&button->Sender(), true);
    return 0;
}

} // namespace WinLib
