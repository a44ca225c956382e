// Formulas the program cannot calculate, in books other programs write:
// functions the program does not have, names over several sheets and the
// formulas that read either. Each keeps the file's text and value through
// the open, a full calculation and a save in the book's format, which the
// peers read back (or in the program's own, opened again), and the open's
// message names their cells. The cells that read a kept cell calculate from
// its value.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xls/Storage.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Clipboard.h"
#include "workbook/Validation.h"
#include "workbook/extractors/Filter.h"

#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/ValidationRules.h"
#include "platform/tests/PeerTool.h"
#include "platform/tests/TestBound.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

// The books: openpyxl's with the values a calculating writer caches; the
// same book calculated and saved by LibreOffice and by gnumeric (as .xls);
// one .xls of xlwt's, which caches empty texts.
const char* const kWriteKeptFormulaBooks = R"PY(
import sys, os, re, subprocess, zipfile
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
import xlwt
folder = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Jan"
ws["B1"] = 10
wb.create_sheet("Feb")["B1"] = 1
wb.create_sheet("Mar")["B1"] = 100
ws = wb.create_sheet("Sums")
ws["A1"] = "=ROMAN(4)"
ws["A2"] = '=A1&"!"'
ws["A3"] = "=GCD(12,18)"
ws["A4"] = "=A3*10"
ws["A5"] = "=Tot"
ws["A6"] = "=Tot*2"
ws["A7"] = "=Rom"
ws["A8"] = "=SUM(Jan:Mar!B1)"
ws["A9"] = "=Four"
wb.defined_names.append(DefinedName("Tot", attr_text="SUM(Jan:Mar!$B$1)"))
wb.defined_names.append(DefinedName("Twice", attr_text="Tot*2"))
wb.defined_names.append(DefinedName("Four", attr_text="Twice*2"))
wb.defined_names.append(DefinedName("Rom", attr_text="ROMAN(9)"))
wb.save(folder + "/bare.xlsx")
cached = {"A1": "IV", "A2": "IV!", "A3": "6", "A4": "60", "A5": "111", "A6": "222", "A7": "IX", "A8": "111", "A9": "444"}
with zipfile.ZipFile(folder + "/bare.xlsx") as source, zipfile.ZipFile(folder + "/openpyxl.xlsx", "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet4.xml":
            text = data.decode()
            for ref, value in cached.items():
                kind = "" if value.isdigit() else ' t="str"'
                text = re.sub(r'<c r="%s"([^>]*)><f>(.*?)</f><v\s*/?>(</v>)?' % ref,
                              lambda m: '<c r="%s"%s%s><f>%s</f><v>%s</v>' % (ref, m.group(1), kind, m.group(2), value),
                              text)
            data = text.encode()
        target.writestr(item, data)
os.makedirs(folder + "/lo", exist_ok=True)
subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + folder + "/lo-profile", "--convert-to",
                "xlsx", "--outdir", folder + "/lo", folder + "/bare.xlsx"], check=True, capture_output=True)
os.rename(folder + "/lo/bare.xlsx", folder + "/libreoffice.xlsx")
subprocess.run(["ssconvert", folder + "/bare.xlsx", folder + "/gnumeric.xls"], check=True, capture_output=True)
wb = xlwt.Workbook()
ws = wb.add_sheet("Sums")
ws.write(0, 0, xlwt.Formula("ROMAN(4)"))
ws.write(1, 0, xlwt.Formula("LEN(A1)"))
ws.write(2, 0, xlwt.Formula("DEVSQ(1,2,3)"))
wb.save(folder + "/xlwt.xls")
)PY";

// Prints "cell|formula|value" for the cells of a sheet: the formula as
// openpyxl reads it (none from xlrd, which reads no formula texts), the
// value as the file caches it.
const char* const kReadBack = R"PY(
import sys
path, sheet, cells = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
def shown(value):
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return "" if value is None else str(value)
if path.endswith(".xls"):
    import xlrd
    ws = xlrd.open_workbook(path).sheet_by_name(sheet)
    for ref in cells:
        row, col = int(ref[1:]) - 1, ord(ref[0]) - 65
        cell = ws.cell(row, col)
        value = xlrd.error_text_from_code[cell.value] if cell.ctype == xlrd.XL_CELL_ERROR else cell.value
        print("%s||%s" % (ref, shown(value)))
else:
    import openpyxl
    texts = openpyxl.load_workbook(path)[sheet]
    values = openpyxl.load_workbook(path, data_only=True)[sheet]
    for ref in cells:
        text = texts[ref].value
        text = text[1:] if isinstance(text, str) and text.startswith("=") else ""
        print("%s|%s|%s" % (ref, text, shown(values[ref].value)))
)PY";

// A what-if data table over C4:C8 whose column input is A1, as a calculating
// writer leaves it: C3 holds the formula the table fills in, C4:C7 the
// cached results, C8 (styled) none.
const char* const kWriteDataTable = R"PY(
import sys, zipfile, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "What"
ws["A1"] = 2
ws["C3"] = "=A1*10"
for row, value in zip(range(4, 9), (1, 2, 3, 4, 5)):
    ws.cell(row=row, column=2, value=value)
for row, value in zip(range(4, 8), (10, 20, 30, 40)):
    ws.cell(row=row, column=3, value=value)
ws["C8"].font = Font(bold=True)
wb.save(sys.argv[1] + ".tmp")
with zipfile.ZipFile(sys.argv[1] + ".tmp") as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            data = data.replace(b'<c r="C4" t="n"><v>',
                                b'<c r="C4" t="n"><f t="dataTable" ref="C4:C8" dt2D="0" dtr="0" r1="%s"/><v>'
                                % sys.argv[2].encode())
        target.writestr(item, data)
)PY";

// Prints the data table elements of the first sheet ("ref r1 dt2D dtr"),
// then "cell=value" for column C as openpyxl reads the cached values.
const char* const kReadDataTable = R"PY(
import sys, re, zipfile, openpyxl
with zipfile.ZipFile(sys.argv[1]) as book:
    sheet = book.read("xl/worksheets/sheet1.xml").decode()
for element in re.findall(r'<f [^>]*t="dataTable"[^>]*>', sheet):
    attributes = dict(re.findall(r'(\w+)="([^"]*)"', element))
    print("table", attributes.get("ref"), attributes.get("r1"), attributes.get("dt2D"), attributes.get("dtr"))
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
for row in range(3, 9):
    value = ws.cell(row=row, column=3).value
    print("C%d=%s" % (row, "" if value is None else value))
)PY";

// Columns B and C of 33,000 rows hold 66,000 different formulas, B(r) =
// A(r)+r and C(r) = A(r)*2+r with their cached values; column D of the last
// 1,000 rows more, without one. The rows fit an .xls sheet: gnumeric makes
// the .xls of the same book.
const char* const kWriteManyFormulas = R"PY(
import sys, subprocess, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True})
ws = book.add_worksheet("Many")
for r in range(1, 33001):
    ws.write_number(r - 1, 0, r)
    ws.write_formula(r - 1, 1, "=A%d+%d" % (r, r), None, 2 * r)
    ws.write_formula(r - 1, 2, "=A%d*2+%d" % (r, r), None, 3 * r)
    if r > 32000:
        ws.write_formula(r - 1, 3, '=INDIRECT("A%d")+1' % r, None, "")
book.close()
subprocess.run(["ssconvert", sys.argv[1], sys.argv[2]], check=True, capture_output=True)
)PY";

// The formula and the value of B, C and D in rows 1, 32,001 and 33,000 as
// openpyxl reads them ("None" for no formula), and how many formulas each
// column holds.
const char* const kReadManyFormulas = R"PY(
import sys, openpyxl
texts = openpyxl.load_workbook(sys.argv[1], read_only=True)["Many"]
values = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)["Many"]
rows = {1, 32001, 33000}
counts = [0, 0, 0]
for (r, row), valueRow in zip(enumerate(texts.iter_rows(min_col=2, max_col=4, values_only=True), 1),
                              values.iter_rows(min_col=2, max_col=4, values_only=True)):
    for i, text in enumerate(row):
        counts[i] += isinstance(text, str) and text.startswith("=")
    if r in rows:
        print(r, " ".join("%s %s" % pair for pair in zip(row, valueRow)))
print(*counts)
)PY";

bool KeptPeersInstalled()
{
    const std::string python = XLSX_PEER_PYTHON;
    const std::string command =
        python + " -c 'import openpyxl, xlwt, xlrd' > /dev/null 2>&1 && command -v soffice > /dev/null && command -v ssconvert > /dev/null";
    return !python.empty() && std::system(command.c_str()) == 0;
}

// One cell of the table: its formula as the file has it, the value the
// peer reads back after the program's save, and whether the program keeps
// the formula rather than calculating it.
struct CKeptCell {
    const char* cell;
    const char* text;
    const char* value;
    bool kept;
};

enum class ESave { Xlsx, Xls, Own };

struct CKeptBook {
    const char* file;
    ESave save;
    std::vector<CKeptCell> cells;
};

// The openpyxl book's cells; LibreOffice writes its three-dimensional
// references as ranges. A9 reads a name two steps from the name over
// several sheets.
std::vector<CKeptCell> CalculatedBookCells(const char* spanText)
{
    return {{"A1", "ROMAN(4)", "IV", true},  {"A2", "A1&\"!\"", "IV!", false}, {"A3", "GCD(12,18)", "6", true},
            {"A4", "A3*10", "60", false},    {"A5", "Tot", "111", true},       {"A6", "Tot*2", "222", true},
            {"A7", "Rom", "IX", true},       {"A8", spanText, "111", true},   {"A9", "Four", "444", true}};
}

const std::vector<CKeptBook>& KeptBooks()
{
    static const std::vector<CKeptBook> books = {
        {"openpyxl.xlsx", ESave::Xlsx, CalculatedBookCells("SUM(Jan:Mar!B1)")},
        {"libreoffice.xlsx", ESave::Xlsx, CalculatedBookCells("SUM(Jan:Mar!B1:B1)")},
        {"openpyxl.xlsx", ESave::Own, CalculatedBookCells("SUM(Jan:Mar!B1)")},
        {"gnumeric.xls", ESave::Xls, CalculatedBookCells("SUM(Jan:Mar!B1)")},
        // xlwt caches an empty text: the reader of the kept cell counts it.
        {"xlwt.xls", ESave::Xls, {{"A1", "ROMAN(4)", "", true}, {"A2", "LEN(A1)", "0", false},
                                  {"A3", "DEVSQ(1,2,3)", "", true}}},
    };
    return books;
}

class XlsxKeptFormulaPeers : public CXlsxFixture {
protected:
    XlsxKeptFormulaPeers()
    {
        Xls::Register(*app);
        XmlStorage::Register(*app);
    }

    // The peers' books, written once per run.
    static const std::string& BooksFolder()
    {
        static const PeerTool::CRunFolder made("brindle-kept-formulas");
        static const bool written =
            !made.path().empty() &&
            PeerTool::RunPython(XLSX_PEER_PYTHON, made.path(), "make", kWriteKeptFormulaBooks, "'" + made.path() + "'")
                .has_value();
        static const std::string none;
        return written ? made.path() : none;
    }

    std::map<std::string, std::pair<std::string, std::string>> ReadBack(const std::u16string& path,
                                                                       const std::vector<CKeptCell>& cells)
    {
        std::string list;
        for (const CKeptCell& cell : cells)
            list += (list.empty() ? "" : ",") + std::string(cell.cell);
        const auto output = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadBack,
                                                "'" + Utils::ToUtf8(path) + "' Sums " + list);
        std::map<std::string, std::pair<std::string, std::string>> read;
        std::istringstream lines(output.value_or(""));
        for (std::string line; std::getline(lines, line);) {
            const size_t first = line.find('|'), second = line.find('|', first + 1);
            if (second != std::string::npos)
                read[line.substr(0, first)] = {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
        }
        return read;
    }
};

Spreadsheet::Datasheet* SumsSheet(Spreadsheet::Book& book)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i)
        if (sheets.Item(i)->Name() == u"Sums")
            return dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
    return nullptr;
}

} // namespace

TEST_F(XlsxKeptFormulaPeers, KeptFormulasKeepTheFileTextAndValueThroughCalculationAndSave)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlwt python3-xlrd libreoffice-calc gnumeric");
    const std::string& books = BooksFolder();
    ASSERT_FALSE(books.empty());
    for (const CKeptBook& row : KeptBooks()) {
        const std::string shape = std::string(row.file) + (row.save == ESave::Own ? " in the own format" : "");
        SCOPED_TRACE(shape);
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(books + "/" + row.file));
        ASSERT_TRUE(SumsSheet(*book)) << shape;
        // The open counts the kept cells and names the first of them.
        ASSERT_FALSE(messages->empty());
        const std::u16string& message = messages->front();
        const auto kept = std::count_if(row.cells.begin(), row.cells.end(), [](const CKeptCell& c) { return c.kept; });
        EXPECT_NE(message.find(u"Formulas this program cannot calculate: their cells keep the file's values (" +
                               Utils::DecodeUtf8(std::to_string(kept)) + u"): Sums!A"),
                  std::u16string::npos)
            << Utils::ToUtf8(message);

        // Kept cells keep the file's text and value through a full
        // calculation; the cells that read them calculate from that value.
        const auto calculateAndCheck = [&](Spreadsheet::Book& opened) {
            opened.Calculate(true, Spreadsheet::Book::NoSheet);
            Spreadsheet::Datasheet* sheet = SumsSheet(opened);
            ASSERT_TRUE(sheet);
            for (const CKeptCell& expected : row.cells) {
                const _st_range at = _st_range::FromText(expected.cell);
                const Spreadsheet::Cell* cell = sheet->FindCell(at.first.row, at.first.column);
                ASSERT_TRUE(cell) << expected.cell;
                EXPECT_EQ(!cell->UnreadFormula().empty(), expected.kept) << expected.cell;
                EXPECT_EQ(cell->HasFormula(), !expected.kept) << expected.cell;
                if (expected.kept)
                    EXPECT_EQ(Utils::ToUtf8(cell->UnreadFormula()), expected.text) << expected.cell;
                EXPECT_EQ(Utils::ToUtf8(cell->Value().ToString()), expected.value) << expected.cell;
            }
        };
        calculateAndCheck(*book);
        if (row.save == ESave::Own) {
            // The program's own format, saved and opened twice: no peer
            // reads it, the program's open shows what it kept.
            for (const char* name : {"kept.xml", "kept-again.xml"}) {
                const std::u16string own = PathOf(name);
                book->SetModified(true, false);
                ASSERT_TRUE(book->SaveAs(own)) << Utils::ToUtf8(messages->back());
                book = NewBook();
                ASSERT_TRUE(book->LoadFromPath(own)) << Utils::ToUtf8(messages->back());
                calculateAndCheck(*book);
            }
            continue;
        }

        const bool asXls = row.save == ESave::Xls;
        const std::u16string saved = PathOf(asXls ? "saved.xls" : "saved.xlsx");
        if (asXls)
            ASSERT_TRUE(Xls::CStorage().Save(saved, *book));
        else
            ASSERT_EQ(Save(*book, saved), u"");
        const auto read = ReadBack(saved, row.cells);
        for (const CKeptCell& expected : row.cells) {
            const auto found = read.find(expected.cell);
            ASSERT_NE(found, read.end()) << expected.cell;
            // xlrd reads no formula texts: the program's own open of the
            // saved book shows them below.
            if (!asXls)
                EXPECT_EQ(found->second.first, expected.text) << expected.cell;
            EXPECT_EQ(found->second.second, expected.value) << expected.cell;
        }
        if (asXls) {
            messages->clear();
            auto reopened = LoadFile(saved);
            Spreadsheet::Datasheet* again = SumsSheet(*reopened);
            ASSERT_TRUE(again);
            for (const CKeptCell& expected : row.cells) {
                const _st_range at = _st_range::FromText(expected.cell);
                const Spreadsheet::Cell* cell = again->FindCell(at.first.row, at.first.column);
                ASSERT_TRUE(cell) << expected.cell;
                const std::u16string formula = cell->FormulaText();
                const std::u16string text = expected.kept        ? std::u16string(cell->UnreadFormula())
                                            : formula.empty() ? formula
                                                              : formula.substr(1);
                EXPECT_EQ(Utils::ToUtf8(text), expected.text) << expected.cell;
            }
        }
    }
}

TEST_F(XlsxKeptFormulaPeers, WhatIfDataTablesKeepTheirCellsAndAreWrittenBack)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/what-if.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "what-if", kWriteDataTable, "'" + source + "' A1"));
    const std::string expected = "table C4:C8 A1 0 0\nC3=20\nC4=10\nC5=20\nC6=30\nC7=40\nC8=\n";
    for (const bool viaOwnFormat : {false, true}) {
        SCOPED_TRACE(viaOwnFormat ? "via own format" : "xlsx");
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_FALSE(messages->empty());
        EXPECT_NE(messages->front().find(u"What-if data tables, not calculated: their cells keep the file's values (1): "
                                         u"What!C4"),
                  std::u16string::npos)
            << Utils::ToUtf8(messages->front());
        if (viaOwnFormat) {
            const std::u16string own = PathOf("what-if.xml");
            book->SetModified(true, false);
            ASSERT_TRUE(book->SaveAs(own));
            book = NewBook();
            ASSERT_TRUE(book->LoadFromPath(own));
        }
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        // Every cell of the table shows the table, the last one without a
        // value too.
        for (int32_t row = 3; row <= 7; ++row) {
            const Spreadsheet::Cell* cell = sheet->FindCell(row, 2);
            ASSERT_TRUE(cell) << row;
            EXPECT_EQ(Utils::ToUtf8(cell->UnreadFormula()), "TABLE(,A1)") << row;
            EXPECT_EQ(cell->Value(), row < 7 ? _st_variant(10.0 * (row - 2)) : _st_variant()) << row;
        }
        // The program's own format is read by no peer: its open showed the
        // table above.
        if (viaOwnFormat)
            continue;
        const std::u16string saved = PathOf("what-if-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-what-if", kReadDataTable,
                                      "'" + Utils::ToUtf8(saved) + "'")
                      .value_or(""),
                  expected);
    }
}

// A data table whose input cell is no cell reference (a hostile file's
// text) keeps its cells' values; the save writes them, and no table, as a
// document the peers read.
TEST_F(XlsxKeptFormulaPeers, AWhatIfDataTableOfNoInputCellIsSavedAsValues)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/what-if-hostile.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "what-if-hostile", kWriteDataTable,
                                    "'" + source + "' 'A1&quot; dtr=&quot;1&quot;&gt;&lt;x'"));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    const std::u16string saved = PathOf("what-if-hostile-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-what-if-hostile", kReadDataTable,
                                  "'" + Utils::ToUtf8(saved) + "'")
                  .value_or(""),
              "C3=20\nC4=10\nC5=20\nC6=30\nC7=40\nC8=\n");
}

// A book of more different formulas than 16-bit identifiers number keeps
// every one of them: they calculate, follow an edit and are saved as
// formulas, opened from .xlsx and saved as .xlsx and in the program's own
// format, and opened from .xls and saved as .xls.
TEST_F(XlsxKeptFormulaPeers, SixtySevenThousandDifferentFormulasCalculateAndAreSavedAsFormulas)
{
    if (!KeptPeersInstalled() || std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter'").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter gnumeric");
    const std::string xlsx = folder + "/many.xlsx", xls = folder + "/many.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "many", kWriteManyFormulas,
                                    "'" + xlsx + "' '" + xls + "'"));
    const TestBound::CBound bound("books of 67,000 different formulas", std::chrono::seconds(240), size_t{2} << 30);
    const auto sheetOf = [](Spreadsheet::Book& opened) {
        return dynamic_cast<Spreadsheet::Datasheet*>(opened.GetSheets().Item(uint32_t{0}));
    };
    // Each formula column's count, then the texts and values of row 33,000.
    const auto shown = [&](Spreadsheet::Book& opened) {
        opened.Calculate(true, Spreadsheet::Book::NoSheet);
        Spreadsheet::Datasheet* at = sheetOf(opened);
        if (!at)
            return std::string("no sheet");
        std::string out;
        for (int32_t column = 1; column <= 3; ++column) {
            int count = 0;
            for (int32_t row = 0; row < 33000; ++row)
                if (const Spreadsheet::Cell* cell = at->FindCell(row, column); cell && cell->HasFormula())
                    ++count;
            out += std::to_string(count) + " ";
        }
        for (int32_t column = 1; column <= 3; ++column)
            if (const Spreadsheet::Cell* cell = at->FindCell(32999, column))
                out += Utils::ToUtf8(cell->FormulaText()) + " " + Utils::ToUtf8(cell->Value().ToString()) + " ";
        return out;
    };
    const std::string expected = "33000 33000 1000 =A33000+33000 33001 =A33000*3+33000 33003 "
                                 "=INDIRECT(\"A33000\")+1 2 ";
    for (const bool fromXls : {false, true}) {
        SCOPED_TRACE(fromXls ? "xls" : "xlsx");
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(fromXls ? xls : xlsx));
        EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        Spreadsheet::Datasheet* sheet = sheetOf(*book);
        ASSERT_TRUE(sheet);
        // A33000 edited, C33000 given a formula of its own: everything that
        // reads them follows, D included, of which the file cached no value.
        sheet->GetCell(32999, 0, true)->SetValue(_st_variant(1.0));
        sheet->GetCell(32999, 2, true)->SetFormula(u"=A33000*3+33000");
        EXPECT_EQ(shown(*book), expected);

        if (fromXls) {
            // xlrd reads no formula texts: the program's own open of the
            // saved book shows them.
            const std::u16string saved = PathOf("many-saved.xls");
            ASSERT_TRUE(Xls::CStorage().Save(saved, *book));
            book.Reset();
            auto again = LoadFile(saved);
            EXPECT_EQ(shown(*again), expected) << "reopened";
            continue;
        }
        const std::u16string saved = PathOf("many-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-many", kReadManyFormulas,
                                      "'" + Utils::ToUtf8(saved) + "'")
                      .value_or(""),
                  "1 =A1+1 2 =A1*2+1 3 None None\n"
                  "32001 =A32001+32001 64002 =A32001*2+32001 96003 =INDIRECT(\"A32001\")+1 32002\n"
                  "33000 =A33000+33000 33001 =A33000*3+33000 33003 =INDIRECT(\"A33000\")+1 2\n"
                  "33000 33000 1000\n");
        // The program's own format: no peer reads it, its open shows what
        // was kept.
        const std::u16string own = PathOf("many-saved.xml");
        book->SetModified(true, false);
        ASSERT_TRUE(book->SaveAs(own)) << Utils::ToUtf8(messages->back());
        book = NewBook();
        ASSERT_TRUE(book->LoadFromPath(own)) << Utils::ToUtf8(messages->back());
        EXPECT_EQ(shown(*book), expected) << "own format";
    }
}

// A kept formula names cells by their places: rows and columns inserted or
// removed before what it reads move its references as they move those of
// any formula, so that a save writes the text that still reads the same
// cells. A reference across several sheets stays as it is.
const char* const kWriteKeptReaders = R"PY(
import sys, re, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Moves"
wb.create_sheet("Other")["A5"] = 7
ws["A5"] = 5
ws["C5"] = 9
ws["A1"] = "=ROMAN(A5)"
ws["B1"] = "=GCD(C5,Other!A5,A$5)"
ws["C1"] = "=GCD(SUM(Moves:Other!A5),A5)"
ws["D1"] = 0
from openpyxl.workbook.defined_name import DefinedName
wb.defined_names.append(DefinedName("Rn", attr_text="ROMAN(Moves!$A$5)"))
wb.save(sys.argv[1] + ".tmp")
cached = {"A1": ' t="str"><f>ROMAN(A5)</f><v>V</v>', "B1": "><f>GCD(C5,Other!A5,A$5)</f><v>1</v>",
          "C1": "><f>GCD(SUM(Moves:Other!A5),A5)</f><v>1</v>",
          "D1": ' t="str"><f>_xlfn.ARRAYTOTEXT(A5)</f><v>5</v>'}
with zipfile.ZipFile(sys.argv[1] + ".tmp") as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            text = data.decode()
            for ref, body in cached.items():
                text = re.sub(r'<c r="%s"[^>]*>.*?</c>' % ref, '<c r="%s"%s</c>' % (ref, body), text)
            data = text.encode()
        target.writestr(item, data)
)PY";

TEST_F(XlsxKeptFormulaPeers, KeptFormulasFollowInsertedAndRemovedRowsAndColumns)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/moves.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "moves", kWriteKeptReaders, "'" + source + "'"));
    // The change, then where the three kept cells are and their texts.
    const struct {
        const char* change;
        int32_t row, column;
        const char* a1;
        const char* b1;
        const char* c1;
        const char* name;  // the kept name Rn
        const char* d1;    // a newer function keeps its file prefix
    } cases[] = {
        {"two rows before row 5", 0, 0, "ROMAN(A7)", "GCD(C7,Other!A5,A$7)", "GCD(SUM(Moves:Other!A5),A7)",
         "ROMAN(Moves!$A$7)", "_xlfn.ARRAYTOTEXT(A7)"},
        {"row 5 removed", 0, 0, "ROMAN(#REF!)", "GCD(#REF!,Other!A5,#REF!)", "GCD(SUM(Moves:Other!A5),#REF!)",
         "ROMAN(#REF!)", "_xlfn.ARRAYTOTEXT(#REF!)"},
        {"a column before C", 0, 0, "ROMAN(A5)", "GCD(D5,Other!A5,A$5)", "GCD(SUM(Moves:Other!A5),A5)",
         "ROMAN(Moves!$A$5)", "_xlfn.ARRAYTOTEXT(A5)"},
        {"a row before row 1", 1, 0, "ROMAN(A6)", "GCD(C6,Other!A5,A$6)", "GCD(SUM(Moves:Other!A5),A6)",
         "ROMAN(Moves!$A$6)", "_xlfn.ARRAYTOTEXT(A6)"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const std::string change = shape.change;
        if (change == "two rows before row 5")
            sheet->GetRows().InsertRange(2, 2);
        else if (change == "row 5 removed")
            sheet->GetRows().RemoveRange(4, 1);
        else if (change == "a column before C")
            sheet->GetColumns().InsertRange(1, 1);
        else
            sheet->GetRows().InsertRange(0, 1);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        const int32_t shift = change == "a column before C" ? 1 : 0;
        const std::pair<int32_t, const char*> expected[] = {
            {0, shape.a1}, {shift ? 2 : 1, shape.b1}, {shift ? 3 : 2, shape.c1}, {shift ? 4 : 3, shape.d1}};
        for (const auto& [column, text] : expected) {
            const Spreadsheet::Cell* cell = sheet->FindCell(shape.row, column);
            ASSERT_TRUE(cell) << column;
            EXPECT_FALSE(cell->HasFormula()) << column;
            EXPECT_EQ(Utils::ToUtf8(cell->UnreadFormula()), text) << column;
        }
        EXPECT_EQ(sheet->FindCell(shape.row, 0)->Value(), _st_variant(u"V"));
        const Spreadsheet::DefinedName* name = book->GetNames().Find(u"Rn");
        ASSERT_TRUE(name);
        EXPECT_EQ(Utils::ToUtf8(name->UnreadFormula()), shape.name);
    }
}

// A kept formula or name names a sheet by its text: renaming the sheet
// renames it there, quoted where the new name needs it, so that lines
// inserted after still move the text and a save writes what a reopen reads
// back from the same sheet.
TEST_F(XlsxKeptFormulaPeers, KeptFormulasNameARenamedSheetByItsNewName)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/renamed.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "renamed", kWriteKeptReaders, "'" + source + "'"));
    const struct {
        const char* renames; // "sheet>name" steps; sheet 0 is Moves, 1 is Other
        bool insert;         // then two rows before row 5 of Moves
        const char* b1;
        const char* c1;
        const char* name;
    } cases[] = {
        {"1>Q's sheet", false, "GCD(C5,'Q''s sheet'!A5,A$5)", "GCD(SUM('Moves:Q''s sheet'!A5),A5)", "ROMAN(Moves!$A$5)"},
        // A name that reads as a cell, then lines inserted on it.
        {"0>A1", true, "GCD(C7,Other!A5,A$7)", "GCD(SUM('A1:Other'!A5),A7)", "ROMAN('A1'!$A$7)"},
        {"0>SUM,0>Sheet 2", true, "GCD(C7,Other!A5,A$7)", "GCD(SUM('Sheet 2:Other'!A5),A7)",
         "ROMAN('Sheet 2'!$A$7)"},
        {"0>Tmp,0>Moves", false, "GCD(C5,Other!A5,A$5)", "GCD(SUM(Moves:Other!A5),A5)", "ROMAN(Moves!$A$5)"},
        // The two sheets swap names.
        {"1>Tmp,0>Other,1>Moves", false, "GCD(C5,Moves!A5,A$5)", "GCD(SUM(Other:Moves!A5),A5)", "ROMAN(Other!$A$5)"},
    };
    const auto texts = [](Spreadsheet::Book& book, int32_t row) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(uint32_t{0}));
        std::string lines;
        for (int32_t column : {1, 2}) {
            const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(row, column) : nullptr;
            lines += (cell ? Utils::ToUtf8(cell->UnreadFormula()) : std::string("(none)")) + "\n";
        }
        const Spreadsheet::DefinedName* name = book.GetNames().Find(u"Rn");
        return lines + (name ? Utils::ToUtf8(name->UnreadFormula()) : std::string("(none)")) + "\n";
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.renames);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        std::istringstream steps(shape.renames);
        for (std::string step; std::getline(steps, step, ',');)
            book->GetSheets().Item(uint32_t(step[0] - '0'))->SetName(Utils::DecodeUtf8(step.substr(2)));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.insert)
            sheet->GetRows().InsertRange(2, 2);
        const std::string expected = std::string(shape.b1) + "\n" + shape.c1 + "\n" + shape.name + "\n";
        EXPECT_EQ(texts(*book, 0), expected);
        const std::string sheetName = Utils::ToUtf8(sheet->Name());
        const std::u16string saved = PathOf("renamed-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadBack,
                                      "'" + Utils::ToUtf8(saved) + "' '" + sheetName + "' B1,C1")
                      .value_or(""),
                  std::string("B1|") + shape.b1 + "|1\nC1|" + shape.c1 + "|1\n");
        // Reopened, the texts read the same sheets: a row inserted on the
        // second moves what the first reads there.
        std::string b1Moved = shape.b1;
        b1Moved.replace(b1Moved.find("!A5"), 3, "!A6");
        for (const char* format : {"xlsx", "xml"}) {
            SCOPED_TRACE(format);
            std::u16string path = saved;
            if (std::string(format) == "xml") {
                path = PathOf("renamed-saved.xml");
                book->SetModified(true, false);
                ASSERT_TRUE(book->SaveAs(path));
            }
            auto again = std::string(format) == "xml" ? NewBook() : LoadFile(path);
            if (std::string(format) == "xml")
                ASSERT_TRUE(again->LoadFromPath(path));
            EXPECT_EQ(texts(*again, 0), expected);
            auto* second = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(uint32_t{1}));
            ASSERT_TRUE(second);
            second->GetRows().InsertRange(0, 1);
            EXPECT_EQ(texts(*again, 0).substr(0, b1Moved.size() + 1), b1Moved + "\n");
        }
    }
}

namespace {

// The sheet names of an .xls book as xlrd reads them, then each name whose
// formula starts with a reference to sheets, with the first and last of
// them.
const char* const kReadXlsSheetsAndNames = R"PY(
import struct, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
lines = ["sheet " + name for name in book.sheet_names()]
for name in book.name_obj_list:
    raw = name.raw_formula
    # A name whose formula starts with a reference to sheets (ref3d, area3d).
    if raw and raw[0] in (0x3A, 0x3B, 0x5A, 0x5B, 0x7A, 0x7B):
        _, low, high = book._externsheet_info[struct.unpack_from("<H", raw, 1)[0]]
        lines.append("name %s %s:%s" % (name.name, book.sheet_names()[low], book.sheet_names()[high]))
print("\n".join(lines))
)PY";

} // namespace

// An .xls book whose sheets were renamed (one only in case) is saved with
// their names now; the kept formulas and names read the same sheets, as
// xlrd and a reopen by the program see them.
TEST_F(XlsxKeptFormulaPeers, AnXlsSaveNamesRenamedSheetsInKeptTexts)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlwt python3-xlrd libreoffice-calc gnumeric");
    const std::string& books = BooksFolder();
    ASSERT_FALSE(books.empty());
    auto book = LoadFile(Utils::DecodeUtf8(books + "/gnumeric.xls"));
    book->GetSheets().Item(std::u16string_view(u"Jan"))->SetName(u"January 1");
    book->GetSheets().Item(std::u16string_view(u"Mar"))->SetName(u"MAR");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    const std::u16string saved = PathOf("renamed-saved.xls");
    ASSERT_TRUE(Xls::CStorage().Save(saved, *book));
    EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-xls-names", kReadXlsSheetsAndNames,
                                  Utils::ToUtf8(saved))
                  .value_or("(unread)"),
              "sheet January 1\nsheet Feb\nsheet MAR\nsheet Sums\nname Tot January 1:MAR\n");
    auto again = LoadFile(saved);
    Spreadsheet::Datasheet* sums = SumsSheet(*again);
    ASSERT_TRUE(sums);
    const Spreadsheet::Cell* span = sums->FindCell(7, 0);
    ASSERT_TRUE(span);
    EXPECT_EQ(Utils::ToUtf8(span->UnreadFormula()), "SUM('January 1:MAR'!B1)");
    const Spreadsheet::DefinedName* total = again->GetNames().Find(u"Tot");
    ASSERT_TRUE(total);
    EXPECT_EQ(Utils::ToUtf8(total->UnreadFormula()), "SUM('January 1:MAR'!$B$1)");
}

// A kept formula naming a sheet that is then removed names #REF! there, as
// a calculated formula would: a sheet added later under the removed name is
// not read in its place, and the save writes #REF!.
TEST_F(XlsxKeptFormulaPeers, KeptFormulasNameARemovedSheetAsARefError)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/removed.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "removed", kWriteKeptReaders, "'" + source + "'"));
    const struct {
        const char* removed;
        const char* b1;
        const char* c1;
        const char* name;
    } cases[] = {
        {"Other", "GCD(C5,#REF!,A$5)", "GCD(SUM(#REF!),A5)", "ROMAN(Moves!$A$5)"},
        // The name reads the removed sheet; the cells left on Other keep
        // naming their own sheet's cells.
        {"Moves", "", "", "ROMAN(#REF!)"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.removed);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        const std::u16string removed = Utils::DecodeUtf8(shape.removed);
        book->GetSheets().Remove(book->GetSheets().Item(std::u16string_view(removed)));
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
        added->SetName(removed);
        book->GetSheets().Add(added.Get());
        const Spreadsheet::DefinedName* name = book->GetNames().Find(u"Rn");
        ASSERT_TRUE(name);
        EXPECT_EQ(Utils::ToUtf8(name->UnreadFormula()), shape.name);
        if (*shape.b1 == 0)
            continue;
        auto* moves = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::u16string_view(u"Moves")));
        ASSERT_TRUE(moves);
        for (const auto& [column, text] : {std::pair{1, shape.b1}, std::pair{2, shape.c1}}) {
            const Spreadsheet::Cell* cell = moves->FindCell(0, column);
            ASSERT_TRUE(cell);
            EXPECT_EQ(Utils::ToUtf8(cell->UnreadFormula()), text) << column;
        }
        const std::u16string saved = PathOf("removed-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadBack,
                                      "'" + Utils::ToUtf8(saved) + "' Moves B1,C1")
                      .value_or(""),
                  std::string("B1|") + shape.b1 + "|1\nC1|" + shape.c1 + "|1\n");
    }
}

// A kept formula cut and pasted on its sheet keeps its text and value at
// its new place (a move does not change what it reads); the cell it left
// is empty.
TEST_F(XlsxKeptFormulaPeers, AKeptFormulaMovedOnItsSheetKeepsItsText)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/moved.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "moved", kWriteKeptReaders, "'" + source + "'"));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    ClipboardLib::CopyRange(*sheet, _st_range::FromText("A1:B1"), _st_ref(sheet->SheetIndex(), _st_range::FromText("D2")),
                            true);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    const Spreadsheet::Cell* left = sheet->FindCell(0, 0);
    EXPECT_TRUE(!left || (left->UnreadFormula().empty() && left->Value().IsEmpty()));
    const Spreadsheet::Cell* moved = sheet->FindCell(1, 3);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Utils::ToUtf8(moved->UnreadFormula()), "ROMAN(A5)");
    EXPECT_EQ(moved->Value(), _st_variant(u"V"));
    ASSERT_TRUE(sheet->FindCell(1, 4));
    EXPECT_EQ(Utils::ToUtf8(sheet->FindCell(1, 4)->UnreadFormula()), "GCD(C5,Other!A5,A$5)");
}

// A kept formula copied, or cut to another sheet, arrives as its text with
// its value, still kept, and a save writes both back: a copy reads from
// where it lands, as a copied formula does (a relative reference moves, an
// absolute part stays); a cut reads the cells it read, named on their sheet.
TEST_F(XlsxKeptFormulaPeers, KeptFormulasCopiedOrCutElsewhereArriveWithTheirText)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/elsewhere.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "elsewhere", kWriteKeptReaders, "'" + source + "'"));
    const struct {
        const char* what;
        const char* to; // the sheet of D2, where A1:B1 goes
        bool cut;
        const char* d2; // A1's text there
        const char* e2; // B1's
    } cases[] = {
        {"copied on its sheet", "Moves", false, "ROMAN(D6)", "GCD(F6,Other!D6,D$5)"},
        {"copied to another sheet", "Other", false, "ROMAN(D6)", "GCD(F6,Other!D6,D$5)"},
        {"cut to another sheet", "Other", true, "ROMAN(Moves!A5)", "GCD(Moves!C5,A5,Moves!A$5)"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.what);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        auto* to = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(Utils::DecodeUtf8(shape.to)));
        ASSERT_TRUE(sheet && to);
        ClipboardLib::CopyRange(*sheet, _st_range::FromText("A1:B1"), _st_ref(to->SheetIndex(), _st_range::FromText("D2")),
                                shape.cut);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        const Spreadsheet::Cell* a1 = sheet->FindCell(0, 0);
        EXPECT_EQ(a1 && !a1->UnreadFormula().empty(), !shape.cut) << "the source keeps its cell unless cut";
        const struct {
            int32_t column;
            const char* text;
            const char* value;
        } arrived[] = {{3, shape.d2, "V"}, {4, shape.e2, "1"}};
        for (const auto& cell : arrived) {
            const Spreadsheet::Cell* found = to->FindCell(1, cell.column);
            ASSERT_TRUE(found) << cell.text;
            EXPECT_FALSE(found->HasFormula()) << cell.text;
            EXPECT_EQ(Utils::ToUtf8(found->UnreadFormula()), cell.text);
            EXPECT_EQ(Utils::ToUtf8(found->Value().ToString()), cell.value) << cell.text;
        }
        const std::u16string saved = PathOf("elsewhere-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        const auto output = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadBack,
                                                "'" + Utils::ToUtf8(saved) + "' " + shape.to + " D2,E2");
        EXPECT_EQ(output.value_or(""), std::string("D2|") + shape.d2 + "|V\nE2|" + shape.e2 + "|1\n");
    }
}

// A kept formula cleared leaves nothing for a save to write back, whether
// the file cached a value for it or not (openpyxl caches none), one cell
// alone or a block, contents alone or everything.
const char* const kWriteKeptUncached = R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A5"] = 5
for ref in ("A1", "B1", "C1", "D1"):
    ws[ref] = "=ROMAN(A5)"
wb.save(sys.argv[1])
)PY";

TEST_F(XlsxKeptFormulaPeers, AClearedKeptFormulaIsNotSavedBack)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string uncached = folder + "/uncached.xlsx";
    const std::string cached = folder + "/cached.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "uncached", kWriteKeptUncached, "'" + uncached + "'"));
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "cached", kWriteKeptReaders, "'" + cached + "'"));
    const struct {
        const char* what;
        const std::string& path;
        const char* cleared; // what the clear takes
        std::uint32_t flags;
        const char* kept; // the kept cell left beside it
    } cases[] = {
        {"no cached value, one cell", uncached, "A1", ClipboardLib::ClearContents, "D1"},
        {"no cached value, a block", uncached, "A1:C1", ClipboardLib::ClearContents, "D1"},
        {"no cached value, everything", uncached, "A1:C1", ClipboardLib::ClearAll, "D1"},
        {"a cached value, one cell", cached, "A1", ClipboardLib::ClearContents, "B1"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.what);
        auto book = LoadFile(Utils::DecodeUtf8(shape.path));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const _st_range cleared = _st_range::FromText(shape.cleared);
        ASSERT_FALSE(sheet->FindCell(0, 0)->UnreadFormula().empty());
        ClipboardLib::ClearRange(*sheet, cleared, shape.flags);
        for (int32_t column = cleared.first.column; column <= cleared.last.column; ++column) {
            const Spreadsheet::Cell* cell = sheet->FindCell(0, column);
            EXPECT_TRUE(!cell || (cell->UnreadFormula().empty() && cell->Value().IsEmpty())) << column;
        }
        const std::u16string saved = PathOf("cleared-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        const std::string keptText = std::string(shape.kept) + "|" + (&shape.path == &uncached ? "ROMAN(A5)|\n" : "GCD(C5,Other!A5,A$5)|1\n");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadBack,
                                      "'" + Utils::ToUtf8(saved) + "' " + Utils::ToUtf8(book->GetSheets().Item(uint32_t{0})->Name()) +
                                          " A1," + shape.kept)
                      .value_or(""),
                  "A1||\n" + keptText);
    }
}

// Sorted rows take their kept formulas along as they take compiled ones:
// a relative reference reads the formula's own row at its new place, an
// absolute one the same cell.
const char* const kWriteSortedKept = R"PY(
import sys, re, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sorted"
for r, (key, value) in enumerate(((3, 30), (1, 10), (2, 20)), 1):
    ws.cell(row=r, column=1, value=key)
    ws.cell(row=r, column=2, value=value)
    ws.cell(row=r, column=3, value=0)
    ws.cell(row=r, column=4, value=0)
wb.save(sys.argv[1] + ".tmp")
roman = {1: "XXX", 2: "X", 3: "XX"}
with zipfile.ZipFile(sys.argv[1] + ".tmp") as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            text = data.decode()
            for r in (1, 2, 3):
                text = re.sub(r'<c r="C%d"[^>]*>.*?</c>' % r,
                              '<c r="C%d" t="str"><f>ROMAN(B%d)</f><v>%s</v></c>' % (r, r, roman[r]), text)
                text = re.sub(r'<c r="D%d"[^>]*>.*?</c>' % r,
                              '<c r="D%d" t="str"><f>ROMAN($B$1)</f><v>XXX</v></c>' % r, text)
            data = text.encode()
        target.writestr(item, data)
)PY";

TEST_F(XlsxKeptFormulaPeers, SortedRowsTakeTheirKeptFormulasAlong)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/sorted.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "sorted", kWriteSortedKept, "'" + source + "'"));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    SpreadsheetExtractors::Sort::SortRange({0}, *sheet, {true, 0, 2});
    const struct {
        const char* relative;
        const char* value;
    } rows[] = {{"ROMAN(B1)", "X"}, {"ROMAN(B2)", "XX"}, {"ROMAN(B3)", "XXX"}};
    for (int32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Spreadsheet::Cell* relative = sheet->FindCell(row, 2);
        const Spreadsheet::Cell* absolute = sheet->FindCell(row, 3);
        ASSERT_TRUE(relative && absolute);
        EXPECT_EQ(Utils::ToUtf8(relative->UnreadFormula()), rows[row].relative);
        EXPECT_EQ(Utils::ToUtf8(relative->Value().ToString()), rows[row].value);
        EXPECT_EQ(Utils::ToUtf8(absolute->UnreadFormula()), "ROMAN($B$1)");
    }
}

} // namespace XlsxTest

namespace XlsxTest {

namespace {

// An array formula over B1:B2 calling a function the program lacks, with
// the values a calculating writer caches (IV, IX), and a cell reading its
// second cell.
const char* const kWriteKeptArray = R"PY(
import sys, zipfile, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1] + ".tmp")
ws = book.add_worksheet("Arr")
ws.write_number("A1", 4)
ws.write_number("A2", 9)
ws.write_array_formula("B1:B2", "{=ROMAN(A1:A2)}", None, "IV")
ws.write_formula("C1", '=B2&"!"', None, "IX!")
book.close()
with zipfile.ZipFile(sys.argv[1] + ".tmp") as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            data = data.replace(b'<c r="B2"><v>0</v>', b'<c r="B2" t="str"><v>IX</v>')
        target.writestr(item, data)
)PY";


} // namespace

// A kept array formula goes through the program's own format whole: its
// text, its range and the file's values.
TEST_F(XlsxKeptFormulaPeers, AKeptArrayFormulaLastsThroughTheOwnFormat)
{
    if (!KeptPeersInstalled() || std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter'").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/kept-array.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "kept-array", kWriteKeptArray, "'" + source + "'"));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    for (const char* name : {"", "kept-array.xml", "kept-array-again.xml"}) {
        SCOPED_TRACE(*name ? name : "as opened");
        if (*name) {
            const std::u16string own = PathOf(name);
            book->SetModified(true, false);
            ASSERT_TRUE(book->SaveAs(own)) << Utils::ToUtf8(messages->back());
            book = NewBook();
            ASSERT_TRUE(book->LoadFromPath(own)) << Utils::ToUtf8(messages->back());
        }
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const Spreadsheet::Cell* first = sheet->FindCell(0, 1);
        const Spreadsheet::Cell* second = sheet->FindCell(1, 1);
        const Spreadsheet::Cell* reader = sheet->FindCell(0, 2);
        ASSERT_TRUE(first && second && reader);
        EXPECT_EQ(Utils::ToUtf8(first->UnreadFormula()), "ROMAN(A1:A2)");
        EXPECT_EQ(Utils::ToUtf8(first->Value().ToString()), "IV");
        EXPECT_EQ(Utils::ToUtf8(second->Value().ToString()), "IX");
        EXPECT_EQ(Utils::ToUtf8(reader->Value().ToString()), "IX!");
        // The array keeps its range: its cells are one block, as the file
        // made them.
        const Spreadsheet::ArrayFormula* array = sheet->GetArrayFormulas().OfCell(*second);
        ASSERT_TRUE(array);
        EXPECT_EQ(array->Range(), _st_range({0, 1}, {1, 1}));
    }
}

namespace {

// Validations and a chart series calling functions the program does not
// have, as xlsxwriter writes them: a custom rule (a kind the program does
// not apply), a whole-number rule over ROMAN, a list from UNKNOWNFN, and a
// chart whose second series plots the sheet's name Wk over ROMAN (its
// first plots B1:B5). LibreOffice makes the .xls of it.
const char* const kWriteRulesCallingUnknownFunctions = R"PY(
import os, subprocess, sys, xlsxwriter
folder = sys.argv[1]
book = xlsxwriter.Workbook(folder + "/rules.xlsx")
ws = book.add_worksheet("Data")
for r in range(5):
    ws.write_number(r, 0, (r + 1) * 10)
    ws.write_number(r, 1, r + 1)
ws.data_validation("C1:C5", {"validate": "custom", "value": "=_xlfn.ISOWEEKNUM(A1)>0"})
ws.data_validation("D2:D5", {"validate": "integer", "criteria": ">", "value": "=ROMAN(A2)"})
ws.data_validation("E1:E5", {"validate": "list", "source": "=UNKNOWNFN(A1:A3)"})
book.define_name("Data!Wk", "=ROMAN(Data!$B$1:$B$3)")
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=Data!$B$1:$B$5"})
chart.add_series({"values": "=Data!Wk"})
ws.insert_chart("G2", chart)
book.close()
subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + folder + "/lo-profile", "--convert-to",
                "xls", "--outdir", folder + "/lo", folder + "/rules.xlsx"], check=True, capture_output=True)
os.rename(folder + "/lo/rules.xls", folder + "/rules.xls")
)PY";

// An .xlsx book's validations as openpyxl reads them ("valid <type>
// <ranges> <formula1>"), its chart series formulas as the chart part
// holds them, and its names with their texts.
const char* const kReadRuleTexts = R"PY(
import re, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
lines = ["valid %s %s %s" % (dv.type, dv.sqref, dv.formula1) for dv in wb["Data"].data_validations.dataValidation]
with zipfile.ZipFile(sys.argv[1]) as package:
    for name in sorted(n for n in package.namelist() if n.startswith("xl/charts/chart")):
        lines += ["series " + f for f in re.findall(r"<c:f>([^<]*)</c:f>", package.read(name).decode())]
    lines += ["name " + n for n in re.findall(r"<definedName[^>]*>([^<]*)</definedName>",
                                            package.read("xl/workbook.xml").decode())]
print("\n".join(lines))
)PY";

// The validation (DV) and chart series (BRAI) records of an .xls book's
// workbook stream, in hex, as olefile reads the stream.
const char* const kReadXlsRuleRecords = R"PY(
import struct, sys, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
at, lines = 0, []
while at + 4 <= len(data):
    kind, size = struct.unpack_from("<HH", data, at)
    if kind in (0x01BE, 0x1051):
        lines.append("%04x %s" % (kind, data[at + 4:at + 4 + size].hex()))
    at += 4 + size
print("\n".join(lines))
)PY";

// The rule and series texts the book holds.
std::string RuleTextsOf(Spreadsheet::Book& book)
{
    std::string lines;
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(uint32_t{0}));
    if (!sheet)
        return "(no sheet)";
    for (const auto& rule : sheet->GetValidationRules()) {
        const std::string where = rule->Ranges().empty() ? "" : Utils::ToUtf8(rule->Ranges().front().ToString());
        if (auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(rule.Get()))
            lines += "valid " + where + " " +
                     (ranged->Formula1() ? Utils::ToUtf8(ranged->Formula1()->FormulaText()) : "") + "\n";
        else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(rule.Get()))
            lines += "list " + where + " " + Utils::ToUtf8(list->DataRange()) + "\n";
    }
    for (const auto& shape : sheet->GetShapes())
        if (auto* chart = dynamic_cast<Spreadsheet::Charts::Area*>(shape.Get()))
            for (unsigned g = 0; g < chart->GetPlot().Count(); ++g) {
                Spreadsheet::Charts::Series& series = chart->GetPlot().Item(g)->GetSeries();
                for (unsigned k = 0; k < series.Count(); ++k)
                    if (auto* values = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(series.Item(k)->Values().Get()))
                        lines += "series " + Utils::ToUtf8(values->Reference()) + "\n";
            }
    return lines;
}

} // namespace

namespace {

// Number rules whose bounds an xlsxwriter book gives by formulas: GCD, a
// function the program does not have (its value, 2, is never computed
// here), and ABS, one it has.
const char* const kWriteBoundsByFormulas = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1] + "/bounds.xlsx")
ws = book.add_worksheet("Data")
ws.data_validation("B1:B5", {"validate": "decimal", "criteria": ">=", "value": "=GCD(4,6)"})
ws.data_validation("C1:C5", {"validate": "decimal", "criteria": "between", "minimum": "=ABS(-2)",
                             "maximum": "=GCD(40,60)"})
ws.data_validation("D1:D5", {"validate": "decimal", "criteria": ">=", "value": "=ABS(-2)"})
book.close()
)PY";

} // namespace

// A number rule whose bound calls a function the program does not have
// cannot tell a good entry from a bad one: it accepts every entry rather
// than compare with a made-up 0 (which would reject -5 and take 1, where
// the true bound 2 rejects both). A rule of known functions still judges.
// Either takes numbers only.
TEST_F(XlsxKeptFormulaPeers, AValidationCallingAnUnknownFunctionAcceptsEveryEntry)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter python3-olefile libreoffice-calc");
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "bounds", kWriteBoundsByFormulas, "'" + folder + "'"));
    auto book = LoadFile(Utils::DecodeUtf8(folder + "/bounds.xlsx"));
    ASSERT_TRUE(book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    struct CEntry {
        int column;
        double value;
        bool accepted;
    };
    const CEntry entries[] = {
        {1, -5, true}, {1, 1, true},  {1, 7, true},                  // GCD: not judged
        {2, -5, true}, {2, 50, true},                                  // between ABS and GCD: not judged
        {3, -5, false}, {3, 1, false}, {3, 2, true}, {3, 7, true},  // ABS: judged
    };
    for (const CEntry& entry : entries) {
        const _st_address cell(sheet->SheetIndex(), _st_point(2, entry.column));
        WbLib::Validation::IRuleCheck* rule = WbLib::Validation::RuleAt(*sheet, cell);
        ASSERT_TRUE(rule) << entry.column;
        EXPECT_EQ(rule->Test(cell, _st_variant(entry.value)), entry.accepted)
            << "column " << entry.column << " value " << entry.value;
    }
    // A number rule takes numbers only, whatever its bounds: a text fails
    // the rules the program cannot judge as the one it can.
    for (const int column : {1, 2, 3}) {
        const _st_address cell(sheet->SheetIndex(), _st_point(2, column));
        WbLib::Validation::IRuleCheck* rule = WbLib::Validation::RuleAt(*sheet, cell);
        ASSERT_TRUE(rule) << column;
        EXPECT_FALSE(rule->Test(cell, _st_variant(std::u16string(u"abc")))) << "column " << column;
    }
}

// Validations and chart series that call a function the program does not
// have keep the file's texts through the open, a full calculation and
// every save; the open names them.
TEST_F(XlsxKeptFormulaPeers, RulesAndChartSeriesCallingUnknownFunctionsKeepTheirTexts)
{
    if (!KeptPeersInstalled())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter python3-olefile libreoffice-calc");
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "rules", kWriteRulesCallingUnknownFunctions,
                                    "'" + folder + "'"));
    const std::string fileTexts = "valid custom C1:C5 _xlfn.ISOWEEKNUM(A1)>0\nvalid whole D2:D5 ROMAN(A2)\n"
                                  "valid list E1:E5 UNKNOWNFN(A1:A3)\nseries Data!$B$1:$B$5\nseries Data!Wk\n"
                                  "name ROMAN(Data!$B$1:$B$3)\n";
    const std::string bookTexts =
        "valid D2:D5 ROMAN(A2)\nlist E1:E5 UNKNOWNFN(A1:A3)\nseries Data!$B$1:$B$5\nseries Data!Wk\n";
    const std::u16string named =
        u"Conditional formats, validations and chart series calling functions this program does not have or reading "
        u"names it keeps, kept as the file has them: those functions and names give no values here (3): Data!D2, "
        u"Data!E1, Data: Chart 1, series 2";
    const auto opened = [&](const std::u16string& path, const char* step) {
        SCOPED_TRACE(step);
        messages->clear();
        auto book = path.ends_with(u".xml") ? NewBook() : LoadFile(path);
        if (path.ends_with(u".xml"))
            EXPECT_TRUE(book->LoadFromPath(path));
        EXPECT_FALSE(messages->empty());
        if (!messages->empty())
            EXPECT_NE(messages->front().find(named), std::u16string::npos) << Utils::ToUtf8(messages->front());
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(RuleTextsOf(*book), bookTexts);
        return book;
    };
    {
        auto book = opened(Utils::DecodeUtf8(folder + "/rules.xlsx"), "xlsx");
        const std::u16string saved = PathOf("rules-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-rules", kReadRuleTexts, Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  fileTexts);
        // The own format, saved and opened twice.
        for (const char* name : {"rules.xml", "rules-again.xml"}) {
            const std::u16string own = PathOf(name);
            book->SetModified(true, false);
            ASSERT_TRUE(book->SaveAs(own));
            book = opened(own, name);
        }
    }
    // The .xls book keeps the records as the file has them; the open says
    // it neither shows nor applies them.
    messages->clear();
    const std::u16string xls = Utils::DecodeUtf8(folder + "/rules.xls");
    auto book = LoadFile(xls);
    ASSERT_FALSE(messages->empty());
    EXPECT_NE(messages->front().find(u"validations, conditional formats, drawings and embedded charts, kept for the "
                                     u"save but neither shown nor applied"),
              std::u16string::npos)
        << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    const std::u16string saved = PathOf("rules-saved.xls");
    ASSERT_TRUE(Xls::CStorage().Save(saved, *book));
    const auto records = [&](const std::u16string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-xls-rules", kReadXlsRuleRecords, Utils::ToUtf8(path))
            .value_or("(unread)");
    };
    const std::string before = records(xls);
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 7) << before;  // three rules, four series parts
    EXPECT_EQ(records(saved), before);
}

} // namespace XlsxTest
