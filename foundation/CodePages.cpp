/*
 * Converts between UTF-16 and 8-bit text by handing the platform a code page. The view overloads
 * cut the text at its first zero, as the pointer overloads do by nature. Only WideToMultiByte
 * turns a Platform::Error into CAssertException; the other conversions let it through.
 */
#include "foundation/CodePages.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstring>

namespace Utils {
namespace {

// Without a zero, find gives npos and substr keeps the whole text.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }
std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

} // namespace

std::u16string AnsiToWide(const char* text)
{
    return text ? Platform::DecodeCodePage(text, Platform::kAnsiCodePage) : std::u16string();
}

std::u16string AnsiToWide(std::string_view text)
{
    return Platform::DecodeCodePage(UpToZero(text), Platform::kAnsiCodePage);
}

std::string WideToAnsi(const char16_t* text)
{
    return text ? Platform::EncodeCodePage(text, Platform::kAnsiCodePage) : std::string();
}

std::string WideToAnsi(std::u16string_view text)
{
    return Platform::EncodeCodePage(UpToZero(text), Platform::kAnsiCodePage);
}

std::string WideToMultiByte(const char16_t* text, unsigned codePage)
{
    if (!text)
        return "(NULL)";
    return WideToMultiByte(std::u16string_view(text), codePage);
}

std::string WideToMultiByte(std::u16string_view text, unsigned codePage)
{
    try {
        return Platform::EncodeCodePage(UpToZero(text), codePage);
    } catch (const Platform::Error& error) {
        throw CAssertException(u"WideToMultiByte: " + DecodeUtf8(error.what()));
    }
}

size_t CopyToAnsiBuffer(std::u16string_view text, char* buffer, size_t size)
{
    if (size == 0)
        return 0;
    const std::string ansi = WideToAnsi(text);
    // One byte is kept for the terminator: with size 4, "abcdef" is stored as "abc" and 3 is
    // returned. The size of 0 had to leave earlier, since size - 1 would wrap round.
    const size_t count = std::min(ansi.size(), size - 1);
    std::memcpy(buffer, ansi.data(), count);
    buffer[count] = '\0';
    return count;
}

} // namespace Utils
