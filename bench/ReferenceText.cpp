// Reference-to-text: formula text, the formula bar and every cell list print
// references, so printing must stay cheap.

#include "foundation/CellReference.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<_st_ref> SampleReferences()
{
    // Gives 66 references, 64 areas and then a span of rows and a span of columns, so that one
    // pass meets each shape. The areas widen by i % 3 columns, and i = 0 gives a single cell.
    std::vector<_st_ref> refs;
    for (int i = 0; i < 64; ++i) {
        _st_ref r(0, i * 997 % 1000000, i * 997 % 1000000 + i, i * 37 % 16000, i * 37 % 16000 + i % 3);
        // The mask keeps the counter to the bits of AllAbsolute, which varies the absolute marks
        // without disturbing other flags.
        r.flags = static_cast<uint8_t>(_st_ref::KindArea | ((i * 0x10) & _st_ref::AllAbsolute));
        refs.push_back(r);
    }
    refs.push_back(_st_ref::EntireRows(0, 3, 9));
    refs.push_back(_st_ref::EntireColumns(0, 1, 700));
    return refs;
}

void ToStringA1(benchmark::State& state)
{
    const auto refs = SampleReferences();
    size_t i = 0;
    // The remainder wraps the index, so the sample is cycled however many iterations the library
    // picks.
    for (auto _ : state)
        benchmark::DoNotOptimize(refs[i++ % refs.size()].ToString(false));
}
BENCHMARK(ToStringA1);

void ToStringR1C1(benchmark::State& state)
{
    const auto refs = SampleReferences();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(refs[i++ % refs.size()].ToString(true));
}
BENCHMARK(ToStringR1C1);

// Into a reused buffer, as a formula writer appends piece by piece.
void AppendA1(benchmark::State& state)
{
    const auto refs = SampleReferences();
    std::u16string out;
    size_t i = 0;
    for (auto _ : state) {
        // Clearing keeps the string's storage, so after the first rounds the loop times appending
        // and not allocation.
        out.clear();
        refs[i++ % refs.size()].AppendTo(out, false);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(AppendA1);

void SingleCellA1(benchmark::State& state)
{
    const _st_ref cell(0, 41, 27);
    std::u16string out;
    for (auto _ : state) {
        out.clear();
        cell.AppendTo(out, false);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SingleCellA1);

} // namespace
