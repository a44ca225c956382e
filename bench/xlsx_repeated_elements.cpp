// Each element a book can repeat, loaded through the xlsx storage's load
// driver and the rest of the program's open at n, 2n and 4n: a fill-down written as one shared formula,
// defined names, comments, shapes, one-row merges, a merge made again after
// many others, whole-column merges over a long sheet, colour scales with
// colours of their own, rules of the 2009 extensions with inline formats,
// rules over the whole sheet (over 10,000 and 100,000 numbers), ten rules
// over n numbers, one item of many rules, data bars, one rule over many
// ranges, data validations and one validation over many ranges,
// hyperlinks, single-column tables, and single-column tables beside a long
// column. Beside the loads: what a drawn empty position under n rules costs,
// what an edit among n items costs, what one costs after n items left and
// what one costs when it meets an item on each of n sheets. The load of 4n
// should cost under six times the load of n (n log n or better); the
// "growth" counter of each run is its processor time against the smallest
// run's, and the fitted complexity closes each family.

#include "bench/Growth.h"
#include "bench/XlsxApplication.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/Factory.h"
#include "workbook/FormulaOwners.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace xlsx_repeated_elements_bench {

using BenchXlsx::App;

const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Rels(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// One sheet: the worksheet's children, what follows the sheets in the
// workbook, and parts the sheet's relationships name (rId2, rId3, ...).
struct CPackageParts {
    std::string sheetData;
    std::string afterSheetData;
    std::string workbookExtra;
    std::vector<std::pair<std::string, std::string>> sheetParts;  // relationship type, part text
    bool ruleFormat = false; // a style sheet with one partial format for rules
};

std::vector<uint8_t> MakePackage(const CPackageParts& parts)
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    Platform::ZipWriter zip;
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    zip.Add("_rels/.rels", Rels("<Relationship Id=\"rId1\" Type=\"" + Rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"));
    zip.Add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns +
                                   "><bookViews><workbookView/></bookViews><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                                   "r:id=\"rId1\"/></sheets>" + parts.workbookExtra + "</workbook>");
    std::string bookRels = "<Relationship Id=\"rId1\" Type=\"" + Rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (parts.ruleFormat) {
        bookRels += "<Relationship Id=\"rId2\" Type=\"" + Rel + "styles\" Target=\"styles.xml\"/>";
        zip.Add("xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dxfs count=\"1\">"
                                 "<dxf><font><b/></font></dxf></dxfs></styleSheet>");
    }
    zip.Add("xl/_rels/workbook.xml.rels", Rels(bookRels));
    std::string sheetRels;
    std::string references;
    std::string tables;
    for (size_t k = 0; k < parts.sheetParts.size(); ++k) {
        const auto& [type, text] = parts.sheetParts[k];
        const std::string id = "rId" + std::to_string(k + 2);
        const std::string target = type + std::to_string(k + 1) + ".xml";
        sheetRels += "<Relationship Id=\"" + id + "\" Type=\"" + Rel + type + "\" Target=\"../parts/" + target + "\"/>";
        zip.Add("xl/parts/" + target, text);
        if (type == "drawing")
            references += "<drawing r:id=\"" + id + "\"/>";
        else if (type == "table")
            tables += "<tablePart r:id=\"" + id + "\"/>";
    }
    if (!tables.empty())
        references += "<tableParts>" + tables + "</tableParts>";
    if (!sheetRels.empty())
        zip.Add("xl/worksheets/_rels/sheet1.xml.rels", Rels(sheetRels));
    zip.Add("xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>" +
                                            parts.sheetData + "</sheetData>" + parts.afterSheetData + references +
                                            "</worksheet>");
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

// A1:An numbers, Bn = An*2 filled down as one shared formula.
CPackageParts FillDown(int n)
{
    CPackageParts parts;
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + r + "</v>") +
                           Cell("B" + r, row == 1 ? "<f t=\"shared\" ref=\"B1:B" + std::to_string(n) +
                                                        "\" si=\"0\">A1*2</f><v>2</v>"
                                                  : "<f t=\"shared\" si=\"0\"/><v>" + std::to_string(row * 2) + "</v>") +
                           "</row>";
    }
    return parts;
}

CPackageParts Names(int n)
{
    CPackageParts parts;
    parts.sheetData = "<row r=\"1\">" + Cell("A1", "<v>1</v>") + "</row>";
    parts.workbookExtra = "<definedNames>";
    for (int k = 0; k < n; ++k)
        parts.workbookExtra += "<definedName name=\"Item" + std::to_string(k) + "\">Sheet1!$A$" +
                               std::to_string(k % 1000 + 1) + "</definedName>";
    parts.workbookExtra += "</definedNames>";
    return parts;
}

CPackageParts Comments(int n)
{
    CPackageParts parts;
    std::string comments = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><comments "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>a</author>"
                           "</authors><commentList>";
    for (int row = 1; row <= n; ++row)
        comments += "<comment ref=\"A" + std::to_string(row) + "\" authorId=\"0\"><text><t>note " +
                    std::to_string(row) + "</t></text></comment>";
    comments += "</commentList></comments>";
    parts.sheetParts.emplace_back("comments", comments);
    return parts;
}

CPackageParts Shapes(int n)
{
    CPackageParts parts;
    std::string drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr "
                          "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";
    const auto at = [](const char* edge, int row) {
        return std::string("<xdr:") + edge + "><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
               std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + edge + ">";
    };
    for (int k = 0; k < n; ++k)
        drawing += "<xdr:twoCellAnchor>" + at("from", k) + at("to", k + 1) +
                   "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(k + 2) +
                   "\" name=\"Shape " + std::to_string(k + 1) +
                   "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
                   "cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>"
                   "<xdr:clientData/></xdr:twoCellAnchor>";
    drawing += "</xdr:wsDr>";
    parts.sheetParts.emplace_back("drawing", drawing);
    return parts;
}

CPackageParts RowMerges(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<mergeCells count=\"" + std::to_string(n) + "\">";
    for (int row = 1; row <= n; ++row)
        parts.afterSheetData += "<mergeCell ref=\"A" + std::to_string(row) + ":B" + std::to_string(row) + "\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// A1:A2, n one-row merges below, then A1:A2 again n times.
CPackageParts MergeMadeAgain(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<mergeCells><mergeCell ref=\"A1:A2\"/>";
    for (int row = 3; row < n + 3; ++row)
        parts.afterSheetData += "<mergeCell ref=\"B" + std::to_string(row) + ":C" + std::to_string(row) + "\"/>";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<mergeCell ref=\"A1:A2\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// n whole-column merges of two columns each beside a column of 100,000
// filled rows.
CPackageParts ColumnMerges(int n)
{
    CPackageParts parts;
    for (int row = 1; row <= 100000; ++row) {
        const std::string r = std::to_string(row);
        parts.sheetData += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>1</v>") + "</row>";
    }
    parts.afterSheetData = "<mergeCells>";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<mergeCell ref=\"" + ColumnName(2 * k + 1) + ":" + ColumnName(2 * k + 2) + "\"/>";
    parts.afterSheetData += "</mergeCells>";
    return parts;
}

// Rows 1..rows of numbers in columns 0..columns-1.
std::string NumberRows(int rows, int columns)
{
    std::string data;
    for (int row = 1; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (int column = 0; column < columns; ++column)
            data += Cell(ColumnName(column) + r, "<v>" + std::to_string(row * 7 % 1000) + "</v>");
        data += "</row>";
    }
    return data;
}

std::string Argb(unsigned rgb)
{
    char text[9];
    std::snprintf(text, sizeof text, "FF%06X", rgb & 0xFFFFFFu);
    return text;
}

// n two-colour scales, each over its own column of 1,000 numbers, each with
// colours of its own: about 256 distinct computed colours per scale.
CPackageParts ColourScales(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(1000, n);
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        const unsigned tint = unsigned(k) << 8;
        parts.afterSheetData += "<conditionalFormatting sqref=\"" + column + "1:" + column +
                                "1000\"><cfRule type=\"colorScale\" priority=\"" + std::to_string(k + 1) +
                                "\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"" +
                                Argb(tint) + "\"/><color rgb=\"" + Argb(0xFF0000u | tint) +
                                "\"/></colorScale></cfRule></conditionalFormatting>";
    }
    return parts;
}

// n rules of the 2009 extensions, each with its own inline format, over
// a column of 1,000 numbers.
CPackageParts ExtensionRules(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(1000, 1);
    parts.afterSheetData = "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
                           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                           "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:conditionalFormattings>";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<x14:conditionalFormatting><x14:cfRule type=\"cellIs\" priority=\"" +
                                std::to_string(k + 1) + "\" operator=\"equal\"><xm:f>" + std::to_string(k % 1000) +
                                "</xm:f><x14:dxf><fill><patternFill><bgColor rgb=\"" + Argb(unsigned(k % 4096) * 4099u) +
                                "\"/></patternFill></fill></x14:dxf></x14:cfRule><xm:sqref>A1:A1000</xm:sqref>"
                                "</x14:conditionalFormatting>";
    parts.afterSheetData += "</x14:conditionalFormattings></ext></extLst>";
    return parts;
}

// n cellIs rules over the whole sheet, rows of ten numbers below them.
CPackageParts WholeSheetRules(int n, int rows)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(rows, 10);
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A1:XFD1048576\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"" + std::to_string(k + 1) + "\" operator=\"greaterThan\"><formula>" +
                                std::to_string(k) + "</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n of them over 10,000 numbers, and over 100,000.
CPackageParts SheetRules(int n) { return WholeSheetRules(n, 1000); }
CPackageParts SheetRulesLong(int n) { return WholeSheetRules(n, 10000); }

// Ten cellIs rules over the whole sheet, with constant bounds, over n
// numbers (ten columns of n / 10 rows): the cost of each rule at each cell.
CPackageParts SheetRuleCells(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(n / 10, 10);
    for (int k = 0; k < 10; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A1:XFD1048576\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"" + std::to_string(k + 1) + "\" operator=\"between\"><formula>" +
                                std::to_string(k * 50) + "</formula><formula>$Z$1+" + std::to_string(k * 50 + 100) +
                                "</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n list validations, each over its own block of a column.
CPackageParts Validations(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<dataValidations count=\"" + std::to_string(n) + "\">";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<dataValidation type=\"list\" sqref=\"A" + std::to_string(2 * k + 1) + ":B" +
                                std::to_string(2 * k + 2) + "\"><formula1>\"a,b,c\"</formula1></dataValidation>";
    parts.afterSheetData += "</dataValidations>";
    return parts;
}

// One whole-number validation whose range list names n single cells.
CPackageParts ValidationRanges(int n)
{
    CPackageParts parts;
    std::string sqref;
    for (int k = 0; k < n; ++k)
        sqref += (k ? " A" : "A") + std::to_string(2 * k + 1);
    parts.afterSheetData = "<dataValidations count=\"1\"><dataValidation type=\"whole\" operator=\"between\" "
                           "sqref=\"" + sqref + "\"><formula1>1</formula1><formula2>9</formula2></dataValidation>"
                           "</dataValidations>";
    return parts;
}

// n data bars, each over its own number of a column.
CPackageParts DataBars(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(n, 1);
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) + "\"><cfRule type=\"dataBar\" "
                                "priority=\"" + std::to_string(k) + "\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/>"
                                "<color rgb=\"FF638EC6\"/></dataBar></cfRule></conditionalFormatting>";
    return parts;
}

// One item of n cellIs rules over a column of 100 numbers.
CPackageParts ItemRules(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(100, 1);
    parts.afterSheetData = "<conditionalFormatting sqref=\"A1:A100\">";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k + 1) +
                                "\" operator=\"equal\"><formula>" + std::to_string(k) + "</formula></cfRule>";
    parts.afterSheetData += "</conditionalFormatting>";
    return parts;
}

// One rule whose range list names n single cells of a column.
CPackageParts RuleRanges(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(2 * n, 1);
    std::string sqref;
    for (int k = 0; k < n; ++k)
        sqref += (k ? " A" : "A") + std::to_string(2 * k + 1);
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\">"
                           "<formula>500</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n links to places in the book, one per cell of a column.
CPackageParts Hyperlinks(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<hyperlinks>";
    for (int row = 1; row <= n; ++row)
        parts.afterSheetData += "<hyperlink ref=\"A" + std::to_string(row) + "\" location=\"Sheet1!B" +
                                std::to_string(row) + "\" display=\"to B\"/>";
    parts.afterSheetData += "</hyperlinks>";
    return parts;
}

// n single-column tables side by side over 200 rows.
CPackageParts Tables(int n)
{
    CPackageParts parts;
    std::string data = "<row r=\"1\">";
    for (int k = 0; k < n; ++k)
        data += Cell(ColumnName(k) + "1", "<is><t>H" + std::to_string(k) + "</t></is>");
    data += "</row>";
    for (int row = 2; row <= 200; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (int k = 0; k < n; ++k)
            data += Cell(ColumnName(k) + r, "<v>" + r + "</v>");
        data += "</row>";
    }
    parts.sheetData = data;
    for (int k = 0; k < n; ++k) {
        const std::string column = ColumnName(k);
        parts.sheetParts.emplace_back(
            "table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                         std::to_string(k + 1) + "\" name=\"T" + std::to_string(k + 1) + "\" displayName=\"T" +
                         std::to_string(k + 1) + "\" ref=\"" + column + "1:" + column +
                         "200\"><autoFilter ref=\"" + column + "1:" + column +
                         "200\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"H" + std::to_string(k) +
                         "\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    }
    return parts;
}

// n one-column tables over rows 1..100,000, beside a column of 100,000
// numbers: each table holds its header and little else.
CPackageParts LongTables(int n)
{
    CPackageParts parts;
    for (int row = 1; row <= 100000; ++row) {
        const std::string r = std::to_string(row);
        std::string line = Cell("A" + r, "<v>" + r + "</v>");
        if (row == 1)
            for (int k = 1; k <= n; ++k)
                line += Cell(ColumnName(k) + "1", "<is><t>H" + std::to_string(k) + "</t></is>");
        parts.sheetData += "<row r=\"" + r + "\">" + line + "</row>";
    }
    for (int k = 1; k <= n; ++k) {
        const std::string column = ColumnName(k), ref = column + "1:" + column + "100000";
        parts.sheetParts.emplace_back(
            "table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><table "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                         std::to_string(k) + "\" name=\"L" + std::to_string(k) + "\" displayName=\"L" +
                         std::to_string(k) + "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
                         "\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"H" + std::to_string(k) +
                         "\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>");
    }
    return parts;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes, const std::string& tag)
{
    const std::string file = Platform::TempFolder() + "bench-repeated-" + tag + "-" + std::to_string(::getpid()) + ".xlsx";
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
    // The rest of the program's open: tables rebuilt, the engine's order
    // made and every conditional format applied.
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
    return book;
}

void LoadRepeated(benchmark::State& state, const std::string& family, CPackageParts (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakePackage(make(n)), family + std::to_string(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Load(path);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    std::remove(path.c_str());
    BenchGrowth::Record(state, family, seconds, n);
}

// n rules, each over one row of A:Z, on a sheet with no cells.
CPackageParts RowRules(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) + ":Z" + std::to_string(k) +
                                "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k) +
                                "\" operator=\"lessThan\"><formula>1</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One rule whose range list names n rows of A:Z, on a sheet with no cells.
CPackageParts RowRanges(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    std::string sqref;
    for (int k = 1; k <= n; ++k)
        sqref += (k > 1 ? " A" : "A") + std::to_string(k) + ":Z" + std::to_string(k);
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"lessThan\">"
                           "<formula>1</formula></cfRule></conditionalFormatting>";
    return parts;
}

// What drawing asks of each empty position a rule may cover: 100,000
// positions of the loaded sheet (the load itself not counted).
void DrawnPositions(benchmark::State& state, const std::string& family, CPackageParts (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakePackage(make(n)), family + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    if (!sheet)
        std::abort();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        unsigned shown = 0;
        for (int k = 0; k < 100000; ++k)
            shown += WbLib::ConditionalFormatting::EmptyPositionOverlay(*sheet, {k % n, k % 30}) == 0;
        benchmark::DoNotOptimize(shown);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, family, seconds, n);
}

// What each edit of a cell under a rule costs once the book is open: the
// items it meets found and applied again, 20,000 edits (the load itself
// not counted) among n items of one cell each.
void BM_EditsAmongItems(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(n, 1);
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) +
                                "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k) +
                                "\" operator=\"lessThan\"><formula>500</formula></cfRule></conditionalFormatting>";
    const std::string path = WriteTemp(MakePackage(parts), "EditsAmongItems" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    const std::uint16_t sheet = book->GetSheets().Item(std::uint32_t{0})->SheetIndex();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 20000; ++k)
            impl->RangeChanged(_st_ref(sheet, k % n, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAmongItems", seconds, n);
}
BENCH_GROWTH(BM_EditsAmongItems, 1000);

// n items made over A1 and removed again (as a macro that adds and deletes
// a format would), then 20,000 edits of A1: what each edit costs once the
// items are gone.
void BM_EditsAfterItemsLeft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.sheetData = NumberRows(1, 1);
    const std::string path = WriteTemp(MakePackage(parts), "EditsAfterItemsLeft" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(std::uint32_t{0}));
    // Held here, as a macro's objects may hold them: each is an item of its own.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>> held;
    for (int k = 0; k < n; ++k) {
        auto item = Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>::Adopt(App().GetFactory().CreateItem());
        item->Ranges() = {_st_range(_st_point(0, 0))};
        sheet.GetConditionalFormats().Add(item);
        sheet.GetConditionalFormats().RemoveAt(0);
        held.push_back(item);
    }
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 20000; ++k)
            impl->RangeChanged(_st_ref(sheet.SheetIndex(), 0, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAfterItemsLeft", seconds, n);
}
BENCH_GROWTH(BM_EditsAfterItemsLeft, 1000);

// n sheets added to the loaded book, each with one item over its A1 whose
// rule reads the first sheet's $A$1, then 200 edits of that cell: each
// edit meets every item, so it costs the n items, not n items times the n
// sheets.
void BM_EditsAcrossSheets(benchmark::State& state)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.sheetData = NumberRows(1, 1);
    const std::string path = WriteTemp(MakePackage(parts), "EditsAcrossSheets" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    Spreadsheet::Sheets& sheets = book->GetSheets();
    const std::uint16_t first = sheets.Item(std::uint32_t{0})->SheetIndex();
    std::uint32_t free = 0;
    for (int k = 1; k <= n; ++k) {
        while (sheets.Item(static_cast<std::uint16_t>(free)))
            ++free;
        auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            App().GetFactory().CreateDatasheet(book.Get(), free));
        const std::string number = std::to_string(k);
        sheet->SetName(u"S" + std::u16string(number.begin(), number.end()));
        sheets.Add(sheet.Get());
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(App().GetFactory().CreateItem());
        item->Ranges() = {_st_range(_st_point(0, 0))};
        sheet->GetConditionalFormats().Add(item);
        auto* rule = App().GetFactory().CreateCellIs();
        rule->op = CF::Rules::CellIs::GreaterThan;
        rule->dxf = 0;
        const std::int32_t index = book->GetExpressions().Add();
        auto& bound = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book->GetExpressions().Item(static_cast<unsigned>(index)));
        bound.SetSheet(sheet->SheetIndex());
        bound.SetFormula(u"=Sheet1!$A$1");
        rule->SetFormula1(&bound);
        item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(rule));
    }
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    impl->RefreshConditionalFormats();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 200; ++k)
            impl->RangeChanged(_st_ref(first, 0, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAcrossSheets", seconds, n);
}
BENCH_GROWTH(BM_EditsAcrossSheets, 500);

void BM_DrawnRowRules(benchmark::State& state) { DrawnPositions(state, "DrawnRowRules", RowRules); }
BENCH_GROWTH(BM_DrawnRowRules, 1000);
void BM_DrawnRowRanges(benchmark::State& state) { DrawnPositions(state, "DrawnRowRanges", RowRanges); }
BENCH_GROWTH(BM_DrawnRowRanges, 1000);

#define REPEATED_LOAD(name, make, n)                                                 \
    void BM_Load##name(benchmark::State& state) { LoadRepeated(state, #name, make); } \
    BENCH_GROWTH(BM_Load##name, n)

REPEATED_LOAD(FillDown, FillDown, 20000);
REPEATED_LOAD(Names, Names, 10000);
REPEATED_LOAD(Comments, Comments, 10000);
REPEATED_LOAD(Shapes, Shapes, 5000);
REPEATED_LOAD(RowMerges, RowMerges, 20000);
REPEATED_LOAD(MergeMadeAgain, MergeMadeAgain, 20000);
REPEATED_LOAD(ColumnMerges, ColumnMerges, 1000);
REPEATED_LOAD(ColourScales, ColourScales, 75);
REPEATED_LOAD(ExtensionRules, ExtensionRules, 2500);
REPEATED_LOAD(SheetRules, SheetRules, 25);
REPEATED_LOAD(RuleRanges, RuleRanges, 5000);
REPEATED_LOAD(SheetRuleCells, SheetRuleCells, 100000);
REPEATED_LOAD(SheetRulesLong, SheetRulesLong, 10);
REPEATED_LOAD(DataBars, DataBars, 8000);
REPEATED_LOAD(ItemRules, ItemRules, 1000);
REPEATED_LOAD(Validations, Validations, 10000);
REPEATED_LOAD(ValidationRanges, ValidationRanges, 10000);
REPEATED_LOAD(Hyperlinks, Hyperlinks, 25000);
REPEATED_LOAD(Tables, Tables, 250);
REPEATED_LOAD(LongTables, LongTables, 100);

} // namespace xlsx_repeated_elements_bench
