#pragma once
// The totals that comparison criteria ("<", "<=", ">", ">=") select from a
// summed area, taken over the criteria area's numbers and texts in order:
// a comparison meets a run of them at one end, so each run's total is
// kept once. A sum in sorted order equals the scan's, which adds in the
// area's order, only where no step of adding rounds; elsewhere the calls
// scan.

#include "formula/CallContext.h"
#include "formula/functions/CriteriaIndex.h"

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace FunctionFactory {

// Whole numbers below 2^53 in magnitude add up exactly in any order as
// long as the sum of their magnitudes stays below 2^53.
inline constexpr double kExactSumsBelow = 9007199254740992.0;

// The totals a run of sorted entries selects, from the first entries or
// up to the last ones; the place of the first error in the area's order
// stands for the whole.
struct CRunTotals {
    double sum = 0;
    uint32_t numbers = 0;
    uint32_t errorPlace = UINT32_MAX;
};

// The totals of every run at the start (prefix[i]: the first i entries) and
// at the end (suffix[i]: from entry i on) of one kind's sorted entries.
struct CSideTotals {
    std::vector<CRunTotals> prefix, suffix;
};

// What the scan meets at one place: the place's rank among its kind's
// sorted entries, and the summed cell there.
struct CPlaceSummand {
    double x = 0;
    uint32_t rank = 0;
    bool text = false;
    bool number = false, error = false;
};

// The totals an area of values gives over the runs of the sorted entries.
// They are kept only where every order of adding gives the scan's sum to
// the last bit: whole numbers whose magnitudes add up to less than 2^53,
// so that no step of any order of adding rounds. Elsewhere (fractions) a
// run's total is added place by place in the area's order, as the scan
// adds it, from what each place holds.
struct COrderedTotals {
    _st_ref values;
    bool exact = false;  // else the totals are added from places
    CAreaOffsets offsets;  // by place: a cell's position among the area's number and text cells in row order
    CSideTotals numbers, texts;
    std::vector<CPlaceSummand> places;  // by place, where not exact
};

// The totals of the entries ranked begin..end-1 among the numbers (or the
// texts), added in the area's order as the scan adds them.
CRunTotals TotalsInAreaOrder(const COrderedTotals& totals, bool texts, size_t begin, size_t end);

// The totals of values over the runs of the area's finite numbers and its
// texts, each sorted as the criteria index sorts them (numbers ascending,
// texts in lower case); null when a cell could not be read in this pass.
std::unique_ptr<COrderedTotals> BuildOrderedTotals(CCallContext& c, const _st_ref& area, const _st_ref& values);

// The totals one criteria area keeps, by summed area. They are made when a
// second sum asks for the same summed area, for a few areas at most: a
// summed area that moves with each formula (a relative reference) would
// otherwise keep a copy of the totals per formula.
class COrderedTotalsKept {
public:
    COrderedTotalsKept();
    ~COrderedTotalsKept();
    // The totals of values, kept or made now; null when the sum is to scan,
    // with stopped set when a cell could not be read in this pass.
    COrderedTotals* For(CCallContext& c, const _st_ref& area, const _st_ref& values, bool& stopped);

private:
    std::vector<std::unique_ptr<COrderedTotals>> m_made;
    std::set<std::tuple<uint16_t, int32_t, int32_t, int32_t, int32_t>> m_asked;  // asked for once
};

} // namespace FunctionFactory
