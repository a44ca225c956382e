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
// BM_CellsWaitingForSharedFormulas builds its book here: n formula cells
// that each point at a shared formula the sheet never gives, each followed
// by a ShrFmla record of another cell, at n, 2n and 4n; the time per cell
// stays flat when each record settles only the cells waiting for it.
// BM_SheetsOfOneName: n sheets the file names alike, renamed on the load;
// the time per sheet stays flat when no renaming starts again from " (2)".
//
// Counters: cells per second, and the peak resident growth during the first
// load against the resident memory the loaded book keeps (the records of
// each sheet are freed once the sheet is loaded). first_load_cpu_ms (and
// first_save_cpu_ms) is the CPU time of a run's first load (save) alone: in
// the first run of a fresh process it is what a single open of the file
// costs, fresh pages and all, which the mean of the run's loads hides.

#include "bench/Growth.h"

#include "storage/xls/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "platform/CompoundFile.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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
        const double began = BenchGrowth::ProcessSeconds();
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage().Load(widePath, *book);
        if (first) {
            state.counters["first_load_cpu_ms"] = (BenchGrowth::ProcessSeconds() - began) * 1000;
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
        bool first = true;
        for (auto _ : state) {
            const double began = BenchGrowth::ProcessSeconds();
            Xls::CStorage().Save(wideTarget, *book);
            if (first)
                state.counters["first_save_cpu_ms"] = (BenchGrowth::ProcessSeconds() - began) * 1000;
            first = false;
        }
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

// The records of a one-sheet book, in a bare workbook stream.
using StreamBytes = std::vector<std::uint8_t>;

void PutWord(StreamBytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutRecord(StreamBytes& out, std::uint16_t id, const StreamBytes& body)
{
    PutWord(out, id);
    PutWord(out, static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

StreamBytes WordsOf(std::initializer_list<std::uint16_t> words)
{
    StreamBytes out;
    for (const std::uint16_t w : words)
        PutWord(out, w);
    return out;
}

void PutBof(StreamBytes& out, std::uint16_t type)
{
    StreamBytes body = WordsOf({0x0600, type, 0, 0, 0, 0, 0, 0});
    PutRecord(out, 0x0809, body);
}

// The globals of a book whose sheets are named by the list.
void PutGlobals(StreamBytes& out, const std::vector<std::string>& sheetNames)
{
    PutBof(out, 5);
    PutRecord(out, 0x0042, WordsOf({1200}));
    PutRecord(out, 0x003D, WordsOf({0, 0, 100, 100, 0x0038, 0, 0, 1, 600}));
    PutRecord(out, 0x0031, StreamBytes(16));
    PutRecord(out, 0x00E0, StreamBytes(20));
    for (const std::string& name : sheetNames) {
        StreamBytes body{0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(name.size()), 0};
        body.insert(body.end(), name.begin(), name.end());
        PutRecord(out, 0x0085, body);
    }
    PutRecord(out, 0x000A, {});
}

const StreamBytes kBenchWindow2 = WordsOf({0x06B6, 0, 0, 64, 0, 0, 0, 0, 0});

StreamBytes WaitingCellsBook(std::uint32_t n)
{
    StreamBytes out;
    PutGlobals(out, {"S"});
    PutBof(out, 0x10);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto row = static_cast<std::uint16_t>(i / 200), column = static_cast<std::uint16_t>(i % 200);
        // The cell points at A65000, whose shared formula never comes.
        StreamBytes formula = WordsOf({row, column, 0, 0, 0, 0, 0, 0x0008, 0, 0, 5});
        formula.push_back(0x01);
        PutWord(formula, 65000);
        PutWord(formula, 0);
        PutRecord(out, 0x0006, formula);
        StreamBytes shared = WordsOf({row, row});
        shared.insert(shared.end(), {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column), 0, 1, 3,
                                     0, 0x1E, 7, 0});
        PutRecord(out, 0x04BC, shared);
    }
    PutRecord(out, 0x023E, kBenchWindow2);
    PutRecord(out, 0x000A, {});
    return out;
}

// n empty sheets that the file names alike.
StreamBytes SheetsOfOneNameBook(std::uint32_t n)
{
    StreamBytes out;
    PutGlobals(out, std::vector<std::string>(n, "A"));
    for (std::uint32_t i = 0; i < n; ++i) {
        PutBof(out, 0x10);
        PutRecord(out, 0x023E, kBenchWindow2);
        PutRecord(out, 0x000A, {});
    }
    return out;
}

// Loads the stream, in a compound file, once per round; the time per item
// of n.
void LoadBuiltBook(benchmark::State& state, StreamBytes (*build)(std::uint32_t))
{
    auto* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const StreamBytes stream = build(n);
    const Platform::CompoundFile file = Platform::CompoundFile::Create();
    file.Root().CreateStream(u"Workbook").Write(stream.data(), stream.size());
    const StreamBytes compound = file.SaveToBytes();
    for (auto _ : state) {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage::LoadBytes(compound, u"built.xls", *book);
        state.PauseTiming();
        book = nullptr;
        state.ResumeTiming();
    }
    state.counters["s_per_item"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Spreadsheet::Application::SetInstance(nullptr);
}

void BM_CellsWaitingForSharedFormulas(benchmark::State& state)
{
    LoadBuiltBook(state, WaitingCellsBook);
}
BENCHMARK(BM_CellsWaitingForSharedFormulas)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SheetsOfOneName(benchmark::State& state)
{
    LoadBuiltBook(state, SheetsOfOneNameBook);
}
BENCHMARK(BM_SheetsOfOneName)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace xls_bench
