#pragma once
// Running totals down one column from a fixed first row, for SUM, AVERAGE,
// MAX, MIN, COUNT and COUNTA of a single column. Formulas filled down over
// a range that grows with their row (MAX($B$1:B7)) would each read every
// row above them: the column's cells from the first row are kept as
// running totals instead, read further down as later formulas reach
// further, so that each formula reads only the rows it adds. They live
// until the book's lookup stamp moves (ILookupStamp), as the lookup
// indexes do.

#include "formula/CallContext.h"
#include "formula/functions/CriteriaIndex.h"

#include <cstdint>
#include <memory>

namespace FunctionFactory {

// What the non-empty cells of a column's rows hold, as the number lists
// read cells: the numbers, added in row order, with their extremes; every
// value (the empty text and errors too); the first error in row order.
struct CColumnTotals {
    double sum = 0;
    double largest = 0, smallest = 0;  // when numbers > 0
    uint32_t numbers = 0;
    uint32_t values = 0;
    bool hasError = false;
    _st_variant error;
};

// The running totals of one book, kept beside its lookup stamp.
class CColumnRunCache {
public:
    CColumnRunCache();
    ~CColumnRunCache();
    CColumnRunCache(const CColumnRunCache&) = delete;
    CColumnRunCache& operator=(const CColumnRunCache&) = delete;

    void Clear();
    // Off, every call walks the cells (for tests that compare both ways).
    void SetEnabled(bool enabled);

    struct CState;

private:
    friend CState& StateOf(CColumnRunCache& cache);
    std::unique_ptr<CState> m_state;
};

// The totals of an area one column wide. Unavailable leaves the call to
// walk the cells: no stamp, a short area, or the first formula reading the
// column from that row in this pass. Stopped: a cell is not calculated yet.
EIndexAnswer ColumnTotals(CCallContext& c, const _st_ref& area, CColumnTotals& totals);

} // namespace FunctionFactory
