#include "app/StartUp.h"

#include "app/AboutDialog.h"

#include "app/Application.h"
#include "proxies/ControlProxyFactory.h"
#include "proxies/ShapeMacros.h"
#include "app/FontConfiguration.h"
#include "app/Frame.h"
#include "app/OpenPackedBook.h"
#include "app/RibbonFactory.h"
#include "app/UserInterface.h"
#include "app/WindowManager.h"

#include "controls/ControlPainter.h"
#include "controls/HostWindow.h"
#include "drawing/Image.h"
#include "drawing/ScreenDefaults.h"
#include "foundation/ObjectEvent.h"
#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/DefaultCommandBars.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuEvents.h"
#include "model/Storage.h"
#include "vba/objects/ModuleObjects.h"
#include "platform/Font.h"
#include "platform/MessageDialog.h"
#include "platform/RealWindow.h"
#include "storage/xls/Storage.h"
#include "storage/xls/StyleImport.h"
#include "storage/xlsx/Storage.h"
#include "storage/xlsx/StylesPart.h"
#include "storage/xml/book/Storage.h"
#include "tools/GoalSeek.h"

#include <csignal>

namespace Quillan {

namespace start_up_detail {

void ShowMessage(const std::u16string& text)
{
    Spreadsheet::Application::Instance().MsgBox(text, 0, std::u16string());
}

} // namespace start_up_detail

CQuillanApp::CQuillanApp() { Platform::SetProgramClassName(kProgramClassName); }

CQuillanApp::~CQuillanApp() { UnsubscribeAll(); }

bool CQuillanApp::InitInstance()
{
    using namespace start_up_detail;
    // Before anything measures text: the faces workbooks name map to the
    // metric-compatible ones the program was laid out with.
    Platform::LoadFontConfigurationText(ProgramFontConfiguration());
    WinMgrLib::CAppWndManager::SetInstance(std::make_shared<WinMgrLib::CAppWndManager>());
    auto* application = new CApplication;
    application->programPath = m_programPath;
    Spreadsheet::Application::SetInstance(application);
    application->Release(); // the registration holds it
    WinLib::InstallUserInterface();
    ::Ribbon::CFactory::SetInstance(CstSharedPtr<::Ribbon::CFactory>(new Ribbon::CFactory));
    DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());

    // The workbook formats open books but the program offers only its own
    // format in its file dialogs.
    Xls::Register(*application);
    Xlsm::Register(*application);
    XmlStorage::Register(*application);
    // An .xls book keeps its theme as a small package of the xlsx format.
    Xls::Load::SetThemePackageReader(&Xlsm::Load::ThemePackage);

    // VBA's Range.GoalSeek solves through the program's goal seek.
    Tools::InstallGoalSeek();
    // Failures inside window callbacks are shown and the program goes on.
    VirtualForm::InstallHostFailureHandler();
    // Every control model and sheet shape gets its view from the program's factory.
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new ControlProxy::CFactory));

    // Every book the program opens, the first and any opened again later,
    // runs the macros of its sheets' shapes; the receivers of a closed
    // book's sheets go with the next book.
    application->bookOpened = [this](Spreadsheet::Book& book) {
        std::erase_if(m_shapeMacros,
                      [](const std::unique_ptr<CShapeMacros>& macros) { return macros->SubscriptionCount() == 0; });
        for (unsigned i = 0; i < book.GetSheets().Count(); ++i)
            if (Spreadsheet::Sheet* sheet = book.GetSheets().Item(i))
                m_shapeMacros.push_back(std::make_unique<CShapeMacros>(*sheet));
    };
    if (m_programPath.empty())
        OpenPackedBook();
    else
        OpenPackedBook(m_programPath);
    if (application->GetBooks().Count() == 0) {
        ShowMessage(u"Invalid file");
        return false;
    }
    if (CFrame* main = CFrames::Main()) {
        main->Show();
        main->FocusMainView();
    }
    m_desktopClipboard = Platform::NewDesktopClipboard();
    if (m_desktopClipboard)
        Platform::SetClipboard(m_desktopClipboard.get());
    CreateCommandBars();
    Spreadsheet::Menu::BuildContextBars(application->GetCommandBars(), application->GetFactory());
    Subscribe(&application->GetCommandBars());
    return true;
}

void CQuillanApp::Run()
{
    if (CFrames::Count() == 0)
        return;
    // Closes, quits and deletions asked while the program was in use are
    // carried out at the loop's top, where nothing holds what they free.
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    application.SetSafePointAtLoop(true);
    Platform::RunMainLoop([&application] { application.RunSafePoint(); });
    application.SetSafePointAtLoop(false);
}

int CQuillanApp::ExitInstance()
{
    WinMgrLib::CAppWndManager::SetInstance(nullptr);
    DrawingLib::Image::CPainter::SetInstance(nullptr);
    DrawingLib::CControlPainter::SetInstance(nullptr);
    DrawingLib::Image::ClearCustomImages();
    UnsubscribeAll();
    if (auto* application = dynamic_cast<CApplication*>(Spreadsheet::Application::Existing()))
        application->bookOpened = nullptr;
    m_shapeMacros.clear();
    // Frames first: their controls hold the books' windows and sheets.
    CFrames::Clear();
    VBE::ReleaseOpenBooks();
    Platform::SetClipboard(nullptr);
    m_desktopClipboard.reset();
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    Tools::UninstallGoalSeek();
    Spreadsheet::Application::SetInstance(nullptr);
    return 0;
}

bool CQuillanApp::ExecuteCommand(const std::u16string& name)
{
    if (!Utils::EqualsNoCase(name, u"qvrCmd.Help.About"))
        return false;
    ShowAboutBox();
    return true;
}

void CQuillanApp::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() != Spreadsheet::EventTypes::MenuControl_Execute)
        return;
    const auto& command = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Menu::Control>&>(event);
    if (const Spreadsheet::Menu::Control* control = command.Sender())
        ExecuteCommand(control->Tag());
}

AboutTexts MakeAboutTexts(const Spreadsheet::Book* book)
{
    AboutTexts texts;
    if (!book)
        return texts;
    const Spreadsheet::ProductInfo& product = book->Product();
    texts.lines = {product.product + u", " + product.version, product.further, product.copyright, product.company};
    texts.caption = u"About " + product.product;
    return texts;
}

void ShowAboutBox()
{
    CAboutDlg dialog(MakeAboutTexts(Spreadsheet::Application::Instance().ActiveBook()));
    dialog.DoModal();
}

int RunProgram()
{
    // A write past the file-size limit the program was started under (a
    // shell's ulimit, a quota) fails with EFBIG, which the save reports and
    // survives with the book still changed; the signal's own default would
    // end the program there and lose every edit held in memory.
    std::signal(SIGXFSZ, SIG_IGN);
    CQuillanApp app;
    const bool started = app.InitInstance();
    if (started)
        app.Run();
    app.ExitInstance();
    return started ? 0 : 1;
}

} // namespace Quillan
