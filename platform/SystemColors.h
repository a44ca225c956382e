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

// The colour of a book's system-colour number (1 info background, 2 info
// background, 3 button face, 4 window frame, 5 menu, 6 highlight, 7
// highlight text, 8 window, 9 window text), as the program draws it;
// 0 (black) for any other number.
std::uint32_t BookSystemColor(std::uint32_t number);

} // namespace Platform
