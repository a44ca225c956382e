#pragma once
// Finds the validation rule that covers a cell. Every range a rule is
// registered under is kept with the order of its registration; the covering
// area registered last wins, so a rule added over part of another's area
// takes that part and leaves the rest of the first rule reachable. Areas are
// bucketed by sheet and by bands of rows so a lookup only looks at areas that
// can meet the cell's row.

#include "foundation/CellRange.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace Spreadsheet::Validation {

class Rule;

class AreaIndex {
public:
    void Add(std::uint16_t sheet, const _st_range& range, Rule* rule);
    // Forgets every area of the rule.
    void Remove(const Rule* rule);
    void Clear();
    // The rule of the last registered area that contains the cell, or null.
    Rule* Find(std::uint16_t sheet, _st_point cell) const;

private:
    static constexpr std::int32_t BandRows = 64;

    struct Area {
        _st_range range;
        Rule* rule;
        std::uint64_t order;
    };
    // Small areas by band of rows; areas spanning many bands (whole columns)
    // in one list of their own, so they are stored once.
    struct SheetAreas {
        std::map<std::int32_t, std::vector<Area>> bands;
        std::vector<Area> tall;
    };
    static constexpr std::int32_t TallBands = 16;

    // Where each rule's areas are kept (its sheet, and the band or TallList),
    // so that forgetting a rule visits its own lists, not every list of
    // every sheet.
    static constexpr std::int32_t TallList = -1;
    struct Place {
        std::uint16_t sheet;
        std::int32_t band;
        bool operator==(const Place&) const = default;
    };
    std::unordered_map<const Rule*, std::vector<Place>> m_places;

    std::map<std::uint16_t, SheetAreas> m_sheets;
    std::uint64_t m_next = 0;
};

} // namespace Spreadsheet::Validation
