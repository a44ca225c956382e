#pragma once
// Process-wide defaults of the user interface: the font of the program's own
// controls and the conversion of screen pixels to thousandths of an inch.
// The base answers without a screen (pixel conversions give 0); the windowing
// layer registers its own object at start with SetInstance.

#include "foundation/Object.h"

#include <cstdint>
#include <span>
#include <string>

namespace Spreadsheet::Defaults {

class UserInterface : public Object {
public:
    virtual std::u16string FontName() const { return u"Tahoma"; }
    virtual int FontSize() const { return 8; }
    virtual int SecondFontSize() const { return 9; }
    virtual int PixelsToHiEnglishX(int /*pixels*/) const { return 0; }
    virtual int PixelsToHiEnglishY(int /*pixels*/) const { return 0; }
    // The size in pixels of the picture held in the bytes.
    virtual void PictureSize(std::span<const std::uint8_t> /*picture*/, int& width, int& height) const
    {
        width = 0;
        height = 0;
    }

    // The registered object; a base object is made and registered when none is.
    static UserInterface& Instance();
    // Registers the object in place of the previous one (released), taking a
    // reference on it; null drops the registration. The registered object is
    // released at program exit.
    static void SetInstance(UserInterface* object);
};

} // namespace Spreadsheet::Defaults
