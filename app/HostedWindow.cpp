/*
 * Makes an invisible workbook window and ties it to a host from the window manager. The window is
 * made first because the host is allocated for it.
 */
#include "app/HostedWindow.h"

#include "vba/objects/Window.h"

namespace WinLib {

Spreadsheet::SharedPtr<Spreadsheet::Window> CreateHostedWindow(Spreadsheet::WindowServices& book)
{
    using Hosted = CWindow<VBE::CWindow<Spreadsheet::Window>>;
    auto window = Spreadsheet::SharedPtr<Hosted>::Adopt(new Hosted(&book));
    WinMgrLib::IBookWndHost* host = WinMgrLib::CAppWndManager::Instance().AllocWindow(*window);
    // A host that is not a Platform::Window becomes null here, which SetWindow asserts against.
    window->SetWindow(dynamic_cast<Platform::Window*>(host));
    window->SetVisible(false);
    return Spreadsheet::SharedPtr<Spreadsheet::Window>(window.Get());
}

} // namespace WinLib
