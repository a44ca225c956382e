#pragma once
// Dialog windows without a display: a real-window stand-in over the
// headless window, whose modal run plays a script and then ends as a user
// closing the window would.

#include "tools/DialogWindow.h"

#include "platform/Canvas.h"
#include "platform/HeadlessWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialog_test {

class CScriptedWindow : public Platform::RealWindow {
public:
    // The placed position and size are not taken from the options here; they keep their defaults
    // until Place is called.
    CScriptedWindow(Platform::VirtualClock& clock, const Platform::RealWindowOptions& options,
                    std::vector<std::string>& log, std::function<void(CScriptedWindow&)> modalScript)
        : options(options), m_window(clock, options.clientSize, options.position, options.owner), m_log(log),
          m_modalScript(std::move(modalScript)), m_title(options.title)
    {
    }

    // Window.
    void SetHandler(Platform::WindowHandler* handler) override
    {
        // Kept here as well as in the headless window, because RequestClose and PaintPlaced call
        // the handler directly.
        m_handler = handler;
        m_window.SetHandler(handler);
    }
    bool HasHandle() const override { return m_window.HasHandle(); }
    // The size last given to Place, which can differ from that of the headless window.
    Platform::IntSize ClientSize() const override { return m_size; }
    void Invalidate(const Platform::IntRect* rect, bool erase) override { m_window.Invalidate(rect, erase); }
    void Validate() override { m_window.Validate(); }
    void SetCapture() override { m_window.SetCapture(); }
    void ReleaseCapture() override { m_window.ReleaseCapture(); }
    bool HasCapture() const override { return m_window.HasCapture(); }
    void SetCursor(std::uint32_t cursorId) override { m_window.SetCursor(cursorId); }
    Platform::IntPoint CursorPosition() const override { return m_window.CursorPosition(); }
    void SetTimer(int id, int intervalMs) override { m_window.SetTimer(id, intervalMs); }
    void KillTimer(int id) override { m_window.KillTimer(id); }
    Platform::IntPoint ClientToScreen(Platform::IntPoint point) const override
    {
        // For a window placed at (100, 50), the client point (5, 5) is (105, 55) on the screen;
        // ScreenToClient takes the same offset off again.
        return {point.x + m_position.x, point.y + m_position.y};
    }
    Platform::IntPoint ScreenToClient(Platform::IntPoint point) const override
    {
        return {point.x - m_position.x, point.y - m_position.y};
    }
    bool HasFocus() const override { return m_window.HasFocus(); }
    const Platform::Window* TopLevel() const override { return this; }
    // The window stays open until RunPostedClose is called, by RunModal or by the test itself.
    void PostClose() override { m_window.PostClose(); }

    // RealWindow.
    void Show() override
    {
        m_visible = true;
        m_log.push_back("show");
    }
    // Runs the script inside the call and returns with the window closed, so the caller goes on as
    // after a real modal loop. Without a script the window simply closes.
    void RunModal() override
    {
        m_log.push_back("modal");
        m_visible = true;
        if (m_modalScript)
            m_modalScript(*this);
        // A button pressed by the script may only have posted a close; this carries it out. The
        // handle is checked because the script may have closed the window already.
        if (m_window.HasHandle())
            m_window.RunPostedClose();
        // Still open means that the script did not end the dialog, so it ends as if the user had
        // closed it.
        if (m_window.HasHandle())
            Close();
        m_log.push_back("modal ended");
    }
    void Close() override
    {
        // A second Close does nothing, so "close" is logged once for a window.
        if (m_window.HasHandle()) {
            m_log.push_back("close");
            m_window.Close();
        }
    }
    unsigned long NativeId() const override { return 0; }
    Platform::IntPoint ScreenPosition() const override { return m_position; }
    void Place(Platform::IntPoint position, Platform::IntSize clientSize) override
    {
        m_position = position;
        m_size = clientSize;
    }
    void Hide() override
    {
        m_visible = false;
        m_log.push_back("hide");
    }
    bool IsVisible() const override { return m_visible; }
    void SetTitle(const std::u16string& title) override { m_title = title; }
    std::u16string Title() const override { return m_title; }
    int GetShowState() const override { return 0; }
    void SetShowState(int) override {}

    // The user's close button: the handler may refuse.
    bool RequestClose()
    {
        // A refusal returns false and leaves the window open; with no handler set, nothing can
        // refuse.
        if (m_handler && !m_handler->OnCloseRequest())
            return false;
        Close();
        return true;
    }
    Platform::HeadlessWindow& Headless() { return m_window; }
    // Paints through the handler onto a white image of the size the dialog
    // placed its window at (the headless window keeps its first size).
    Platform::ImageSurface PaintPlaced()
    {
        Platform::ImageSurface image(m_size.cx, m_size.cy);
        image.Fill(0xFFFFFFFF);
        // Without a handler or an open window the image stays white.
        if (m_handler && m_window.HasHandle()) {
            auto canvas = Platform::Canvas::ForImage(image);
            m_handler->OnPaint(*canvas);
        }
        return image;
    }

    Platform::RealWindowOptions options;

private:
    Platform::HeadlessWindow m_window;
    std::vector<std::string>& m_log;
    Platform::WindowHandler* m_handler = nullptr;
    std::function<void(CScriptedWindow&)> m_modalScript;
    std::u16string m_title;
    Platform::IntPoint m_position;
    Platform::IntSize m_size;
    bool m_visible = false;
};

// Installs the stand-in windows for the fixture's life and keeps them.
class CScriptedWindows {
public:
    CScriptedWindows()
    {
        // The maker holds a pointer to this object, so the object must stay where it is while
        // installed.
        WinLib::SetDialogWindowMaker([this](const Platform::RealWindowOptions& options) {
            // The script is copied into the window, so a later change to modalScript affects only
            // windows made after it.
            auto window = std::make_unique<CScriptedWindow>(clock, options, log, modalScript);
            made.push_back(window.get());
            log.push_back("made");
            return std::unique_ptr<Platform::RealWindow>(std::move(window));
        });
    }
    ~CScriptedWindows() { WinLib::SetDialogWindowMaker({}); }

    Platform::VirtualClock clock;
    std::vector<std::string> log;
    std::vector<CScriptedWindow*> made; // owned by their dialogs
    std::function<void(CScriptedWindow&)> modalScript;
};

} // namespace dialog_test
