/*
 * Hands a model colour to the theme resolver together with the book's own theme and the platform
 * lookup that answers for system colours.
 */
#include "drawing/ModelColour.h"

#include "model/Book.h"
#include "model/ColorResolution.h"
#include "model/Theme.h"
#include "platform/SystemColors.h"

namespace DrawingLib {

std::uint32_t ResolveModelColour(const Spreadsheet::Book& book, const Spreadsheet::Color& colour)
{
    const Spreadsheet::Theme::Theme* theme = book.GetTheme();
    return theme ? Spreadsheet::Theme::ResolveColorRef(*theme, colour, &Platform::BookSystemColor) : 0;
}

} // namespace DrawingLib
