/*
 * Keeps one shared manager, binds host windows to model windows, and computes rectangles on the
 * display's work area. The manager is made on first use unless one was registered before. A sample
 * or pre-made host has to be set before a window is allocated. The rectangle functions use no
 * manager state.
 */
#include "app/WindowManager.h"

#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "model/Window.h"
#include "platform/DisplayInfo.h"

namespace WinMgrLib {

namespace window_manager_detail {

std::shared_ptr<CAppWndManager>& Registered()
{
    static std::shared_ptr<CAppWndManager> manager;
    return manager;
}

Platform::IntRect WorkArea() { return Platform::Display().WorkArea(); }

} // namespace window_manager_detail

CAppWndManager& CAppWndManager::Instance()
{
    auto& registered = window_manager_detail::Registered();
    if (!registered)
        registered = std::make_shared<CAppWndManager>();
    return *registered;
}

void CAppWndManager::SetInstance(std::shared_ptr<CAppWndManager> manager)
{
    // Pointers and references from earlier calls stay valid only while another owner holds the old
    // manager.
    window_manager_detail::Registered() = std::move(manager);
}

CAppWndManager* CAppWndManager::Existing() { return window_manager_detail::Registered().get(); }

IBookWndHost* CAppWndManager::AllocWindow(Spreadsheet::Window& window)
{
    // A pre-made host serves one call and stays out of m_windows, so another owner must keep it
    // alive.
    std::shared_ptr<IBookWndHost> host = std::move(m_premade);
    m_premade.reset();
    if (!host) {
        Utils::Assert(m_sample != nullptr, u"AllocWindowImpl: Sample object is missing");
        host = m_sample->Clone();
        Utils::Assert(host && host->IsFrame(), u"OnWindowAllocated: Allocated window is not a frame");
        m_windows.push_back(host);
        // The newest clone becomes main, and ShowBookWindows leaves it alone.
        m_main = host.get();
    }
    Utils::Assert(host != nullptr, u"AllocWindow: Window was not allocated");
    host->SetModelWindow(&window);
    return host.get();
}

void CAppWndManager::ShowBookWindows(const Spreadsheet::Book& book, bool show)
{
    for (const auto& host : m_windows) {
        if (host.get() == m_main)
            continue;
        const Spreadsheet::Window* window = host->ModelWindow();
        if (window && window->GetBook() == &book)
            host->ShowHost(show);
    }
}

CRect CenterOnWorkArea(const CRect& rect)
{
    const Platform::IntRect area = window_manager_detail::WorkArea();
    if (area.right <= area.left || area.bottom <= area.top)
        return rect;
    const int areaWidth = Utils::PixelsToHiEnglishX(area.right - area.left);
    const int areaHeight = Utils::PixelsToHiEnglishY(area.bottom - area.top);
    const int width = rect.right - rect.left;
    const int height = rect.top - rect.bottom; // y up
    // In a 10000 by 8000 area, {0, 0, 4000, -3000} moves by 3000 and 2500 to {3000, -2500, 7000,
    // -5500}.
    const int dx = (areaWidth - width) / 2;
    const int dy = (areaHeight - height) / 2;
    return {rect.left + dx, rect.top - dy, rect.right + dx, rect.bottom - dy};
}

CRect WorkAreaRect(double fx, double fy)
{
    const Platform::IntRect area = window_manager_detail::WorkArea();
    if (area.right <= area.left || area.bottom <= area.top)
        return {};
    const int width = static_cast<int>((area.right - area.left) * fx);
    const int height = static_cast<int>((area.bottom - area.top) * fy);
    // Half of a 1000 by 800 pixel area at the origin is 500 by 400, placed at 250, 200.
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    // Screen y grows downward, so both vertical edges are negated.
    return {Utils::PixelsToHiEnglishX(left), -Utils::PixelsToHiEnglishY(top),
            Utils::PixelsToHiEnglishX(left + width), -Utils::PixelsToHiEnglishY(top + height)};
}

} // namespace WinMgrLib
