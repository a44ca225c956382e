#pragma once
// Unicode text on the system clipboard. When another program holds the
// clipboard, setting does nothing and getting reports false.

#include <string>
#include <string_view>

namespace Utils {

void SetClipboardText(std::u16string_view text);
// The clipboard's text into text ("" when it holds none); false when the
// clipboard cannot be opened.
bool GetClipboardText(std::u16string& text);
// The clipboard's text; "" when it holds none or cannot be opened.
std::u16string GetClipboardText();
bool IsClipboardTextAvailable();

} // namespace Utils
