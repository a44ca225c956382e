#pragma once
// Windows that pop up beside a host window (drop-down lists, menus, colour
// pickers, tooltips). They never take the keyboard focus or activation
// from their host, which forwards keys and the wheel to them.
//
// On a display they are the toolkit's popup windows, transient for the
// host; without one, fake ports record where they were placed and whether
// they show, against a work area the test gives.

#include "platform/HeadlessWindow.h"
#include "platform/Window.h"

#include <memory>
#include <vector>

namespace Platform {

enum class PopupKind { DropDown, Tooltip };

class PopupPort {
public:
    virtual ~PopupPort() = default;
    // The window the popup's engine attaches to.
    virtual Window& GetWindow() = 0;
    // The client area's top-left corner on the screen and its size, pixels.
    virtual void Place(IntPoint position, IntSize clientSize) = 0;
    // Above every other window, without activation.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // The handler's OnClose, then the window is gone.
    virtual void Close() = 0;
};

class PopupPorts {
public:
    virtual ~PopupPorts() = default;
    // Null when no window can be made.
    virtual std::unique_ptr<PopupPort> Create(const Window& owner, PopupKind kind) = 0;
    // Screen pixels of the monitor the owner is on.
    virtual IntRect WorkArea(const Window& owner) const = 0;
};

// The provider in use: the toolkit's popups when a display can be opened,
// else none (no port is made). Not owned.
PopupPorts& Popups();
void SetPopups(PopupPorts* provider);

class HeadlessPopupPorts;

// A headless window that can be moved, sized, shown and hidden.
class HeadlessPopupPort : public PopupPort, public HeadlessWindow {
public:
    HeadlessPopupPort(HeadlessPopupPorts& ports, VirtualClock& clock, const Window& owner, PopupKind kind);
    ~HeadlessPopupPort() override;

    Window& GetWindow() override { return *this; }
    void Place(IntPoint position, IntSize clientSize) override;
    void Show() override { m_visible = true; }
    void Hide() override { m_visible = false; }
    bool IsVisible() const override { return m_visible && HasHandle(); }
    void Close() override { HeadlessWindow::Close(); }

    IntSize ClientSize() const override { return m_clientSize; }
    IntPoint ClientToScreen(IntPoint point) const override
    {
        return {point.x + m_position.x, point.y + m_position.y};
    }
    IntPoint ScreenToClient(IntPoint point) const override
    {
        return {point.x - m_position.x, point.y - m_position.y};
    }

    PopupKind Kind() const { return m_kind; }
    // Screen pixels.
    IntRect Bounds() const
    {
        return {m_position.x, m_position.y, m_position.x + m_clientSize.cx, m_position.y + m_clientSize.cy};
    }
    const Window& Owner() const { return m_owner; }

private:
    HeadlessPopupPorts& m_ports;
    const Window& m_owner;
    PopupKind m_kind;
    IntPoint m_position;
    IntSize m_clientSize;
    bool m_visible = false;
};

class HeadlessPopupPorts : public PopupPorts {
public:
    HeadlessPopupPorts(VirtualClock& clock, IntRect workArea) : m_clock(clock), m_workArea(workArea) {}

    std::unique_ptr<PopupPort> Create(const Window& owner, PopupKind kind) override;
    IntRect WorkArea(const Window& /*owner*/) const override { return m_workArea; }
    void SetWorkArea(IntRect area) { m_workArea = area; }

    // The ports alive, oldest first.
    const std::vector<HeadlessPopupPort*>& Ports() const { return m_ports; }
    HeadlessPopupPort* Last() const { return m_ports.empty() ? nullptr : m_ports.back(); }
    int Created() const { return m_created; }

private:
    friend class HeadlessPopupPort;

    VirtualClock& m_clock;
    IntRect m_workArea;
    std::vector<HeadlessPopupPort*> m_ports;
    int m_created = 0;
};

} // namespace Platform
