#pragma once
// The cells of several ranges that may overlap, as ranges that do not: a
// walk over them visits each cell once, at the cost of the cells, however
// many times the ranges repeat or cross one another.

#include "foundation/CellRange.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Utils {

// Ranges covering exactly the cells of the valid ranges given, none sharing
// a cell with another; ranges that share none are given back as they come.
std::vector<_st_range> DisjointRanges(const std::vector<_st_range>& ranges);
// The same, or none once the ranges made (or the spans read to make them)
// pass the bound: ranges that cross as a grid of lines have as many pieces
// as the grid has holes, which a caller walks another way (CRangeCover).
std::optional<std::vector<_st_range>> DisjointRangesUpTo(const std::vector<_st_range>& ranges, std::size_t most);

// Whether any of the valid ranges holds a cell, asked row by row down the
// sheet: each range is opened and closed once as the rows asked pass it,
// and a cell is answered in the log of the ranges. Asking a row above the
// last starts the sweep over.
class CRangeCover {
public:
    explicit CRangeCover(const std::vector<_st_range>& ranges);
    ~CRangeCover();
    CRangeCover(const CRangeCover&) = delete;
    CRangeCover& operator=(const CRangeCover&) = delete;
    bool Holds(std::int32_t row, std::int32_t column);

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};

} // namespace Utils
