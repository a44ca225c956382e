/*
 * Stores a control's font and tells listeners when it really changes. Each setter here compares
 * the new value with the stored one, writes it only when they differ and then calls Changed, so a
 * listener reading the font during Font_Changed already sees the new value.
 */
#include "model/vba/Font.h"

#include "foundation/ObjectEvent.h"

#include "model/vba/AssignIfChanged.h"
#include "model/vba/TextCompare.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

Font::Font(const Font& other)
    : Spreadsheet::Object()
    , EventService::CSender()
    , m_name(other.m_name)
    , m_weight(other.m_weight)
    , m_height(other.m_height)
    , m_italic(other.m_italic)
    , m_underline(other.m_underline)
    , m_strikethrough(other.m_strikethrough)
    , m_charSet(other.m_charSet)
    , m_pitchAndFamily(other.m_pitchAndFamily)
    , m_flags(other.m_flags)
{
}

void Font::Changed()
{
    Spreadsheet::Object_Event<Font> event(this, Font_Changed);
    FireEvent(event);
}

void Font::SetName(const std::u16string& name)
{
    // A name that differs only in letter case is dropped: with "Arial" stored, setting "ARIAL"
    // keeps the old spelling and fires nothing.
    if (EqualsNoCase(name, m_name))
        return;
    m_name = name;
    Changed();
}

void Font::SetWeight(std::uint16_t weight) { if (AssignIfChanged(m_weight, weight)) Changed(); }
void Font::SetHeight(std::int32_t height) { if (AssignIfChanged(m_height, height)) Changed(); }
void Font::SetItalic(bool italic) { if (AssignIfChanged(m_italic, italic)) Changed(); }
void Font::SetUnderline(bool underline) { if (AssignIfChanged(m_underline, underline)) Changed(); }
void Font::SetStrikethrough(bool strikethrough) { if (AssignIfChanged(m_strikethrough, strikethrough)) Changed(); }
void Font::SetCharSet(std::uint16_t charSet) { if (AssignIfChanged(m_charSet, charSet)) Changed(); }
void Font::SetPitchAndFamily(std::uint8_t pitchAndFamily) { if (AssignIfChanged(m_pitchAndFamily, pitchAndFamily)) Changed(); }

bool Font::operator==(const Font& other) const
{
    // The flags take part although SetFlags fires no event, so two equal fonts can become unequal
    // without a Font_Changed.
    return EqualsNoCase(m_name, other.m_name) && m_weight == other.m_weight && m_height == other.m_height
        && m_italic == other.m_italic && m_underline == other.m_underline
        && m_strikethrough == other.m_strikethrough && m_charSet == other.m_charSet
        && m_pitchAndFamily == other.m_pitchAndFamily && m_flags == other.m_flags;
}

} // namespace Spreadsheet::Vba
