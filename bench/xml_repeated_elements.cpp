// Each element the program's own XML book can repeat, loaded as the program
// opens a book (the storage's load and the workbook layer's completion:
// tables, the engine's order and the conditional formats) and saved, at n,
// 2n and 4n; beside them the elements a data file carries, loaded as File >
// Open reads them into their book (the load, the calculation and the
// import's completion) and saved as File > Save writes them. Each book is
// made from a small text of the format, read once, and written by the
// storage's own writer: the bytes the timed load reads are the writer's.
// The load or save of 4n should cost under six times that of n (n log n or
// better); the "growth" counter of each run is its processor time against
// the smallest run's, and the fitted complexity closes each family.

#include "bench/Growth.h"
#include "bench/QuietApplication.h"
#include "storage/xml/book/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Factory.h"
#include "workbook/Guards.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace xml_repeated_elements_bench {

Spreadsheet::Application& App() { return BenchQuiet::App(&XmlStorage::Register); }

using BookPtr = Spreadsheet::SharedPtr<Spreadsheet::Book>;

BookPtr NewBook()
{
    App();
    return BookPtr::Adopt(App().GetFactory().CreateBook());
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A book of `sheets` datasheets; the first holds `children`, the book's
// own elements go before its sheets.
std::string BookText(const std::string& children, const std::string& bookChildren = "", int sheets = 1)
{
    std::string contents, bodies;
    for (int k = 1; k <= sheets; ++k) {
        const std::string head = "<Datasheet id=\"" + std::to_string(k) + "\" name=\"Sheet" + std::to_string(k) + "\"";
        contents += head + " />";
        bodies += head + (k == 1 ? ">" + children + "</Datasheet>" : " />");
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-repeated-0001\" serial=\"5A\">"
           "<Contents><Sheets>" + contents + "</Sheets></Contents>" + bookChildren + "<Sheets>" + bodies +
           "</Sheets></Book>";
}

BookPtr ReadBook(const std::vector<std::uint8_t>& bytes)
{
    auto book = NewBook();
    const SpreadsheetExtractors::CCalculationLock calculation(book.Get());
    XmlStorage::CStorage::Read(bytes, *book, false, u"the bench book");
    return book;
}

// The scrambled text of A1*2 as a formula of this format (relative to the
// cell that holds it), for the books below to repeat.
const std::string& DoubledLeftFormula()
{
    static const std::string text = [] {
        auto book = ReadBook(Bytes(BookText("")));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(0u));
        WbLib::CCell::Of(sheet->GetCell(0, 1, true))->SetFormula(u"=A1*2");
        const std::vector<std::uint8_t> saved = XmlStorage::CStorage::Write(*book, false);
        const std::string all(saved.begin(), saved.end());
        const std::size_t at = all.find(" f=\"");
        if (at == std::string::npos)
            std::abort();
        return all.substr(at + 4, all.find('"', at + 4) - at - 4);
    }();
    return text;
}

std::string Cell(int row, int column, const std::string& rest)
{
    return "<c c=\"" + std::to_string(column) + "\" r=\"" + std::to_string(row) + "\" " + rest + " />";
}

std::string Numbers(int rows)
{
    std::string cells = "<Cells>";
    for (int row = 0; row < rows; ++row)
        cells += Cell(row, 0, "v=\"" + std::to_string(row % 1000) + "\"");
    return cells + "</Cells>";
}

std::string ColumnName(int index)
{
    std::string name;
    for (++index; index > 0; index = (index - 1) / 26)
        name.insert(name.begin(), char('A' + (index - 1) % 26));
    return name;
}

std::string At(int row, int column) { return ColumnName(column) + std::to_string(row + 1); }

// ---- The book's elements.

std::string Rows(int n)
{
    std::string heights = "<Rows><Height>", items = "<Items>";
    for (int row = 0; row < n; ++row) {
        heights += "<i b=\"" + std::to_string(2 * row) + "\" e=\"" + std::to_string(2 * row) + "\" v=\"" +
                   std::to_string(200 + row % 7) + "\" />";
        items += "<R i=\"" + std::to_string(2 * row) + "\" />";
    }
    return BookText(heights + "</Height>" + items + "</Items></Rows>");
}

std::string Cells(int n)
{
    std::string cells = "<Cells>";
    for (int k = 0; k < n; ++k)
        cells += Cell(k / 4, k % 4, k % 2 ? "s=\"item " + std::to_string(k) + "\"" : "v=\"" + std::to_string(k) + "\"");
    return BookText(cells + "</Cells>");
}

// Cells of their own formulas: A1*2 in every row of column B.
std::string Formulas(int n)
{
    std::string cells = "<Cells>";
    for (int row = 0; row < n; ++row)
        cells += Cell(row, 0, "v=\"" + std::to_string(row) + "\"") +
                 Cell(row, 1, "v=\"" + std::to_string(2 * row) + "\" f=\"" + DoubledLeftFormula() + "\"");
    return BookText(cells + "</Cells>");
}

// A1*2 filled down column B as one shared formula.
std::string FillDown(int n)
{
    std::string cells = "<Cells>";
    for (int row = 0; row < n; ++row)
        cells += Cell(row, 0, "v=\"" + std::to_string(row) + "\"") +
                 Cell(row, 1, "v=\"" + std::to_string(2 * row) + "\" sf=\"0\"");
    return BookText(cells + "</Cells><SharedFormulas><Formula l=\"1\" t=\"0\" r=\"1\" b=\"" + std::to_string(n - 1) +
                    "\" f=\"" + DoubledLeftFormula() + "\" /></SharedFormulas>");
}

// n shared formulas of two cells each (the list's index is 16 bits).
std::string SharedFormulas(int n)
{
    std::string cells = "<Cells>", formulas = "<SharedFormulas>";
    for (int k = 0; k < n; ++k) {
        const int row = 2 * k;
        cells += Cell(row, 0, "v=\"1\"") + Cell(row + 1, 0, "v=\"2\"") +
                 Cell(row, 1, "v=\"2\" sf=\"" + std::to_string(k) + "\"") +
                 Cell(row + 1, 1, "v=\"4\" sf=\"" + std::to_string(k) + "\"");
        formulas += "<Formula l=\"1\" t=\"" + std::to_string(row) + "\" r=\"1\" b=\"" + std::to_string(row + 1) +
                    "\" f=\"" + DoubledLeftFormula() + "\" />";
    }
    return BookText(cells + "</Cells>" + formulas + "</SharedFormulas>");
}

// n one-cell array formulas down column B.
std::string ArrayFormulas(int n)
{
    std::string formulas = "<ArrayFormulas>";
    for (int row = 0; row < n; ++row)
        formulas += "<Formula c0=\"1\" c1=\"1\" r0=\"" + std::to_string(row) + "\" r1=\"" + std::to_string(row) +
                    "\" f=\"" + DoubledLeftFormula() + "\" />";
    return BookText(Numbers(n) + formulas + "</ArrayFormulas>");
}

std::string Merges(int n)
{
    std::string areas = "<MergedCells>";
    for (int row = 0; row < n; ++row)
        areas += "<Area ref=\"" + At(row, 0) + ":" + At(row, 1) + "\" />";
    return BookText(areas + "</MergedCells>");
}

// n rules, each its own item over one cell.
std::string RuleItems(int n)
{
    std::string items = "<ConditionalFormatting>";
    for (int row = 0; row < n; ++row)
        items += "<Item ref=\"" + At(row, 0) + "\"><CellIs dxf=\"0\" priority=\"" + std::to_string(row + 1) +
                 "\" stopIfTrue=\"0\" operator=\"5\" formula1=\"500\" /></Item>";
    return BookText(Numbers(n) + items + "</ConditionalFormatting>",
                    "<Stylesheet><DXFs><DXF><Fill s=\"1\"><bg Type=\"2\" Clr=\"255\" /></Fill></DXF></DXFs></Stylesheet>");
}

// One rule over n single cells of a column.
std::string RuleRanges(int n)
{
    std::string ranges;
    for (int k = 0; k < n; ++k)
        ranges += (k ? " " : "") + At(2 * k, 0);
    return BookText(Numbers(2 * n) + "<ConditionalFormatting><Item ref=\"" + ranges +
                        "\"><CellIs dxf=\"0\" priority=\"1\" stopIfTrue=\"0\" operator=\"5\" formula1=\"500\" />"
                        "</Item></ConditionalFormatting>",
                    "<Stylesheet><DXFs><DXF><Fill s=\"1\"><bg Type=\"2\" Clr=\"255\" /></Fill></DXF></DXFs></Stylesheet>");
}

// n rules over the whole sheet above 10,000 numbers: a data file opened
// applies each rule once.
std::string WholeSheetRules(int n)
{
    std::string items = "<ConditionalFormatting>";
    for (int k = 0; k < n; ++k)
        items += "<Item ref=\"A1:XFD1048576\"><CellIs dxf=\"0\" priority=\"" + std::to_string(k + 1) +
                 "\" stopIfTrue=\"0\" operator=\"5\" formula1=\"500\" /></Item>";
    return BookText(Numbers(10000) + items + "</ConditionalFormatting>",
                    "<Stylesheet><DXFs><DXF><Fill s=\"1\"><bg Type=\"2\" Clr=\"255\" /></Fill></DXF></DXFs></Stylesheet>");
}

// A hundred rules over the whole sheet above n numbers, ten to a row.
std::string NumbersUnderWholeSheetRules(int n)
{
    std::string cells = "<Cells>";
    for (int k = 0; k < n; ++k)
        cells += Cell(k / 10, k % 10, "v=\"" + std::to_string(k % 1000) + "\"");
    std::string items = "<ConditionalFormatting>";
    for (int k = 0; k < 100; ++k)
        items += "<Item ref=\"A1:XFD1048576\"><CellIs dxf=\"0\" priority=\"" + std::to_string(k + 1) +
                 "\" stopIfTrue=\"0\" operator=\"5\" formula1=\"" + std::to_string(100 + k) + "\" /></Item>";
    return BookText(cells + "</Cells>" + items + "</ConditionalFormatting>",
                    "<Stylesheet><DXFs><DXF><Fill s=\"1\"><bg Type=\"2\" Clr=\"255\" /></Fill></DXF></DXFs></Stylesheet>");
}

// One rule whose ranges name the same 10,000 numbers n times over: the
// ranges are merged before any cell is walked.
std::string RepeatedRuleRange(int n)
{
    std::string ranges;
    for (int k = 0; k < n; ++k)
        ranges += k ? " A1:A10000" : "A1:A10000";
    return BookText(Numbers(10000) + "<ConditionalFormatting><Item ref=\"" + ranges +
                        "\"><CellIs dxf=\"0\" priority=\"1\" stopIfTrue=\"0\" operator=\"5\" formula1=\"500\" />"
                        "</Item></ConditionalFormatting>",
                    "<Stylesheet><DXFs><DXF><Fill s=\"1\"><bg Type=\"2\" Clr=\"255\" /></Fill></DXF></DXFs></Stylesheet>");
}

std::string Validations(int n)
{
    std::string rules = "<Rules>";
    for (int row = 0; row < n; ++row)
        rules += "<Number ref=\"" + At(row, 2) + "\" allowBlank=\"1\" operator=\"7\" formula1=\"" +
                 std::to_string(row) + "\"><Message enabled=\"0\" title=\"\" text=\"No\" /></Number>";
    return BookText(rules + "</Rules>");
}

std::string Names(int n)
{
    std::string names = "<Names>";
    for (int k = 0; k < n; ++k)
        names += "<Name i=\"" + std::to_string(k) + "\" n=\"Item" + std::to_string(k) + "\">" + std::to_string(k) +
                 "</Name>";
    return BookText("", names + "</Names>");
}

// A project of n modules of one kind, each with a line of code: code
// modules, or class modules (document modules without an owner, which the
// load matches by name against the project's).
std::string ProjectModules(int n, const std::string& element, const std::string& code)
{
    std::string modules = "<Project><Modules>";
    for (int k = 0; k < n; ++k)
        modules += "<" + element + " name=\"M" + std::to_string(k) + "\"><Code>" + code + std::to_string(k) + "</Code></" +
                   element + ">";
    std::string text = BookText("");
    return text.insert(text.rfind("</Book>"), modules + "</Modules></Project>");
}

std::string CodeModules(int n) { return ProjectModules(n, "CodeModule", "Sub S"); }
std::string ClassModules(int n) { return ProjectModules(n, "ObjectModule", "Public V"); }

// n user forms, each with the document module that names it its owner.
std::string UserForms(int n)
{
    std::string forms = "<Project><Forms>", modules = "<Modules>";
    for (int k = 0; k < n; ++k) {
        forms += "<Form className=\"F" + std::to_string(k) + "\" />";
        modules += "<ObjectModule name=\"F" + std::to_string(k) + "\"><Code>Sub S()</Code><Owner class=\"form\" name=\"F" +
                   std::to_string(k) + "\" /></ObjectModule>";
    }
    std::string text = BookText("");
    return text.insert(text.rfind("</Book>"), forms + "</Forms>" + modules + "</Modules></Project>");
}

std::string Comments(int n)
{
    std::string comments = "<Comments>";
    for (int row = 0; row < n; ++row)
        comments += "<Comment ref=\"$A$" + std::to_string(row + 1) + "\" author=\"a\"><Text><Block><P text=\"note " +
                    std::to_string(row) + "\" /></Block></Text></Comment>";
    return BookText(comments + "</Comments>");
}

// Comments each shown by its note shape.
std::string NotedComments(int n)
{
    std::string notes = "<Shapes>", comments = "<Comments>";
    for (int row = 0; row < n; ++row) {
        notes += "<Note id=\"" + std::to_string(row + 1) + "\" row=\"" + std::to_string(row) + "\" col=\"0\" />";
        comments += "<Comment ref=\"$A$" + std::to_string(row + 1) + "\" author=\"a\"><Text><Block><P text=\"note " +
                    std::to_string(row) + "\" /></Block></Text></Comment>";
    }
    return BookText(notes + "</Shapes>" + comments + "</Comments>");
}

std::string Anchor(int row)
{
    return "<Anchor><TwoCells top=\"" + std::to_string(row) + "\" topOffset=\"0\" left=\"1\" leftOffset=\"0\" bottom=\"" +
           std::to_string(row + 1) + "\" bottomOffset=\"0\" right=\"2\" rightOffset=\"0\" /></Anchor>";
}

std::string Shapes(int n)
{
    std::string shapes = "<Shapes>";
    for (int k = 0; k < n; ++k)
        shapes += "<Text id=\"" + std::to_string(k + 1) + "\" name=\"Box " + std::to_string(k) + "\">" + Anchor(k) +
                  "</Text>";
    return BookText(shapes + "</Shapes>");
}

// Form controls: buttons, and option buttons in groups of four.
std::string Controls(int n)
{
    std::string shapes = "<Shapes>";
    for (int k = 0; k < n; ++k) {
        const std::string id = std::to_string(k + 1);
        if (k % 2)
            shapes += "<Button id=\"" + id + "\" name=\"Button " + id + "\" macro=\"Go\">" + Anchor(k) + "</Button>";
        else
            shapes += "<RadioButton id=\"" + id + "\" name=\"Option " + id + "\" group=\"" +
                      std::to_string(k / 8 * 8 + 1) + "\">" + Anchor(k) + "</RadioButton>";
    }
    return BookText(shapes + "</Shapes>");
}

// n one-column tables side by side over 20 rows.
std::string Tables(int n)
{
    std::string cells = "<Cells>", tables = "<Tables>";
    for (int k = 0; k < n; ++k) {
        cells += Cell(0, k, "s=\"H" + std::to_string(k) + "\"");
        for (int row = 1; row < 20; ++row)
            cells += Cell(row, k, "v=\"" + std::to_string(row) + "\"");
        const std::string name = "T" + std::to_string(k + 1);
        tables += "<Table displayName=\"" + name + "\" id=\"" + std::to_string(k + 1) + "\" headerRowCount=\"1\" name=\"" +
                  name + "\" range=\"" + At(0, k) + ":" + At(19, k) + "\" totalsRowCount=\"0\"><Columns>"
                  "<Column id=\"1\" name=\"H" + std::to_string(k) + "\" /></Columns></Table>";
    }
    return BookText(cells + "</Cells>" + tables + "</Tables>");
}

std::string Hyperlinks(int n)
{
    std::string links = "<Hyperlinks>";
    for (int row = 0; row < n; ++row)
        links += "<Link cell=\"" + At(row, 0) + "\" displayText=\"go\" target=\"https://example.org/" +
                 std::to_string(row) + "\" type=\"1\" />";
    return BookText(Numbers(n) + links + "</Hyperlinks>");
}

// n cell formats, each used by one cell.
std::string Styles(int n)
{
    std::string formats = "<CellXFs>", cells = "<Cells>";
    for (int k = 0; k < n; ++k) {
        formats += "<xf numFmt=\"" + std::to_string(k % 40) + "\" fill=\"0\" font=\"0\" border=\"" +
                   std::to_string(k % 2) + "\" />";
        cells += Cell(k, 0, "xfi=\"" + std::to_string(k) + "\" v=\"1\"");
    }
    return BookText(cells + "</Cells>",
                    "<Stylesheet><Borders><Border /><Border><Bottom s=\"1\" /></Border></Borders><Fonts><Font "
                    "name=\"Calibri\" height=\"10\" /></Fonts>" + formats + "</CellXFs></Stylesheet>");
}

std::string Fonts(int n)
{
    std::string fonts = "<Fonts>";
    for (int k = 0; k < n; ++k)
        fonts += "<Font name=\"Face" + std::to_string(k) + "\" height=\"" + std::to_string(8 + k % 20) + "\" />";
    return BookText("", "<Stylesheet>" + fonts + "</Fonts></Stylesheet>");
}

std::string NumberFormats(int n)
{
    std::string formats = "<NumFmts>";
    for (int k = 0; k < n; ++k)
        formats += "<Format id=\"" + std::to_string(164 + k) + "\" text=\"0.00&quot;u" + std::to_string(k) +
                   "&quot;\" />";
    return BookText("", "<Stylesheet>" + formats + "</NumFmts></Stylesheet>");
}

std::string Sheets(int n) { return BookText("", "", n); }

// n sheets a data file adds to its book, each with a value and a code name.
std::string AddedSheets(int n)
{
    std::string contents, bodies;
    for (int k = 2; k < n + 2; ++k) {
        const std::string id = std::to_string(k);
        contents += "<Datasheet id=\"" + id + "\" name=\"Run" + id + "\" />";
        bodies += "<Datasheet id=\"" + id + "\" codeName=\"RunSheet" + id + "\"><Cells>" + Cell(0, 0, "v=\"1\"") +
                  "</Cells></Datasheet>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench-repeated-0001\"><Contents><Sheets>" +
           contents + "</Sheets></Contents><Sheets>" + bodies + "</Sheets></Book>";
}

// ---- Runs.

// The program's open: the storage's load, then the workbook layer's
// completion.
BookPtr OpenBook(const std::vector<std::uint8_t>& bytes)
{
    auto book = ReadBook(bytes);
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
    return book;
}

// The book of a family as its writer writes it.
std::vector<std::uint8_t> WrittenBook(const std::string& text)
{
    auto book = ReadBook(Bytes(text));
    return XmlStorage::CStorage::Write(*book, false);
}

void LoadBook(benchmark::State& state, const std::string& family, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> bytes = WrittenBook(make(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = OpenBook(bytes);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    state.counters["bytes"] = double(bytes.size());
    BenchGrowth::Record(state, "load " + family, seconds, n);
}

void SaveBook(benchmark::State& state, const std::string& family, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    auto book = OpenBook(WrittenBook(make(n)));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
        benchmark::DoNotOptimize(bytes.data());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "save " + family, seconds, n);
}

// A data file's family: the elements made in a book that has none (the
// data file of a book's run-time sheet), written as File > Save writes
// them, and read back into the empty book as File > Open reads them.
const std::vector<std::uint8_t>& EmptyBook()
{
    static const std::vector<std::uint8_t> bytes = WrittenBook(BookText(""));
    return bytes;
}

std::vector<std::uint8_t> WrittenData(std::string text)
{
    // The family's sheet is one the data adds to the book.
    const std::string own = "<Datasheet id=\"1\" name=\"Sheet1\"", added = "<Datasheet id=\"2\" name=\"Added\"";
    for (std::size_t at = 0; (at = text.find(own, at)) != std::string::npos; at += added.size())
        text.replace(at, own.size(), added);
    // A data file carries no stylesheet: its rules name the book's formats.
    if (const std::size_t at = text.find("<Stylesheet>"); at != std::string::npos)
        text.erase(at, text.find("</Stylesheet>") + 13 - at);
    auto book = OpenBook(EmptyBook());
    const SpreadsheetExtractors::CCalculationLock calculation(book.Get());
    XmlStorage::CStorage::Read(Bytes(text), *book, true, u"the bench data");
    return XmlStorage::CStorage::Write(*book, true);
}

BookPtr OpenData(const std::vector<std::uint8_t>& data)
{
    auto book = OpenBook(EmptyBook());
    {
        const SpreadsheetExtractors::CFormatRefreshHold formats(book.Get());
        {
            const SpreadsheetExtractors::CCalculationLock calculation(book.Get());
            XmlStorage::CStorage::Read(data, *book, true, u"the bench data");
        }
        book->Calculate(true, Spreadsheet::Book::NoSheet);
    }
    book->OnImported();
    return book;
}

// As File > Open of a data file: every format applied once, at the end.
void ReadAsFileOpen(Spreadsheet::Book& book, const std::vector<std::uint8_t>& data)
{
    {
        const SpreadsheetExtractors::CFormatRefreshHold formats(&book);
        {
            const SpreadsheetExtractors::CCalculationLock calculation(&book);
            XmlStorage::CStorage::Read(data, book, true, u"the bench data");
        }
        book.Calculate(true, Spreadsheet::Book::NoSheet);
    }
    book.OnImported();
}

void LoadData(benchmark::State& state, const std::string& family, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> data = WrittenData(make(n));
    double seconds = 0;
    for (auto _ : state) {
        auto book = OpenBook(EmptyBook());
        const double start = BenchGrowth::ProcessSeconds();
        ReadAsFileOpen(*book, data);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    state.counters["bytes"] = double(data.size());
    BenchGrowth::Record(state, "load data " + family, seconds, n);
}

// The same data opened again over the sheet its first opening made: each
// element takes the place of its own earlier copy.
void LoadDataAgain(benchmark::State& state, const std::string& family, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> data = WrittenData(make(n));
    double seconds = 0;
    for (auto _ : state) {
        auto book = OpenData(data);
        const double start = BenchGrowth::ProcessSeconds();
        {
            // As File > Open of a data file: every format applied once, at
            // the end.
            const SpreadsheetExtractors::CFormatRefreshHold formats(book.Get());
            {
                const SpreadsheetExtractors::CCalculationLock calculation(book.Get());
                XmlStorage::CStorage::Read(data, *book, true, u"the bench data");
            }
            book->Calculate(true, Spreadsheet::Book::NoSheet);
        }
        book->OnImported();
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "load data again " + family, seconds, n);
}

void SaveData(benchmark::State& state, const std::string& family, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    auto book = OpenData(WrittenData(make(n)));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, true);
        benchmark::DoNotOptimize(bytes.data());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "save data " + family, seconds, n);
}

// File > Open of a data file of n numbers under a hundred rules over the
// whole sheet, then the looks of a screenful of its cells (50 rows of 10
// columns) read as the view draws them: the open costs the cells, not the
// cells times the rules.
void BM_LoadDataThenDrawUnderWholeSheetRules(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> data = WrittenData(NumbersUnderWholeSheetRules(n));
    double seconds = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        auto book = OpenBook(EmptyBook());
        const double start = BenchGrowth::ProcessSeconds();
        ReadAsFileOpen(*book, data);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(book->GetSheets().Count() - 1));
        for (std::int32_t row = 0; sheet && row < 50; ++row)
            for (std::int32_t column = 0; column < 10; ++column)
                if (const Spreadsheet::Cell* cell = sheet->FindCell(row, column))
                    shown += cell->IncrementalStyleIndex() != Spreadsheet::Cell::NoIndex;
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    if (shown == 0)
        state.SkipWithError("no cell shows a rule's format");
    state.counters["bytes"] = double(data.size());
    BenchGrowth::Record(state, "load data then draw under whole-sheet rules", seconds, n);
}
BENCH_GROWTH(BM_LoadDataThenDrawUnderWholeSheetRules, 25000);

#define BOOK_FAMILY(name, n)                                                              \
    void BM_Load##name(benchmark::State& state) { LoadBook(state, #name, name); }         \
    BENCH_GROWTH(BM_Load##name, n);                                                       \
    void BM_Save##name(benchmark::State& state) { SaveBook(state, #name, name); }         \
    BENCH_GROWTH(BM_Save##name, n)

#define DATA_FAMILY(name, n)                                                              \
    void BM_LoadDataAgain##name(benchmark::State& state) { LoadDataAgain(state, #name, name); } \
    BENCH_GROWTH(BM_LoadDataAgain##name, n);                                              \
    void BM_LoadData##name(benchmark::State& state) { LoadData(state, #name, name); }     \
    BENCH_GROWTH(BM_LoadData##name, n);                                                   \
    void BM_SaveData##name(benchmark::State& state) { SaveData(state, #name, name); }     \
    BENCH_GROWTH(BM_SaveData##name, n)

BOOK_FAMILY(Rows, 20000);
BOOK_FAMILY(Cells, 50000);
BOOK_FAMILY(Formulas, 20000);
BOOK_FAMILY(FillDown, 20000);
BOOK_FAMILY(SharedFormulas, 5000);
BOOK_FAMILY(ArrayFormulas, 5000);
BOOK_FAMILY(Merges, 40000);
BOOK_FAMILY(RuleItems, 2000);
BOOK_FAMILY(RuleRanges, 2000);
BOOK_FAMILY(RepeatedRuleRange, 2500);
BOOK_FAMILY(Validations, 5000);
BOOK_FAMILY(Names, 5000);
BOOK_FAMILY(Comments, 5000);
BOOK_FAMILY(NotedComments, 2000);
BOOK_FAMILY(Shapes, 2000);
BOOK_FAMILY(Controls, 2000);
BOOK_FAMILY(Tables, 250);
BOOK_FAMILY(Hyperlinks, 10000);
BOOK_FAMILY(Styles, 5000);
BOOK_FAMILY(Fonts, 2000);
BOOK_FAMILY(NumberFormats, 16000);
BOOK_FAMILY(CodeModules, 5000);
BOOK_FAMILY(ClassModules, 5000);
BOOK_FAMILY(UserForms, 8000);
BOOK_FAMILY(Sheets, 1000);

DATA_FAMILY(Cells, 50000);
DATA_FAMILY(Formulas, 20000);
DATA_FAMILY(FillDown, 20000);
DATA_FAMILY(ArrayFormulas, 5000);
DATA_FAMILY(Merges, 10000);
DATA_FAMILY(RuleItems, 2000);
DATA_FAMILY(RuleRanges, 2000);
DATA_FAMILY(WholeSheetRules, 25);
DATA_FAMILY(Validations, 5000);
DATA_FAMILY(Comments, 5000);
DATA_FAMILY(NotedComments, 2000);
DATA_FAMILY(Shapes, 2000);
DATA_FAMILY(Controls, 2000);
DATA_FAMILY(Tables, 250);
DATA_FAMILY(Hyperlinks, 10000);
DATA_FAMILY(AddedSheets, 500);

} // namespace xml_repeated_elements_bench
