#pragma once
// The system colours the program draws with, from our own fixed table
// rather than the desktop theme, so that every machine shows the same
// picture. Indexes are the numbers the program's colour values carry
// (a system colour n is written 0x80000000 | n in files and in VBA).

#include <cstdint>

namespace Platform {

enum SystemColor : int {
    kColorMenu = 4,
    kColorWindow = 5,
    kColorWindowFrame = 6,
    kColorWindowText = 8,
    kColorHighlight = 13,
    kColorHighlightText = 14,
    kColorButtonFace = 15,
    kColorGrayText = 17,
    kColorButtonText = 18,
    kColor3dFace = kColorButtonFace,
    kColorInfoBackground = 24,
    kColorHotLight = 26,
};

// 0x00BBGGRR; indexes outside the table answer 0 (black).
std::uint32_t GetSystemColor(int index);

} // namespace Platform
