#pragma once
// Exact matches in a table's key column (or key row). When the book tells,
// through ILookupStamp, when values may have changed, the first search of a
// key line builds a hash index of it that later searches of the same line
// reuse until the stamp moves. Searches and index builds read the stored
// cells of the line only.

#include "formula/CallContext.h"
#include "formula/functions/ColumnRuns.h"
#include "formula/functions/CriteriaIndex.h"
#include "formula/functions/FunctionRef.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace FunctionFactory {

class CLookupCache;

// Offered by a book beside its cell values. The stamp must change whenever
// a value that a formula can read may have changed: a cell edit, and each
// new calculation pass (within a pass a formula's value is final once it
// was calculated; reading one not yet calculated stops the function).
// The indexes built over the book's cells are kept with it and go with it.
class ILookupStamp {
public:
    ILookupStamp();
    virtual ~ILookupStamp();
    ILookupStamp(const ILookupStamp&) = delete;
    ILookupStamp& operator=(const ILookupStamp&) = delete;

    virtual uint64_t LookupStamp() const = 0;

    CLookupCache& LookupCache() const { return *m_lookupCache; }
    // The indexes of the conditional functions' criteria, kept the same way.
    CCriteriaCache& CriteriaCache() const { return *m_criteriaCache; }
    // The running totals of columns read by ranges that grow down them.
    CColumnRunCache& ColumnRuns() const { return *m_columnRuns; }
    // Forgets every index (for tests and benchmarks).
    void ClearLookupIndexes() const;

private:
    std::unique_ptr<CLookupCache> m_lookupCache;
    std::unique_ptr<CCriteriaCache> m_criteriaCache;
    std::unique_ptr<CColumnRunCache> m_columnRuns;
};

// The keys of a table: cells (fixed, first..last) down a column when
// vertical, else across a row.
struct CKeyLine {
    uint16_t sheet = 0;
    int32_t fixed = 0;  // the column (vertical) or the row of the keys
    int32_t first = 0;
    int32_t last = -1;
    bool vertical = true;
};

// Whether FindExact searches for the value through an index: a number other
// than zero or a text other than the empty one. Zero, blank and Boolean
// values equal keys of other kinds (0 equals FALSE and an empty cell); they
// are searched key by key.
bool IndexedValue(const _st_variant& value);

// When a line's index is built: on its first search under a stamp, or on
// its second, the first walking the line. Searches of lines that each
// formula draws differently (a MATCH over the rows above its own) are
// walked as often as indexed, and a walk costs a fraction of a build.
enum class IndexFrom { FirstSearch, SecondSearch };

// The first position whose key equals the value by the lookup comparison;
// false when none does or the calculation must stop for a pending cell.
bool FindExact(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit,
               IndexFrom from = IndexFrom::FirstSearch);

// Approximate searches over sorted keys. The first search of a line under
// a stamp walks it as the search rule does; the second reads the line once,
// notes whether its keys are sorted for each kind of value looked up, and
// from then on a search of keys that are sorted bisects them. It finds what
// the walk finds: the first key equal to the value, else the last one below
// it before the first one above it.
enum class ESortedAnswer : uint8_t {
    Unavailable,  // walk the keys
    Stopped,      // a key is not calculated yet in this pass
    Found,
    NotFound,
};

// MATCH with match type 1, or -1 when descending (the first key equal to
// the value, else the last one above it before the first one below it):
// keys of another kind than the value are passed over. hit is the key's
// row (vertical) or column.
ESortedAnswer FindSortedMatch(CCallContext& c, const CKeyLine& line, const _st_variant& value, int32_t& hit,
                              bool descending = false);

// LOOKUP's vector form: keys and results are the lists of the lines'
// non-empty cells, paired in order; error keys are passed over and only
// the keys that have a result are searched. cell is the result's cell.
// LOOKUP's array form: the keys are every position of the line, and hit
// is the row (vertical) or column of the one the search ends at.
ESortedAnswer FindSortedTableLookup(CCallContext& c, const CKeyLine& keys, const _st_variant& value, int32_t& hit);

ESortedAnswer FindSortedLookup(CCallContext& c, const CKeyLine& keys, const CKeyLine& results, const _st_variant& value,
                               _st_address& cell);

// What functions work out from the numbers of one area alone: the numbers
// sorted ascending (to pick or rank among them), the modes, or FREQUENCY's
// data sorted (its gathering passes errors over, where the others fail).
enum class EAreaNumbers : uint8_t { Sorted, Modes, FrequencyData };

// The numbers of the kind for an area, as make works them out from the
// area's cells (false when it cannot: an error, a cell not calculated yet).
// Under a stamp they are kept, so that formulas filled down over one fixed
// area work them out once per pass. Null when make failed.
std::shared_ptr<const std::vector<double>> AreaNumbers(CCallContext& c, const _st_ref& area, EAreaNumbers kind,
                                                       CFunctionRef<bool(std::vector<double>&)> make);

// The values of an area's cells row by row, as make reads them (an operand
// of element-wise evaluation), kept the same way: formulas filled down over
// one fixed area read its cells once per pass. Null when make failed.
std::shared_ptr<const std::vector<_st_variant>> AreaValues(CCallContext& c, const _st_ref& area,
                                                           CFunctionRef<bool(std::vector<_st_variant>&)> make);

} // namespace FunctionFactory
