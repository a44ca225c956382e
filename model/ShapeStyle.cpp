/*
 * Maintains the line flags, announces style changes and converts border weights to drawn sizes. A
 * style subscribes to its current fill and relays that fill's change events, so a listener on the
 * style hears of new picture data too. Line setters send nothing.
 */
#include "model/ShapeStyle.h"

#include "foundation/ObjectEvent.h"
#include "foundation/Units.h"
#include "model/ShapeEvents.h"

namespace Spreadsheet::Shapes::Style {

using Spreadsheet::Shapes::EventTypes::ShapeStyle_Changed;

void Line::SetColor(const Color& color)
{
    m_color = color;
    // An automatic colour is stored but leaves the flags as they were.
    if (color.Type != Color::Automatic)
        m_flags &= ~(NoLine | DefaultLine | NotGiven);
}

void Line::SetNoLine(bool noLine)
{
    if (noLine)
        m_flags = (m_flags | NoLine) & ~(DefaultLine | NotGiven);
    else
        m_flags &= ~NoLine;
}

void Line::SetFlag(std::uint32_t bits, bool on)
{
    m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
}

void FillBlip::SetData(std::vector<std::uint8_t> data)
{
    m_data = std::move(data);
    FireEvent(Object_Event<Fill>(this, ShapeStyle_Changed));
}

Style::Style() : m_font(MakeShared<Font>()), m_line(MakeShared<Line>()) {}

void Style::SetFill(const SharedPtr<Fill>& fill)
{
    if (m_fill == fill)
        return;
    // The old fill is dropped first, or its later changes would still be relayed as this style's.
    Unsubscribe(m_fill.Get());
    m_fill = fill;
    Subscribe(m_fill.Get());
    FireChanged();
}

void Style::SetGeometry(std::int32_t geometry)
{
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    FireChanged();
}

bool Style::IsDefault() const
{
    const bool fontDefault = m_font->flags == 0 && m_font->size == 0 && m_font->Name().empty();
    const bool lineDefault = !m_line || (m_line->GetFlags() & Line::NotGiven) != 0;
    return m_geometry == DefaultGeometry && !m_fill && fontDefault && lineDefault;
}

void Style::OnEventFired(const EventService::CEvent& event)
{
    // The event is passed on unchanged, so it still carries the fill and not the style.
    if (event.GetId() == ShapeStyle_Changed)
        FireEvent(event);
}

void Style::FireChanged()
{
    FireEvent(Object_Event<Style>(this, ShapeStyle_Changed));
}

} // namespace Spreadsheet::Shapes::Style

namespace Spreadsheet::Defaults {

std::int32_t LineWidth(std::int32_t weight)
{
    int pixels = 0;
    switch (weight) {
    case 1:
    case 4:
        pixels = 1;
        break;
    case 2:
        pixels = 2;
        break;
    case 3:
        pixels = 3;
        break;
    default:
        // Weights other than 1 to 4 count as zero pixels.
        break;
    }
    return Utils::PixelsToHiEnglishX(pixels) + 1;
}

std::int32_t SmallControlSize()
{
    return Utils::PixelsToHiEnglishY(16);
}

} // namespace Spreadsheet::Defaults
