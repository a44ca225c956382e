// Loading a 1,000,000-cell .xls file (62,500 rows of 10 number and 6 text
// columns, written by another program) through the storage. The file comes
// from scripts/bench-xls.sh, which also times another reader on it; its path
// is in BRINDLE_XLS_BENCH_FILE. The same shape with 4 of the 10 number
// columns formulas (250,000 formulas read as text and compiled) is in
// BRINDLE_XLS_FORMULA_BENCH_FILE (SHAPE=formulas scripts/bench-xls.sh). A
// book of 100,000 rows on two sheets written by xlwt (numbers, distinct and
// repeated texts, booleans, dates and formatted blanks: 800,000 cells) is in
// BRINDLE_XLS_MIXED_BENCH_FILE (SHAPE=mixed or mixed-save).
//
// Counters: cells per second, and the peak resident growth during the first
// load against the resident memory the loaded book keeps (the records of
// each sheet are freed once the sheet is loaded).

#include "storage/xls/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace xls_bench {

constexpr double Cells = 62'500.0 * 16;
constexpr double MixedCells = 100'000.0 * 8;

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void LoadMillionCells(benchmark::State& state, const char* variable, double cells = Cells)
{
    const char* path = std::getenv(variable);
    if (!path || !std::ifstream(path)) {
        state.SkipWithError((std::string("set ") + variable + " (scripts/bench-xls.sh)").c_str());
        return;
    }
    auto* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    const std::u16string widePath(path, path + std::char_traits<char>::length(path));
    bool first = true;
    for (auto _ : state) {
        const long residentBefore = ResidentKb();
        const long peakBefore = PeakKb();
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage().Load(widePath, *book);
        if (first) {
            const double kept = double(ResidentKb() - residentBefore);
            const double peak = double(PeakKb() - std::max(peakBefore, residentBefore));
            state.counters["kept_MB"] = kept / 1024;
            state.counters["peak_growth_MB"] = peak / 1024;
            state.counters["peak_over_kept"] = kept > 0 ? peak / kept : 0;
            first = false;
        }
        state.PauseTiming();
        book = nullptr;
        state.ResumeTiming();
    }
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    Spreadsheet::Application::SetInstance(nullptr);
}
void BM_LoadMillionCells(benchmark::State& state)
{
    LoadMillionCells(state, "BRINDLE_XLS_BENCH_FILE");
}
BENCHMARK(BM_LoadMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadMillionCellsWithFormulas(benchmark::State& state)
{
    LoadMillionCells(state, "BRINDLE_XLS_FORMULA_BENCH_FILE");
}
BENCHMARK(BM_LoadMillionCellsWithFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadMixedRows(benchmark::State& state)
{
    LoadMillionCells(state, "BRINDLE_XLS_MIXED_BENCH_FILE", MixedCells);
}
BENCHMARK(BM_LoadMixedRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving the same book, loaded once from its file, to a new path: every
// cell record, the strings and the formatting written again.
void SaveCells(benchmark::State& state, const char* variable, double cells)
{
    const char* path = std::getenv(variable);
    if (!path || !std::ifstream(path)) {
        state.SkipWithError((std::string("set ") + variable + " (scripts/bench-xls.sh)").c_str());
        return;
    }
    auto* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    const std::u16string widePath(path, path + std::char_traits<char>::length(path));
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage().Load(widePath, *book);
        book->SetFullPath(widePath);
        const std::string target = std::string(path) + ".saved.xls";
        const std::u16string wideTarget(target.begin(), target.end());
        for (auto _ : state)
            Xls::CStorage().Save(wideTarget, *book);
        std::remove(target.c_str());
    }
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    Spreadsheet::Application::SetInstance(nullptr);
}
void BM_SaveMillionCells(benchmark::State& state)
{
    SaveCells(state, "BRINDLE_XLS_BENCH_FILE", Cells);
}
BENCHMARK(BM_SaveMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveMixedRows(benchmark::State& state)
{
    SaveCells(state, "BRINDLE_XLS_MIXED_BENCH_FILE", MixedCells);
}
BENCHMARK(BM_SaveMixedRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace xls_bench
