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
    if (length == n) {
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<char>(in[i]);
        return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = in[i];
        if (pairAt(i)) {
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

namespace {

// The length of the well-formed sequence at bytes[i] with its code point, or
// 0 with `malformed` the length of its longest start that could have begun
// one (at least 1): that start, or the lone byte, reads as one U+FFFD, the
// substitution the standard recommends.
std::size_t SequenceAt(std::string_view bytes, std::size_t i, char32_t& cp, std::size_t& malformed)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    malformed = 1;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    cp = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= bytes.size())
            return 0;
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
        cp = (cp << 6) | (c & 0x3F);
        malformed = k + 1;
    }
    return length;
}

} // namespace

std::u16string FromUtf8(const char* text)
{
    if (!text)
        return {};
    const std::string_view bytes(text);
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        std::size_t malformed = 1;
        const std::size_t length = SequenceAt(bytes, i, cp, malformed);
        if (length == 0) {
            out += u'\uFFFD';
            i += malformed;
        } else if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
            i += length;
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += length;
        }
    }
    return out;
}

} // namespace Platform
