/*
 * Overwrites a prefilled font with the values a model font sets, leaving the other fields as they
 * were.
 */
#include "controls/ModelFont.h"

#include "model/vba/Font.h"

namespace VirtualControls {

void ApplyModelFont(const Spreadsheet::Vba::Font& model, Platform::FontSpec& font)
{
    if (!model.Name().empty())
        font.face = model.Name();
    // A weight at or below normal never thins a bold default.
    if (model.Weight() > 400)
        font.weight = 700;
    if (model.Italic())
        font.italic = true;
    if (model.Underline())
        font.underline = true;
    if (model.Strikethrough())
        font.strikeOut = true;
    if (model.Height() == 0)
        return;
    // With only 0x1 set, a stored 220 gives 220 / 20 = 11, and a remainder is dropped.
    if (model.Flags() & 0x2)
        font.height = model.Height();
    else if (model.Flags() & 0x1)
        font.height = static_cast<int>(static_cast<std::uint32_t>(model.Height()) / 20u);
}

} // namespace VirtualControls
