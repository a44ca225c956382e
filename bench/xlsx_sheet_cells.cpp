// A package of 1,000,000 cells (100,000 rows of six numbers, three shared
// strings out of 1,000 texts and one formula) loaded into a book through
// the xlsx storage's load driver, and that book saved through the storage
// into a copy. scripts/bench-xlsx-vs-peer.sh runs each in a fresh process
// beside SheetJS reading and writing the same file.
//
// With an argument ("load" or "save" and a package path) the binary does
// that one step once and exits, for the fresh-process timings; without, it
// runs as a benchmark.

#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/SaveDriver.h"
#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace xlsx_sheet_cells_bench {

// The row count feeds the cells, the string count, the dimension and the rate. The ten columns
// have no constant of their own: the letters, the loop bounds 6 and 9, the spans and the 10 in
// Cells must change together.
constexpr int Rows = 100'000;
constexpr double Cells = double(Rows) * 10;

using BenchXlsx::App;

// Builds the sheet and string parts as text in memory, then zips them with the parts that point to
// them. The text depends on nothing but Rows, so separate processes work on the same cells.
std::vector<uint8_t> MakePackage()
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // count is the number of cells that refer to the table, 300,000 here, while uniqueCount must
    // match the 1000 entries the loop below writes.
    std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                          std::to_string(Rows * 3) + "\" uniqueCount=\"1000\">";
    for (int i = 0; i < 1000; ++i)
        strings += "<si><t>text " + std::to_string(i) + "</t></si>";
    strings += "</sst>";
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                        "><dimension ref=\"A1:J" + std::to_string(Rows) + "\"/><sheetData>";
    // The longest row is 431 characters, so 100,000 rows stay under 44 million and fit in these
    // 67,108,864 bytes; the string never has to move while it grows.
    sheet.reserve(64u << 20);
    const char* letters = "ABCDEFGHIJ";
    for (int row = 1; row <= Rows; ++row) {
        const std::string r = std::to_string(row);
        sheet += "<row r=\"" + r + "\" spans=\"1:10\">";
        // Row 1 gives A1 0.5 and B1 1.5. std::to_string writes six decimals, which holds these
        // multiples of one half exactly.
        for (int column = 0; column < 6; ++column)
            sheet += std::string("<c r=\"") + letters[column] + r + "\"><v>" + std::to_string(row * 0.5 + column) +
                     "</v></c>";
        // The remainder keeps each index inside the 1000-entry table. Row 1 gives 793, 924 and
        // 1055 % 1000 = 55, so neighbouring cells show different texts.
        for (int column = 6; column < 9; ++column)
            sheet += std::string("<c r=\"") + letters[column] + r + "\" t=\"s\"><v>" +
                     std::to_string((row * 7 + column * 131) % 1000) + "</v></c>";
        // The stored value agrees with the formula: A is row * 0.5 and B is row * 0.5 + 1, so
        // A*2+B is row * 1.5 + 1. Row 2 has A 1, B 2 and J 4.
        sheet += "<c r=\"J" + r + "\"><f>A" + r + "*2+B" + r + "</f><v>" + std::to_string(row * 1.5 + 1) +
                 "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    auto rels = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               body + "</Relationships>";
    };
    Platform::ZipWriter zip;
    // The Override names must match the paths of the parts added below.
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>");
    zip.Add("_rels/.rels", rels("<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    zip.Add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns +
                                   "><bookViews><workbookView/></bookViews><sheets><sheet name=\"Data\" sheetId=\"1\" "
                                   "r:id=\"rId1\"/></sheets></workbook>");
    // rId1 is the id the sheet element in the workbook part refers to. Targets are relative to the
    // xl folder.
    zip.Add("xl/_rels/workbook.xml.rels",
            rels("<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"));
    zip.Add("xl/sharedStrings.xml", strings);
    zip.Add("xl/worksheets/sheet1.xml", sheet);
    return zip.Finish();
}

// The package is made on the first call and shared by both benchmarks. The process id in the name
// keeps runs side by side from overwriting each other's file.
const std::string& PackagePath()
{
    static const std::string path = [] {
        const std::string file = Platform::TempFolder() + "bench-xlsx-" + std::to_string(::getpid()) + ".xlsx";
        const std::vector<uint8_t> bytes = MakePackage();
        if (Platform::ReplaceFile(file, bytes.data(), bytes.size()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

// Each call fills a new book, which the returned pointer owns. The path is widened byte by byte,
// so it is taken to be ASCII.
Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    book->SetFullPath(std::u16string(path.begin(), path.end()));
    CXlsmStgLoader loader(*book);
    loader.Load(std::u16string(path.begin(), path.end()));
    return book;
}

void BM_LoadMillionCells(benchmark::State& state)
{
    // Fetched before the loop so that making the package is not timed.
    const std::string& path = PackagePath();
    for (auto _ : state) {
        // The book is released at the end of each pass, so tearing it down counts in the load
        // time.
        auto book = Load(path);
        benchmark::DoNotOptimize(book.Get());
    }
    state.counters["cells/s"] = benchmark::Counter(Cells * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadMillionCells)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveMillionCells(benchmark::State& state)
{
    const std::string& path = PackagePath();
    // Loaded once outside the loop; each pass saves this same book to the same target.
    auto book = Load(path);
    const std::string target = path + ".saved.xlsx";
    for (auto _ : state)
        Xlsm::Save::Book(std::u16string(target.begin(), target.end()), *book);
    // Two passes give 2,000,000 cells, which the library divides by the elapsed time.
    state.counters["cells/s"] = benchmark::Counter(Cells * double(state.iterations()), benchmark::Counter::kIsRate);
    // Only the copy goes; the source package stays for the other benchmark until main removes it.
    std::remove(target.c_str());
}
BENCHMARK(BM_SaveMillionCells)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace xlsx_sheet_cells_bench

// A step word with too few arguments matches no branch and falls through to the benchmarks. The
// single steps return before PackagePath is called, so they leave no temporary package behind.
int main(int argc, char** argv)
{
    using namespace xlsx_sheet_cells_bench;
    // make PATH, load PATH, save SOURCE TARGET: one step, for timing a
    // fresh process.
    if (argc >= 3 && std::strcmp(argv[1], "make") == 0) {
        const std::vector<uint8_t> bytes = MakePackage();
        return Platform::ReplaceFile(argv[2], bytes.data(), bytes.size()) == 0 ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "load") == 0) {
        auto book = Load(argv[2]);
        return book ? 0 : 1;
    }
    if (argc >= 4 && std::strcmp(argv[1], "save") == 0) {
        auto book = Load(argv[2]);
        const std::string target = argv[3];
        Xlsm::Save::Book(std::u16string(target.begin(), target.end()), *book);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Must follow the runs, which read this file. If a filter selected neither benchmark, this
    // call is the first and makes the package before removing it.
    std::remove(PackagePath().c_str());
    return 0;
}
