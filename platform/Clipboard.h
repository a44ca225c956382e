#pragma once
// The system clipboard as the program uses it: Unicode text only. Another
// program may hold the clipboard for a moment; operations then report false.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces the clipboard's contents with the text (up to its first zero
    // character). False when the clipboard cannot be opened.
    virtual bool SetText(std::u16string_view text) = 0;
    // The clipboard's text, or "" when it holds none. False when the
    // clipboard cannot be opened.
    virtual bool GetText(std::u16string& text) = 0;
    virtual bool HasText() = 0;

    // Offers text that is rendered only when someone asks for it; lost is
    // called once when another program (or another SetText) takes the
    // clipboard. False when the clipboard cannot be opened. The base renders
    // at once and never reports the loss.
    virtual bool OfferText(std::function<std::u16string()> render, std::function<void()> lost);
    // Whether the clipboard still holds this program's offer.
    virtual bool IsOwner() { return false; }
    // Empties the clipboard.
    virtual void Clear() {}
};

// Keeps the text in this process; the headless clipboard.
class InMemoryClipboard final : public IClipboard {
public:
    // Stands also for another program putting text there.
    bool SetText(std::u16string_view text) override;
    bool GetText(std::u16string& text) override;
    bool HasText() override { return m_hasText || static_cast<bool>(m_render); }
    bool OfferText(std::function<std::u16string()> render, std::function<void()> lost) override;
    bool IsOwner() override { return static_cast<bool>(m_render); }
    void Clear() override;

private:
    // Ends a pending offer and tells its owner.
    void DropOffer();

    std::u16string m_text;
    bool m_hasText = false;
    std::function<std::u16string()> m_render;
    std::function<void()> m_lost;
};

// The system clipboard of the desktop (the CLIPBOARD selection), serving
// offered text when another program asks for it; needs the toolkit to be
// initialised and its main loop to run. Null when there is no display.
std::unique_ptr<IClipboard> NewDesktopClipboard();

// The clipboard in use; a process-wide in-memory one until another is
// installed.
IClipboard& Clipboard();
// Installs a clipboard; null restores the in-memory one. Not owned.
void SetClipboard(IClipboard* clipboard);

} // namespace Platform
