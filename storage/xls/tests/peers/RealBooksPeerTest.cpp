// Books python3-xlwt writes, loaded through our storage and saved by it:
// python3-xlrd reads the same colours, bold fonts and values from our copy
// as from the original. A missing tool skips the test.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/XlsLoadSupport.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/Console.h"
#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "workbook/LoadNotes.h"
#include "platform/CompoundFile.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

class XlsRealBookPeers : public ::testing::Test {
protected:
    XlsRealBookPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsRealBookPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool HasModules()
    {
        const std::string command = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
        return std::string(XLS_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
    }

    // The script's standard output; nullopt (and a failure) when it failed.
    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "peer", script, arguments);
    }

    // Loads the file through our storage and saves it to target; the
    // failure text, empty on success.
    std::u16string LoadAndSave(const std::string& source, const std::string& target) const
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage storage;
        try {
            storage.Load(Utils::DecodeUtf8(source), *book);
            book->SetFullPath(Utils::DecodeUtf8(source));
            storage.Save(Utils::DecodeUtf8(target), *book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }

    static std::u16string SaveTo(Spreadsheet::Book& book, const std::string& target)
    {
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(target), book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }

    static std::u16string CellFormula(Spreadsheet::Book& book, std::uint32_t sheet, std::int32_t row, std::int32_t column)
    {
        auto* data = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(sheet));
        const Spreadsheet::Cell* cell = data ? data->FindCell(row, column) : nullptr;
        return cell ? cell->FormulaText() : u"<no cell>";
    }

    Spreadsheet::Application* app;
    // A folder of this test's own, removed when the test ends.
    const PeerTool::CRunFolder made{"brindle-xls-real-books"};
    const std::string folder = made.path();
};

// The defined names of a book as xlrd reads them: name, scope (-1 for the
// book), hidden flag and formula text, sorted; then each sheet's cell
// values.
const char* const kXlsNamesAndValues = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
names = []
for name in book.name_obj_list:
    text = name.result.text if name.result is not None else name.formula_text
    names.append((name.name, name.scope, name.hidden, text))
for entry in sorted(names):
    print('name', *entry)
for sheet in book.sheets():
    for r in range(sheet.nrows):
        print(sheet.name, r, sheet.row_values(r))
)";

// Each cell's value, font (bold, colour), fill and border colours as xlrd
// reads them, colours as RGB through the book's palette.
const char* const kXlsCellFormats = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
def rgb(index):
    return '%s' % (book.colour_map.get(index),)
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            b = xf.border
            print(sheet.name, r, c, repr(cell.value),
                  'font', font.bold, font.weight, rgb(font.colour_index),
                  'fill', xf.background.fill_pattern, rgb(xf.background.pattern_colour_index),
                  'border', b.left_line_style, rgb(b.left_colour_index), b.bottom_line_style,
                  rgb(b.bottom_colour_index))
)";

TEST_F(XlsRealBookPeers, ColoursAndBoldSurviveOurSave)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/colours.xls", saved = folder + "/colours-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Colours')
styles = [
    'pattern: pattern solid, fore_colour white',
    'pattern: pattern solid, fore_colour yellow; font: colour red',
    'font: bold on, colour blue',
    'font: bold on',
    'borders: left thin, bottom medium, left_colour green, bottom_colour red',
    'font: colour dark_green; pattern: pattern solid, fore_colour light_turquoise',
]
for row, text in enumerate(styles):
    sheet.write(row, 0, 'cell %d' % row, xlwt.easyxf(text))
    sheet.write(row, 1, row * 1.5, xlwt.easyxf(text))
book.save(sys.argv[1])
)", source));
    const auto before = Python(kXlsCellFormats, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(kXlsCellFormats, saved), before);
}

// Rows past the last cell (a taller row, a hidden one) keep their height
// and flag through our save, as xlrd reads them.
TEST_F(XlsRealBookPeers, RowsPastTheCellsKeepTheirHeightAndHiddenFlag)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/rows.xls", saved = folder + "/rows-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Rows')
sheet.write(0, 0, 1)
sheet.write(1, 1, 'text')
sheet.row(3).height = 300
sheet.row(3).height_mismatch = True
sheet.row(10).height = 600
sheet.row(10).height_mismatch = True
sheet.row(11).hidden = True
book.save(sys.argv[1])
)", source));
    const char* const rowsScript = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
for r in sorted(sheet.rowinfo_map):
    info = sheet.rowinfo_map[r]
    if info.height_mismatch or info.hidden:
        print(r, info.height, int(info.hidden))
)";
    const auto before = Python(rowsScript, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(*before, "3 300 0\n10 600 0\n11 255 1\n");
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(rowsScript, saved), before);
}

// Worksheet functions the BIFF8 table lacks are saved as calls of add-in
// names with the "_xlfn." prefix other readers know them by, however the
// program's function table lists their names; the reload calculates them.
TEST_F(XlsRealBookPeers, LaterFunctionsSaveUnderTheirPrefixedNames)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/later.xls", saved = folder + "/later-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Data')
for r, v in enumerate([1, 2, 4]):
    sheet.write(r, 0, v)
book.save(sys.argv[1])
)", source));
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    const std::u16string formulas[] = {u"=STDEV.P(A1:A3)", u"=STDEV.S(A1:A3)", u"=VAR.P(A1:A3)", u"=IFNA(A1,0)"};
    for (std::int32_t r = 0; r < 4; ++r)
        sheet->GetCell(r, 1, true)->SetFormula(formulas[r]);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(R"(
import sys, xlrd
print(sorted(xlrd.open_workbook(sys.argv[1]).addin_func_names))
)", saved),
              "['_xlfn.IFNA', '_xlfn.STDEV.P', '_xlfn.STDEV.S', '_xlfn.VAR.P']\n");
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    auto* reloaded = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
    for (std::int32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(reloaded->FindCell(r, 1)->FormulaText(), formulas[r]) << r;
        EXPECT_EQ(reloaded->FindCell(r, 1)->Value(), sheet->FindCell(r, 1)->Value()) << r;
    }
}

// A range whose corners are one cell fixed differently (the first row of a
// running total, =SUM(B$9:B9)) stays a range through our load and save:
// gnumeric reads the same formulas from our save as from xlwt's file.
TEST_F(XlsRealBookPeers, OneCellRangesFixedDifferentlyStayRanges)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and gnumeric");
    const std::string source = folder + "/running.xls", saved = folder + "/running-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Run')
for r in range(8, 11):
    sheet.write(r, 1, r - 7)
for column, text in enumerate(['SUM(B$9:B9)', 'SUM($B9:B9)', 'SUM(B9:B$9)', 'SUM(B9:B9)']):
    sheet.write(8, 2 + column, xlwt.Formula(text))
book.save(sys.argv[1])
)", source));
    const char* const formulasScript = R"py(
import sys, gzip, re, subprocess
subprocess.run([sys.argv[2], sys.argv[1], sys.argv[3]], check=True, capture_output=True)
data = open(sys.argv[3], 'rb').read()
if data[:2] == b'\x1f\x8b':
    data = gzip.decompress(data)
for row, column, content in re.findall(r'<gnm:Cell Row="(\d+)" Col="(\d+)"[^>]*>(=[^<]*)</gnm:Cell>', data.decode()):
    print(row, column, content)
)py";
    const auto formulasOf = [&](const std::string& path) {
        return Python(formulasScript, path + " " + XLS_PEER_SSCONVERT + " " + path + ".gnumeric");
    };
    const auto before = formulasOf(source);
    ASSERT_TRUE(before);
    ASSERT_EQ(*before, "8 2 =sum(B$9:B9)\n8 3 =sum($B9:B9)\n8 4 =sum(B9:B$9)\n8 5 =sum(B9)\n");
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    EXPECT_EQ(CellFormula(*book, 0, 8, 2), u"=SUM(B$9:B9)");
    EXPECT_EQ(CellFormula(*book, 0, 8, 3), u"=SUM($B9:B9)");
    EXPECT_EQ(CellFormula(*book, 0, 8, 4), u"=SUM(B9:B$9)");
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(formulasOf(saved), before);
}

// Formatting records as some writers leave them: an empty record between
// the Font, Format, XF and ColInfo records, and XFExt records (a red fill
// for every cell format) whose XFCRC checksum names other XF records than
// the book holds (xlwt's book, edited). Every font, number format and column
// width counts and the stale extensions do not: our save gives xlrd the
// source's fonts (one of the automatic colour), fills, number formats and
// column widths.
TEST_F(XlsRealBookPeers, InterleavedFormattingRecordsAllCount)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string stream = folder + "/interleaved.bin", source = folder + "/interleaved.xls",
                      saved = folder + "/interleaved-ours.xls";
    ASSERT_TRUE(Python(R"py(
import sys, struct, xlwt, olefile
book = xlwt.Workbook()
sheet = book.add_sheet('Styles')
styles = ['font: bold on, colour red', 'font: italic on, colour blue; pattern: pattern solid, fore_colour yellow',
          'font: colour green', 'font: bold on, colour orange', 'font: bold on, italic on']
for row, text in enumerate(styles):
    sheet.write(row, 0, 'cell %d' % row, xlwt.easyxf(text))
    sheet.write(row, 1, 40000 + row, xlwt.easyxf(text, num_format_str='yyyy-mm-dd' if row % 2 else '0.000%'))
for column in range(4):
    sheet.col(column).width = 3000 + 1000 * column
book.save(sys.argv[1] + '.xls')
data = olefile.OleFileIO(sys.argv[1] + '.xls').openstream('Workbook').read()
records, at = [], 0
while at + 4 <= len(data):
    rid, size = struct.unpack('<HH', data[at:at + 4])
    records.append((rid, data[at + 4:at + 4 + size]))
    at += 4 + size
xfs = sum(1 for rid, _ in records if rid == 0x00E0)
red = struct.pack('<HHHhI', 4, 20, 2, 0, 0x000000FF) + bytes(8)
out, seen = [], {}
for rid, body in records:
    seen[rid] = seen.get(rid, 0) + 1
    if rid in (0x0031, 0x041E, 0x00E0, 0x007D) and seen[rid] == 2:
        out.append((0, b''))
    out.append((rid, body))
    if rid == 0x00E0 and seen[rid] == xfs:
        out.append((0x087C, struct.pack('<HH8sHHI', 0x087C, 0, bytes(8), 0, xfs, 0x12345678)))
        out += [(0x087D, struct.pack('<HH8sHHHH', 0x087D, 0, bytes(8), 0, k, 0, 1) + red) for k in range(16, xfs)]
# Each BoundSheet8 names the position of its sheet's BOF.
bofs, at = [], 0
for rid, body in out:
    if rid == 0x0809:
        bofs.append(at)
    at += 4 + len(body)
k = 0
for i, (rid, body) in enumerate(out):
    if rid == 0x0085:
        k += 1
        out[i] = (rid, struct.pack('<I', bofs[k]) + body[4:])
open(sys.argv[1], 'wb').write(b''.join(struct.pack('<HH', rid, len(body)) + body for rid, body in out))
)py", stream));
    std::ifstream in(stream, std::ios::binary);
    const XlsTesting::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const XlsTesting::Bytes file = XlsTesting::CompoundWith(bytes);
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                  static_cast<std::streamsize>(file.size()));
    const char* const formatsScript = R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        xf = book.xf_list[sheet.cell_xf_index(r, c)]
        font = book.font_list[xf.font_index]
        print(r, c, font.bold, font.italic, font.colour_index, xf.background.pattern_colour_index,
              book.format_map[xf.format_key].format_str)
for c in range(4):
    print('width', c, sheet.colinfo_map[c].width)
)py";
    const auto before = Python(formatsScript, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("width 3 6000"), std::string::npos) << *before;
    ASSERT_NE(before->find("4 0 1 1 32767 "), std::string::npos) << *before;
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(formatsScript, saved), before);
    // The save copies the column records; the book's own widths are the
    // file's too, each wider than the one before.
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    const Spreadsheet::Columns& columns =
        dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}))->GetColumns();
    for (std::int32_t c = 1; c < 4; ++c)
        EXPECT_GT(columns.Width(c), columns.Width(c - 1)) << c;
}

// A fill and a font in the theme's first colour (the window colour: white
// as the program draws it), given by an XFExt record over a palette white:
// our save writes white, as xlrd reads from the source, not black.
TEST_F(XlsRealBookPeers, ThemeWindowColoursSaveAsTheProgramDrawsThem)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string written = folder + "/white.xls", source = folder + "/theme-white.xls",
                      saved = folder + "/theme-white-ours.xls";
    const auto xf = Python(R"(
import sys, xlwt, xlrd
book = xlwt.Workbook()
sheet = book.add_sheet('Theme')
sheet.write(0, 0, 'white on white', xlwt.easyxf('pattern: pattern solid, fore_colour white; font: colour white'))
sheet.write(1, 0, 'plain')
book.save(sys.argv[1])
print(xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0).cell(0, 0).xf_index)
)", written);
    ASSERT_TRUE(xf);
    // The XFExt record after the last XF: FgColor (4) and TextColor (13),
    // each a theme colour (type 3) of index 0.
    std::vector<std::uint8_t> xfExt;
    const auto put16 = [&xfExt](unsigned v) {
        xfExt.push_back(static_cast<std::uint8_t>(v));
        xfExt.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(0x087D);
    put16(0);
    for (unsigned v : {0x087Du, 0u, 0u, 0u, 0u, 0u, 0u, static_cast<unsigned>(std::stoi(*xf)), 0u, 2u})
        put16(v);
    for (unsigned type : {4u, 13u}) {
        put16(type);
        put16(20);
        for (unsigned v : {3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
            put16(v);
    }
    xfExt[2] = static_cast<std::uint8_t>(xfExt.size() - 4);
    {
        Platform::CompoundFile file = Platform::CompoundFile::Open(written, Platform::CompoundAccess::Read);
        Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
        std::vector<std::uint8_t> bytes(stream.Size());
        stream.Read(bytes.data(), bytes.size());
        std::size_t afterXfs = 0, at = 0;
        for (; at + 4 <= bytes.size() && !(bytes[at] == 0x0A && bytes[at + 1] == 0); at += 4 + (bytes[at + 2] | bytes[at + 3] << 8))
            if (bytes[at] == 0xE0 && bytes[at + 1] == 0)
                afterXfs = at + 4 + (bytes[at + 2] | bytes[at + 3] << 8);
        ASSERT_NE(afterXfs, 0u);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterXfs), xfExt.begin(), xfExt.end());
        // The sheets' BoundSheet8 positions move by the record's size.
        for (at = 0; at + 4 <= bytes.size() && !(bytes[at] == 0x0A && bytes[at + 1] == 0);
             at += 4 + (bytes[at + 2] | bytes[at + 3] << 8))
            if (bytes[at] == 0x85 && bytes[at + 1] == 0) {
                std::uint32_t position = 0;
                std::memcpy(&position, bytes.data() + at + 4, 4);
                position += static_cast<std::uint32_t>(xfExt.size());
                std::memcpy(bytes.data() + at + 4, &position, 4);
            }
        const Platform::CompoundFile out = Platform::CompoundFile::Create();
        Platform::CompoundStream made = out.Root().CreateStream(u"Workbook");
        made.Write(bytes.data(), bytes.size());
        out.SaveToFile(source);
    }
    const auto before = Python(kXlsCellFormats, source);
    ASSERT_TRUE(before);
    EXPECT_NE(before->find("(255, 255, 255) fill 1 (255, 255, 255)"), std::string::npos) << *before;
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(kXlsCellFormats, saved), before);
}

// gnumeric writes its own palette: fills, fonts and borders in colours
// that are not the default entries.
TEST_F(XlsRealBookPeers, SsconvertPalettesSurviveOurSave)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and gnumeric");
    const std::string styled = folder + "/styled.xlsx", source = folder + "/palette.xls",
                      saved = folder + "/palette-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Palette'
colours = ['FFFFFF', '123456', 'C0FFEE', 'FF8000', '7F3F9F', 'E0E0E0']
for row, colour in enumerate(colours, start=1):
    cell = sheet.cell(row, 1, 'cell %d' % row)
    cell.fill = PatternFill('solid', fgColor='FF' + colour)
    cell.font = Font(bold=row % 2 == 0, color='FF' + colours[-row])
    cell.border = Border(left=Side('thin', color='FF' + colours[row % len(colours)]))
book.save(sys.argv[1])
)", styled));
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + styled + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const auto before = Python(kXlsCellFormats, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(kXlsCellFormats, saved), before);
}

// An .xls book may name "On2", "TAX1" or "ABC2013": no cells of its 256
// columns, though cells of the wider grid. Its formulas mean the names, and
// the save writes them as names. gnumeric writes the book from a sheet of
// the .xls grid, where these are names too.
TEST_F(XlsRealBookPeers, NamesSpelledLikeWideCellsStayNames)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd and gnumeric");
    const std::string gnumeric = folder + "/names.gnumeric", source = folder + "/names.xls",
                      saved = folder + "/names-ours.xls";
    std::ofstream(gnumeric) << R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName gnm:Cols="256" gnm:Rows="65536">Data</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Names>
    <gnm:Name><gnm:name>On2</gnm:name><gnm:value>Data!$A$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
    <gnm:Name><gnm:name>TAX1</gnm:name><gnm:value>Data!$B$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
    <gnm:Name><gnm:name>ABC2013</gnm:name><gnm:value>Data!$C$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
    <gnm:Name><gnm:name>TAY2</gnm:name><gnm:value>Data!$A$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
  </gnm:Names>
  <gnm:Sheets><gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>3</gnm:MaxRow><gnm:Cells>
    <gnm:Cell Row="0" Col="0" ValueType="40">10</gnm:Cell>
    <gnm:Cell Row="0" Col="1" ValueType="40">20</gnm:Cell>
    <gnm:Cell Row="0" Col="2" ValueType="40">30</gnm:Cell>
    <gnm:Cell Row="1" Col="0">=On2*2</gnm:Cell>
    <gnm:Cell Row="1" Col="1">=TAX1+1</gnm:Cell>
    <gnm:Cell Row="1" Col="2">=ABC2013+On2</gnm:Cell>
    <gnm:Cell Row="2" Col="2">=TAY2+1</gnm:Cell>
  </gnm:Cells></gnm:Sheet></gnm:Sheets>
</gnm:Workbook>
)";
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + gnumeric + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const auto before = Python(kXlsNamesAndValues, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("Data 1 [20.0, 21.0, 40.0]\nData 2 ['', '', 11.0]\n"), std::string::npos) << *before;
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    EXPECT_EQ(CellFormula(*book, 0, 1, 0), u"=On2*2");
    EXPECT_EQ(CellFormula(*book, 0, 1, 1), u"=TAX1+1");
    EXPECT_EQ(CellFormula(*book, 0, 1, 2), u"=ABC2013+On2");
    // The same shape one row and column on: another name, not a copy.
    EXPECT_EQ(CellFormula(*book, 0, 2, 2), u"=TAY2+1");
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    for (const auto& [row, column, value] : {std::tuple{1, 0, 20.0}, {1, 1, 21.0}, {1, 2, 40.0}, {2, 2, 11.0}}) {
        ASSERT_NE(sheet->FindCell(row, column), nullptr);
        EXPECT_EQ(sheet->FindCell(row, column)->Value(), _st_variant(value)) << row << "," << column;
    }
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(kXlsNamesAndValues, saved), before);
}

// A formula naming another sheet's local name keeps the sheet: Other's
// On2 is 7, the book's On2 is 10. gnumeric writes the reference to Other's
// name through Other's entry of the sheet table (PtgNameX, with the index
// of the book's name of that spelling, and the book's value cached); our
// load reads Other's name, our save writes it as that name (PtgName), and
// xlrd and our load read the saved book alike.
TEST_F(XlsRealBookPeers, NamesOfOtherSheetsKeepTheirSheet)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd and gnumeric");
    const std::string gnumeric = folder + "/scoped.gnumeric", source = folder + "/scoped.xls",
                      saved = folder + "/scoped-ours.xls";
    std::ofstream(gnumeric) << R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex>
    <gnm:SheetName gnm:Cols="256" gnm:Rows="65536">Uses</gnm:SheetName>
    <gnm:SheetName gnm:Cols="256" gnm:Rows="65536">Other</gnm:SheetName>
  </gnm:SheetNameIndex>
  <gnm:Names>
    <gnm:Name><gnm:name>On2</gnm:name><gnm:value>Uses!$C$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
  </gnm:Names>
  <gnm:Sheets>
    <gnm:Sheet><gnm:Name>Uses</gnm:Name><gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>2</gnm:MaxRow><gnm:Cells>
      <gnm:Cell Row="0" Col="0">=Other!On2*3</gnm:Cell>
      <gnm:Cell Row="1" Col="0">=On2*3</gnm:Cell>
      <gnm:Cell Row="0" Col="2" ValueType="40">10</gnm:Cell>
    </gnm:Cells></gnm:Sheet>
    <gnm:Sheet><gnm:Name>Other</gnm:Name><gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>2</gnm:MaxRow>
      <gnm:Names>
        <gnm:Name><gnm:name>On2</gnm:name><gnm:value>Other!$A$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>
      </gnm:Names>
      <gnm:Cells>
        <gnm:Cell Row="0" Col="0" ValueType="40">7</gnm:Cell>
        <gnm:Cell Row="1" Col="0">=On2+1</gnm:Cell>
      </gnm:Cells></gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
)";
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + gnumeric + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    EXPECT_EQ(CellFormula(*book, 0, 0, 0), u"=Other!On2*3");
    EXPECT_EQ(CellFormula(*book, 0, 1, 0), u"=On2*3");
    EXPECT_EQ(CellFormula(*book, 1, 1, 0), u"=On2+1");
    auto* uses = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(uses->FindCell(0, 0), nullptr);
    EXPECT_EQ(uses->FindCell(0, 0)->Value(), _st_variant(21.0));
    EXPECT_EQ(book->GetNames().Items().size(), 1u) << "no book-level name added";
    ASSERT_EQ(SaveTo(*book, saved), u"");
    const auto after = Python(kXlsNamesAndValues, saved);
    ASSERT_TRUE(after);
    EXPECT_NE(after->find("name On2 -1 0 Uses!$C$1\nname On2 1 0 Other!$A$1\n"), std::string::npos) << *after;
    EXPECT_NE(after->find("Uses 0 [21.0, '', 10.0]\nUses 1 [30.0, '', '']\n"), std::string::npos) << *after;
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(CellFormula(*again, 0, 0, 0), u"=Other!On2*3");
    auto* reloaded = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
    EXPECT_EQ(reloaded->FindCell(0, 0)->Value(), _st_variant(21.0));
    EXPECT_EQ(reloaded->FindCell(1, 0)->Value(), _st_variant(30.0));
}

// The start of a gnumeric book of Sheet1 to Sheet3 (A1 11, 22 and 33) and
// a sheet Total, whose own element the caller writes.
void WriteThreeSheetsAndTotal(std::ofstream& out)
{
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"><gnm:SheetNameIndex>)";
    for (const char* name : {"Sheet1", "Sheet2", "Sheet3", "Total"})
        out << R"(<gnm:SheetName gnm:Cols="256" gnm:Rows="65536">)" << name << "</gnm:SheetName>";
    out << "</gnm:SheetNameIndex><gnm:Sheets>";
    for (int k = 1; k <= 3; ++k)
        out << "<gnm:Sheet><gnm:Name>Sheet" << k << R"(</gnm:Name><gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>)"
            << R"(<gnm:Cells><gnm:Cell Row="0" Col="0" ValueType="40">)" << 11 * k << "</gnm:Cell></gnm:Cells></gnm:Sheet>";
}

// A reference across several sheets (=SUM(Sheet1:Sheet3!A1)) is one the
// book cannot compile: the cell keeps the file's value (66, not the first
// sheet's 11), our save writes its tokens back (through an entry of the
// new sheet table for the three sheets), also beside a number of its row
// that the save writes in one run of numbers, and xlrd reads the same
// values from our save.
TEST_F(XlsRealBookPeers, ReferencesAcrossSheetsKeepTheFilesValue)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd and gnumeric");
    const std::string gnumeric = folder + "/across.gnumeric", source = folder + "/across.xls",
                      saved = folder + "/across-ours.xls";
    std::ofstream out(gnumeric);
    WriteThreeSheetsAndTotal(out);
    out << R"(<gnm:Sheet><gnm:Name>Total</gnm:Name><gnm:MaxCol>2</gnm:MaxCol><gnm:MaxRow>3</gnm:MaxRow><gnm:Cells>
      <gnm:Cell Row="0" Col="0">=SUM(Sheet1:Sheet3!A1)</gnm:Cell>
      <gnm:Cell Row="0" Col="1" ValueType="40">5</gnm:Cell>
      <gnm:Cell Row="1" Col="0">=Sheet2!A1*2</gnm:Cell>
      <gnm:Cell Row="2" Col="0">=IF(SUM(Sheet1:Sheet3!A1)&gt;50,"big","small")</gnm:Cell>
    </gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>
)";
    out.close();
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + gnumeric + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const auto before = Python(kXlsNamesAndValues, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("Total 0 [66.0, 5.0]\nTotal 1 [44.0, '']\nTotal 2 ['big', '']\n"), std::string::npos)
        << *before;
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* total = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{3}));
    ASSERT_NE(total, nullptr);
    const Spreadsheet::Cell* across = total->FindCell(0, 0);
    ASSERT_NE(across, nullptr);
    EXPECT_FALSE(across->HasFormula());
    EXPECT_EQ(across->UnreadFormula(), u"SUM(Sheet1:Sheet3!A1)");
    EXPECT_EQ(across->Value(), _st_variant(66.0));
    EXPECT_EQ(CellFormula(*book, 3, 1, 0), u"=Sheet2!A1*2");
    // The open names both cells that keep the file's values.
    const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
    ASSERT_NE(notes, nullptr);
    const std::string message = Utils::ToUtf8(notes->Message());
    EXPECT_NE(message.find(Utils::ToUtf8(WbLib::UncompiledFormulaNote) + " (2): Total!A1, Total!A3"), std::string::npos)
        << message;
    // A kept formula of a text result: the text follows its record.
    ASSERT_NE(total->FindCell(2, 0), nullptr);
    EXPECT_EQ(total->FindCell(2, 0)->Value(), _st_variant(u"big"));
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(kXlsNamesAndValues, saved), before);
    EXPECT_EQ(book->GetConsole().Text().find(u"saved as its value"), std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    auto* reloaded = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{3}));
    ASSERT_NE(reloaded->FindCell(0, 0), nullptr);
    EXPECT_EQ(reloaded->FindCell(0, 0)->UnreadFormula(), u"SUM(Sheet1:Sheet3!A1)");
    EXPECT_EQ(reloaded->FindCell(0, 0)->Value(), _st_variant(66.0));
}

// A kept formula's cell keeps its format in a book of more than 256
// formats: gnumeric gives Total!A301 the 323rd, whose index needs both
// bytes of the record's format field; given B1's format (one of the
// first 256), the saved record names that one, not one of the file's
// high byte.
TEST_F(XlsRealBookPeers, AKeptFormulaKeepsAFormatPastTheFirst256)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd and gnumeric");
    const std::string gnumeric = folder + "/formats.gnumeric", source = folder + "/formats.xls",
                      saved = folder + "/formats-ours.xls";
    std::ofstream out(gnumeric);
    WriteThreeSheetsAndTotal(out);
    out << "<gnm:Sheet><gnm:Name>Total</gnm:Name><gnm:MaxCol>2</gnm:MaxCol><gnm:MaxRow>301</gnm:MaxRow><gnm:Styles>";
    for (int row = 0; row < 300; ++row)
        out << R"(<gnm:StyleRegion startCol="1" startRow=")" << row << R"(" endCol="1" endRow=")" << row
            << R"("><gnm:Style Format="0&quot; u)" << row << R"(&quot;"/></gnm:StyleRegion>)";
    out << R"(<gnm:StyleRegion startCol="0" startRow="300" endCol="0" endRow="300">)"
        << R"(<gnm:Style Format="0.0&quot; kept&quot;"/></gnm:StyleRegion></gnm:Styles><gnm:Cells>)";
    for (int row = 0; row < 300; ++row)
        out << R"(<gnm:Cell Row=")" << row << R"(" Col="1" ValueType="40">)" << row << "</gnm:Cell>";
    out << R"(<gnm:Cell Row="300" Col="0">=SUM(Sheet1:Sheet3!A1)</gnm:Cell></gnm:Cells></gnm:Sheet>)"
        << "</gnm:Sheets></gnm:Workbook>\n";
    out.close();
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + gnumeric + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const char* const describe = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_name('Total')
cell = sheet.cell(300, 0)
print(cell.value, cell.xf_index > 255, book.format_map[book.xf_list[cell.xf_index].format_key].format_str)
)";
    const std::string expected = "66.0 True 0.0\" kept\"\n";
    ASSERT_EQ(Python(describe, source).value_or(""), expected);
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* total = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{3}));
    ASSERT_NE(total, nullptr);
    ASSERT_NE(total->FindCell(300, 0), nullptr);
    ASSERT_EQ(total->FindCell(300, 0)->UnreadFormula(), u"SUM(Sheet1:Sheet3!A1)");
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(describe, saved).value_or(""), expected);
    ASSERT_NE(total->FindCell(0, 1), nullptr);
    ASSERT_LT(total->FindCell(0, 1)->StyleIndex(), 256);
    total->FindCell(300, 0)->SetStyle(total->FindCell(0, 1)->StyleIndex(), true);
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(describe, saved).value_or(""), "66.0 False 0\" u0\"\n");
}

// A defined name over several sheets (Cube = Jan:Mar!$A$1) is kept as such
// cells' formulas are: the book would narrow it to Jan!$A$1, so the name
// holds no formula of its own, and every formula using it, directly or
// through another name (Twice = SUM(Cube)*2), keeps the file's value. Our
// save writes the name's tokens back, and xlrd reads the same names and
// values from it as from gnumeric's book; a name on one sheet still
// computes.
TEST_F(XlsRealBookPeers, NamesAcrossSheetsKeepTheirSheets)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd and gnumeric");
    const std::string gnumeric = folder + "/cube.gnumeric", source = folder + "/cube.xls",
                      saved = folder + "/cube-ours.xls";
    std::ofstream out(gnumeric);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"><gnm:SheetNameIndex>)";
    for (const char* name : {"Jan", "Feb", "Mar", "Total"})
        out << R"(<gnm:SheetName gnm:Cols="256" gnm:Rows="65536">)" << name << "</gnm:SheetName>";
    out << "</gnm:SheetNameIndex><gnm:Names>";
    for (const auto& [name, value] : {std::pair{"Cube", "Jan:Mar!$A$1"}, {"Twice", "SUM(Cube)*2"}, {"Four", "Twice*2"},
                                     {"Rate", "Jan!$A$1"}})
        out << "<gnm:Name><gnm:name>" << name << "</gnm:name><gnm:value>" << value
            << "</gnm:value><gnm:position>A1</gnm:position></gnm:Name>";
    out << "</gnm:Names><gnm:Sheets>";
    int month = 0;
    for (const char* name : {"Jan", "Feb", "Mar"})
        out << "<gnm:Sheet><gnm:Name>" << name << R"(</gnm:Name><gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>)"
            << R"(<gnm:Cells><gnm:Cell Row="0" Col="0" ValueType="40">)" << 11 * ++month
            << "</gnm:Cell></gnm:Cells></gnm:Sheet>";
    out << R"(<gnm:Sheet><gnm:Name>Total</gnm:Name><gnm:MaxCol>2</gnm:MaxCol><gnm:MaxRow>5</gnm:MaxRow>
      <gnm:Names><gnm:Name><gnm:name>Part</gnm:name><gnm:value>SUM(Feb:Mar!$A$1)</gnm:value><gnm:position>A1</gnm:position></gnm:Name></gnm:Names><gnm:Cells>
      <gnm:Cell Row="0" Col="0">=SUM(Cube)</gnm:Cell>
      <gnm:Cell Row="0" Col="1" ValueType="40">5</gnm:Cell>
      <gnm:Cell Row="1" Col="0">=Twice+1</gnm:Cell>
      <gnm:Cell Row="2" Col="0">=Rate*2</gnm:Cell>
      <gnm:Cell Row="3" Col="0">=Part</gnm:Cell>
      <gnm:Cell Row="4" Col="0">=Four</gnm:Cell>
    </gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>
)";
    out.close();
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + gnumeric + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const auto before = Python(kXlsNamesAndValues, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("name Cube -1 0 Jan:Mar!$A$1\n"), std::string::npos) << *before;
    ASSERT_NE(before->find("name Part 3 0 SUM(Feb:Mar!$A$1)\n"), std::string::npos) << *before;
    ASSERT_NE(before->find("Total 0 [66.0, 5.0]\nTotal 1 [133.0, '']\nTotal 2 [22.0, '']\nTotal 3 [55.0, '']\nTotal 4 [264.0, '']\n"),
              std::string::npos)
        << *before;

    const auto checkBook = [](Spreadsheet::Book& book) {
        const Spreadsheet::DefinedName* cube = book.GetNames().Find(u"Cube");
        const Spreadsheet::DefinedName* twice = book.GetNames().Find(u"Twice");
        ASSERT_TRUE(cube && twice);
        EXPECT_EQ(cube->UnreadFormula(), u"Jan:Mar!$A$1");
        EXPECT_EQ(cube->FormulaIndex(), Spreadsheet::DefinedName::NoFormula);
        EXPECT_EQ(book.NameFormulaText(*cube), u"=Jan:Mar!$A$1") << "shown as the file has it";
        EXPECT_EQ(twice->UnreadFormula(), u"SUM(Cube)*2");
        // Two steps from the name over several sheets: kept as well.
        const Spreadsheet::DefinedName* four = book.GetNames().Find(u"Four");
        ASSERT_NE(four, nullptr);
        EXPECT_EQ(four->UnreadFormula(), u"Twice*2");
        auto* total = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{3}));
        ASSERT_NE(total, nullptr);
        const Spreadsheet::DefinedName* part = total->GetNames().Find(u"Part");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->UnreadFormula(), u"SUM(Feb:Mar!$A$1)");
        for (const auto& [row, text, value] :
             {std::tuple{0, u"SUM(Cube)", 66.0}, {1, u"Twice+1", 133.0}, {2, u"", 22.0}, {3, u"Part", 55.0}, {4, u"Four", 264.0}}) {
            const Spreadsheet::Cell* cell = total->FindCell(row, 0);
            ASSERT_NE(cell, nullptr) << row;
            EXPECT_EQ(cell->HasFormula(), *text == u'\0') << row;
            EXPECT_EQ(cell->UnreadFormula(), text) << row;
            EXPECT_EQ(cell->Value(), _st_variant(value)) << row;
        }
    };
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    checkBook(*book);
    EXPECT_EQ(CellFormula(*book, 3, 2, 0), u"=Rate*2");
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(book->GetConsole().Text().find(u"could not be kept"), std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
    const auto after = Python(kXlsNamesAndValues, saved);
    ASSERT_TRUE(after);
    for (const char* line : {"name Cube -1 0 Jan:Mar!$A$1\n", "name Twice -1 0 SUM(Cube)*2.0\n", "name Four -1 0 Twice*2.0\n",
                             "name Rate -1 0 Jan!$A$1\n", "name Part 3 0 SUM(Feb:Mar!$A$1)\n",
                             "Total 0 [66.0, 5.0]\nTotal 1 [133.0, '']\nTotal 2 [22.0, '']\nTotal 3 [55.0, '']\nTotal 4 [264.0, '']\n"})
        EXPECT_NE(after->find(line), std::string::npos) << line << *after;
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    checkBook(*again);

    // Without Feb the file's tokens would name other sheets: the save says
    // it leaves the formula out rather than narrowing it.
    auto shorter = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(shorter);
    shorter->GetSheets().Remove(shorter->GetSheets().Item(std::uint32_t{1}));
    ASSERT_EQ(SaveTo(*shorter, folder + "/cube-shorter.xls"), u"");
    EXPECT_NE(shorter->GetConsole().Text().find(u"The formula of the name 'Cube' could not be kept"),
              std::u16string::npos)
        << Utils::ToUtf8(shorter->GetConsole().Text());
    const auto narrowed = Python(kXlsNamesAndValues, folder + "/cube-shorter.xls");
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->find("name Cube -1 0 Jan"), std::string::npos) << *narrowed;
    EXPECT_NE(narrowed->find("Total 0 [66.0, 5.0]\n"), std::string::npos) << *narrowed;
}

// The shapes of defined names xlrd's own tests read: built-in names (print
// area and titles, sheet titles), names of one sheet, hidden and unicode
// names, names that name names. gnumeric writes the book from one openpyxl
// writes (its hidden flag is set in the file afterwards: gnumeric keeps
// none); our load gives the names and formulas xlrd reads, and our save
// keeps them.
TEST_F(XlsRealBookPeers, DefinedNamesOfEveryShapeMatchXlrd)
{
    const std::string more = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl, olefile' > /dev/null 2>&1";
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty() || std::system(more.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl, python3-olefile and gnumeric");
    const std::string written = folder + "/names.xlsx", source = folder + "/names.xls",
                      saved = folder + "/names-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
alpha = wb.active
alpha.title = 'Alpha'
beta = wb.create_sheet('Beta Sheet')
gamma = wb.create_sheet('Gamma')
for sheet in (alpha, beta, gamma):
    for r in range(1, 5):
        for c in range(1, 4):
            sheet.cell(r, c, r * c)
for name, text, scope in [('Rate', 'Alpha!$A$1', None), ('Grid', "'Beta Sheet'!$A$1:$C$4", None),
                          ('Gr\u00f6\u00dfe', 'Alpha!$C$3', None), ('Twice', 'Rate*2', None),
                          ('Local', "'Beta Sheet'!$B$1", 1), ('Hidden_One', 'Gamma!$B$2', None),
                          ('Twin', 'Local*2', 1)]:
    wb.defined_names.append(DefinedName(name, attr_text=text, localSheetId=scope))
alpha.print_area = 'A1:C4'
gamma.print_title_rows = '1:1'
alpha['E1'] = '=Rate*10'
alpha['E2'] = '=SUM(Grid)'
alpha['E3'] = '=Gr\u00f6\u00dfe*2'
beta['E1'] = '=Local*3'
beta['E2'] = '=Twin'
wb.save(sys.argv[1])
)", written));
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + written + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    ASSERT_TRUE(Python(R"(
import sys, struct, olefile
ole = olefile.OleFileIO(sys.argv[1], write_mode=True)
data = bytearray(ole.openstream('Workbook').read())
at = 0
while at + 4 <= len(data):
    kind, size = struct.unpack_from('<HH', data, at)
    body = at + 4
    if kind == 0x18:
        wide = data[body + 14] & 1
        text = bytes(data[body + 15:body + 15 + data[body + 3] * (2 if wide else 1)])
        if text.decode('utf-16-le' if wide else 'latin-1') == 'Hidden_One':
            data[body] |= 1
    at = body + size
ole.write_stream('Workbook', bytes(data))
ole.close()
)", source));
    // Our load's names beside xlrd's: the same names, scopes and formulas
    // (xlrd writes numbers with a decimal point, texts quoted, and areas
    // with a relative part in its own notation, "RC1:RC256").
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    std::ofstream ours(folder + "/ours.txt");
    const auto dump = [&](const Spreadsheet::Names& names, int scope) {
        for (const auto& [id, name] : names.Items())
            ours << Utils::ToUtf8(name->Name()) << '\t' << scope << '\t' << int(name->hidden) << '\t'
                 << Utils::ToUtf8(book->NameFormulaText(*name)) << '\n';
    };
    dump(book->GetNames(), -1);
    for (std::uint32_t i = 0; i < book->GetSheets().Count(); ++i)
        dump(book->GetSheets().Item(i)->GetNames(), static_cast<int>(i));
    ours.close();
    const auto compared = Python(R"(
import re, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
def plain(text):
    text = re.sub(r'(\d)\.0\b', r'\1', text)
    return text[1:-1] if text.startswith('"') and text.endswith('"') and text.count('"') == 2 and '#' in text else text
# xlrd names a name of the sheet a sheet's name belongs to with the sheet;
# there it reads bare.
def own(n, text):
    if n.scope >= 0:
        for other in book.name_obj_list:
            if other.scope == n.scope:
                text = text.replace(book.sheet_by_index(n.scope).name + '!' + other.name, other.name)
    return text
theirs = sorted((n.name, n.scope, n.hidden, plain(own(n, n.result.text if n.result is not None else n.formula_text)))
                for n in book.name_obj_list)
ours = []
for line in open(sys.argv[2], encoding='utf-8'):
    name, scope, hidden, text = line.rstrip('\n').split('\t')
    # xlrd names built-in names without the prefix the book gives them.
    name = name[len('_xlnm.'):] if name.startswith('_xlnm.') else name
    ours.append((name, int(scope), int(hidden), text[1:] if text.startswith('=') else text))
ours.sort()
relative = [i for i, entry in enumerate(theirs) if 'RC' in entry[3]]
for i in relative:
    theirs[i] = theirs[i][:3]
    if i < len(ours):
        ours[i] = ours[i][:3]
text = lambda entries: '\n'.join(' '.join(str(part) for part in entry) for entry in entries)
print(text(theirs))
print('same' if ours == theirs else 'ours:\n' + text(ours))
)", source + " " + folder + "/ours.txt");
    ASSERT_TRUE(compared);
    EXPECT_NE(compared->find("\nsame\n"), std::string::npos) << *compared;
    EXPECT_NE(compared->find("Print_Titles 2 0\n"), std::string::npos) << *compared;
    EXPECT_NE(compared->find("Hidden_One -1 1 Gamma!$B$2\n"), std::string::npos) << *compared;
    const auto before = Python(kXlsNamesAndValues, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("Alpha 0 [1.0, 2.0, 3.0, '', 10.0]\n"), std::string::npos) << *before;
    // A sheet's name reads its sheet's name of the text it names.
    ASSERT_NE(before->find("Beta Sheet 1 [2.0, 4.0, 6.0, '', 4.0]\n"), std::string::npos) << *before;
    const auto* beta = dynamic_cast<const Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{1}));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->FindCell(1, 4)->Value(), _st_variant(4.0));
    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(kXlsNamesAndValues, saved), before);
}

// Names that read names written after them in the file (gnumeric's .xls
// keeps openpyxl's order: Twice, Again, Rate): the values gnumeric's own
// recalculation gives, at once after the load and after a full calculation.
TEST_F(XlsRealBookPeers, NamesReadingLaterNamesCalculateAsSsconvertDoes)
{
    const std::string more = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty() || std::system(more.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl and gnumeric");
    const std::string written = folder + "/chain.xlsx", source = folder + "/chain.xls", csv = folder + "/chain.csv";
    ASSERT_TRUE(Python(R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws['A1'] = '=Twice'
ws['A2'] = '=Twice+Rate'
ws['A3'] = '=Again*10'
for name, text in (('Twice', 'Rate*2'), ('Again', 'Twice+1'), ('Rate', '0.05')):
    wb.defined_names.append(DefinedName(name, attr_text=text))
wb.save(sys.argv[1])
)", written));
    const std::string ssconvert = std::string(XLS_PEER_SSCONVERT);
    ASSERT_EQ(std::system((ssconvert + " " + written + " " + source + " > /dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system((ssconvert + " --recalc " + source + " " + csv + " > /dev/null 2>&1").c_str()), 0);
    std::vector<double> expected;
    std::ifstream lines(csv);
    for (double value; lines >> value;)
        expected.push_back(value);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_DOUBLE_EQ(expected[2], 11.0);

    // The application's open (which calculates the book) and the storage's
    // load alone (the cached values stand until a calculation).
    Xls::Register(*app);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "loaded");
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        if (open)
            ASSERT_TRUE(book->LoadFromPath(Utils::DecodeUtf8(source)));
        else
            ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        const auto check = [&](const char* when) {
            for (std::int32_t row = 0; row < 3; ++row) {
                const Spreadsheet::Cell* cell = sheet->FindCell(row, 0);
                ASSERT_NE(cell, nullptr) << when;
                EXPECT_DOUBLE_EQ(cell->Value().ToDouble(), expected[static_cast<std::size_t>(row)])
                    << when << " A" << row + 1;
            }
        };
        check("after the load");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        check("after a full calculation");
    }
}

// A print area and print titles gnumeric writes into an .xls book: they load
// under the names printing and the page setup look up, and our save keeps
// them as the built-in names xlrd reads.
TEST_F(XlsRealBookPeers, PrintAreaAndTitlesLoadAsTheBooksBuiltInNames)
{
    const std::string more = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty() || std::system(more.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl and gnumeric");
    const std::string written = folder + "/print.xlsx", source = folder + "/print.xls",
                      saved = folder + "/print-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Ledger'
for r in range(1, 31):
    for c in range(1, 7):
        ws.cell(r, c, r * c)
ws.print_area = 'B2:D10'
ws.print_title_rows = '1:1'
wb.save(sys.argv[1])
)", written));
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + written + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const char* const builtInNames = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for name in sorted(book.name_obj_list, key=lambda n: (n.name, n.scope)):
    if name.builtin:
        print(name.name, name.scope, name.result.text if name.result is not None else name.formula_text)
)";
    const auto before = Python(builtInNames, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("Print_Area 0 Ledger!$B$2:$D$10\n"), std::string::npos) << *before;

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    Spreadsheet::Names& names = book->GetSheets().Item(std::uint32_t{0})->GetNames();
    const Spreadsheet::DefinedName* area = names.Find(u"_xlnm.Print_Area");
    ASSERT_NE(area, nullptr);
    const _st_ref* reference = area->Value().GetRef();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->range, _st_range::FromText("B2:D10"));
    const Spreadsheet::DefinedName* titles = names.Find(u"_xlnm.Print_Titles");
    EXPECT_NE(titles, nullptr);

    ASSERT_EQ(SaveTo(*book, saved), u"");
    EXPECT_EQ(Python(builtInNames, saved), before);
}

} // namespace
