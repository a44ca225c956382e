#pragma once
// The toolkit's two default fonts: the user-interface font of its own
// controls and the text font of cells and text boxes. Heights are points;
// the text layers turn them into device heights when they make a font.

#include "platform/Font.h"

#include <string>

namespace DrawingLib {

// The face of the default text font.
std::u16string GetDefaultTextFace();

// Whether the running system is at least the given version of the platform
// the program was designed for: always so here, so the newer defaults hold.
bool IsWindowsVersionOrGreater(int minor);

} // namespace DrawingLib

namespace TextDrawingUtils {

// Fills the two fonts on the first call only; users call it first.
void InitDefaultFonts();
const Platform::FontSpec& UiFont();
const Platform::FontSpec& TextFont();

} // namespace TextDrawingUtils
