#include "platform/SystemColors.h"

namespace Platform {

std::uint32_t GetSystemColor(int index)
{
    switch (index) {
    case kColorMenu: return 0xF0F0F0;
    case kColorWindow: return 0xFFFFFF;
    case kColorWindowFrame: return 0x646464;
    case kColorWindowText: return 0x000000;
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

} // namespace Platform
