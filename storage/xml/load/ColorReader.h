#pragma once
// Reads a colour element (whatever the parent named it) into a whole new
// colour: attributes that are absent keep the automatic colour's values, not
// those the parent held before. No field is checked; drawing treats unknown
// kinds like the automatic colour.

#include "storage/xml/lib/ElementBase.h"
#include "foundation/NumberText.h"

#include "model/Color.h"

#include <cstdint>

namespace XmlStorage::Load::Impl {

template <class Parser>
class CColor : public CObject<Parser> {
public:
    CColor(Parser& parser, Spreadsheet::Color& color) : CObject<Parser>(parser), m_color(color) {}

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("Type"))
            m_color.Type = value.ToUChar();
        else if (name.EqualsNoCase("Val"))
            m_color.Val = static_cast<std::uint32_t>(value.ToInt());
        else if (name.EqualsNoCase("Clr"))
            m_color.Clr = static_cast<std::uint32_t>(value.ToInt());
        else if (name.EqualsNoCase("Alpha"))
            m_color.Alpha = value.ToUChar();
        else if (name.EqualsNoCase("Tint"))
            m_color.Tint = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("Shade"))
            m_color.Shade = value.ToInt();
        else if (name.EqualsNoCase("LumMod"))
            m_color.LumMod = value.ToInt();
        else if (name.EqualsNoCase("LumOff"))
            m_color.LumOff = value.ToInt();
    }

private:
    Spreadsheet::Color& m_color;
};

// Called right after the child's name was read.
template <class Parser>
Spreadsheet::Color ReadColor(Parser& parser)
{
    Spreadsheet::Color color;
    CColor<Parser> reader(parser, color);
    parser.ReadElement(reader);
    return color;
}

} // namespace XmlStorage::Load::Impl
