#pragma once
// The system clipboard as the program uses it: Unicode text only. Another
// program may hold the clipboard for a moment; operations then report false.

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
};

// Keeps the text in this process; the headless clipboard.
class InMemoryClipboard final : public IClipboard {
public:
    bool SetText(std::u16string_view text) override;
    bool GetText(std::u16string& text) override;
    bool HasText() override { return m_hasText; }
    void Clear();

private:
    std::u16string m_text;
    bool m_hasText = false;
};

// The clipboard in use; a process-wide in-memory one until another is
// installed.
IClipboard& Clipboard();
// Installs a clipboard; null restores the in-memory one. Not owned.
void SetClipboard(IClipboard* clipboard);

} // namespace Platform
