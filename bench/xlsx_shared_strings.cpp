// The shared-string table of an .xlsx save: 1,000,000 text cells (100,000
// rows of ten) whose table holds 1,000, 101,000 or 1,000,000 distinct
// texts, and 12,000 cells that show one text of 1,000,000 characters. Each
// book is loaded once through the storage's load driver; the save through
// the storage into a copy is timed. The time per cell should not grow with
// the number of distinct texts beyond the cost of writing them, and the long
// text should cost one entry, not one per cell.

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
#include <string>
#include <unistd.h>
#include <vector>

namespace xlsx_shared_strings_bench {

using BenchXlsx::App;

// rows x columns text cells; cell n shows entry n % distinct of a table of
// distinct entries, each `text` followed by its number.
std::vector<uint8_t> MakePackage(int rows, int columns, int distinct, const std::string& text)
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                          std::to_string(rows * columns) + "\" uniqueCount=\"" + std::to_string(distinct) + "\">";
    for (int i = 0; i < distinct; ++i)
        strings += "<si><t>" + text + std::to_string(i) + "</t></si>";
    strings += "</sst>";
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>";
    for (int row = 1, n = 0; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        sheet += "<row r=\"" + r + "\">";
        for (int column = 0; column < columns; ++column, ++n)
            sheet += std::string("<c r=\"") + char('A' + column) + r + "\" t=\"s\"><v>" +
                     std::to_string(n % distinct) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    auto rels = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               body + "</Relationships>";
    };
    Platform::ZipWriter zip;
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
                                   "><sheets><sheet name=\"Texts\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.Add("xl/_rels/workbook.xml.rels",
            rels("<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"));
    zip.Add("xl/sharedStrings.xml", strings);
    zip.Add("xl/worksheets/sheet1.xml", sheet);
    return zip.Finish();
}

// The book loaded from a package written to a file of its own.
Spreadsheet::SharedPtr<Spreadsheet::Book> LoadBook(const std::vector<uint8_t>& bytes, std::string& path)
{
    static int count = 0;
    path = Platform::TempFolder() + "bench-sst-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".xlsx";
    if (Platform::ReplaceFile(path, bytes.data(), bytes.size()) != 0)
        std::abort();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    book->SetFullPath(std::u16string(path.begin(), path.end()));
    CXlsmStgLoader loader(*book);
    loader.Load(std::u16string(path.begin(), path.end()));
    return book;
}

void SaveLoaded(benchmark::State& state, const std::vector<uint8_t>& package, double cells)
{
    std::string path;
    auto book = LoadBook(package, path);
    const std::string target = path + ".saved.xlsx";
    for (auto _ : state)
        Xlsm::Save::Book(std::u16string(target.begin(), target.end()), *book);
    state.counters["cells/s"] = benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(target.c_str());
    std::remove(path.c_str());
}

// A million cells; the argument is the number of distinct texts.
void BM_SaveMillionTextCells(benchmark::State& state)
{
    const int distinct = static_cast<int>(state.range(0));
    SaveLoaded(state, MakePackage(100'000, 10, distinct, "text "), 1e6);
}
BENCHMARK(BM_SaveMillionTextCells)->Arg(1'000)->Arg(101'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

// 12,000 cells showing one table entry of a million characters.
void BM_SaveSharedLongText(benchmark::State& state)
{
    SaveLoaded(state, MakePackage(1'200, 10, 1, std::string(1'000'000, 'x')), 12'000);
}
BENCHMARK(BM_SaveSharedLongText)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace xlsx_shared_strings_bench
