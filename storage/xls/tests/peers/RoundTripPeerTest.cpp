// Every .xls fixture of the storage's tests loaded, saved and loaded again:
// the reloaded book has the same cells, formula texts, names, merges and
// colours, and xlrd reads each saved copy with the same sheets, cells,
// merges, names and cell colours as the source.

#include "storage/xls/Storage.h"

#include "workbook/tests/BookDigest.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class XlsRoundTrips : public ::testing::Test {
protected:
    XlsRoundTrips()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsRoundTrips() override { Spreadsheet::Application::SetInstance(nullptr); }

    // The book loaded through our storage; null (and a failure) when the
    // load fails.
    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path) const
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << Utils::ToUtf8(error.Message());
            return {};
        }
        book->SetFullPath(Utils::DecodeUtf8(path));
        return book;
    }

    // Saves the book to the path and loads it again: the reload must hold
    // what the book held.
    void SaveAndReload(Spreadsheet::Book& book, const std::string& saved) const
    {
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(saved), book);
        } catch (const Serialization::CException& error) {
            FAIL() << Utils::ToUtf8(error.Message());
        }
        auto again = Load(saved);
        ASSERT_TRUE(again);
        EXPECT_EQ(BookDigest::Differences(book, *again), std::vector<std::string>{});
    }

    // Whether the system Python imports the modules (e.g. "xlrd, xlwt").
    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }

    Spreadsheet::Application* app;
    // A folder of this test's own, removed when the test ends.
    const PeerTool::CRunFolder made{"brindle-xls-round-trips"};
    const std::string folder = made.path();
};

TEST_F(XlsRoundTrips, FixturesSurviveLoadAndSave)
{
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(XLS_ROUND_TRIP_BOOKS))
        if (entry.path().extension() == ".xls")
            sources.push_back(entry.path().string());
    std::sort(sources.begin(), sources.end());
    ASSERT_GE(sources.size(), 5u);
    std::string pairs;
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        auto book = Load(source);
        ASSERT_TRUE(book);
        const std::string saved = folder + "/" + std::filesystem::path(source).filename().string();
        SaveAndReload(*book, saved);
        if (HasFatalFailure())
            return;
        pairs += " " + source + " " + saved;
    }
    if (!PythonImports("xlrd"))
        BRINDLE_PEER_MISSING("python3-xlrd");
    // Sheets, cells, merges, names and each cell's colours as xlrd reads
    // the source and our copy.
    const std::string script = folder + "/round-trip.py", output = folder + "/round-trip.out";
    std::ofstream(script) << R"(
import sys, xlrd
def describe(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    rgb = lambda index: book.colour_map.get(index)
    # A plain name spelled with the built-in prefix beside the built-in one
    # (a converter writes both for a print area) is that name: the book
    # holds, and the save writes, one.
    bare = lambda name: name[len('_xlnm.'):] if name.startswith('_xlnm.') else name
    lines = [repr(sorted(set((bare(n.name), n.scope, n.result.text if n.result is not None else '')
                             for n in book.name_obj_list)))]
    built_in = [(n.name, n.scope) for n in book.name_obj_list if n.builtin]
    lines.append('built-in names twice in a scope: %d' % (len(built_in) - len(set(built_in))))
    for sheet in book.sheets():
        lines.append('%s %d %r' % (sheet.name, sheet.visibility, sorted(sheet.merged_cells)))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                b, fill = xf.border, xf.background
                # A colour counts where it is drawn: a fill with a pattern,
                # an edge with a line.
                lines.append('%d %d %r %r %s %s %s %s' % (r, c, cell.value, cell.ctype,
                             rgb(book.font_list[xf.font_index].colour_index),
                             fill.fill_pattern and rgb(fill.pattern_colour_index),
                             b.left_line_style and rgb(b.left_colour_index),
                             b.bottom_line_style and rgb(b.bottom_colour_index)))
    return lines
arguments = sys.argv[1:]
for source, saved in zip(arguments[::2], arguments[1::2]):
    theirs, ours = describe(source), describe(saved)
    if theirs != ours:
        print(source, [line for line in ours if line not in theirs], [line for line in theirs if line not in ours])
print('done')
)";
    const int status = std::system((std::string(XLS_PEER_PYTHON) + " " + script + pairs + " > " + output + " 2>&1").c_str());
    std::stringstream read;
    read << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << read.str();
    EXPECT_EQ(read.str(), "done\n");
}

// A cell table of many row blocks written by xlwt: runs of numbers and of
// formatted blanks (one across all 256 columns), lone and non-RK numbers,
// booleans, errors, repeated and long texts. Our save writes each record
// as it walks the rows; xlrd reads the copy's cells and formats as the
// source's, and our reload holds the same book.
TEST_F(XlsRoundTrips, CellTablesOfManyBlocksAndFullRows)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/blocks.xls", saved = folder + "/blocks-saved.xls";
    const std::string script = folder + "/blocks.py", output = folder + "/blocks.out";
    std::ofstream(script) << R"(
import sys, xlrd, xlwt
def write(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('blocks')
    money = xlwt.easyxf(num_format_str='#,##0.00')
    shaded = xlwt.easyxf('pattern: pattern solid, fore_colour light_yellow')
    for r in range(0, 150):
        if r % 7 == 3:
            continue  # rows without cells between the blocks
        sheet.write(r, 0, r)                      # a run of RK numbers ...
        sheet.write(r, 1, r * 100 + 0.25, money)  # ... with a format
        sheet.write(r, 2, r / 3.0)                # not an RK number
        sheet.write(r, 3, 'text %d' % (r % 11))
        sheet.write(r, 4, r % 2 == 0)
        sheet.write(r, 5, None, shaded)
        sheet.write(r, 6, None, shaded)
        sheet.write(r, 8, r * 7)                  # a lone RK number
        sheet.write(r, 9, 'x' * (300 if r == 40 else 1))
        if r % 5 == 0:
            sheet.row(r).set_cell_error(7, '#DIV/0!')
    for c in range(256):
        sheet.write(151, c, c * 2 + 1)
        sheet.write(152, c, None, shaded)
    sheet.write(153, 255, -12345.5)
    book.save(path)
def describe(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    lines = []
    for sheet in book.sheets():
        lines.append('%s %d %d' % (sheet.name, sheet.nrows, sheet.ncols))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    xf = book.xf_list[cell.xf_index]
                    lines.append('%d %d %r %r %s %d' % (r, c, cell.value, cell.ctype,
                                 book.format_map[xf.format_key].format_str, xf.background.fill_pattern))
    return lines
if sys.argv[1] == 'write':
    write(sys.argv[2])
else:
    theirs, ours = describe(sys.argv[2]), describe(sys.argv[3])
    if theirs != ours:
        print([line for line in ours if line not in theirs][:10], [line for line in theirs if line not in ours][:10])
    print('done %d' % len(theirs))
)";
    ASSERT_EQ(std::system((std::string(XLS_PEER_PYTHON) + " " + script + " write " + source).c_str()), 0);
    auto book = Load(source);
    ASSERT_TRUE(book);
    SaveAndReload(*book, saved);
    if (HasFatalFailure())
        return;
    const int status = std::system(
        (std::string(XLS_PEER_PYTHON) + " " + script + " compare " + source + " " + saved + " > " + output + " 2>&1").c_str());
    std::stringstream read;
    read << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << read.str();
    // The sheet line, 129 rows of 9 cells and 26 errors, two full rows and one more cell.
    EXPECT_EQ(read.str(), "done " + std::to_string(1 + 129 * 9 + 26 + 2 * 256 + 1) + "\n");
}

// A book of three sheets (one empty) whose shared strings run on through
// many CONTINUE records: 8-bit, wide and long texts, some longer than a
// record, written by xlwt. Two of its cells are changed, so that the saved
// table is not the file's: xlrd reads every cell of our copy as it reads
// the source, bar those two.
TEST_F(XlsRoundTrips, ChangedTextsOfAManyRecordTableSaveAsXlrdReadsThem)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/texts.xls", saved = folder + "/texts-saved.xls";
    const std::string script = folder + "/texts.py", output = folder + "/texts.out";
    std::ofstream(script) << R"(
import sys, xlrd, xlwt
def write(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('texts')
    for r in range(3000):
        sheet.write(r, 0, 'entry %d caf\u00e9' % r if r % 3 == 0 else 'entry %d' % r)
        sheet.write(r, 1, '\u03a9 wide %d' % (r % 700))
        if r % 400 == 7:
            sheet.write(r, 2, ('long %d ' % r) * 1200)
        sheet.write(r, 3, r * 0.5)
    book.add_sheet('empty')
    more = book.add_sheet('more')
    for r in range(0, 200, 3):
        more.write(r, 1, 'entry %d' % r)
    book.save(path)
def describe(path, changed):
    book = xlrd.open_workbook(path)
    cells = {}
    for sheet in book.sheets():
        cells[(sheet.name, -1, -1)] = (sheet.nrows, sheet.ncols)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    cells[(sheet.name, r, c)] = cell.value
    if changed:
        cells[('texts', 0, 0)] = 'changed \u03a9 text'
        cells[('texts', 5, 1)] = 12.5
    return cells
if sys.argv[1] == 'write':
    write(sys.argv[2])
else:
    theirs, ours = describe(sys.argv[2], True), describe(sys.argv[3], False)
    wrong = sorted(k for k in set(theirs) | set(ours) if theirs.get(k) != ours.get(k))
    for k in wrong[:10]:
        print(k, repr(theirs.get(k))[:60], repr(ours.get(k))[:60])
    print('done %d' % len(theirs))
)";
    ASSERT_EQ(std::system((std::string(XLS_PEER_PYTHON) + " " + script + " write " + source).c_str()), 0);
    auto book = Load(source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    sheet->GetCell(0, 0, true)->SetValue(_st_variant(std::u16string_view(u"changed \u03a9 text")));
    sheet->GetCell(5, 1, true)->SetValue(_st_variant(12.5));
    SaveAndReload(*book, saved);
    if (HasFatalFailure())
        return;
    const int status = std::system(
        (std::string(XLS_PEER_PYTHON) + " " + script + " compare " + source + " " + saved + " > " + output + " 2>&1").c_str());
    std::stringstream read;
    read << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << read.str();
    // Three sheet lines, 3,000 rows of 3 cells, 8 long texts and 67 more.
    EXPECT_EQ(read.str(), "done " + std::to_string(3 + 3000 * 3 + 8 + 67) + "\n");
}

} // namespace

