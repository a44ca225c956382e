/*
 * Looks an RGB colour up in two passes over the table: equality in every field first, then the
 * smallest RGB distance.
 */
#include "model/ColorMatch.h"

#include "foundation/Invalid.h"

#include <algorithm>
#include <cstdlib>

namespace Spreadsheet {

namespace {
int Distance(std::uint32_t a, std::uint32_t b)
{
    // Channel differences of 10, 30 and 5 give a distance of 30.
    return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}
} // namespace

std::uint32_t FindColor(const std::vector<Color>& table, const Color& color)
{
    constexpr std::uint32_t none = Utils::Invalid<std::uint32_t>;
    if (color.Type != Color::Rgb)
        return none;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == color)
            return static_cast<std::uint32_t>(i);
    std::uint32_t best = none;
    // Starting one above the limit lets a distance of 50 match and 51 fail.
    int bestDistance = NearestColorLimit + 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int distance = Distance(table[i].Clr, color.Clr);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

} // namespace Spreadsheet
