#pragma once
// A control model's font laid over a font that already holds the
// user-interface default: only what the model font sets replaces a field.

#include "platform/Font.h"

namespace Spreadsheet::Vba {
class Font;
}

namespace VirtualControls {

// The size's set-mask: 0x2 takes the size as stored, else 0x1 takes it as
// twentieths of a point; without either the default size stays.
void ApplyModelFont(const Spreadsheet::Vba::Font& model, Platform::FontSpec& font);

} // namespace VirtualControls
