#pragma once
// A counted view of 8-bit (UTF-8) text, as the XML reader and the formula
// lexer hand it out. It owns nothing.

#include <cstdint>
#include <string>
#include <string_view>

namespace Utils {

class CStringRef {
public:
    constexpr CStringRef() = default;
    // A negative length, or a null pointer with a length, is refused.
    CStringRef(const char* data, int32_t length);
    // Text longer than the 32-bit length allows is refused.
    CStringRef(std::string_view text);

    const char* Data() const { return m_data; }
    int32_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    std::string_view View() const { return {m_data, static_cast<size_t>(m_length)}; }

    // The text decoded from UTF-8, however long; malformed bytes become U+FFFD.
    std::u16string ToWide() const;

    // Same length and same bytes, ASCII letters compared without case. False
    // for a null view or a null text.
    bool EqualsNoCase(const char* text) const;

    // The sub-view [offset, offset + length); a range outside the view throws
    // CAssertException.
    CStringRef Mid(int32_t offset, int32_t length) const;

    // Attribute value conversions of the XML book format. They check nothing:
    // every byte counts as a digit (byte - '0') in wrapping arithmetic, so
    // "70000" gives 4464 as a 16-bit value. An empty view gives 0.
    uint16_t ToUShort() const;
    uint8_t ToUChar() const;
    // A hyphen anywhere makes the result negative and adds nothing: "12-"
    // gives -12.
    int32_t ToInt() const;
    // True exactly when the first byte is '1'; "true" gives false.
    bool ToBool() const;

private:
    const char* m_data = nullptr;
    int32_t m_length = 0;
};

} // namespace Utils
