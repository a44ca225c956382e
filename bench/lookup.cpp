// The lookup workloads beside the side-by-side measuring tool: 10,000 exact
// VLOOKUPs into an unsorted 10,000-row table (build and full calculation,
// then one changed result cell), and approximate VLOOKUPs, MATCHes (keys
// ascending and descending) and LOOKUPs (vectors and table) into a sorted
// 100,000-row table. The book is the program's own, whose lookup stamp lets
// exact lookups keep their index between edits of other cells.

#include "bench/RealBook.h"

#include "foundation/Variant.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>


namespace {

constexpr int32_t kTableRows = 10000;
constexpr int32_t kSortedRows = 100000;
constexpr int32_t kApproximateLookups = 10000;

// An edit is the user's: it recalculates what depends on the cell at once,
// and moves the book's lookup stamp.
class CLookupBook : public BenchBooks::CRealBook {
public:
    void Edit(int32_t row, int32_t column, const _st_variant& value) { SetValue(row, column, value); }
};

// A = (n*7919) mod 10007, B = n; C = VLOOKUP((n*31) mod 10007, A$1:B$10000, 2, FALSE).
void BuildExact(CLookupBook& book)
{
    for (int32_t n = 1; n <= kTableRows; ++n) {
        book.SetValue(n - 1, 0, double((int64_t{n} * 7919) % 10007));
        book.SetValue(n - 1, 1, double(n));
        book.SetFormula(n - 1, 2,
                        "=VLOOKUP(" + std::to_string((int64_t{n} * 31) % 10007) + ",A$1:B$10000,2,FALSE)");
    }
}

// A = 2n, B = n: the sorted table.
void FillSortedKeys(CLookupBook& book)
{
    for (int32_t n = 1; n <= kSortedRows; ++n) {
        book.SetValue(n - 1, 0, double(2 * n));
        book.SetValue(n - 1, 1, double(n));
    }
}

// A = 2n, B = n; D = VLOOKUP(odd numbers spread over the keys, A$1:B$100000, 2).
void BuildSorted(CLookupBook& book)
{
    FillSortedKeys(book);
    for (int32_t n = 1; n <= kApproximateLookups; ++n)
        book.SetFormula(n - 1, 3,
                        "=VLOOKUP(" + std::to_string((int64_t{n} * 19997) % (2 * kSortedRows) + 1) +
                            ",A$1:B$100000,2)");
}

// The same sorted keys searched by approximate MATCH and by LOOKUP with a
// result vector, 2,000 of each: E = MATCH(x, A$1:A$100000), F = LOOKUP(x,
// A$1:A$100000, B$1:B$100000), both the row of the last key not above x.
constexpr int32_t kScannedLookups = 2000;

std::string SpreadKey(int32_t n) { return std::to_string((int64_t{n} * 19997) % (2 * kSortedRows) + 1); }

void BuildSortedMatch(CLookupBook& book)
{
    FillSortedKeys(book);
    for (int32_t n = 1; n <= kScannedLookups; ++n)
        book.SetFormula(n - 1, 4, "=MATCH(" + SpreadKey(n) + ",A$1:A$100000)");
}

void BuildSortedLookup(CLookupBook& book)
{
    FillSortedKeys(book);
    for (int32_t n = 1; n <= kScannedLookups; ++n)
        book.SetFormula(n - 1, 5, "=LOOKUP(" + SpreadKey(n) + ",A$1:A$100000,B$1:B$100000)");
}

// The table form of LOOKUP over the same keys: G = LOOKUP(x, A$1:B$100000).
void BuildSortedTableLookup(CLookupBook& book)
{
    FillSortedKeys(book);
    for (int32_t n = 1; n <= kScannedLookups; ++n)
        book.SetFormula(n - 1, 6, "=LOOKUP(" + SpreadKey(n) + ",A$1:B$100000)");
}

// Keys that descend, J = 2 * (100,001 - n), searched by MATCH type -1:
// H = MATCH(x, J$1:J$100000, -1), the row of the last key not below x.
void BuildDescendingMatch(CLookupBook& book)
{
    for (int32_t n = 1; n <= kSortedRows; ++n)
        book.SetValue(n - 1, 9, double(2 * (kSortedRows + 1 - n)));
    for (int32_t n = 1; n <= kScannedLookups; ++n)
        book.SetFormula(n - 1, 7, "=MATCH(" + SpreadKey(n) + ",J$1:J$100000,-1)");
}

// The value a built book must hold: C1 = VLOOKUP(31, ...) finds the key of
// row 7788; D1 = VLOOKUP(19998, ...) the last even key not above, 19998.
bool BuiltRight(const CLookupBook& book, bool exact)
{
    if (exact) {
        const _st_variant v = book.Value(0, 2);
        return v.IsNumber() && v.ToDouble() == 7788;
    }
    // E1, F1 and G1 search for 19998 as D1 does: row 9999; H1 finds the
    // descending key 19998 in row 90,002.
    bool any = false;
    for (int32_t column : {3, 4, 5, 6, 7}) {
        const _st_variant found = book.Value(0, column);
        if (found.IsEmpty())
            continue;
        if (!found.IsNumber() || found.ToDouble() != (column == 7 ? 90002 : 9999))
            return false;
        any = true;
    }
    return any;
}

template <void (*Build)(CLookupBook&)>
void BM_BuildAndCalculate(benchmark::State& state)
{
    for (auto _ : state) {
        auto book = std::make_unique<CLookupBook>();
        Build(*book);
        book->Open();
        state.PauseTiming();
        if (!BuiltRight(*book, Build == BuildExact))
            state.SkipWithError("wrong values after the build");
        book.reset();
        state.ResumeTiming();
    }
}

void BM_ExactChangedCell(benchmark::State& state)
{
    CLookupBook book;
    BuildExact(book);
    book.Open();
    // The formula that looks up the key of row 6.
    int32_t reader = 0;
    for (int32_t n = 1; n <= kTableRows && reader == 0; ++n)
        if ((int64_t{n} * 31) % 10007 == (int64_t{6} * 7919) % 10007)
            reader = n;
    double value = 6;
    for (auto _ : state) {
        value += 1;
        book.Edit(5, 1, value);  // B6
    }
    const _st_variant v = book.Value(reader - 1, 2);
    if (!BuiltRight(book, true) || !v.IsNumber() || v.ToDouble() != value)
        state.SkipWithError("wrong values after the changes");
}

} // namespace

BENCHMARK(BM_BuildAndCalculate<BuildExact>)->Name("BM_VlookupExactBuildAndCalculate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactChangedCell)->Name("BM_VlookupExactChangedCell")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndCalculate<BuildSorted>)->Name("BM_VlookupSortedBuildAndCalculate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndCalculate<BuildSortedMatch>)->Name("BM_MatchSortedBuildAndCalculate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndCalculate<BuildSortedLookup>)->Name("BM_LookupSortedBuildAndCalculate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndCalculate<BuildSortedTableLookup>)
    ->Name("BM_LookupTableSortedBuildAndCalculate")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndCalculate<BuildDescendingMatch>)
    ->Name("BM_MatchDescendingBuildAndCalculate")
    ->Unit(benchmark::kMillisecond);
