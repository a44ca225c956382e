// The cell grid at the size of an ordinary sheet: filling and reading back a
// million cells, and inserting rows at the top of a long sheet (which must
// renumber row objects only, never move cells).

#include "model/Cell.h"
#include "model/Datasheet.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using Spreadsheet::Cell;
using Spreadsheet::Datasheet;

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

void FillAndReadMillionCells(benchmark::State& state)
{
    constexpr int32_t kSide = 1000;
    double bytesPerCell = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto* sheet = new Datasheet(nullptr, 1);
        for (int32_t r = 0; r < kSide; ++r) {
            for (int32_t c = 0; c < kSide; ++c)
                sheet->GetCell(r, c, true)->SetValue(_st_variant(double(r * kSide + c)));
        }
        bytesPerCell = double(HeapInUse() - before) / (kSide * kSide);
        double sum = 0;
        for (int32_t r = 0; r < kSide; ++r) {
            for (int32_t c = 0; c < kSide; ++c)
                sum += sheet->FindCell(r, c)->Value().ToDouble();
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        sheet->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide * 2); // written and read
    state.counters["bytes_per_cell"] = bytesPerCell;
    state.counters["sizeof_cell"] = sizeof(Cell);
}
BENCHMARK(FillAndReadMillionCells)->Unit(benchmark::kMillisecond);

void ReadMillionCells(benchmark::State& state)
{
    constexpr int32_t kSide = 1000;
    auto* sheet = new Datasheet(nullptr, 1);
    for (int32_t r = 0; r < kSide; ++r) {
        for (int32_t c = 0; c < kSide; ++c)
            sheet->GetCell(r, c, true)->SetValue(_st_variant(1.0));
    }
    for (auto _ : state) {
        double sum = 0;
        for (int32_t r = 0; r < kSide; ++r) {
            for (int32_t c = 0; c < kSide; ++c)
                sum += sheet->FindCell(r, c)->Value().ToDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    sheet->Release();
}
BENCHMARK(ReadMillionCells)->Unit(benchmark::kMillisecond);

void InsertRowsAtTopOfLongSheet(benchmark::State& state)
{
    constexpr int32_t kRows = 100000;
    constexpr int32_t kColumns = 4;
    auto* sheet = new Datasheet(nullptr, 1);
    for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c)
            sheet->GetCell(r, c, true)->SetValue(_st_variant(double(r)));
    }
    Cell* probe = sheet->FindCell(kRows - 1, 0);
    for (auto _ : state) {
        sheet->GetRows().InsertRange(0, 100);
        state.PauseTiming();
        if (sheet->FindCell(kRows + 99, 0) != probe)
            state.SkipWithError("cell lost by the insert");
        sheet->GetRows().RemoveRange(0, 100);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows); // rows renumbered
    state.counters["cells"] = double(kRows) * kColumns;
    sheet->Release();
}
BENCHMARK(InsertRowsAtTopOfLongSheet)->Unit(benchmark::kMillisecond);

} // namespace
