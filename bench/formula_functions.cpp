// Worksheet functions calculated by the engine: SUM over a million cells and
// 2,000 SUMIF over 10,000 rows (the "sumif" workload of the side-by-side
// comparison). Books are built with the engine tests' stand-in workbook.

#include "formula/functions/FunctionTable.h"
#include "formula/tests/EngineTestBook.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using EngineTest::CTestBook;

std::unique_ptr<CTestBook> NewBook()
{
    auto book = std::make_unique<CTestBook>();
    FunctionFactory::BindWorksheetFunctions(book->registry);
    book->loading = true;
    return book;
}

void SumMillionCells(benchmark::State& state)
{
    auto book = NewBook();
    constexpr int32_t kRows = 1000000;
    for (int32_t row = 0; row < kRows; ++row)
        book->SetValue(0, row, 0, static_cast<double>(row % 1000));
    if (!book->SetFormula(0, 0, 1, "=SUM(A1:A1000000)"))
        return state.SkipWithError("formula did not compile");
    book->loading = false;
    book->engine->Rebuild();
    for (auto _ : state)
        book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    if (book->Value(0, 0, 1).ToDouble() != 499500.0 * 1000)
        state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SumMillionCells)->Unit(benchmark::kMillisecond);

std::unique_ptr<CTestBook> SumIfBook()
{
    auto book = NewBook();
    for (int32_t n = 1; n <= 10000; ++n) {
        book->SetValue(0, n - 1, 0, static_cast<double>(n % 100));
        book->SetValue(0, n - 1, 1, static_cast<double>(n));
        if (n <= 2000)
            book->SetFormula(0, n - 1, 2, "=SUMIF(A$1:A$10000," + std::to_string(n % 100) + ",B$1:B$10000)");
    }
    book->loading = false;
    book->engine->Rebuild();
    return book;
}

// Building the book, compiling its formulas and the first full calculation.
void SumIfBuildAndCalculate(benchmark::State& state)
{
    for (auto _ : state) {
        auto book = SumIfBook();
        book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        if (book->Value(0, 0, 2).ToDouble() != 495100)
            return state.SkipWithError("wrong SUMIF");
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(SumIfBuildAndCalculate)->Unit(benchmark::kMillisecond);

// Changing B1 and recalculating what depends on it.
void SumIfChange(benchmark::State& state)
{
    auto book = SumIfBook();
    book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    double b1 = 1;
    for (auto _ : state) {
        b1 = b1 == 1 ? 0 : 1;
        book->SetValue(0, 0, 1, b1);
        book->engine->Calculate();
    }
    if (book->Value(0, 0, 2).ToDouble() != 495100 - 1 + b1)
        state.SkipWithError("wrong SUMIF after the change");
}
BENCHMARK(SumIfChange)->Unit(benchmark::kMillisecond);

} // namespace
