// Each element a .xls book can repeat, at n, 2n and 4n: loaded through the
// .xls storage and the rest of the program's open (BM_Load...), and the
// loaded book saved again through the .xls storage (BM_Save...). The books
// are record streams written here, record by record: the program's .xls
// save rewrites the file a book came from and makes no book of its own.
// The load or save of 4n should cost under six times that of n (n log n or
// better); the "growth" counter of each run is its processor time against
// the smallest run's, and the fitted complexity closes each family.

#include "bench/Growth.h"
#include "bench/QuietApplication.h"

#include "storage/xls/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "platform/CompoundFile.h"
#include "platform/FileSystem.h"
#include "workbook/BookImpl.h"
#include "workbook/Factory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace xls_repeated_elements_bench {

Spreadsheet::Application& App() { return BenchQuiet::App(); }

using Bytes = std::vector<std::uint8_t>;

// Little-endian record bodies.
struct CBody {
    Bytes bytes;
    CBody& U8(std::uint32_t v)
    {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    CBody& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
    CBody& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
    CBody& F64(double v)
    {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof v);
        return U32(std::uint32_t(bits)).U32(std::uint32_t(bits >> 32));
    }
    CBody& Zeros(std::size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    CBody& Add(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // An 8-bit string with a 16-bit count (XLUnicodeString).
    CBody& Text16(const std::string& text) { return U16(std::uint32_t(text.size())).U8(0).Text(text); }
    // An 8-bit string with an 8-bit count (ShortXLUnicodeString).
    CBody& Text8(const std::string& text) { return U8(std::uint32_t(text.size())).U8(0).Text(text); }
    CBody& Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    CBody& Wide(const std::u16string& text)
    {
        for (const char16_t c : text)
            U16(c);
        return *this;
    }
};

constexpr std::size_t LongestBody = 8224;

void Put(Bytes& out, std::uint16_t id, const CBody& body)
{
    CBody head;
    head.U16(id).U16(std::uint32_t(body.bytes.size()));
    out.insert(out.end(), head.bytes.begin(), head.bytes.end());
    out.insert(out.end(), body.bytes.begin(), body.bytes.end());
}

// Records of one id whose items are cut into records of at most
// perRecord items, each with the count first.
void PutCounted(Bytes& out, std::uint16_t id, const std::vector<Bytes>& items, std::size_t perRecord)
{
    for (std::size_t first = 0; first < items.size(); first += perRecord) {
        const std::size_t last = std::min(items.size(), first + perRecord);
        CBody body;
        body.U16(std::uint32_t(last - first));
        for (std::size_t k = first; k < last; ++k)
            body.Add(items[k]);
        Put(out, id, body);
    }
}

void PutBof(Bytes& out, std::uint16_t type)
{
    Put(out, 0x0809, CBody().U16(0x0600).U16(type).U16(0x0DBB).U16(0x07CC).U32(0x000100C1).U32(0x00000406));
}

CBody Font(const std::string& name, std::uint16_t height = 200)
{
    return std::move(CBody().U16(height).U16(0).U16(0x7FFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).Text8(name));
}

// A cell format (style xf 0) or a style format, with font and number
// format.
CBody Xf(std::uint16_t font, std::uint16_t format, bool style)
{
    return std::move(CBody().U16(font).U16(format).U16(style ? 0xFFF5 : 0x0001).U16(0x0020).U16(0).U32(0).U32(0).U16(
        0x20C0));
}

// What a book's globals hold beside the sheets.
struct CGlobalsExtra {
    int fonts = 0;
    int formats = 0;
    int cellFormats = 0;
    int styles = 0;
    std::vector<std::string> strings;
    int names = 0;
    // Names over the first two sheets (Sheet1:Sheet2!$A$k), which the book
    // keeps as the file wrote them.
    bool namesSpanSheets = false;
    // One name of each sheet's own, all of one text.
    bool sheetNames = false;
    // Names of add-in functions the book's formulas may call.
    int addinNames = 0;
    // A name over each two neighbouring sheets (S1:S2!$A$1, S2:S3!$A$1, ...).
    bool namesOverNeighbours = false;
};

// The globals: the fonts, 16 style formats and one cell format a book
// needs, what `extra` adds, the sheets' BoundSheet8 records (positions
// filled in by the caller) and the strings.
Bytes Globals(const std::vector<std::string>& sheets, const CGlobalsExtra& extra, std::vector<std::size_t>& boundAt)
{
    Bytes out;
    PutBof(out, 5);
    Put(out, 0x0042, CBody().U16(1200));
    Put(out, 0x003D, CBody().U16(0).U16(0).U16(12000).U16(8000).U16(0x0038).U16(0).U16(0).U16(1).U16(600));
    Put(out, 0x0022, CBody().U16(0));
    for (int k = 0; k < 5 + extra.fonts; ++k)
        Put(out, 0x0031, Font(k < 5 ? "Arial" : "Font" + std::to_string(k), std::uint16_t(200 + 20 * (k % 10))));
    for (int k = 0; k < extra.formats; ++k)
        Put(out, 0x041E, CBody().U16(std::uint32_t(164 + k)).Text16("0.00\"" + std::to_string(k) + "\""));
    for (int k = 0; k < 16; ++k)
        Put(out, 0x00E0, Xf(0, 0, true));
    Put(out, 0x00E0, Xf(0, 0, false));
    for (int k = 0; k < extra.cellFormats; ++k)
        Put(out, 0x00E0,
            Xf(std::uint16_t(extra.fonts ? 6 + k % extra.fonts : 0),
               std::uint16_t(extra.formats ? 164 + k % extra.formats : k % 50), false));
    Put(out, 0x0293, CBody().U16(0x8000).U8(0).U8(0xFF));
    // User styles, each on a style format of its own after the cell formats.
    for (int k = 0; k < extra.styles; ++k)
        Put(out, 0x0293, CBody().U16(std::uint32_t(17 + extra.cellFormats + k)).Text16("Style " + std::to_string(k)));
    for (int k = 0; k < extra.styles; ++k)
        Put(out, 0x00E0, Xf(0, 0, true));
    for (const std::string& name : sheets) {
        boundAt.push_back(out.size());
        Put(out, 0x0085, CBody().U32(0).U8(0).U8(0).Text8(name));
    }
    Put(out, 0x008C, CBody().U16(1).U16(1));
    if (extra.names > 0 || extra.sheetNames) {
        // The book's own sheets, for the names' references: the first, or
        // the first two.
        Put(out, 0x01AE, CBody().U16(std::uint32_t(sheets.size())).U16(0x0401));
        Put(out, 0x0017, CBody().U16(1).U16(0).U16(0).U16(extra.namesSpanSheets ? 1 : 0));
        for (std::size_t k = 0; extra.sheetNames && k < sheets.size(); ++k) {
            CBody formula;
            formula.U8(0x3A).U16(0).U16(0).U16(0);
            Put(out, 0x0018,
                CBody().U16(0).U8(0).U8(5).U16(std::uint32_t(formula.bytes.size())).U16(0).U16(std::uint32_t(k + 1)).U32(
                    0).U8(0).Text("Local").Add(formula.bytes));
        }
        for (int k = 0; k < extra.names; ++k) {
            const std::string name = "Item" + std::to_string(k);
            // Sheet1!$A$(k mod 1000 + 1): PtgRef3d.
            CBody formula;
            formula.U8(0x3A).U16(0).U16(std::uint32_t(k % 1000)).U16(0);
            Put(out, 0x0018,
                CBody().U16(0).U8(0).U8(std::uint32_t(name.size())).U16(std::uint32_t(formula.bytes.size())).U16(0).U16(
                    0).U32(0).U8(0).Text(name).Add(formula.bytes));
        }
    }
    if (extra.namesOverNeighbours) {
        const auto pairs = std::uint32_t(sheets.size() - 1);
        Put(out, 0x01AE, CBody().U16(std::uint32_t(sheets.size())).U16(0x0401));
        CBody table;
        table.U16(pairs);
        for (std::uint32_t k = 0; k < pairs; ++k)
            table.U16(0).U16(k).U16(k + 1);
        Put(out, 0x0017, table);
        for (std::uint32_t k = 0; k < pairs; ++k) {
            const std::string name = "Pair" + std::to_string(k);
            Put(out, 0x0018, CBody().U16(0).U8(0).U8(std::uint32_t(name.size())).U16(7).U16(0).U16(0).U32(0).U8(0).Text(
                                 name).U8(0x3A).U16(k).U16(0).U16(0));
        }
    }
    if (extra.addinNames > 0) {
        Put(out, 0x01AE, CBody().U16(1).U16(0x3A01));
        for (int k = 0; k < extra.addinNames; ++k)
            Put(out, 0x0023, CBody().U16(0).U32(0).Text8("Addin" + std::to_string(k)).U16(2).U8(0x1C).U8(0x17));
    }
    if (!extra.strings.empty()) {
        // The table, cut between strings into Continue records.
        CBody record;
        record.U32(std::uint32_t(extra.strings.size())).U32(std::uint32_t(extra.strings.size()));
        std::uint16_t id = 0x00FC;
        for (const std::string& text : extra.strings) {
            CBody item;
            item.Text16(text);
            if (record.bytes.size() + item.bytes.size() > LongestBody) {
                Put(out, id, record);
                record = CBody();
                id = 0x003C;
            }
            record.Add(item.bytes);
        }
        Put(out, id, record);
    }
    Put(out, 0x000A, CBody());
    return out;
}

// One worksheet's records: before the cell table, the table, the drawing
// and notes, and the tail after the window.
struct CSheetParts {
    Bytes beforeTable;
    Bytes cells;
    Bytes objects;
    Bytes notes;
    Bytes tail;
    std::uint32_t rows = 1;
    std::uint16_t columns = 1;
};

Bytes Worksheet(const CSheetParts& parts)
{
    Bytes out;
    PutBof(out, 0x10);
    Put(out, 0x0200, CBody().U32(0).U32(parts.rows).U16(0).U16(parts.columns).U16(0));
    out.insert(out.end(), parts.beforeTable.begin(), parts.beforeTable.end());
    out.insert(out.end(), parts.cells.begin(), parts.cells.end());
    out.insert(out.end(), parts.objects.begin(), parts.objects.end());
    out.insert(out.end(), parts.notes.begin(), parts.notes.end());
    Put(out, 0x023E, CBody().U16(0x06B6).U16(0).U16(0).U16(64).U16(0).U16(0).U16(0).U32(0));
    out.insert(out.end(), parts.tail.begin(), parts.tail.end());
    Put(out, 0x000A, CBody());
    return out;
}

// A whole book in a compound file.
Bytes Book(const std::vector<CSheetParts>& sheets, const CGlobalsExtra& extra = {})
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < sheets.size(); ++k)
        names.push_back("Sheet" + std::to_string(k + 1));
    std::vector<std::size_t> boundAt;
    Bytes stream = Globals(names, extra, boundAt);
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const auto at = std::uint32_t(stream.size());
        for (int b = 0; b < 4; ++b)
            stream[boundAt[k] + 4 + b] = std::uint8_t(at >> (8 * b));
        const Bytes sheet = Worksheet(sheets[k]);
        stream.insert(stream.end(), sheet.begin(), sheet.end());
    }
    const Platform::CompoundFile file = Platform::CompoundFile::Create();
    file.Root().CreateStream(u"Workbook").Write(stream.data(), stream.size());
    return file.SaveToBytes();
}

void PutRow(Bytes& out, std::uint32_t row, std::uint16_t columns)
{
    Put(out, 0x0208, CBody().U16(row).U16(0).U16(columns).U16(0x00FF).U16(0).U16(0).U32(0x000F0100));
}

void PutNumber(Bytes& out, std::uint32_t row, std::uint16_t column, double value)
{
    Put(out, 0x0203, CBody().U16(row).U16(column).U16(15).F64(value));
}

// ---- The families. BIFF8 holds 65,536 rows and 256 columns.

// n rows, each with its Row record and one number.
Bytes Rows(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    for (int row = 0; row < n; ++row)
        PutRow(sheet.cells, std::uint32_t(row), 1);
    for (int row = 0; row < n; ++row)
        PutNumber(sheet.cells, std::uint32_t(row), 0, row);
    return Book({sheet});
}

// n rows without cells, each hidden, of its own height or of an outline
// level in turn.
Bytes RowSettings(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    for (int row = 0; row < n; ++row) {
        const std::uint32_t flags = row % 3 == 0 ? 0x20 : row % 3 == 1 ? 0x40 : 0x01;
        Put(sheet.cells, 0x0208, CBody().U16(std::uint32_t(row)).U16(0).U16(0).U16(std::uint32_t(300 + 15 * (row % 40))).U16(
                                     0).U16(0).U32(0x00000100 | flags));
    }
    return Book({sheet});
}

// n numbers, 200 to a row.
Bytes Numbers(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n / 200 + 1);
    sheet.columns = 200;
    for (int k = 0; k < n; ++k)
        PutNumber(sheet.cells, std::uint32_t(k / 200), std::uint16_t(k % 200), k * 0.5);
    return Book({sheet});
}

// n distinct strings in the shared table, each in a cell.
Bytes SharedStrings(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    sheet.rows = std::uint32_t(n / 100 + 1);
    sheet.columns = 100;
    for (int k = 0; k < n; ++k) {
        extra.strings.push_back("text " + std::to_string(k));
        Put(sheet.cells, 0x00FD, CBody().U16(std::uint32_t(k / 100)).U16(std::uint32_t(k % 100)).U16(15).U32(std::uint32_t(k)));
    }
    return Book({sheet}, extra);
}

// n numbers in MulRk runs of 200 to a row.
Bytes RkRuns(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n / 200 + 1);
    sheet.columns = 200;
    for (int first = 0; first < n; first += 200) {
        const int count = std::min(200, n - first);
        CBody body;
        body.U16(std::uint32_t(first / 200)).U16(0);
        for (int k = 0; k < count; ++k)
            body.U16(15).U32((std::uint32_t(first + k) << 2) | 2);
        body.U16(std::uint32_t(count - 1));
        Put(sheet.cells, 0x00BD, body);
    }
    return Book({sheet});
}

// An, then Bn = An*2 filled down as one shared formula over B1:Bn.
Bytes FillDown(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    sheet.columns = 2;
    for (int row = 0; row < n; ++row) {
        PutNumber(sheet.cells, std::uint32_t(row), 0, row + 1);
        Put(sheet.cells, 0x0006,
            CBody().U16(std::uint32_t(row)).U16(1).U16(15).F64(2.0 * (row + 1)).U16(0x0008).U32(0).U16(5).U8(0x01).U16(
                0).U16(1));
        if (row == 0)
            // A1*2 relative to the cell: PtgRefN (same row, one column left), PtgInt 2, PtgMul.
            Put(sheet.cells, 0x04BC,
                CBody().U16(0).U16(std::uint32_t(n - 1)).U8(1).U8(1).U8(0).U8(std::uint32_t(std::min(n, 255))).U16(9).U8(
                    0x2C).U16(0).U16(0xC0FF).U8(0x1E).U16(2).U8(0x05));
    }
    return Book({sheet});
}

// An, then Bn = An*2, Cn = SUM(An:Bn) and Dn = An*Item0 (a defined name),
// each cell its own Formula record as python3-xlwt and gnumeric write a
// column of copies: no shared formula.
Bytes ColumnCopies(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    sheet.columns = 4;
    CGlobalsExtra extra;
    extra.names = 1;
    // A Formula record holding its tokens alone, its cached value a number.
    const auto formula = [&](std::uint32_t row, std::uint32_t column, double value, const CBody& tokens) {
        Put(sheet.cells, 0x0006,
            CBody().U16(row).U16(column).U16(15).F64(value).U16(0).U32(0).U16(std::uint32_t(tokens.bytes.size())).Add(
                tokens.bytes));
    };
    for (int row = 0; row < n; ++row) {
        const auto r = std::uint32_t(row);
        PutNumber(sheet.cells, r, 0, row + 1);
        // PtgRef (row and column relative), PtgInt 2, PtgMul.
        formula(r, 1, 2.0 * (row + 1), CBody().U8(0x44).U16(r).U16(0xC000).U8(0x1E).U16(2).U8(0x05));
        // PtgArea over An:Bn, PtgFuncVar SUM of one argument.
        formula(r, 2, 3.0 * (row + 1), CBody().U8(0x25).U16(r).U16(r).U16(0xC000).U16(0xC001).U8(0x22).U8(1).U16(4));
        // PtgRef, PtgName of the book's first name, PtgMul.
        formula(r, 3, row + 1.0, CBody().U8(0x44).U16(r).U16(0xC000).U8(0x43).U16(1).U16(0).U8(0x05));
    }
    return Book({sheet}, extra);
}

// n fill-downs of two cells each: B(2k+1) = A(2k+1)*2 and the row below.
Bytes SharedFormulas(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(2 * n);
    sheet.columns = 2;
    for (int row = 0; row < 2 * n; ++row) {
        const auto r = std::uint32_t(row), anchor = std::uint32_t(row & ~1);
        PutNumber(sheet.cells, r, 0, row + 1);
        Put(sheet.cells, 0x0006,
            CBody().U16(r).U16(1).U16(15).F64(2.0 * (row + 1)).U16(0x0008).U32(0).U16(5).U8(0x01).U16(anchor).U16(1));
        if (row == int(anchor))
            Put(sheet.cells, 0x04BC,
                CBody().U16(r).U16(r + 1).U8(1).U8(1).U8(0).U8(2).U16(9).U8(0x2C).U16(0).U16(0xC0FF).U8(0x1E).U16(2).U8(
                    0x05));
    }
    return Book({sheet});
}

// n single-cell array formulas {=An*2} in column B.
Bytes ArrayFormulas(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    sheet.columns = 2;
    for (int row = 0; row < n; ++row) {
        const auto r = std::uint32_t(row);
        PutNumber(sheet.cells, r, 0, row + 1);
        Put(sheet.cells, 0x0006, CBody().U16(r).U16(1).U16(15).F64(2.0 * (row + 1)).U16(0).U32(0).U16(5).U8(0x01).U16(
                                     r).U16(1));
        Put(sheet.cells, 0x0221,
            CBody().U16(r).U16(r).U8(1).U8(1).U16(0).U32(0).U16(7).U8(0x24).U16(r).U16(0xC000).U8(0x1E).U16(2).U8(
                0x05));
    }
    return Book({sheet});
}

Bytes Ref8(std::uint32_t row1, std::uint32_t row2, std::uint32_t col1, std::uint32_t col2)
{
    return CBody().U16(row1).U16(row2).U16(col1).U16(col2).bytes;
}

// n one-row merges An:Bn.
Bytes Merges(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    std::vector<Bytes> ranges;
    for (int row = 0; row < n; ++row)
        ranges.push_back(Ref8(std::uint32_t(row), std::uint32_t(row), 0, 1));
    PutCounted(sheet.tail, 0x00E5, ranges, 1026);
    return Book({sheet});
}

// n whole-column merges of two columns each (BIFF8's last row stands for
// the sheet's) beside a column of 60,000 numbers; 128 at most.
Bytes ColumnMerges(int n)
{
    CSheetParts sheet;
    sheet.rows = 60000;
    for (int row = 0; row < 60000; ++row)
        PutNumber(sheet.cells, std::uint32_t(row), 0, row);
    std::vector<Bytes> ranges;
    for (int k = 0; k < n; ++k)
        ranges.push_back(Ref8(0, 0xFFFF, std::uint32_t(2 * k), std::uint32_t(2 * k + 1)));
    PutCounted(sheet.tail, 0x00E5, ranges, 1026);
    return Book({sheet});
}

// A rule: the cell equals `value`, no format of its own.
CBody CellIsRule(int value)
{
    return std::move(CBody().U8(1).U8(3).U16(3).U16(0).U32(0x003FFFFF).U16(0).U8(0x1E).U16(std::uint32_t(value)));
}

// n conditional formats, each with one rule over its own cell of column A.
Bytes ConditionalFormats(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    for (int k = 0; k < n; ++k) {
        const auto row = std::uint32_t(k % 65536);
        Put(sheet.tail, 0x01B0, CBody().U16(1).U16(std::uint32_t(k << 1)).Add(Ref8(row, row, 0, 0)).U16(1).Add(
                                    Ref8(row, row, 0, 0)));
        Put(sheet.tail, 0x01B1, CellIsRule(k % 1000));
    }
    return Book({sheet});
}

// One conditional format whose range list names n cells of column A
// (every other row), cut into formats of 1,000 ranges each, the most a
// record holds.
Bytes RuleRanges(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(2 * n);
    for (int first = 0; first < n; first += 1000) {
        const int count = std::min(1000, n - first);
        CBody body;
        body.U16(1).U16(std::uint32_t(first / 1000) << 1).Add(Ref8(std::uint32_t(2 * first), std::uint32_t(2 * (first + count - 1)), 0, 0)).U16(
            std::uint32_t(count));
        for (int k = first; k < first + count; ++k)
            body.Add(Ref8(std::uint32_t(2 * k), std::uint32_t(2 * k), 0, 0));
        Put(sheet.tail, 0x01B0, body);
        Put(sheet.tail, 0x01B1, CellIsRule(first));
    }
    return Book({sheet});
}

// n data validations, each a whole-number rule over its own cell.
Bytes Validations(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    Put(sheet.tail, 0x01B2, CBody().U16(0).U32(0).U32(0).U32(0xFFFFFFFF).U32(std::uint32_t(n)));
    for (int k = 0; k < n; ++k) {
        const auto row = std::uint32_t(k);
        Put(sheet.tail, 0x01BE,
            CBody().U32(0x00040001 | (3u << 20)).Text16("t").Text16("e").Text16("p").Text16("x").U16(3).U16(0).U8(0x1E).U16(
                1).U16(3).U16(0).U8(0x1E).U16(9).U16(1).Add(Ref8(row, row, 0, 0)));
    }
    return Book({sheet});
}

// n names of cells of the first sheet.
Bytes Names(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.names = n;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book({sheet}, extra);
}

// n names of cells over the first two sheets.
Bytes NamesOverSheets(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.names = n;
    extra.namesSpanSheets = true;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book({sheet, sheet}, extra);
}

// n sheets, each with a name of its own.
Bytes SheetNames(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.sheetNames = true;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book(std::vector<CSheetParts>(std::size_t(n), sheet), extra);
}

// n sheets, a name over each two neighbouring ones.
Bytes NeighbourNames(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.namesOverNeighbours = true;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book(std::vector<CSheetParts>(std::size_t(n), sheet), extra);
}

// n names of add-in functions.
Bytes AddinNames(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.addinNames = n;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book({sheet}, extra);
}

// An OfficeArt record header.
CBody Art(std::uint16_t verInstance, std::uint16_t type, std::uint32_t length)
{
    return std::move(CBody().U16(verInstance).U16(type).U32(length));
}

// One shape's drawing: a shape container with its shape record, anchor and
// client data.
Bytes ShapeDrawing(std::uint32_t id, std::uint32_t row, bool first, int count)
{
    CBody sp;
    sp.Add(Art(0x0CA2, 0xF00A, 8).U32(id).U32(0x0A00).bytes);
    sp.Add(Art(0x0000, 0xF010, 18).U16(0).U16(1).U16(0).U16(row).U16(0).U16(3).U16(0).U16(row + 2).U16(0).bytes);
    sp.Add(Art(0x0000, 0xF011, 0).bytes);
    CBody container = Art(0x000F, 0xF004, std::uint32_t(sp.bytes.size()));
    container.Add(sp.bytes);
    if (!first)
        return container.bytes;
    // The first drawing opens the sheet's drawing container and its group.
    CBody group;
    group.Add(Art(0x0000, 0xF008, 8).U32(std::uint32_t(count)).U32(1024 + std::uint32_t(count)).bytes);
    CBody groupShape;
    groupShape.Add(Art(0x0001, 0xF009, 16).Zeros(16).bytes);
    groupShape.Add(Art(0x0002, 0xF00A, 8).U32(1024).U32(0x0005).bytes);
    CBody groupContainer = Art(0x000F, 0xF004, std::uint32_t(groupShape.bytes.size()));
    groupContainer.Add(groupShape.bytes);
    // The lengths cover every shape the sheet has: each is the same size.
    const auto shapes = std::uint32_t(container.bytes.size()) * std::uint32_t(count);
    CBody spgr = Art(0x000F, 0xF003, std::uint32_t(groupContainer.bytes.size()) + shapes);
    spgr.Add(groupContainer.bytes);
    CBody dg = Art(0x000F, 0xF002, std::uint32_t(group.bytes.size() + spgr.bytes.size()) + 0);
    dg.Add(group.bytes).Add(spgr.bytes).Add(container.bytes);
    return dg.bytes;
}

CBody ObjCommon(std::uint16_t kind, std::uint32_t id)
{
    return std::move(CBody().U16(0x15).U16(0x12).U16(kind).U16(id).U16(0x6011).Zeros(12));
}

// n rectangles down column B.
Bytes Shapes(int n)
{
    CSheetParts sheet;
    for (int k = 0; k < n; ++k) {
        const auto id = std::uint32_t(k + 1);
        Put(sheet.objects, 0x00EC, CBody().Add(ShapeDrawing(1024 + id, std::uint32_t(k % 65000), k == 0, n)));
        Put(sheet.objects, 0x005D, ObjCommon(2, id).U32(0));
    }
    return Book({sheet});
}

// n notes on A1:An, each with its drawing, object and text.
Bytes Comments(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    for (int k = 0; k < n; ++k) {
        const auto id = std::uint32_t(k + 1);
        const std::string text = "note " + std::to_string(k);
        Put(sheet.objects, 0x00EC, CBody().Add(ShapeDrawing(1024 + id, std::uint32_t(k), k == 0, n)));
        Put(sheet.objects, 0x005D, ObjCommon(0x19, id).U16(0x0D).U16(0x16).Zeros(22).U32(0));
        Put(sheet.objects, 0x00EC, Art(0x0000, 0xF00D, 0));
        Put(sheet.objects, 0x01B6, CBody().U16(0x0212).U16(0).Zeros(6).U16(std::uint32_t(text.size())).U16(16).U32(0));
        Put(sheet.objects, 0x003C, CBody().U8(0).Text(text));
        Put(sheet.objects, 0x003C, CBody().U16(0).U16(0).U32(0).U16(std::uint32_t(text.size())).U16(0).U32(0));
        Put(sheet.notes, 0x001C, CBody().U16(std::uint32_t(k)).U16(0).U16(0).U16(id).Text16("author").U8(0));
    }
    return Book({sheet});
}

// n links to web addresses on A1:An.
Bytes Hyperlinks(int n)
{
    CSheetParts sheet;
    sheet.rows = std::uint32_t(n);
    const Bytes hlinkClsid = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    const Bytes urlClsid = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    for (int k = 0; k < n; ++k) {
        const auto row = std::uint32_t(k);
        const std::u16string url = u"http://example.com/" + std::u16string(1, char16_t(u'a' + k % 26)) + u'\0';
        Put(sheet.tail, 0x01B8,
            CBody().Add(Ref8(row, row, 0, 0)).Add(hlinkClsid).U32(2).U32(0x03).Add(urlClsid).U32(
                std::uint32_t(url.size() * 2)).Wide(url));
    }
    return Book({sheet});
}

// n cell formats, each on a cell of its own.
Bytes CellFormats(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.cellFormats = n;
    sheet.rows = std::uint32_t(n);
    for (int k = 0; k < n; ++k)
        Put(sheet.cells, 0x0203, CBody().U16(std::uint32_t(k)).U16(0).U16(std::uint32_t(17 + k)).F64(k));
    return Book({sheet}, extra);
}

// n named styles.
Bytes Styles(int n)
{
    CGlobalsExtra extra;
    extra.styles = n;
    return Book({CSheetParts{}}, extra);
}

// n fonts, each used by a cell format on a cell.
Bytes Fonts(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.fonts = n;
    extra.cellFormats = n;
    sheet.rows = std::uint32_t(n);
    for (int k = 0; k < n; ++k)
        Put(sheet.cells, 0x0203, CBody().U16(std::uint32_t(k)).U16(0).U16(std::uint32_t(17 + k)).F64(k));
    return Book({sheet}, extra);
}

// n number formats, each used by a cell format on a cell.
Bytes NumberFormats(int n)
{
    CSheetParts sheet;
    CGlobalsExtra extra;
    extra.formats = n;
    extra.cellFormats = n;
    sheet.rows = std::uint32_t(n);
    for (int k = 0; k < n; ++k)
        Put(sheet.cells, 0x0203, CBody().U16(std::uint32_t(k)).U16(0).U16(std::uint32_t(17 + k)).F64(k));
    return Book({sheet}, extra);
}

// n sheets, each with one number.
Bytes Sheets(int n)
{
    CSheetParts sheet;
    PutNumber(sheet.cells, 0, 0, 1);
    return Book(std::vector<CSheetParts>(std::size_t(n), sheet));
}

// n column records, over the 256 columns again and again.
Bytes ColumnInfos(int n)
{
    CSheetParts sheet;
    for (int k = 0; k < n; ++k)
        Put(sheet.beforeTable, 0x007D,
            CBody().U16(std::uint32_t(k % 256)).U16(std::uint32_t(k % 256)).U16(std::uint32_t(2000 + k % 300)).U16(15).U16(
                0x0002).U16(0));
    return Book({sheet});
}

// ---- Load and save.

// Set BRINDLE_XLS_REPEATED_KEEP to keep the books and their saved copies
// (to open them in another reader).
bool KeepFiles()
{
    return std::getenv("BRINDLE_XLS_REPEATED_KEEP") != nullptr;
}

std::string WriteTemp(const Bytes& bytes, const std::string& tag)
{
    const std::string file =
        Platform::TempFolder() + "bench-xls-repeated-" + tag + "-" + std::to_string(::getpid()) + ".xls";
    if (Platform::ReplaceFile(file, bytes.data(), bytes.size()) != 0)
        std::abort();
    return file;
}

Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(App().GetFactory().CreateBook());
    const std::u16string wide(path.begin(), path.end());
    book->SetFullPath(wide);
    Xls::CStorage().Load(wide, *book);
    // The rest of the program's open: the engine's order made and every
    // conditional format applied.
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();
    return book;
}

void LoadRepeated(benchmark::State& state, const std::string& family, Bytes (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(make(n), family + std::to_string(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Load(path);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    if (!KeepFiles())
        std::remove(path.c_str());
    BenchGrowth::Record(state, "load " + family, seconds, n);
}

void SaveRepeated(benchmark::State& state, const std::string& family, Bytes (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(make(n), family + std::to_string(n));
    const std::string target = path + ".saved.xls";
    auto book = Load(path);
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        Xls::CStorage().Save(std::u16string(target.begin(), target.end()), *book);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    book = nullptr;
    if (!KeepFiles()) {
        std::remove(path.c_str());
        std::remove(target.c_str());
    }
    BenchGrowth::Record(state, "save " + family, seconds, n);
}

#define REPEATED_XLS(name, n)                                                           \
    void BM_Load##name(benchmark::State& state) { LoadRepeated(state, #name, name); } \
    BENCH_GROWTH(BM_Load##name, n);                                                    \
    void BM_Save##name(benchmark::State& state) { SaveRepeated(state, #name, name); } \
    BENCH_GROWTH(BM_Save##name, n)

REPEATED_XLS(Rows, 16000);
REPEATED_XLS(RowSettings, 16000);
REPEATED_XLS(Numbers, 250000);
REPEATED_XLS(SharedStrings, 100000);
REPEATED_XLS(RkRuns, 250000);
REPEATED_XLS(FillDown, 16000);
REPEATED_XLS(ColumnCopies, 16000);
REPEATED_XLS(SharedFormulas, 8000);
REPEATED_XLS(ArrayFormulas, 16000);
REPEATED_XLS(Merges, 16000);
REPEATED_XLS(ColumnMerges, 32);
REPEATED_XLS(ConditionalFormats, 5000);
REPEATED_XLS(RuleRanges, 4000);
REPEATED_XLS(Validations, 16000);
REPEATED_XLS(Names, 5000);
REPEATED_XLS(NamesOverSheets, 5000);
REPEATED_XLS(SheetNames, 1000);
REPEATED_XLS(AddinNames, 10000);
REPEATED_XLS(NeighbourNames, 1000);
REPEATED_XLS(Shapes, 5000);
REPEATED_XLS(Comments, 5000);
REPEATED_XLS(Hyperlinks, 16000);
REPEATED_XLS(CellFormats, 4000);
REPEATED_XLS(Styles, 4000);
REPEATED_XLS(Fonts, 4000);
REPEATED_XLS(NumberFormats, 4000);
REPEATED_XLS(Sheets, 1000);
REPEATED_XLS(ColumnInfos, 4000);

} // namespace xls_repeated_elements_bench
