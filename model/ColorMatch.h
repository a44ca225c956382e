#pragma once
// Finding a colour in a colour table (a theme's palette), exactly or by the
// nearest RGB value, for writers that store palette indexes.

#include "model/Color.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet {

// The farthest an entry may lie, in the largest of the three byte
// differences, and still count as a match.
constexpr int NearestColorLimit = 50;

// For an RGB colour: the first entry equal in every field, else the entry
// whose RGB value lies nearest within the limit (the earlier one on a tie).
// None (all ones) for other kinds of colour and when nothing lies near.
std::uint32_t FindColor(const std::vector<Color>& table, const Color& color);

} // namespace Spreadsheet
