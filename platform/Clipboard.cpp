#include "platform/Clipboard.h"

namespace Platform {

bool InMemoryClipboard::SetText(std::u16string_view text)
{
    m_text.assign(text.substr(0, text.find(u'\0')));
    m_hasText = true;
    return true;
}

bool InMemoryClipboard::GetText(std::u16string& text)
{
    text = m_hasText ? m_text : std::u16string();
    return true;
}

void InMemoryClipboard::Clear()
{
    m_text.clear();
    m_hasText = false;
}

namespace {

InMemoryClipboard g_inMemory;
IClipboard* g_clipboard = &g_inMemory;

} // namespace

IClipboard& Clipboard() { return *g_clipboard; }

void SetClipboard(IClipboard* clipboard) { g_clipboard = clipboard ? clipboard : &g_inMemory; }

} // namespace Platform
