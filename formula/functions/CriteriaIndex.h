#pragma once
// Equality criteria of the conditional functions answered from an index of
// one area's values. Books often hold many formulas that test the same area,
// each for another key (a SUMIF per key over one key column): the first of
// them reads the area once into buckets by value, each distinct key's
// matching positions are verified once with the criteria's own test, and the
// totals of the values they select from another area are kept for the
// formulas that ask again. All of it lives until the book's lookup stamp
// moves (ILookupStamp), so that it holds the values of the current pass.

#include "formula/CallContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FunctionFactory {

class CCriteria;

// A position inside an area, as offsets from its top-left cell.
struct CAreaOffset {
    int32_t row = 0;
    int32_t column = 0;
};

using CAreaOffsets = std::vector<CAreaOffset>;

// The number cells among the positions a criterion selects in another area
// of the same shape, as SUMIF and AVERAGEIF read them; the first error in
// row order, when one is selected, stands for the whole.
struct CSelectedTotals {
    double sum = 0;
    uint32_t numbers = 0;
    bool hasError = false;
    _st_variant error;
};

enum class EIndexAnswer : uint8_t {
    Unavailable,  // the index does not serve this call: scan the cells
    Stopped,      // a cell is not calculated yet in this pass
    Answered,
};

// The indexes of one book with the answers they gave, kept by the book
// beside its lookup stamp.
class CCriteriaCache {
public:
    CCriteriaCache();
    ~CCriteriaCache();
    CCriteriaCache(const CCriteriaCache&) = delete;
    CCriteriaCache& operator=(const CCriteriaCache&) = delete;

    void Clear();
    // Off, every call scans the cells as it would without a stamp (for
    // tests and benchmarks that compare both ways).
    void SetEnabled(bool enabled);

    struct CState;

private:
    friend CState& StateOf(CCriteriaCache& cache);
    std::unique_ptr<CState> m_state;
};

// The positions of the area whose values meet the criteria, in row order.
EIndexAnswer IndexedMatches(CCallContext& c, const _st_ref& area, const CCriteria& criteria,
                            std::shared_ptr<const CAreaOffsets>& matches);

// The number of the area's cells that meet the criteria: an equality or a
// comparison "<", "<=", ">", ">=" with a number or a text (answered by a
// binary search over the area's values in order).
EIndexAnswer IndexedCount(CCallContext& c, const _st_ref& area, const CCriteria& criteria, double& count);

// The totals of the cells of values (the area's shape, from its own
// top-left cell) at the positions where the area meets the criteria.
EIndexAnswer IndexedTotals(CCallContext& c, const _st_ref& area, const CCriteria& criteria, const _st_ref& values,
                           CSelectedTotals& totals);

// For criteria over several areas of one shape, all of which must hold: the
// positions of the criterion that selects the fewest, as candidates, in
// row order; which one it was is set in driver, and the other criteria
// remain to be tested. Where a comparison takes part, the candidates are
// the positions where every criterion holds, and driver is kAllCriteriaMet.
constexpr size_t kAllCriteriaMet = SIZE_MAX;

EIndexAnswer IndexedCandidates(CCallContext& c, const std::vector<_st_ref>& areas,
                               const std::vector<CCriteria>& criteria, std::shared_ptr<const CAreaOffsets>& candidates,
                               size_t& driver);

// Whether the criteria other than the driver's hold at the offset of their
// areas.
bool OtherCriteriaMatch(CCallContext& c, const std::vector<_st_ref>& areas, const std::vector<CCriteria>& criteria,
                        size_t driver, const CAreaOffset& offset);

// The cell of an area at an offset; false when it lies outside the sheet.
bool CellAtAreaOffset(const _st_ref& area, const CAreaOffset& offset, _st_address& cell);

} // namespace FunctionFactory
