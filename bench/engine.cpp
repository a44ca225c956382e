// The chain and grid workloads of the formula engine, over the stand-in
// workbook layer of the engine tests: building the book and calculating it
// in full, and recalculating after one changed cell.

#include "formula/tests/Workloads.h"

#include "foundation/Variant.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace EngineTest;

namespace {

using Builder = void (*)(CTestBook&, int32_t);

void BuildAndCalculate(benchmark::State& state, Builder build)
{
    for (auto _ : state) {
        auto book = std::make_unique<CTestBook>();
        build(*book, WorkloadRows);
        OpenAndCalculate(*book);
        benchmark::DoNotOptimize(book->Value(0, WorkloadRows - 1, 0));
        state.PauseTiming();
        book.reset();  // tearing the book down is not part of the workload
        state.ResumeTiming();
    }
}

void ChangedCell(benchmark::State& state, Builder build)
{
    CTestBook book;
    build(book, WorkloadRows);
    OpenAndCalculate(book);
    double value = 1;
    for (auto _ : state) {
        value += 1;
        book.SetValue(0, 0, 0, value);
        book.engine->Calculate();
    }
    benchmark::DoNotOptimize(book.Value(0, WorkloadRows - 1, 0));
}

// Every formula of a built and ordered book calculated again.
void FullRecalculation(benchmark::State& state, Builder build)
{
    CTestBook book;
    build(book, WorkloadRows);
    OpenAndCalculate(book);
    for (auto _ : state)
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    benchmark::DoNotOptimize(book.Value(0, WorkloadRows - 1, 0));
}

void BM_ChainFullRecalculation(benchmark::State& state)
{
    FullRecalculation(state, BuildChain);
}
void BM_GridFullRecalculation(benchmark::State& state)
{
    FullRecalculation(state, BuildGrid);
}
void BM_ChainBuildAndCalculate(benchmark::State& state)
{
    BuildAndCalculate(state, BuildChain);
}
void BM_ChainChangedCell(benchmark::State& state)
{
    ChangedCell(state, BuildChain);
}
void BM_GridBuildAndCalculate(benchmark::State& state)
{
    BuildAndCalculate(state, BuildGrid);
}
void BM_GridChangedCell(benchmark::State& state)
{
    ChangedCell(state, BuildGrid);
}

} // namespace

BENCHMARK(BM_ChainBuildAndCalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainFullRecalculation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainChangedCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBuildAndCalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFullRecalculation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridChangedCell)->Unit(benchmark::kMillisecond);
