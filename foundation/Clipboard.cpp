/*
 * Passes clipboard calls straight to the platform's clipboard object and keeps no state.
 */
#include "foundation/Clipboard.h"

#include "platform/Clipboard.h"

namespace Utils {

void SetClipboardText(std::u16string_view text) { Platform::Clipboard().SetText(text); }

bool GetClipboardText(std::u16string& text) { return Platform::Clipboard().GetText(text); }

std::u16string GetClipboardText()
{
    std::u16string text;
    // Whatever a failed read may have left in text is dropped.
    if (!GetClipboardText(text))
        text.clear();
    return text;
}

bool IsClipboardTextAvailable() { return Platform::Clipboard().HasText(); }

} // namespace Utils
