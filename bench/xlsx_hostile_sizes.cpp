// Packages that ask for much more than they hold, loaded through the xlsx
// storage's load driver: one merged range over the whole grid; books of
// 1,250 to 10,000 one-cell sheets, whose time per sheet stays flat when
// adding a sheet costs the same whatever the count, and whose memory per
// sheet is a few kilobytes; and a shared-string
// table past the load's budget, refused before it is built.

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Storage.h"

#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "platform/Zip.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace xlsx_hostile_sizes_bench {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

Spreadsheet::Application& App()
{
    static Spreadsheet::Application* app = [] {
        auto* created = new CQuietApplication;
        Spreadsheet::Application::SetInstance(created);
        created->Release();
        created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        Xlsm::Register(*created);
        return created;
    }();
    return *app;
}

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

} // namespace xlsx_hostile_sizes_bench
