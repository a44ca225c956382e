// Packages that ask for much more than they hold, loaded through the xlsx
// storage's load driver: one merged range over the whole grid; books of
// 1,250 to 10,000 one-cell sheets, whose time per sheet stays flat when
// adding a sheet costs the same whatever the count, and whose memory per
// sheet is a few kilobytes; a shared-string
// table past the load's budget, refused before it is built; and ranges that
// name far more than the part holds (a conditional format, an array
// formula, whole columns merged one by one, hyperlinks), each taken at n, 2n
// and 4n so that the time per item shows whether the cost is linear.

#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Storage.h"

#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/Zip.h"
#include "workbook/BookImpl.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace xlsx_hostile_sizes_bench {

using BenchXlsx::App;

const std::string kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Rels(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// A package of the given worksheets (named S1, S2, ...) and shared strings.
std::vector<uint8_t> Package(const std::vector<std::string>& worksheets, const std::string& sharedStrings = {})
{
    Platform::ZipWriter zip;
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/></Types>");
    zip.Add("_rels/.rels", Rels("<Relationship Id=\"rId1\" Type=\"" + kRel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    std::string sheets, relationships;
    for (size_t i = 1; i <= worksheets.size(); ++i) {
        const std::string n = std::to_string(i);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "worksheet\" Target=\"worksheets/sheet" +
                         n + ".xml\"/>";
    }
    if (!sharedStrings.empty())
        relationships += "<Relationship Id=\"rIdS\" Type=\"" + kRel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    zip.Add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + kNs + "><sheets>" + sheets +
                                   "</sheets></workbook>");
    zip.Add("xl/_rels/workbook.xml.rels", Rels(relationships));
    for (size_t i = 0; i < worksheets.size(); ++i)
        zip.Add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", worksheets[i]);
    if (!sharedStrings.empty())
        zip.Add("xl/sharedStrings.xml", sharedStrings);
    return zip.Finish();
}

std::string Worksheet(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + kNs + ">" + children + "</worksheet>";
}

// Loads the package; null when the load refused it.
Spreadsheet::SharedPtr<Spreadsheet::Book> LoadBook(const std::vector<uint8_t>& package)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    CXlsmStgLoader loader(*book);
    try {
        loader.Load(package, u"bench.xlsx");
    } catch (const Serialization::CException&) {
        return nullptr;
    }
    return book;
}

bool Load(const std::vector<uint8_t>& package) { return LoadBook(package) != nullptr; }

// The resident memory of the process, in bytes.
double Resident()
{
    long pages = 0, resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

void BM_WholeSheetMerge(benchmark::State& state)
{
    const std::vector<uint8_t> package = Package({Worksheet(
        "<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c></row></sheetData>"
        "<mergeCells count=\"1\"><mergeCell ref=\"B2:XFD1048575\"/></mergeCells>")});
    for (auto _ : state)
        benchmark::DoNotOptimize(Load(package));
    state.counters["package bytes"] = double(package.size());
}
BENCHMARK(BM_WholeSheetMerge)->Unit(benchmark::kMillisecond);

// The heap in use, in bytes: unlike the resident size it counts what was
// allocated whether or not its pages were touched yet.
double HeapInUse()
{
    return double(::mallinfo2().uordblks);
}

// Books of one-cell (or empty) sheets: the time per sheet, and what a sheet
// costs on the heap and in resident memory.
void SheetsBench(benchmark::State& state, bool withCell)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<std::string> worksheets;
    for (size_t i = 1; i <= count; ++i)
        worksheets.push_back(withCell ? Worksheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>" + std::to_string(i) +
                                                  "</v></c></row></sheetData>")
                                      : Worksheet("<sheetData/>"));
    const std::vector<uint8_t> package = Package(worksheets);
    worksheets = {};
    double resident = 0, heap = 0;
    for (auto _ : state) {
        const double residentBefore = Resident(), heapBefore = HeapInUse();
        auto book = LoadBook(package);
        resident = Resident() - residentBefore;
        heap = HeapInUse() - heapBefore;
        benchmark::DoNotOptimize(book.Get());
    }
    state.counters["KB/sheet"] = resident / 1024.0 / double(count);
    state.counters["heap KB/sheet"] = heap / 1024.0 / double(count);
    // Flat across the counts when the load is linear in the sheets.
    state.counters["sheets/s"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_OneCellSheets(benchmark::State& state) { SheetsBench(state, true); }
BENCHMARK(BM_OneCellSheets)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmptySheets(benchmark::State& state) { SheetsBench(state, false); }
BENCHMARK(BM_EmptySheets)->Arg(2500)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten million one-letter shared strings, past the eight-million budget: the
// table is counted on its text and refused before its elements are built.
void BM_SharedStringsPastTheBudget(benchmark::State& state)
{
    std::string strings = "<sst " + kNs + ">";
    strings.reserve(size_t{150} << 20);
    for (int i = 0; i < 10'000'000; ++i)
        strings += "<si><t>x</t></si>";
    strings += "</sst>";
    const std::vector<uint8_t> package = Package({Worksheet("<sheetData/>")}, strings);
    strings = {};
    bool loaded = true;
    for (auto _ : state)
        loaded = Load(package);
    state.counters["refused"] = loaded ? 0 : 1;
}
BENCHMARK(BM_SharedStringsPastTheBudget)->Unit(benchmark::kMillisecond)->Iterations(1);


// The column letters of a 1-based column number.
std::string ColumnName(int64_t column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), char('A' + (column - 1) % 26));
    return name;
}

// Loads the package once per iteration; per-item time and whether it loaded.
void LoadPerItem(benchmark::State& state, const std::vector<uint8_t>& package, int64_t items)
{
    bool loaded = false;
    for (auto _ : state)
        loaded = Load(package);
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["items/s"] =
        benchmark::Counter(double(items) * double(state.iterations()), benchmark::Counter::kIsRate);
}

const std::string kOneCell = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

// A conditional format over n positions (16 columns by n/16 rows) of a
// sheet of one cell, loaded and then completed as an open completes a book
// (its formats evaluated): the range costs nothing until cells inside it
// exist.
void BM_ConditionalFormatPositions(benchmark::State& state)
{
    const int64_t positions = state.range(0);
    const std::string sqref = "A1:P" + std::to_string(positions / 16);
    const std::vector<uint8_t> package =
        Package({Worksheet(kOneCell + "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"equal\">"
                           "<formula>1</formula></cfRule></conditionalFormatting>")});
    double cells = 0;
    for (auto _ : state) {
        auto book = LoadBook(package);
        if (book)
            WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
        const auto* sheet = book ? dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0})) : nullptr;
        cells = sheet ? double(sheet->CellCount()) : 0;
    }
    state.counters["cells made"] = cells;
    state.counters["items/s"] =
        benchmark::Counter(double(positions) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConditionalFormatPositions)->Arg(1 << 20)->Arg(1 << 21)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

// An array formula of n cells (ten columns by n/10 rows).
void BM_ArrayFormulaCells(benchmark::State& state)
{
    const int64_t cells = state.range(0);
    LoadPerItem(state,
                Package({Worksheet("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:J" +
                                   std::to_string(cells / 10) + "\">1</f><v>1</v></c></row></sheetData>")}),
                cells);
}
BENCHMARK(BM_ArrayFormulaCells)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// n whole columns, each merged on its own.
void BM_WholeColumnMerges(benchmark::State& state)
{
    const int64_t merges = state.range(0);
    std::string cells;
    for (int64_t column = 1; column <= merges; ++column) {
        const std::string name = ColumnName(column);
        cells += "<mergeCell ref=\"" + name + "1:" + name + "1048576\"/>";
    }
    LoadPerItem(state, Package({Worksheet(kOneCell + "<mergeCells>" + cells + "</mergeCells>")}), merges);
}
BENCHMARK(BM_WholeColumnMerges)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n hyperlinks to places in the book, one a cell of a sheet of n cells.
void BM_Hyperlinks(benchmark::State& state)
{
    const int64_t links = state.range(0);
    std::string rows, refs;
    for (int64_t row = 1; row <= links; ++row) {
        const std::string at = "A" + std::to_string(row);
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"" + at + "\"><v>1</v></c></row>";
        refs += "<hyperlink ref=\"" + at + "\" location=\"S1!B1\"/>";
    }
    LoadPerItem(state,
                Package({Worksheet("<sheetData>" + rows + "</sheetData><hyperlinks>" + refs + "</hyperlinks>")}),
                links);
}
BENCHMARK(BM_Hyperlinks)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak resident size of the process since the last reset, in bytes;
// the reset (the kernel's clear_refs) lets a benchmark see its own peak.
void ResetPeakResident()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

double PeakResident()
{
    double kilobytes = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "VmHWM: %lf", &kilobytes) == 1)
                break;
        std::fclose(file);
    }
    return kilobytes * 1024;
}

// Cells past the last column of the grid, n of them in one row: skipped at
// reading speed, the row read a piece at a time (the peak memory of the
// load stays flat).
void BM_CellsPastTheGrid(benchmark::State& state)
{
    const int64_t cells = state.range(0);
    std::string row = "<row r=\"1\">";
    for (int64_t i = 0; i < cells; ++i)
        row += "<c r=\"XFE1\"><v>1</v></c>";
    const std::vector<uint8_t> package = Package({Worksheet("<sheetData>" + row + "</row></sheetData>")});
    row = std::string();
    ::malloc_trim(0);
    const double before = Resident();
    ResetPeakResident();
    LoadPerItem(state, package, cells);
    state.counters["peak growth MB"] = (PeakResident() - before) / 1e6;
}
BENCHMARK(BM_CellsPastTheGrid)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace xlsx_hostile_sizes_bench
