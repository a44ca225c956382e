// The cell grid at the size of an ordinary sheet: filling and reading back a
// million cells, and inserting rows at the top of a long sheet (which must
// renumber row objects only, never move cells).

#include "model/Cell.h"
#include "model/Datasheet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

using Spreadsheet::Cell;
using Spreadsheet::Datasheet;

// Memory per cell is counted by this binary's own operator new: the usable
// size of every block handed out and not yet given back, large blocks
// included (the allocator's own statistics leave out blocks it maps
// directly). The grid's leaves and the row objects come from arenas that
// operator new does not see, so the process's resident size, reported
// beside it, is the measure that counts everything.
namespace cell_grid_memory {
size_t g_liveBytes = 0;

void* Allocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    g_liveBytes += malloc_usable_size(p);
    return p;
}

void Free(void* p) noexcept
{
    if (p == nullptr)
        return;
    g_liveBytes -= malloc_usable_size(p);
    std::free(p);
}

size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
} // namespace cell_grid_memory

void* operator new(std::size_t size) { return cell_grid_memory::Allocate(size); }
void* operator new[](std::size_t size) { return cell_grid_memory::Allocate(size); }
void operator delete(void* p) noexcept { cell_grid_memory::Free(p); }
void operator delete[](void* p) noexcept { cell_grid_memory::Free(p); }
void operator delete(void* p, std::size_t) noexcept { cell_grid_memory::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { cell_grid_memory::Free(p); }

namespace {

size_t HeapInUse() { return cell_grid_memory::g_liveBytes; }

void FillAndReadMillionCells(benchmark::State& state)
{
    constexpr int32_t kSide = 1000;
    double bytesPerCell = 0;
    double residentPerCell = 0;
    bool first = true;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        const size_t residentBefore = cell_grid_memory::ResidentBytes();
        auto* sheet = new Datasheet(nullptr, 1);
        for (int32_t r = 0; r < kSide; ++r) {
            for (int32_t c = 0; c < kSide; ++c)
                sheet->GetCell(r, c, true)->SetValue(_st_variant(double(r * kSide + c)));
        }
        bytesPerCell = double(HeapInUse() - before) / (kSide * kSide);
        // Only the first sheet grows the process; later ones reuse its pages.
        if (first)
            residentPerCell = double(cell_grid_memory::ResidentBytes() - residentBefore) / (kSide * kSide);
        first = false;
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
    state.counters["resident_bytes_per_cell"] = residentPerCell;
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
