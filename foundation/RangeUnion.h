#pragma once
// The cells of several ranges that may overlap, as ranges that do not: a
// walk over them visits each cell once, at the cost of the cells, however
// many times the ranges repeat or cross one another.

#include "foundation/CellRange.h"

#include <vector>

namespace Utils {

// Ranges covering exactly the cells of the valid ranges given, none sharing
// a cell with another; ranges that share none are given back as they come.
std::vector<_st_range> DisjointRanges(const std::vector<_st_range>& ranges);

} // namespace Utils
