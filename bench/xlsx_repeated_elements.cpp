// Each element a book can repeat, loaded through the xlsx storage's load
// driver and the rest of the program's open at n, 2n and 4n: a fill-down written as one shared formula,
// defined names, comments, shapes, one-row merges, a merge made again after
// many others, whole-column merges over a long sheet, colour scales with
// colours of their own, rules of the 2009 extensions with inline formats,
// rules over the whole sheet, one rule over many ranges, hyperlinks,
// single-column tables, and single-column tables beside a long column. The load of 4n
// should cost under six times the load of n (n log n or better); the
// "growth" counter of each run is its processor time against the smallest
// run's, and the fitted complexity closes each family.

#include "bench/Growth.h"
#include "bench/XlsxRepeatedBooks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace xlsx_repeated_elements_bench {

using namespace BenchRepeatedBooks;

void LoadRepeated(benchmark::State& state, const std::string& family, CPackageParts (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakePackage(make(n)), family + std::to_string(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Load(path);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    std::remove(path.c_str());
    BenchGrowth::Record(state, family, seconds, n);
}

#define REPEATED_LOAD(name, make, n)                                                 \
    void BM_Load##name(benchmark::State& state) { LoadRepeated(state, #name, make); } \
    BENCH_GROWTH(BM_Load##name, n)

REPEATED_LOAD(FillDown, FillDown, 20000);
REPEATED_LOAD(Names, Names, 10000);
REPEATED_LOAD(Comments, Comments, 10000);
REPEATED_LOAD(Shapes, Shapes, 5000);
REPEATED_LOAD(RowMerges, RowMerges, 20000);
REPEATED_LOAD(MergeMadeAgain, MergeMadeAgain, 20000);
REPEATED_LOAD(ColumnMerges, ColumnMerges, 1000);
REPEATED_LOAD(ColourScales, ColourScales, 75);
REPEATED_LOAD(ExtensionRules, ExtensionRules, 2500);
REPEATED_LOAD(SheetRules, SheetRules, 25);
REPEATED_LOAD(RuleRanges, RuleRanges, 5000);
REPEATED_LOAD(Hyperlinks, Hyperlinks, 25000);
REPEATED_LOAD(Tables, Tables, 250);
REPEATED_LOAD(LongTables, LongTables, 100);

} // namespace xlsx_repeated_elements_bench
