/*
 * Keeps the two default font specs in one function-local static, which InitDefaultFonts fills on
 * its first call and the two accessors return by reference. Both specs start from the same stock
 * values and differ only in face and height. An accessor called before InitDefaultFonts returns a
 * spec without these settings.
 */
#include "drawing/DefaultFonts.h"

namespace DrawingLib {

bool IsWindowsVersionOrGreater(int /*minor*/) { return true; }

std::u16string GetDefaultTextFace()
{
    // The version test returns true for every argument, so the face is Calibri.
    static const std::u16string face = IsWindowsVersionOrGreater(0) ? u"Calibri" : u"Arial";
    return face;
}

} // namespace DrawingLib

namespace TextDrawingUtils {
namespace default_fonts_detail {

struct DefaultFonts {
    bool filled = false;
    Platform::FontSpec ui;
    Platform::FontSpec text;
};

DefaultFonts& Fonts()
{
    static DefaultFonts fonts;
    return fonts;
}

} // namespace default_fonts_detail

void InitDefaultFonts()
{
    default_fonts_detail::DefaultFonts& fonts = default_fonts_detail::Fonts();
    if (fonts.filled)
        return;
    fonts.filled = true;
    // The stock interface font: regular weight, upright, no decorations.
    Platform::FontSpec stock;
    stock.weight = 400;
    fonts.ui = stock;
    fonts.text = stock;
    fonts.text.face = DrawingLib::GetDefaultTextFace();
    fonts.text.height = 10;
    fonts.ui.face = u"Segoe UI";
    fonts.ui.height = 8;
}

const Platform::FontSpec& UiFont() { return default_fonts_detail::Fonts().ui; }
const Platform::FontSpec& TextFont() { return default_fonts_detail::Fonts().text; }

} // namespace TextDrawingUtils
