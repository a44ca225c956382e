/*
 * Hands pixel conversion to the shared unit helpers and finds a picture's size by decoding it;
 * InstallScreenDefaults puts one such object in place for the process.
 */
#include "drawing/ScreenDefaults.h"

#include "foundation/SharedPtr.h"
#include "foundation/Units.h"
#include "platform/Picture.h"

namespace DrawingLib {

int CScreenDefaults::PixelsToHiEnglishX(int pixels) const { return Utils::PixelsToHiEnglishX(pixels); }
int CScreenDefaults::PixelsToHiEnglishY(int pixels) const { return Utils::PixelsToHiEnglishY(pixels); }

void CScreenDefaults::PictureSize(std::span<const std::uint8_t> picture, int& width, int& height) const
{
    const auto decoded = Platform::Picture::Decode(picture);
    width = decoded ? decoded->Width() : 0;
    height = decoded ? decoded->Height() : 0;
}

void InstallScreenDefaults()
{
    // The new object's own reference is given up only after the registration has taken one.
    auto* defaults = new CScreenDefaults();
    Spreadsheet::Defaults::UserInterface::SetInstance(defaults);
    defaults->Release(); // the registration holds its own reference
}

} // namespace DrawingLib
