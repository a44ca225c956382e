/*
 * Converts hexadecimal text to bytes, and bytes to and from XOR-scrambled text. Scramble and
 * Unscramble undo each other under the same key; HexToBytes reads the opposite digit order. The
 * two directions keep separate static buffers, so a result of one survives a call of the other.
 */
#include "storage/xml/lib/Scramble.h"

#include <string>

namespace XmlLib {

uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

std::vector<uint8_t> HexToBytes(Utils::CStringRef text)
{
    const std::string_view digits = text.View();
    std::vector<uint8_t> bytes(digits.size() / 2);
    for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = static_cast<uint8_t>(HexDigitValue(digits[2 * j]) << 4 | HexDigitValue(digits[2 * j + 1]));
    return bytes;
}

const char* Scramble(const uint8_t* plain, size_t count, const uint8_t* key, size_t keyLength)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Grows with the longest text: formulas and visibilities are short, and a
    // fixed buffer would have to refuse the rest.
    static std::string text;
    text.assign(2 * count, '\0');
    for (size_t j = 0, p = 0; j < count; ++j) {
        // The key is not touched when its length is 0, so its pointer may be null then.
        const uint8_t x = plain[j] ^ (keyLength ? key[p] : 0);
        // Plain 0x41 with key byte 0x0F gives 0x4E, written "E4".
        text[2 * j] = digits[x & 15];
        text[2 * j + 1] = digits[x >> 4];
        if (keyLength && ++p == keyLength)
            p = 0;
    }
    return text.c_str();
}

Utils::CStringRef Unscramble(Utils::CStringRef text, const uint8_t* key, size_t keyLength)
{
    static std::string bytes;
    const std::string_view digits = text.View();
    bytes.assign(digits.size() / 2, '\0');
    for (size_t j = 0, p = 0; j < bytes.size(); ++j) {
        // The first digit is the low nibble: "E4" gives 0x4E, and key byte 0x0F turns it back into
        // 0x41.
        const auto combined = static_cast<uint8_t>(HexDigitValue(digits[2 * j]) | HexDigitValue(digits[2 * j + 1]) << 4);
        bytes[j] = static_cast<char>(combined ^ (keyLength ? key[p] : 0));
        if (keyLength && ++p == keyLength)
            p = 0;
    }
    return Utils::CStringRef(bytes);
}

} // namespace XmlLib
