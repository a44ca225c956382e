#include "platform/CodePage.h"

#include "platform/Error.h"
#include "platform/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace Platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Five bytes have no character in 1252; the system tables carry them as the
// C1 controls of the same value, so every byte survives a round trip.
bool IsUnassigned1252(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

std::string IconvName(unsigned codePage)
{
    // The Mac code pages, which projects saved on a Mac use, go by their own
    // names in the system's converter.
    switch (codePage) {
    case kUtf8CodePage:
        return "UTF-8";
    case 10000:
        return "MACINTOSH";
    case 10007:
        return "MS-MAC-CYRILLIC";
    case 10029:
        return "MAC-CENTRALEUROPE";
    case 10079:
        return "MAC-IS";
    default:
        return "CP" + std::to_string(codePage);
    }
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from, unsigned codePage)
        : m_handle(iconv_open(to.c_str(), from.c_str()))
    {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            throw Error("Unsupported code page " + std::to_string(codePage));
    }
    ~Converter() { iconv_close(m_handle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of [in, in + inLeft) as it can and appends the output.
    // Returns 0 when all input was consumed, else the errno that stopped it.
    int Run(const char*& in, size_t& inLeft, std::string& out)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t result = iconv(m_handle, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
            out.append(buffer, dst);
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return errno;
        }
        // Flush any pending shift state.
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(m_handle, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst);
        return 0;
    }

private:
    iconv_t m_handle;
};

// Converters are kept per thread and code page: opening one costs far more
// than a short conversion.
Converter& CachedConverter(unsigned codePage, bool decode)
{
    thread_local std::map<std::pair<unsigned, bool>, std::unique_ptr<Converter>> cache;
    auto& slot = cache[{codePage, decode}];
    if (!slot) {
        const std::string name = IconvName(codePage);
        slot = decode ? std::make_unique<Converter>("UTF-16LE", name, codePage)
                      : std::make_unique<Converter>(name, "UTF-16LE", codePage);
    }
    return *slot;
}

void AppendUnit(std::string& utf16le, char16_t unit)
{
    utf16le.push_back(static_cast<char>(unit & 0xFF));
    utf16le.push_back(static_cast<char>(unit >> 8));
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage)
{
    // Plain ASCII reads the same in the ANSI and UTF-8 pages: widened as it
    // stands, sparing the converter's round trip for the short texts files
    // hold by the thousand.
    if ((codePage == kAnsiCodePage || codePage == kUtf8CodePage) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(bytes.begin(), bytes.end());
    // UTF-8 reads by the program's one rule, whose replacements the
    // converter's byte-by-byte recovery below would not match.
    if (codePage == kUtf8CodePage)
        return FromUtf8(bytes);
    Converter& converter = CachedConverter(codePage, true);
    std::string utf16le;
    utf16le.reserve(bytes.size() * 2);
    const char* in = bytes.data();
    size_t left = bytes.size();
    while (converter.Run(in, left, utf16le) != 0) {
        // An invalid or truncated sequence: replace its first byte and go on.
        const auto value = static_cast<unsigned char>(*in);
        AppendUnit(utf16le, codePage == kAnsiCodePage && IsUnassigned1252(value) ? value : kReplacement);
        ++in;
        --left;
    }
    std::u16string text(utf16le.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * i])
                                        | static_cast<unsigned char>(utf16le[2 * i + 1]) << 8);
    return text;
}

std::string EncodeCodePage(std::u16string_view text, unsigned codePage)
{
    Converter& converter = CachedConverter(codePage, false);
    std::string utf16le;
    utf16le.reserve(text.size() * 2);
    for (char16_t unit : text)
        AppendUnit(utf16le, unit);

    std::string out;
    out.reserve(text.size());
    const char* in = utf16le.data();
    size_t left = utf16le.size();
    while (converter.Run(in, left, out) != 0) {
        // A character the code page lacks, a lone surrogate or a pair cut at
        // the end: one replacement for the whole character.
        const size_t unitIndex = (utf16le.size() - left) / 2;
        const char16_t unit = text[unitIndex];
        size_t units = 1;
        if (IsHighSurrogate(unit) && unitIndex + 1 < text.size() && IsLowSurrogate(text[unitIndex + 1]))
            units = 2;
        if (codePage == kAnsiCodePage && IsUnassigned1252(unit))
            out.push_back(static_cast<char>(unit));
        else if (codePage == kUtf8CodePage)
            out += "\xEF\xBF\xBD";
        else
            out.push_back('?');
        in += 2 * units;
        left -= 2 * units;
    }
    return out;
}

} // namespace Platform
