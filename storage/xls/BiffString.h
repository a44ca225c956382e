#pragma once
// The BIFF8 string forms: ShortXLUnicodeString (8-bit count), XLUnicodeString
// (16-bit count) and XLUnicodeStringNoCch (count kept elsewhere). A record
// holds the characters as raw bytes with the count and the flags byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Xls {

class CComStreamWrapper;

struct CXlString {
    static constexpr std::uint8_t WideFlag = 0x01;

    std::uint16_t count = 0;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> characters;

    bool IsWide() const { return (flags & WideFlag) != 0; }
    // 16-bit characters as UTF-16LE, 8-bit ones as the low bytes of UTF-16
    // units (U+0000-U+00FF); the text ends at the first zero character.
    std::u16string Text() const;
    // The bytes Text() takes at most, as the book holds it (two a character).
    std::size_t HeldBytes() const { return characters.size() * (IsWide() ? 1 : 2); }

    // Encodes at most maxCount characters. 8-bit characters are written only
    // when every character comes back unchanged through the ANSI code page
    // (so C1 controls, which the code page lacks, do not turn into "?"), and
    // 16-bit ones otherwise or when forced. An empty text writes no
    // characters and leaves the flags as given.
    static CXlString FromText(std::u16string_view text, std::uint16_t maxCount, bool forceWide = false,
                              std::uint8_t flags = 0);
    // The same into this string, reusing its buffer: for a writer that
    // encodes texts by the hundred thousand one after another.
    void Assign(std::u16string_view text, std::uint16_t maxCount, bool forceWide = false, std::uint8_t flags = 0);
    bool operator==(const CXlString&) const = default;
};

// Appends the text of a string's character bytes as Text() reads them.
void AppendXlText(std::u16string& out, const std::uint8_t* characters, std::size_t bytes, bool wide);

// Reads the characters of a string whose count and flags are known.
std::vector<std::uint8_t> ReadCharacters(CComStreamWrapper& stream, std::uint16_t count, std::uint8_t flags);
// ShortXLUnicodeString and XLUnicodeString inside one record body.
CXlString ReadShortXlString(CComStreamWrapper& stream);
CXlString ReadXlString(CComStreamWrapper& stream);
void WriteShortXlString(CComStreamWrapper& stream, const CXlString& string);
void WriteXlString(CComStreamWrapper& stream, const CXlString& string);

// Whether 8-bit characters can carry the text without loss.
bool FitsEightBit(std::u16string_view text);

} // namespace Xls
