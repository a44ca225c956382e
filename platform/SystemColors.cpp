/*
 * Looks up fixed colours by system index, and maps a book's one-based colour numbers onto those
 * indexes, so that both lookups share one set of values.
 */
#include "platform/SystemColors.h"

#include <iterator>

namespace Platform {

std::uint32_t GetSystemColor(int index)
{
    switch (index) {
    case kColorMenu: return 0xF0F0F0;
    case kColorWindow: return 0xFFFFFF;
    case kColorWindowFrame: return 0x646464;
    case kColorWindowText: return 0x000000;
    // Blue is the high byte: red 0x00, green 0x78, blue 0xD7.
    case kColorHighlight: return 0xD77800;
    case kColorHighlightText: return 0xFFFFFF;
    case kColorButtonFace: return 0xF0F0F0;
    case kColorGrayText: return 0x6D6D6D;
    case kColorButtonText: return 0x000000;
    case kColorInfoBackground: return 0xE1FFFF;
    case kColorHotLight: return 0xCC6600;
    default: return 0x000000;
    }
}

std::uint32_t BookSystemColor(std::uint32_t number)
{
    static constexpr int kByNumber[] = {kColorInfoBackground, kColorInfoBackground, kColorButtonFace,
                                        kColorWindowFrame,    kColorMenu,           kColorHighlight,
                                        kColorHighlightText,  kColorWindow,         kColorWindowText};
    // Refusing 0 keeps the unsigned subtraction below from wrapping; 9 reads the last entry,
    // kByNumber[8].
    if (number < 1 || number > std::size(kByNumber))
        return 0;
    return GetSystemColor(kByNumber[number - 1]);
}

} // namespace Platform
