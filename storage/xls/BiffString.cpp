/*
 * Converts between UTF-16 text and the counted strings of XLS records: a count, a flags byte, then
 * characters of one or two bytes each. Assign chooses the width and notes it in WideFlag, which
 * ReadCharacters and Text later use to interpret the bytes. Count, flags and characters therefore
 * have to agree; Assign sets them together, and the write functions put them out as they stand.
 * The short and the long form differ only in the count, which has 8 or 16 bits.
 */
#include "storage/xls/BiffString.h"

#include "foundation/CodePages.h"
#include "storage/xls/StreamWrapper.h"

#include <algorithm>

namespace Xls {

// Adds to what out already holds and stops at the first zero character. The length is given in
// bytes: the four wide bytes 41 00 16 04 give U+0041 and U+0416.
void AppendXlText(std::u16string& out, const std::uint8_t* characters, std::size_t bytes, bool wide)
{
    if (wide) {
        // Only whole pairs are read. With 5 bytes the pairs at 0 and 2 are used and the last byte
        // is ignored.
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const char16_t unit = static_cast<char16_t>(characters[i] | (characters[i + 1] << 8));
            if (unit == 0)
                break;
            out.push_back(unit);
        }
        return;
    }
    // An 8-bit character is a 16-bit one whose high byte is zero, whatever
    // the code page: 0x80 is U+0080, not the code page's character.
    // Widened in place: appending the byte range would build a temporary
    // string for every text.
    const std::uint8_t* end = std::find(characters, characters + bytes, std::uint8_t{0});
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(end - characters));
    std::copy(characters, end, out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The result can be shorter than count, because the text ends at a zero character.
std::u16string CXlString::Text() const
{
    std::u16string text;
    AppendXlText(text, characters.data(), characters.size(), IsWide());
    return text;
}

namespace {

// Characters every code page writes as themselves.
bool XlsPlainAscii(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c > 0x7F || c == 0)
            return false;
    return true;
}

} // namespace

bool FitsEightBit(std::u16string_view text)
{
    if (XlsPlainAscii(text))
        return true;
    // A character above 0xFF cannot fit in one byte. A zero is refused too, so Assign stores a
    // text that holds one as wide.
    for (const char16_t c : text)
        if (c > 0xFF || c == 0)
            return false;
    // Characters from 0x80 to 0xFF must also survive the way to the ANSI code page and back. Under
    // code page 1251, for example, é comes back changed, so such a text is stored wide.
    return Utils::AnsiToWide(Utils::WideToAnsi(text)) == text;
}

CXlString CXlString::FromText(std::u16string_view text, std::uint16_t maxCount, bool forceWide, std::uint8_t flags)
{
    CXlString string;
    string.Assign(text, maxCount, forceWide, flags);
    return string;
}

void CXlString::Assign(std::u16string_view text, std::uint16_t maxCount, bool forceWide, std::uint8_t flagsGiven)
{
    // The limit counts UTF-16 units. As maxCount has 16 bits, the cast of the size to count below
    // loses nothing.
    text = text.substr(0, maxCount);
    flags = flagsGiven;
    count = static_cast<std::uint16_t>(text.size());
    characters.clear();
    // An empty text keeps the flags exactly as given, since there is no width to choose.
    if (text.empty())
        return;
    if (forceWide || !FitsEightBit(text)) {
        flags |= WideFlag;
        characters.resize(text.size() * 2);
        std::uint8_t* out = characters.data();
        // The low byte goes first, as AppendXlText expects: U+0416 becomes 16 04.
        for (const char16_t c : text) {
            *out++ = static_cast<std::uint8_t>(c);
            *out++ = static_cast<std::uint8_t>(c >> 8);
        }
        return;
    }
    // The flags passed in may contain WideFlag. Left set, it would make a reader expect two bytes
    // for each character.
    flags &= static_cast<std::uint8_t>(~WideFlag);
    // Most texts are plain ASCII: their bytes need no code page.
    if (XlsPlainAscii(text)) {
        characters.assign(text.begin(), text.end());
        return;
    }
    const std::string bytes = Utils::WideToAnsi(text);
    characters.assign(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> ReadCharacters(CComStreamWrapper& stream, std::uint16_t count, std::uint8_t flags)
{
    // The product needs 32 bits: 65535 wide characters take 131070 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(count) * ((flags & CXlString::WideFlag) ? 2 : 1);
    return stream.ReadBytes(bytes);
}

CXlString ReadShortXlString(CComStreamWrapper& stream)
{
    CXlString string;
    // Count and flags must be read before the characters, because together they give the number of
    // bytes to take.
    string.count = stream.ReadU8();
    string.flags = stream.ReadU8();
    string.characters = ReadCharacters(stream, string.count, string.flags);
    return string;
}

CXlString ReadXlString(CComStreamWrapper& stream)
{
    CXlString string;
    string.count = stream.ReadU16();
    string.flags = stream.ReadU8();
    string.characters = ReadCharacters(stream, string.count, string.flags);
    return string;
}

// Only the low 8 bits of the count are written, so the string must have been made with a maxCount
// of 255 or less. A count of 300 would go out as 44 with all its characters behind it.
void WriteShortXlString(CComStreamWrapper& stream, const CXlString& string)
{
    stream.WriteU8(static_cast<std::uint8_t>(string.count));
    stream.WriteU8(string.flags);
    stream.Write(string.characters.data(), static_cast<std::uint32_t>(string.characters.size()));
}

void WriteXlString(CComStreamWrapper& stream, const CXlString& string)
{
    stream.WriteU16(string.count);
    stream.WriteU8(string.flags);
    // The number of bytes comes from the buffer, not from count, so a string filled by hand must
    // keep the two in step.
    stream.Write(string.characters.data(), static_cast<std::uint32_t>(string.characters.size()));
}

} // namespace Xls
