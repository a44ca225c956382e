// Books of many sheets and many tables, loaded through the xlsx storage's load
// driver and the rest of the program's open at n, 2n and 4n: n sheets of one
// number (through the whole File Open); n sheets, each with a name of its own and formulas over its cells and that name; n
// one-column tables on one sheet, each column holding formulas over the
// cells above; n sheets with one table each, summed by structured
// references from a first sheet; 100n formulas before n sheets of
// tables; one table of n columns, each summed
// by its name; and n tables a file gave one name, each column summing it. The load of 4n should cost under six times
// the load of n; the "growth" counter of each run is its processor time
// against the smallest run's.

#include "bench/Growth.h"
#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"

#include "model/Book.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/BookImpl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace xlsx_sheets_and_tables_bench {

using BenchXlsx::App;

const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string Rels(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

struct CSheetPart {
    std::string sheetData;
    std::vector<std::string> tables;  // table part texts
};

struct CBookParts {
    std::vector<CSheetPart> sheets;
    std::string definedNames;  // the definedName elements
};

std::vector<uint8_t> MakeBook(const CBookParts& parts)
{
    const std::string ns = "xmlns=\"" + MainNs + "\" xmlns:r=\"" + Rel.substr(0, Rel.size() - 1) + "\"";
    Platform::ZipWriter zip;
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
    zip.Add("_rels/.rels", Rels("<Relationship Id=\"rId1\" Type=\"" + Rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    std::string sheets;
    std::string bookRels;
    int tableNumber = 0;
    for (size_t s = 0; s < parts.sheets.size(); ++s) {
        const std::string number = std::to_string(s + 1);
        sheets += "<sheet name=\"S" + number + "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
        bookRels += "<Relationship Id=\"rId" + number + "\" Type=\"" + Rel + "worksheet\" Target=\"worksheets/sheet" +
                    number + ".xml\"/>";
        const CSheetPart& sheet = parts.sheets[s];
        std::string sheetRels;
        std::string tableParts;
        for (size_t k = 0; k < sheet.tables.size(); ++k) {
            const std::string target = "table" + std::to_string(++tableNumber) + ".xml";
            const std::string id = "rId" + std::to_string(k + 1);
            sheetRels += "<Relationship Id=\"" + id + "\" Type=\"" + Rel + "table\" Target=\"../tables/" + target + "\"/>";
            zip.Add("xl/tables/" + target, sheet.tables[k]);
            tableParts += "<tablePart r:id=\"" + id + "\"/>";
        }
        if (!sheetRels.empty())
            zip.Add("xl/worksheets/_rels/sheet" + number + ".xml.rels", Rels(sheetRels));
        if (!tableParts.empty())
            tableParts = "<tableParts>" + tableParts + "</tableParts>";
        zip.Add("xl/worksheets/sheet" + number + ".xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                                                              "><sheetData>" + sheet.sheetData + "</sheetData>" +
                                                              tableParts + "</worksheet>");
    }
    const std::string names = parts.definedNames.empty() ? "" : "<definedNames>" + parts.definedNames + "</definedNames>";
    zip.Add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns +
                                   "><bookViews><workbookView/></bookViews><sheets>" + sheets + "</sheets>" + names +
                                   "</workbook>");
    zip.Add("xl/_rels/workbook.xml.rels", Rels(bookRels));
    return zip.Finish();
}

std::string Cell(const std::string& at, const std::string& inner) { return "<c r=\"" + at + "\">" + inner + "</c>"; }

std::string ColumnName(int index)
{
    std::string name;
    for (++index; index > 0; index = (index - 1) / 26)
        name.insert(name.begin(), char('A' + (index - 1) % 26));
    return name;
}

std::string TablePart(int id, const std::string& name, const std::string& column, int lastRow, const std::string& header)
{
    const std::string ref = column + "1:" + column + std::to_string(lastRow);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table xmlns=\"" + MainNs + "\" id=\"" + std::to_string(id) +
           "\" name=\"" + name + "\" displayName=\"" + name + "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
           "\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"" + header +
           "\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
}

// n sheets S1..Sn, each with a name of its own (Rate over its A1) and
// formulas over its cells and that name.
CBookParts SheetsWithNames(int n)
{
    CBookParts parts;
    parts.sheets.resize(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
        parts.sheets[static_cast<size_t>(s)].sheetData =
            "<row r=\"1\">" + Cell("A1", "<v>" + std::to_string(s) + "</v>") + Cell("B1", "<f>A1*2</f>") +
            Cell("C1", "<f>Rate+B1</f>") + "</row>";
        parts.definedNames += "<definedName name=\"Rate\" localSheetId=\"" + std::to_string(s) + "\">S" +
                              std::to_string(s + 1) + "!$A$1</definedName>";
    }
    return parts;
}

// n sheets S1..Sn holding one number each.
CBookParts BareSheets(int n)
{
    CBookParts parts;
    parts.sheets.resize(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s)
        parts.sheets[static_cast<size_t>(s)].sheetData = "<row r=\"1\">" + Cell("A1", "<v>" + std::to_string(s) + "</v>") + "</row>";
    return parts;
}

// n one-column tables side by side on one sheet over rows 1..10; below each
// header a number and formulas over the cell above.
CBookParts TablesWithFormulas(int n)
{
    CBookParts parts;
    CSheetPart& sheet = parts.sheets.emplace_back();
    std::string data = "<row r=\"1\">";
    for (int k = 0; k < n; ++k)
        data += Cell(ColumnName(k) + "1", "<is><t>H" + std::to_string(k) + "</t></is>");
    data += "</row><row r=\"2\">";
    for (int k = 0; k < n; ++k)
        data += Cell(ColumnName(k) + "2", "<v>" + std::to_string(k) + "</v>");
    data += "</row>";
    for (int row = 3; row <= 10; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (int k = 0; k < n; ++k)
            data += Cell(ColumnName(k) + r, "<f>" + ColumnName(k) + std::to_string(row - 1) + "+1</f>");
        data += "</row>";
    }
    sheet.sheetData = data;
    for (int k = 0; k < n; ++k)
        sheet.tables.push_back(TablePart(k + 1, "T" + std::to_string(k + 1), ColumnName(k), 10, "H" + std::to_string(k)));
    return parts;
}

// One table of n columns over rows 1..3, and a row below it summing each
// column by its name.
CBookParts WideTable(int n)
{
    CBookParts parts;
    CSheetPart& sheet = parts.sheets.emplace_back();
    std::string rows[4] = {"<row r=\"1\">", "<row r=\"2\">", "<row r=\"3\">", "<row r=\"5\">"};
    std::string columns;
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        const std::string header = "H" + std::to_string(k);
        rows[0] += Cell(column + "1", "<is><t>" + header + "</t></is>");
        rows[1] += Cell(column + "2", "<v>" + std::to_string(k) + "</v>");
        rows[2] += Cell(column + "3", "<v>1</v>");
        rows[3] += Cell(column + "5", "<f>SUM(Wide[" + header + "])</f>");
        columns += "<tableColumn id=\"" + std::to_string(k + 1) + "\" name=\"" + header + "\"/>";
    }
    for (std::string& row : rows)
        sheet.sheetData += row + "</row>";
    const std::string ref = "A1:" + ColumnName(n - 1) + "3";
    sheet.tables.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?><table xmlns=\"" + MainNs +
                           "\" id=\"1\" name=\"Wide\" displayName=\"Wide\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
                           "\"/><tableColumns count=\"" + std::to_string(n) + "\">" + columns +
                           "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    return parts;
}

// A first sheet summing each of n tables by a structured reference, and n
// sheets holding one table each.
CBookParts TablesOnSheets(int n)
{
    CBookParts parts;
    parts.sheets.resize(static_cast<size_t>(n) + 1);
    std::string sums;
    for (int k = 0; k < n; ++k) {
        const std::string r = std::to_string(k + 1);
        sums += "<row r=\"" + r + "\">" + Cell("A" + r, "<f>SUM(T" + r + "[Qty])+B" + r + "</f>") + "</row>";
        CSheetPart& sheet = parts.sheets[static_cast<size_t>(k) + 1];
        sheet.sheetData = "<row r=\"1\">" + Cell("A1", "<is><t>Qty</t></is>") + "</row><row r=\"2\">" +
                          Cell("A2", "<v>" + r + "</v>") + "</row><row r=\"3\">" + Cell("A3", "<f>A2*2</f>") + "</row>";
        sheet.tables.push_back(TablePart(k + 1, "T" + r, "A", 3, "Qty"));
    }
    parts.sheets[0].sheetData = sums;
    return parts;
}

// A first sheet of 100n formulas over its own cells, n of them spelling a
// table's name (T1..Tn, which read as cells), before n sheets with one
// table each: the names of tables still to come are looked for in every
// formula.
CBookParts FormulasBeforeTables(int n)
{
    CBookParts parts = TablesOnSheets(n);
    std::string rows;
    for (int k = 0; k < 100 * n; ++k) {
        const std::string r = std::to_string(k + 1);
        rows += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                Cell("B" + r, "<f>A" + r + "*2+ROUND(A" + r + "/3,1)</f>") +
                (k < n ? Cell("C" + r, "<f>ROWS(T" + r + ")</f>") : std::string()) + "</row>";
    }
    parts.sheets[0].sheetData = rows;
    return parts;
}

// n one-column tables side by side on one sheet, all given one name by
// the file (the first by place is the one meant), each column summing that
// name's column two rows below.
CBookParts TablesOfOneName(int n)
{
    CBookParts parts;
    CSheetPart& sheet = parts.sheets.emplace_back();
    std::string rows[3] = {"<row r=\"1\">", "<row r=\"2\">", "<row r=\"4\">"};
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        rows[0] += Cell(column + "1", "<is><t>Qty</t></is>");
        rows[1] += Cell(column + "2", "<v>" + std::to_string(k) + "</v>");
        rows[2] += Cell(column + "4", "<f>SUM(Dup[Qty])</f>");
        sheet.tables.push_back(TablePart(k + 1, "Dup", column, 2, "Qty"));
    }
    for (std::string& row : rows)
        sheet.sheetData += row + "</row>";
    return parts;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes, const std::string& tag)
{
    const std::string file = Platform::TempFolder() + "bench-sheets-tables-" + tag + "-" + std::to_string(::getpid()) + ".xlsx";
    if (Platform::ReplaceFile(file, bytes.data(), bytes.size()) != 0)
        std::abort();
    return file;
}

Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    book->SetFullPath(std::u16string(path.begin(), path.end()));
    CXlsmStgLoader loader(*book);
    loader.Load(std::u16string(path.begin(), path.end()));
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
    return book;
}

// The whole open as the program's File Open runs it: the storage found by
// the file's name, the load, and the book's own completion.
Spreadsheet::SharedPtr<Spreadsheet::Book> Open(const std::string& path)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    if (!book->LoadFromPath(std::u16string(path.begin(), path.end())))
        std::abort();
    return book;
}

void LoadBook(benchmark::State& state, const std::string& family, CBookParts (*make)(int),
              Spreadsheet::SharedPtr<Spreadsheet::Book> (*load)(const std::string&) = Load)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakeBook(make(n)), family + std::to_string(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = load(path);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    std::remove(path.c_str());
    BenchGrowth::Record(state, family, seconds, n);
}

#define SHEETS_TABLES_LOAD(name, make, n)                                        \
    void BM_Load##name(benchmark::State& state) { LoadBook(state, #name, make); } \
    BENCH_GROWTH(BM_Load##name, n)

void BM_OpenBareSheets(benchmark::State& state) { LoadBook(state, "OpenBareSheets", BareSheets, Open); }
BENCH_GROWTH(BM_OpenBareSheets, 4000);
SHEETS_TABLES_LOAD(SheetsWithNames, SheetsWithNames, 1000);
SHEETS_TABLES_LOAD(TablesWithFormulas, TablesWithFormulas, 1000);
SHEETS_TABLES_LOAD(TablesOnSheets, TablesOnSheets, 500);
SHEETS_TABLES_LOAD(WideTable, WideTable, 4000);
SHEETS_TABLES_LOAD(FormulasBeforeTables, FormulasBeforeTables, 250);
SHEETS_TABLES_LOAD(TablesOfOneName, TablesOfOneName, 500);

} // namespace xlsx_sheets_and_tables_bench
