/*
 * Converts text between UTF-16 and UTF-8 in both directions. Malformed input does not fail: a lone
 * surrogate or a bad byte sequence becomes U+FFFD and the conversion goes on after it.
 */
#include "platform/Utf8Text.h"

#include <cstddef>

namespace Platform {

// The bytes are counted first and written into one string of that size: no
// growth check per byte, and plain text is narrowed unit by unit.
std::string ToUtf8(std::u16string_view text)
{
    const char16_t* const in = text.data();
    const std::size_t n = text.size();
    const auto pairAt = [&](std::size_t i) {
        return in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
    };
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (pairAt(i)) {
            length += 4;
            ++i;
        } else {
            length += 3;  // also a lone surrogate, written as the replacement
        }
    }
    std::string out(length, '\0');
    char* p = out.data();
    // Equal lengths mean every unit is below 0x80, since any other adds more bytes than units (a
    // pair makes 4 bytes from 2 units).
    if (length == n) {
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<char>(in[i]);
        return out;
    }
    // This pass must class units exactly as the counting pass did, because p is written without a
    // bounds check.
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = in[i];
        if (pairAt(i)) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // the replacement character
        }
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(const char* text)
{
    // Null counts as empty text; a string_view must not be built from it.
    return text ? FromUtf8(std::string_view(text)) : std::u16string();
}

std::u16string FromUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // Starting at 1 keeps the loop moving past a bad byte even if the call leaves this unset.
        std::size_t malformed = 1;
        const std::size_t length = Utf8SequenceAt(bytes, i, cp, malformed);
        if (length == 0) {
            out += u'\uFFFD';
            i += malformed;
        } else if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
            i += length;
        } else {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose top bits 0x3D give D83D and
            // low ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += length;
        }
    }
    return out;
}

} // namespace Platform
