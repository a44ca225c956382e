#pragma once
// The colour element: every colour of the book is one empty element whose
// attributes are the fields that differ from the automatic colour. The
// parent chooses the element's name.

#include "model/Color.h"

#include <cstdint>

namespace XmlStorage::Save {

// The element itself, even for the automatic colour.
template <class Writer>
void WriteColorAlways(Writer& writer, const char* name, const Spreadsheet::Color& color)
{
    writer.WriteElement(name, [&] {
        if (color.Type != Spreadsheet::Color::Automatic)
            writer.WriteAttribute("Type", color.Type);
        if (color.Val != 0)
            writer.WriteAttribute("Val", static_cast<std::int32_t>(color.Val));
        if (color.Clr != 0)
            writer.WriteAttribute("Clr", static_cast<std::int32_t>(color.Clr));
        if (color.Alpha != 255)
            writer.WriteAttribute("Alpha", color.Alpha);
        if (color.Tint != 0.0)
            writer.WriteAttribute("Tint", color.Tint);
        if (color.Shade != 0)
            writer.WriteAttribute("Shade", color.Shade);
        if (color.LumMod != Spreadsheet::Color::LumModNotSet)
            writer.WriteAttribute("LumMod", color.LumMod);
        if (color.LumOff != 0)
            writer.WriteAttribute("LumOff", color.LumOff);
    });
}

// Nothing for the automatic colour, which is what a missing element reads as.
template <class Writer>
void WriteColor(Writer& writer, const char* name, const Spreadsheet::Color& color)
{
    if (!(color == Spreadsheet::Color()))
        WriteColorAlways(writer, name, color);
}

} // namespace XmlStorage::Save
