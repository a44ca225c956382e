/*
 * Makes pop-up windows through one replaceable provider, which callers reach with Popups(). By
 * default it wraps toolkit windows; SetPopups swaps in another, such as the headless one, which
 * records placement and visibility in plain fields. A headless port enters itself in its
 * provider's list when built and leaves it when destroyed, so the provider must outlive its ports.
 */
#include "platform/PopupPort.h"

#include "platform/RealWindow.h"

#include <algorithm>

namespace Platform {
namespace popup_port_detail {

class RealPopupPort final : public PopupPort {
public:
    explicit RealPopupPort(std::unique_ptr<RealWindow> window) : m_window(std::move(window)) {}
    Window& GetWindow() override { return *m_window; }
    void Place(IntPoint position, IntSize clientSize) override { m_window->Place(position, clientSize); }
    void Show() override { m_window->Show(); }
    void Hide() override { m_window->Hide(); }
    bool IsVisible() const override { return m_window->IsVisible(); }
    void Close() override { m_window->Close(); }

private:
    std::unique_ptr<RealWindow> m_window;
};

class RealPopupPorts final : public PopupPorts {
public:
    std::unique_ptr<PopupPort> Create(const Window& owner, PopupKind kind) override
    {
        RealWindowOptions options;
        options.kind = kind == PopupKind::Tooltip ? RealWindowKind::Tooltip : RealWindowKind::DropDown;
        options.owner = &owner;
        // One pixel until Place gives the real bounds.
        options.clientSize = {1, 1};
        std::unique_ptr<RealWindow> window = RealWindow::Create(options);
        if (!window)
            return nullptr;
        return std::make_unique<RealPopupPort>(std::move(window));
    }
    IntRect WorkArea(const Window& owner) const override { return WorkAreaNear(&owner); }
};

RealPopupPorts g_real;
PopupPorts* g_popups = &g_real;

} // namespace popup_port_detail

PopupPorts& Popups() { return *popup_port_detail::g_popups; }

// Null goes back to the built-in provider, so Popups() has something to refer to. Another provider
// must be replaced here before it is destroyed.
void SetPopups(PopupPorts* provider) { popup_port_detail::g_popups = provider ? provider : &popup_port_detail::g_real; }

HeadlessPopupPort::HeadlessPopupPort(HeadlessPopupPorts& ports, VirtualClock& clock, const Window& owner,
                                     PopupKind kind)
    : HeadlessWindow(clock, {0, 0}, {0, 0}, &owner), m_ports(ports), m_owner(owner), m_kind(kind)
{
    // Newest at the back, where Last() looks; the created count, unlike the list, does not go down
    // when a port dies.
    m_ports.m_ports.push_back(this);
    ++m_ports.m_created;
}

HeadlessPopupPort::~HeadlessPopupPort()
{
    auto& list = m_ports.m_ports;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void HeadlessPopupPort::Place(IntPoint position, IntSize clientSize)
{
    m_position = position;
    m_clientSize = clientSize;
}

std::unique_ptr<PopupPort> HeadlessPopupPorts::Create(const Window& owner, PopupKind kind)
{
    return std::make_unique<HeadlessPopupPort>(*this, m_clock, owner, kind);
}

} // namespace Platform
