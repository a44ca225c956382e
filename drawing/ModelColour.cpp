#include "drawing/ModelColour.h"

#include "model/Book.h"
#include "model/ColorResolution.h"
#include "model/Theme.h"
#include "platform/SystemColors.h"

namespace DrawingLib {
namespace model_colour_detail {

std::uint32_t SystemColour(std::uint32_t number)
{
    switch (number) {
    case Spreadsheet::Theme::SystemWindow: return Platform::GetSystemColor(Platform::kColorWindow);
    case Spreadsheet::Theme::SystemWindowText: return Platform::GetSystemColor(Platform::kColorWindowText);
    default: return 0;
    }
}

} // namespace model_colour_detail

std::uint32_t ResolveModelColour(const Spreadsheet::Book& book, const Spreadsheet::Color& colour)
{
    const Spreadsheet::Theme::Theme* theme = book.GetTheme();
    return theme ? Spreadsheet::Theme::ResolveColorRef(*theme, colour, &model_colour_detail::SystemColour) : 0;
}

} // namespace DrawingLib
