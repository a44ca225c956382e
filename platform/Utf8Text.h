#pragma once
// The program's UTF-16 text and the UTF-8 the toolkit, the C libraries and
// the files take. Every conversion to UTF-8 in the program is this one: an
// unpaired surrogate (a VBA ChrW(&HD800), a cell text cut between the halves
// of a pair) is written as U+FFFD and the rest of the text is kept. Bytes
// that are not UTF-8 (a file name in another encoding) read back as U+FFFD,
// one for each sequence cut short or byte that starts none, and the rest of
// the text is kept.

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(const char* text);
std::u16string FromUtf8(std::string_view bytes);

// The one reading of UTF-8 in the program, which every decoder steps by:
// the length of the well-formed sequence at bytes[i] with its code point in
// cp; or 0 with `malformed` the length of its longest start that could have
// begun one (at least 1). That start, or the lone byte, reads as one U+FFFD,
// the substitution the standard recommends, so a sequence cut short gives
// one replacement, not one per byte.
inline std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i, char32_t& cp, std::size_t& malformed)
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
    cp = lead & (0xFFu >> (length + 1));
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

} // namespace Platform
