/*
 * Checks, compares, slices and converts counted 8-bit text without owning it, so the bytes must
 * outlive each view. Bounds are asserted when a view is built or cut, while the numeric
 * conversions take any bytes and wrap. The narrow unsigned types share one digit loop; ToInt has
 * its own because it also handles hyphens.
 */
#include "foundation/StringRef.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"

#include <limits>

namespace Utils {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

CStringRef::CStringRef(const char* data, int32_t length) : m_data(data), m_length(length)
{
    Assert(length >= 0 && (data || length == 0), u"CStringRef: Invalid text range");
}

CStringRef::CStringRef(std::string_view text) : m_data(text.data()), m_length(static_cast<int32_t>(text.size()))
{
    Assert(text.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()), u"CStringRef: Text too long");
}

std::u16string CStringRef::ToWide() const { return DecodeUtf8(View()); }

bool CStringRef::EqualsNoCase(const char* text) const
{
    // A default view has null data, so it does not equal even "".
    if (!m_data || !text)
        return false;
    // Walks the zero-terminated text no further than the view's length + 1.
    for (int32_t i = 0; i < m_length; ++i)
        if (text[i] == '\0' || UpperAscii(m_data[i]) != UpperAscii(text[i]))
            return false;
    // Reached only after m_length non-zero bytes matched, so this index is at most the terminator;
    // a longer text fails here.
    return text[m_length] == '\0';
}

CStringRef CStringRef::Mid(int32_t offset, int32_t length) const
{
    // Compares against m_length - offset because offset + length could overflow.
    Assert(offset >= 0 && length >= 0 && offset <= m_length && length <= m_length - offset,
           u"CStringRef::Mid: Range outside the text");
    return CStringRef(m_data + offset, length);
}

// Narrows to T after every digit, which gives the same result as narrowing once at the end: "300"
// as uint8_t runs 3, 30, then 300 - 256 = 44.
template <typename T>
static T StringRefDigitsModulo(const char* data, int32_t length)
{
    // Unsigned arithmetic so that the wrap is defined for every width.
    uint32_t value = 0;
    for (int32_t i = 0; i < length; ++i)
        value = static_cast<T>(value * 10u + static_cast<uint32_t>(static_cast<unsigned char>(data[i]) - '0'));
    return static_cast<T>(value);
}

uint16_t CStringRef::ToUShort() const { return StringRefDigitsModulo<uint16_t>(m_data, m_length); }

uint8_t CStringRef::ToUChar() const { return StringRefDigitsModulo<uint8_t>(m_data, m_length); }

int32_t CStringRef::ToInt() const
{
    uint32_t value = 0;
    bool negative = false;
    for (int32_t i = 0; i < m_length; ++i) {
        if (m_data[i] == '-')
            negative = true;
        else
            value = value * 10u + static_cast<uint32_t>(static_cast<unsigned char>(m_data[i]) - '0');
    }
    // Negates while still unsigned, so wrapped values stay defined.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

bool CStringRef::ToBool() const { return m_length > 0 && m_data[0] == '1'; }

} // namespace Utils
