/*
 * Keeps clipboard text in process memory, either stored or rendered on request from a pending
 * offer, and holds the pointer to the clipboard in use. Setting, offering and clearing all end the
 * earlier offer before they touch the stored text.
 */
#include "platform/Clipboard.h"

namespace Platform {

bool IClipboard::OfferText(std::function<std::u16string()> render, std::function<void()> /*lost*/)
{
    return SetText(render ? render() : std::u16string());
}

void InMemoryClipboard::DropOffer()
{
    if (!m_render)
        return;
    m_render = nullptr;
    // Taken out first: the handler may offer again.
    auto lost = std::move(m_lost);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    m_lost = nullptr;
    if (lost)
        lost();
}

bool InMemoryClipboard::OfferText(std::function<std::u16string()> render, std::function<void()> lost)
{
    DropOffer();
    m_text.clear();
    m_hasText = false;
    m_render = std::move(render);
    m_lost = std::move(lost);
    return true;
}

bool InMemoryClipboard::SetText(std::u16string_view text)
{
    DropOffer();
    // Without a NUL, find gives npos and substr keeps everything; "ab\0cd" is stored as "ab".
    m_text.assign(text.substr(0, text.find(u'\0')));
    m_hasText = true;
    return true;
}

bool InMemoryClipboard::GetText(std::u16string& text)
{
    if (m_render) {
        // Rendered afresh on each call; the offer stays pending.
        const std::u16string rendered = m_render();
        text = rendered.substr(0, rendered.find(u'\0'));
        return true;
    }
    text = m_hasText ? m_text : std::u16string();
    return true;
}

void InMemoryClipboard::Clear()
{
    DropOffer();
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
