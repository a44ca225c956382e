// Worksheet functions over large areas in the program's own books: a sum of
// a million cells, SUMIF over 10,000 rows built, calculated and changed,
// COUNTIF of every key of a column, and ROW and COLUMN of whole columns and rows against 100-cell ranges.

#include "bench/RealBook.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using BenchBooks::CRealBook;

std::unique_ptr<CRealBook> NewBook() { return std::make_unique<CRealBook>(); }

void SumMillionCells(benchmark::State& state)
{
    auto book = NewBook();
    constexpr int32_t kRows = 1000000;
    for (int32_t row = 0; row < kRows; ++row)
        book->SetValue(row, 0, static_cast<double>(row % 1000));
    if (!book->SetFormula(0, 1, "=SUM(A1:A1000000)"))
        return state.SkipWithError("formula did not compile");
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
    if (book->Value(0, 1).ToDouble() != 499500.0 * 1000)
        state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(SumMillionCells)->Unit(benchmark::kMillisecond);

std::unique_ptr<CRealBook> SumIfBook()
{
    auto book = NewBook();
    for (int32_t n = 1; n <= 10000; ++n) {
        book->SetValue(n - 1, 0, static_cast<double>(n % 100));
        book->SetValue(n - 1, 1, static_cast<double>(n));
        if (n <= 2000)
            book->SetFormula(n - 1, 2, "=SUMIF(A$1:A$10000," + std::to_string(n % 100) + ",B$1:B$10000)");
    }
    return book;
}

// Building the book, compiling its formulas and the first full calculation.
void SumIfBuildAndCalculate(benchmark::State& state)
{
    for (auto _ : state) {
        auto book = SumIfBook();
        book->Open();
        if (book->Value(0, 2).ToDouble() != 495100)
            return state.SkipWithError("wrong SUMIF");
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(SumIfBuildAndCalculate)->Unit(benchmark::kMillisecond);

// Changing B1 and recalculating what depends on it.
void SumIfChange(benchmark::State& state)
{
    auto book = SumIfBook();
    book->Open();
    double b1 = 1;
    for (auto _ : state) {
        b1 = b1 == 1 ? 0 : 1;
        book->SetValue(0, 1, b1);
    }
    if (book->Value(0, 2).ToDouble() != 495100 - 1 + b1)
        state.SkipWithError("wrong SUMIF after the change");
}
BENCHMARK(SumIfChange)->Unit(benchmark::kMillisecond);

// COUNTIF of each of 20,000 keys (1,000 distinct) in a column, summed by
// SUMPRODUCT: the counted range and the criteria range are the keys' rows
// or the whole column. Every shape should cost about what the keys cost,
// not what the column's million rows would.
void CountIfEachKey(benchmark::State& state)
{
    constexpr int32_t kKeys = 20000;
    const int64_t countedRows = state.range(0), criteriaRows = state.range(1);
    auto book = NewBook();
    for (int32_t row = 0; row < kKeys; ++row)
        book->SetValue(row, 0, static_cast<double>(row % 1000));
    const std::string formula = "=SUMPRODUCT(COUNTIF(A1:A" + std::to_string(countedRows) + ",A1:A" +
                                std::to_string(criteriaRows) + "))";
    if (!book->SetFormula(0, 1, formula))
        return state.SkipWithError("formula did not compile");
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
    // Each key is there 20 times; a blank criteria cell counts the 20 zeros.
    const double expected = 20.0 * kKeys + 20.0 * static_cast<double>(criteriaRows - kKeys);
    if (book->Value(0, 1).ToDouble() != expected)
        state.SkipWithError("wrong count");
}
BENCHMARK(CountIfEachKey)
    ->Args({20000, 20000})
    ->Args({1048576, 20000})
    ->Args({1048576, 1048576})
    ->Unit(benchmark::kMillisecond);

// COUNTIF of "greater than" each of 20,000 keys: criteria that the
// equality index cannot serve. range(0) distinct keys.
void CountIfGreaterThanEachKey(benchmark::State& state)
{
    constexpr int32_t kKeys = 20000;
    const int64_t distinct = state.range(0);
    auto book = NewBook();
    for (int32_t row = 0; row < kKeys; ++row)
        book->SetValue(row, 0, static_cast<double>(row % distinct));
    if (!book->SetFormula(0, 1, "=SUMPRODUCT(COUNTIF(A1:A1048576,\">\"&A1:A20000))"))
        return state.SkipWithError("formula did not compile");
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
}
BENCHMARK(CountIfGreaterThanEachKey)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// SUMIF of the values beside the keys "greater than" each of 20,000 keys:
// range(0) distinct keys; range(1) 1 for whole-number values (whose sums
// every order of adding gives exactly), 0 for values with fractions.
void SumIfGreaterThanEachKey(benchmark::State& state)
{
    constexpr int32_t kKeys = 20000;
    const int64_t distinct = state.range(0);
    const bool whole = state.range(1) == 1;
    auto book = NewBook();
    for (int32_t row = 0; row < kKeys; ++row) {
        book->SetValue(row, 0, static_cast<double>(row % distinct));
        book->SetValue(row, 1, whole ? static_cast<double>(row % 97) : (row % 97) + 0.25);
    }
    if (!book->SetFormula(0, 2, "=SUMPRODUCT(SUMIF(A1:A20000,\">\"&A1:A20000,B1:B20000))"))
        return state.SkipWithError("formula did not compile");
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
}
BENCHMARK(SumIfGreaterThanEachKey)
    ->Args({1000, 1})
    ->Args({20000, 1})
    ->Args({1000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 5,000 SUMIFs of "greater than" each key whose summed area moves with the
// formula (B1, B2, ... stretched to the keys' height): no two formulas sum
// the same area.
void SumIfGreaterThanMovingSumArea(benchmark::State& state)
{
    constexpr int32_t kKeys = 5000;
    auto book = NewBook();
    for (int32_t row = 0; row < kKeys; ++row) {
        const std::string r = std::to_string(row + 1);
        book->SetValue(row, 0, static_cast<double>(row % 1000));
        book->SetValue(row, 1, static_cast<double>(row % 97));
        book->SetFormula(row, 2, "=SUMIF($A$1:$A$5000,\">\"&A" + r + ",B" + r + ")");
    }
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
}
BENCHMARK(SumIfGreaterThanMovingSumArea)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20,000 formulas B = A*2 and 20,000 COUNTIFs of "greater than" each B over
// the column of B: the counted area is calculated in the same pass as the
// formulas that read it.
void CountIfGreaterThanFormulaArea(benchmark::State& state)
{
    constexpr int32_t kKeys = 20000;
    auto book = NewBook();
    for (int32_t row = 0; row < kKeys; ++row) {
        const std::string r = std::to_string(row + 1);
        book->SetValue(row, 0, static_cast<double>(row % 1000));
        book->SetFormula(row, 1, "=A" + r + "*2");
        book->SetFormula(row, 2, "=COUNTIF(B$1:B$20000,\">\"&B" + r + ")");
    }
    book->Open();
    for (auto _ : state)
        book->CalculateFull();
    if (book->Value(0, 2).ToDouble() != 19980)
        state.SkipWithError("wrong count");
}
BENCHMARK(CountIfGreaterThanFormulaArea)->Unit(benchmark::kMillisecond)->Iterations(1);

// The open of a book whose formulas read a range of formulas, one per row:
// the cells filled as a load fills them, the order built and the first
// calculation; the texts are made before the timer.
void OpenOfRangeReaders(benchmark::State& state, const BenchBooks::CContents& contents, int32_t checkRow,
                        double checkValue)
{
    std::unique_ptr<CRealBook> book;
    for (auto _ : state) {
        book = NewBook();
        contents.FillInto(*book);
        book->Open();
    }
    if (book->Value(checkRow, 2).ToDouble() != checkValue)
        state.SkipWithError("wrong value");
}

// The book of CountIfGreaterThanFormulaArea, opened.
void CountIfGreaterThanFormulaAreaOpen(benchmark::State& state)
{
    constexpr int32_t kKeys = 20000;
    BenchBooks::CContents cells;
    for (int32_t row = 0; row < kKeys; ++row) {
        const std::string r = std::to_string(row + 1);
        cells.Value(row, 0, static_cast<double>(row % 1000));
        cells.Formula(row, 1, "=A" + r + "*2");
        cells.Formula(row, 2, "=COUNTIF(B$1:B$20000,\">\"&B" + r + ")");
    }
    OpenOfRangeReaders(state, cells, 0, 19980);
}
BENCHMARK(CountIfGreaterThanFormulaAreaOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20,000 rows of B = A*2 and the running total C = SUM($B$1:Bn), opened:
// every total reads a range one row longer than the one above.
void RunningTotalOpen(benchmark::State& state)
{
    constexpr int32_t kRows = 20000;
    BenchBooks::CContents cells;
    for (int32_t row = 0; row < kRows; ++row) {
        const std::string r = std::to_string(row + 1);
        cells.Value(row, 0, 1.0);
        cells.Formula(row, 1, "=A" + r + "*2");
        cells.Formula(row, 2, "=SUM($B$1:B" + r + ")");
    }
    OpenOfRangeReaders(state, cells, kRows - 1, 2.0 * kRows);
}
BENCHMARK(RunningTotalOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 cells asking ROW and COLUMN of a reference built from text, over
// whole columns and rows (range 0) or over 100-cell ranges (range 100):
// built, opened and calculated. A cell shows the first number alone, so
// the whole column should cost about what the short range costs.
void RowColumnOpen(benchmark::State& state)
{
    const bool whole = state.range(0) == 0;
    for (auto _ : state) {
        auto book = NewBook();
        for (int32_t n = 0; n < 50; ++n) {
            const std::string column(1, static_cast<char>('D' + n % 20));
            book->SetFormula(n, 0, "=ROW(INDIRECT(\"" + (whole ? column + ":" + column : column + "1:" + column + "100") +
                                       "\"))");
            const std::string row = std::to_string(n + 1);
            book->SetFormula(n, 1, "=COLUMN(INDIRECT(\"" + (whole ? row + ":" + row : "A" + row + ":CV" + row) + "\"))");
        }
        book->Open();
        if (book->Value(49, 0).ToDouble() != 1 || book->Value(49, 1).ToDouble() != 1)
            return state.SkipWithError("wrong ROW or COLUMN");
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(RowColumnOpen)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
