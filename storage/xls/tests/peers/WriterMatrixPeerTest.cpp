// Books other writers make, with the sheet's records in the orders each
// writes them and in orders hand-edited from those: LibreOffice headless
// puts merged ranges and validations before the drawing, notes and
// conditional formats around the window, and an embedded chart's own BOF
// ... EOF among them; gnumeric's ssconvert writes the same book in its own
// order. Each loads the cells xlrd reads, on every sheet, and our save keeps
// them, the merges and the charts; so does each writer's file with its
// compound file's root entry sized to the bytes of its short streams. A
// missing tool skips the test.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/PrintSettings.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/LoadNotes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace XlsTesting;

// make <folder> <soffice> <ssconvert>: a book of two sheets, the first with
// texts, numbers, a merged range, a validation, a note, a conditional format,
// a chart, cells below the chart and a page order across then down,
// converted by LibreOffice and from that by ssconvert; then each with its
// first sheet's records moved as other writers order them. Prints the names of the books made.
// describe <book>: every cell as xlrd reads it, the merged ranges and the
// number of chart substreams in the book stream.
const char* const kScript = R"(
import os, struct, subprocess, sys, xlrd, olefile
from xlwt.CompoundDoc import XlsDoc

BOF, EOF, DRAWING, WINDOW2, SELECTION = 0x0809, 0x000A, 0x00EC, 0x023E, 0x001D
OUT_OF_PLACE = (0x00E5, 0x01B0, 0x01B1, 0x01B2, 0x01BE, 0x001C)

def make(folder, soffice, ssconvert):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.styles import PatternFill
    from openpyxl.worksheet.datavalidation import DataValidation
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Data'
    for r in range(1, 7):
        sheet.cell(r, 1, 'row%d' % r)
        sheet.cell(r, 2, r * 1.5)
    sheet.merge_cells('D1:E2')
    sheet['D1'] = 'merged'
    valid = DataValidation(type='whole', operator='between', formula1='1', formula2='9')
    sheet.add_data_validation(valid)
    valid.add('F1:F3')
    sheet['A3'].comment = Comment('a note', 'someone')
    red = PatternFill('solid', start_color='FFFF0000', end_color='FFFF0000')
    sheet.conditional_formatting.add('B1:B6', CellIsRule(operator='greaterThan', formula=['3'], fill=red))
    chart = BarChart()
    chart.add_data(Reference(sheet, min_col=2, min_row=1, max_row=6))
    sheet.add_chart(chart, 'H2')
    sheet['A40'] = 'below the chart'
    sheet['B40'] = 42
    sheet.page_setup.pageOrder = 'overThenDown'
    second = book.create_sheet('Second')
    second['A1'] = 'second'
    second['B2'] = 7
    source = os.path.join(folder, 'book.xlsx')
    book.save(source)
    subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                    '--convert-to', 'xls', '--outdir', folder, source], check=True, capture_output=True)
    lo = os.path.join(folder, 'book.xls')
    gnumeric = os.path.join(folder, 'gnumeric.xls')
    subprocess.run([ssconvert, lo, gnumeric], check=True, capture_output=True)
    for writer, path in (('lo', lo), ('gnumeric', gnumeric)):
        data = olefile.OleFileIO(path).openstream('Workbook').read()
        for edit in ('as-written', 'chart-after-window', 'cell-after-chart', 'chart-before-cells',
                     'merges-before-drawing'):
            name = os.path.join(folder, '%s-%s.xls' % (writer, edit))
            XlsDoc().save(name, edited(data, edit))
            print(name)
        name = os.path.join(folder, '%s-root-sized-to-its-streams.xls' % writer)
        with open(name, 'wb') as out:
            out.write(root_sized_to_its_streams(path))
        print(name)

# The writer's file with its root entry sized to the bytes its short streams
# take, not to the short sectors they fill, as some writers leave it.
def root_sized_to_its_streams(path):
    ole = olefile.OleFileIO(path)
    ole.loadminifat()
    end = 0
    for entry in ole.direntries:
        if entry is None or entry.entry_type != olefile.STGTY_STREAM or entry.size >= ole.minisectorcutoff:
            continue
        sector, offset = entry.isectStart, 0
        while offset < entry.size:
            end = max(end, sector * 64 + min(64, entry.size - offset))
            sector, offset = ole.minifat[sector], offset + 64
    assert end % 64 != 0 and end < ole.root.size, (end, ole.root.size)
    data = bytearray(open(path, 'rb').read())
    struct.pack_into('<I', data, (ole.first_dir_sector + 1) * ole.sectorsize + 0x78, end)
    return bytes(data)

def records(data, at, end):
    out = []
    while at + 4 <= end:
        rid, size = struct.unpack_from('<HH', data, at)
        out.append((rid, data[at:at + 4 + size]))
        at += 4 + size
    return out

# The first sheet's records moved as the edit says: its length stays, so
# the sheets' positions in the globals still hold.
def edited(data, edit):
    first = next(struct.unpack_from('<I', r, 4)[0] for rid, r in records(data, 0, len(data)) if rid == 0x0085)
    sheet, depth, at = [], 0, first
    for rid, r in records(data, first, len(data)):
        sheet.append((rid, r))
        depth += rid == BOF
        depth -= rid == EOF
        if depth == 0:
            break
    end = first + sum(len(r) for _, r in sheet)
    ids = [rid for rid, _ in sheet]
    drawing = ids.index(DRAWING)
    chart_end = next(i for i in range(ids.index(BOF, 1), len(ids)) if ids[i] == EOF)
    if edit == 'chart-after-window':
        block = sheet[drawing:chart_end + 1]
        rest = sheet[:drawing] + sheet[chart_end + 1:]
        window = [rid for rid, _ in rest].index(SELECTION, [rid for rid, _ in rest].index(WINDOW2))
        sheet = rest[:window + 1] + block + rest[window + 1:]
    elif edit == 'cell-after-chart':
        cell = max(i for i in range(drawing) if ids[i] in (0x027E, 0x0203, 0x00FD))
        sheet = sheet[:cell] + sheet[cell + 1:chart_end + 1] + [sheet[cell]] + sheet[chart_end + 1:]
    elif edit == 'chart-before-cells':
        block = sheet[drawing:chart_end + 1]
        rest = sheet[:drawing] + sheet[chart_end + 1:]
        dims = [rid for rid, _ in rest].index(0x0200)
        sheet = rest[:dims + 1] + block + rest[dims + 1:]
    elif edit == 'merges-before-drawing':
        moved = [r for r in sheet if r[0] in OUT_OF_PLACE]
        kept = [r for r in sheet if r[0] not in OUT_OF_PLACE]
        drawing = [rid for rid, _ in kept].index(DRAWING)
        sheet = kept[:drawing] + moved + kept[drawing:]
    return data[:first] + b''.join(r for _, r in sheet) + data[end:]

def describe(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for s, sheet in enumerate(book.sheets()):
        print('sheet', s, sheet.name, sorted(sheet.merged_cells))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    print(s, r, c, 'n', '%.17g' % cell.value)
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    print(s, r, c, 's', cell.value)
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    print(s, r, c, 'b', int(cell.value))
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    charts = sum(1 for rid, r in records(data, 0, len(data)) if rid == BOF and struct.unpack_from('<H', r, 6)[0] == 0x20)
    print('charts', charts)

if sys.argv[1] == 'make':
    make(*sys.argv[2:])
else:
    describe(sys.argv[2])
)";

class XlsWriterMatrixPeers : public CXlsBookFixture {
protected:
    XlsWriterMatrixPeers() { EXPECT_FALSE(folder.empty()) << "no folder in the temporary space"; }

    static bool HasTools()
    {
        const std::string probe =
            std::string(XLS_PEER_PYTHON) + " -c 'import xlrd, xlwt, olefile, openpyxl' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0 &&
               !std::string(XLS_PEER_SOFFICE).empty() && !std::string(XLS_PEER_SSCONVERT).empty();
    }

    std::string Describe(const std::string& path)
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "describe", kScript, "describe '" + path + "'")
            .value_or("xlrd failed");
    }

    // Our cells in the lines the script prints for xlrd's.
    static std::string OurCells(Spreadsheet::Book& book)
    {
        std::ostringstream out;
        for (std::uint32_t s = 0; s < book.GetSheets().Count(); ++s) {
            auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(s));
            if (!sheet || !sheet->UsedRange().IsValid())
                continue;
            const _st_range& used = sheet->UsedRange().range;
            for (std::int32_t r = 0; r <= used.last.row; ++r)
                for (std::int32_t c = 0; c <= used.last.column; ++c) {
                    const Spreadsheet::Cell* cell = sheet->FindCell(r, c);
                    if (!cell)
                        continue;
                    const _st_variant& value = cell->Value();
                    if (value.IsString()) {
                        out << s << ' ' << r << ' ' << c << " s " << Utils::ToUtf8(value.GetString()) << '\n';
                    } else if (value.Type() == VariantType::Number) {
                        char number[40];
                        std::snprintf(number, sizeof number, "%.17g", value.ToDouble());
                        out << s << ' ' << r << ' ' << c << " n " << number << '\n';
                    } else if (value.Type() == VariantType::Boolean) {
                        out << s << ' ' << r << ' ' << c << " b " << (value.ToBool() ? 1 : 0) << '\n';
                    }
                }
        }
        return out.str();
    }

    // xlrd's cell lines alone.
    static std::string CellLines(const std::string& described)
    {
        std::istringstream in(described);
        std::string out, line;
        while (std::getline(in, line))
            if (line.rfind("sheet ", 0) != 0 && line.rfind("charts ", 0) != 0)
                out += line + '\n';
        return out;
    }

    const PeerTool::CRunFolder made{"brindle-xls-writer-matrix"};
    const std::string folder = made.path();
};

// Every book of the matrix opens with xlrd's cells on both sheets (the
// cells below the chart and on the sheet after it included), and our save
// of it reads in xlrd as the book itself: the same cells, merges and charts.
TEST_F(XlsWriterMatrixPeers, EveryWritersRecordOrderLoadsAndSavesWhatXlrdReads)
{
    if (!HasTools())
        BRINDLE_PEER_MISSING("python3-xlrd python3-xlwt python3-olefile python3-openpyxl libreoffice-calc gnumeric");
    const auto made = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", kScript,
                                          "make '" + folder + "' '" + XLS_PEER_SOFFICE + "' '" + XLS_PEER_SSCONVERT + "'");
    ASSERT_TRUE(made.has_value());
    std::istringstream names(*made);
    int books = 0;
    for (std::string path; std::getline(names, path);) {
        SCOPED_TRACE(path);
        ++books;
        const std::string expected = Describe(path);
        // The book is what the matrix means: a chart, cells below it, a
        // second sheet.
        ASSERT_NE(expected.find("charts 1\n"), std::string::npos) << expected;
        ASSERT_NE(expected.find("0 39 1 n 42\n"), std::string::npos) << expected;
        ASSERT_NE(expected.find("1 1 1 n 7\n"), std::string::npos) << expected;
        auto book = NewBook();
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << Utils::ToUtf8(error.Message());
            continue;
        }
        EXPECT_EQ(OurCells(*book), CellLines(expected));
        // The note, the validation, the conditional format and the chart
        // are kept, not shown: the open's message says so.
        // The sheet's own page order, not its chart's.
        EXPECT_EQ(FirstSheet(*book).GetPageSetup().Order(), Spreadsheet::PageSetup::OverThenDown);
        const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
        ASSERT_NE(notes, nullptr);
        EXPECT_NE(Utils::ToUtf8(notes->Message()).find("kept for the save but neither shown nor applied"),
                  std::string::npos);
        const std::string saved = path + "-ours.xls";
        book->SetFullPath(Utils::DecodeUtf8(path));
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << "save: " << Utils::ToUtf8(error.Message());
            continue;
        }
        EXPECT_EQ(Describe(saved), expected);
    }
    EXPECT_EQ(books, 12);
}

} // namespace
