#pragma once
// The user-interface defaults of a program that has a screen: pixels
// convert through the display's resolution.

#include "foundation/UserInterfaceDefaults.h"

namespace DrawingLib {

class CScreenDefaults : public Spreadsheet::Defaults::UserInterface {
public:
    int PixelsToHiEnglishX(int pixels) const override;
    int PixelsToHiEnglishY(int pixels) const override;
    // 0 x 0 when the bytes cannot be decoded.
    void PictureSize(std::span<const std::uint8_t> picture, int& width, int& height) const override;
};

// Registers CScreenDefaults as the process's user-interface defaults.
void InstallScreenDefaults();

} // namespace DrawingLib
