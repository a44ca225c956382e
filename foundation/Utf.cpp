#include "foundation/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Utils {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one sequence at bytes[i]; returns its length, or 0 when malformed.
size_t DecodeOne(std::string_view bytes, size_t i, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if (!IsContinuation(c))
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The length of the run of ASCII bytes that opens the text, taken eight
// bytes at a time: names, numbers and formulas are mostly nothing else.
size_t AsciiPrefix(std::string_view bytes)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & kHighBits)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Decodes bytes[from...] onto the end of `out`.
template <bool Strict>
bool Decode(std::string_view bytes, size_t from, std::u16string& out)
{
    out.reserve(bytes.size());
    for (size_t i = from; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = DecodeOne(bytes, i, cp);
        if (n == 0) {
            if constexpr (Strict)
                return false;
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += n;
    }
    return true;
}

} // namespace

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes)
{
    const size_t ascii = AsciiPrefix(bytes);
    std::u16string out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii < bytes.size() && !Decode<true>(bytes, ascii, out))
        return std::nullopt;
    return out;
}

std::u16string DecodeUtf8(std::string_view bytes)
{
    const size_t ascii = AsciiPrefix(bytes);
    std::u16string out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii < bytes.size())
        Decode<false>(bytes, ascii, out);
    return out;
}

size_t DecodedUtf8Length(std::string_view bytes)
{
    size_t length = AsciiPrefix(bytes);
    for (size_t i = length; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = DecodeOne(bytes, i, cp);
        length += n != 0 && cp >= 0x10000 ? 2 : 1;
        i += n != 0 ? n : 1;
    }
    return length;
}

void DecodeUtf8Into(std::string_view bytes, char16_t* out)
{
    const size_t ascii = AsciiPrefix(bytes);
    out = std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii), out);
    for (size_t i = ascii; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = DecodeOne(bytes, i, cp);
        if (n == 0) {
            *out++ = kReplacement;
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            *out++ = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += n;
    }
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace Utils
