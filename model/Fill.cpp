/*
 * Sets a fill's initial colours, replacing an automatic background once, at construction.
 */
#include "model/Fill.h"

namespace Spreadsheet {

// m_foreground can copy m_background because that member is declared, and so initialized, first.
Fill::Fill() : m_background(Color::FromRgb(ColorRefFromHex(0xFFFFFF))), m_foreground(m_background) {}

Fill::Fill(std::int32_t pattern, const Color& background, const Color& foreground)
    : m_pattern(pattern), m_background(background.Type == Color::Automatic ? foreground : background),
      m_foreground(foreground)
{
}

} // namespace Spreadsheet
