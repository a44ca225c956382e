// Books python3-xlwt writes, as python3-xlrd reads them: the shared strings
// (many distinct texts, so that the table runs on into CONTINUE records,
// wide ones, texts longer than a record and a rich text), the formatting
// runs of rich texts on the cells and through our save, one string with
// runs enough to run on into a CONTINUE record, and a book of megabytes
// loaded from its file, whose passed bytes the load gives back as it goes.
// A missing module skips.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/RichText.h"
#include "platform/tests/PeerTool.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace XlsTesting {

namespace {

bool SharedTextPeerHas(const char* module)
{
    const std::string command = std::string(XLS_PEER_PYTHON) + " -c 'import " + module + "' > /dev/null 2>&1";
    return std::string(XLS_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

const char* const kSharedTextWriter = R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Texts')
bold = xlwt.easyfont('bold true')
for r in range(3000):
    sheet.write(r, 0, 'item %d' % r)
    sheet.write(r, 1, u'\u03a9 %d \u00e9' % (r % 700))
sheet.write(0, 2, 'x' * 9000)
sheet.write(1, 2, u'\u0416' * 5000)
sheet.write(2, 2, 'abc' * 3000 + u'\u20ac')
sheet.write_rich_text(3, 2, ('plain ', ('bold', bold), ' tail'))
sheet.write(4, 2, 'after the rich one')
book.save(sys.argv[1])
)";

// Each text cell: its row, its column and its UTF-16 units in hex.
const char* const kSharedTextReader = R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT and cell.value:
            units = cell.value.encode('utf-16-le')
            print(r, c, ''.join('%02x%02x' % (units[i + 1], units[i]) for i in range(0, len(units), 2)))
)";

// 25,000 rows of an integer, a text, a fraction and a Boolean; the texts
// are 3,000 distinct ones of 1,500 characters, so that the workbook stream
// holds four and a half megabytes of strings before the cells: the load
// gives back whole blocks of it while it reads them.
const char* const kLargeBookWriter = R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Rows')
for r in range(25000):
    sheet.write(r, 0, r * 7)
    sheet.write(r, 1, ('text %d ' % (r % 3000)) + 'x' * 1500)
    sheet.write(r, 2, r + 0.25)
    sheet.write(r, 3, r % 3 == 0)
book.save(sys.argv[1])
)";

// Each cell: its row, its column, and its number (Booleans as 0 or 1) or
// its text's length and first characters.
const char* const kLargeBookReader = R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
out = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT:
            out.append('%d %d %d %s' % (r, c, len(cell.value), cell.value[:12]))
        elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_BOOLEAN):
            out.append('%d %d %.17g' % (r, c, cell.value))
sys.stdout.write('\n'.join(out) + '\n')
)";

std::string LargeBookLines(Spreadsheet::Datasheet& sheet)
{
    std::string lines;
    for (std::int32_t r = 0; r < 25000; ++r)
        for (std::int32_t c = 0; c < 4; ++c) {
            const Spreadsheet::Cell* cell = sheet.GetCell(r, c, false);
            if (!cell)
                continue;
            const _st_variant& value = cell->Value();
            lines += std::to_string(r) + " " + std::to_string(c) + " ";
            if (value.IsString()) {
                const std::u16string_view text = value.GetString();
                lines += std::to_string(text.size()) + " ";
                for (const char16_t unit : text.substr(0, 12))
                    lines += static_cast<char>(unit);
            } else {
                char number[32];
                std::snprintf(number, sizeof number, "%.17g", value.ToDouble());
                lines += number;
            }
            lines += "\n";
        }
    return lines;
}

std::string SharedTextLines(Spreadsheet::Datasheet& sheet)
{
    std::string lines;
    for (std::int32_t r = 0; r < 3000; ++r)
        for (std::int32_t c = 0; c < 3; ++c) {
            const Spreadsheet::Cell* cell = sheet.GetCell(r, c, false);
            if (!cell || !cell->Value().IsString() || cell->Value().GetString().empty())
                continue;
            lines += std::to_string(r) + " " + std::to_string(c) + " ";
            for (const char16_t unit : cell->Value().GetString()) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(unit));
                lines += hex;
            }
            lines += "\n";
        }
    return lines;
}

// Rich text: the runs of shared strings are the cells' runs, with the
// looks of the fonts they name, and our save writes them back as xlrd
// reads them from the source.
namespace RT = Spreadsheet::RichText;

// A1 and A2: runs of several looks, the first text of A1 in the cell's own
// font; A3: A1's text, plain; A4: 2,500 runs, after 2,000 texts that fill
// the table's first record.
const char* const kRichTextWriter = R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Runs')
def font(**looks):
    made = xlwt.Font()
    for name, value in looks.items():
        setattr(made, name, value)
    return made
bold_red = font(bold=True, colour_index=2)
big = font(height=400, name='Times New Roman')
for r in range(2000):
    sheet.write(r, 3, 'filler text %d' % r)
sheet.write_rich_text(0, 0, ('plain ', ('bold red', bold_red), (' big', big)))
sheet.write_rich_text(1, 0, (('italic', font(italic=True, colour_index=12)), (' struck', font(struck_out=True)),
                             (' twice', font(underline=xlwt.Font.UNDERLINE_DOUBLE))))
sheet.write(2, 0, 'plain bold red big')
sheet.write_rich_text(3, 0, tuple(('ab', bold_red if i % 2 else big) for i in range(2500)))
book.save(sys.argv[1])
)";

// The runs of A1:A4 with the looks of their fonts; of A4's, the count, the
// last and a digest of all.
const char* const kRichTextReader = R"(
import sys, hashlib, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
for r in range(4):
    print('row', r, sheet.cell_value(r, 0)[:20])
    lines = []
    for at, index in sheet.rich_text_runlist_map.get((r, 0), []):
        f = book.font_list[index]
        lines.append('%d %d %d %d %d %d %d %s' % (at, f.bold, f.italic, f.struck_out, f.underline_type, f.height,
                                                  f.colour_index, f.name))
    if len(lines) > 10:
        lines = [str(len(lines)), lines[-1], hashlib.sha1('\n'.join(lines).encode()).hexdigest()]
    print('\n'.join(lines))
)";

struct RunCase {
    int row;
    unsigned piece;
    const char16_t* text;
    bool styled; // the run names a font; else it keeps the cell's
    bool bold, italic, strike, underline, twice;
    double size;
    int colour; // palette index, -1 for automatic
};

const RunCase kRunCases[] = {
    {0, 0, u"plain ", false, false, false, false, false, false, 0, -1},
    {0, 1, u"bold red", true, true, false, false, false, false, 10, 2},
    {0, 2, u" big", true, false, false, false, false, false, 20, -1},
    {1, 0, u"italic", true, false, true, false, false, false, 10, 12},
    {1, 1, u" struck", true, false, false, true, false, false, 10, -1},
    {1, 2, u" twice", true, false, false, false, true, true, 10, -1},
    {3, 2498, u"ab", true, false, false, false, false, false, 20, -1},
    {3, 2499, u"ab", true, true, false, false, false, false, 10, 2},
};

const RT::Text* RichTextOf(const Spreadsheet::Cell* cell)
{
    const Spreadsheet::Cell::ExtraData* extra = cell ? cell->ExtraIfAny() : nullptr;
    return extra && extra->richText ? Spreadsheet::Cast::To<RT::Text>(extra->richText.Get()) : nullptr;
}

class XlsSharedTextPeers : public CXlsBookFixture {
protected:
    XlsSharedTextPeers()
        : folder(std::filesystem::temp_directory_path() / ("brindle-xls-texts-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
    }
    ~XlsSharedTextPeers() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

} // namespace

TEST_F(XlsSharedTextPeers, XlwtTextsLoadAsXlrdReadsThem)
{
    if (!SharedTextPeerHas("xlwt") || !SharedTextPeerHas("xlrd"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string file = (folder / "texts.xls").string();
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "write", kSharedTextWriter, "'" + file + "'"));
    const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "read", kSharedTextReader,
                                              "'" + file + "'");
    ASSERT_TRUE(expected);
    // 6,000 texts in the first two columns and five in the third.
    ASSERT_EQ(std::count(expected->begin(), expected->end(), '\n'), 6005);

    std::ifstream in(file, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto book = NewBook();
    Xls::CStorage::LoadBytes(bytes, u"texts.xls", *book);
    EXPECT_EQ(SharedTextLines(FirstSheet(*book)), *expected);
}

// Loaded from its path, the file's bytes are the document's own and lent to
// the workbook stream in place: every value still comes from the bytes the
// file holds.
TEST_F(XlsSharedTextPeers, BookOfMegabytesLoadsFromItsFileAsXlrdReadsIt)
{
    if (!SharedTextPeerHas("xlwt") || !SharedTextPeerHas("xlrd"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string file = (folder / "rows.xls").string();
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "write", kLargeBookWriter, "'" + file + "'"));
    ASSERT_GT(std::filesystem::file_size(file), 6'000'000u);
    const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "read", kLargeBookReader,
                                              "'" + file + "'");
    ASSERT_TRUE(expected);
    ASSERT_EQ(std::count(expected->begin(), expected->end(), '\n'), 100000);

    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(file), *book));
    EXPECT_EQ(LargeBookLines(FirstSheet(*book)), *expected);
}

TEST_F(XlsSharedTextPeers, RunsOfSharedStringsAreTheCellsRunsAndTheSaveWritesThemAsXlrdReadsTheSource)
{
    if (!SharedTextPeerHas("xlwt") || !SharedTextPeerHas("xlrd"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = (folder / "runs.xls").string(), saved = (folder / "saved.xls").string();
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "write", kRichTextWriter, "'" + source + "'"));
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    book->SetFullPath(Utils::DecodeUtf8(source));
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);

    EXPECT_EQ(RichTextOf(sheet.GetCell(2, 0, false)), nullptr) << "a plain cell of the same text";
    const RT::Text* longest = RichTextOf(sheet.GetCell(3, 0, false));
    ASSERT_TRUE(longest && longest->Count() == 1);
    EXPECT_EQ(longest->Item(0)->Count(), 2500u);
    for (const RunCase& expected : kRunCases) {
        SCOPED_TRACE(::testing::Message() << "row " << expected.row << " run " << expected.piece);
        const RT::Text* rich = RichTextOf(sheet.GetCell(expected.row, 0, false));
        ASSERT_TRUE(rich && rich->Count() == 1 && rich->Item(0)->Count() > expected.piece);
        const RT::Item& run = *rich->Item(0)->Item(expected.piece);
        EXPECT_EQ(run.StoredText(), expected.text);
        const RT::Style& style = run.GetStyle();
        if (!expected.styled) {
            EXPECT_EQ(style.mask, 0u);
            continue;
        }
        EXPECT_EQ(style.fontBold, expected.bold);
        EXPECT_EQ(style.fontItalic, expected.italic);
        EXPECT_EQ(style.fontStrike, expected.strike);
        EXPECT_EQ(style.fontUnderline, expected.underline);
        EXPECT_EQ(style.fontDoubleUnderline, expected.twice);
        EXPECT_EQ(style.fontSize, expected.size);
        EXPECT_EQ((style.mask & RT::Style::MaskColor) != 0, expected.colour >= 0);
        if (expected.colour >= 0) {
            EXPECT_EQ(style.color.Type, Spreadsheet::Color::Indexed);
            EXPECT_EQ(static_cast<int>(style.color.Val), expected.colour);
        }
    }

    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "source", kRichTextReader,
                                              "'" + source + "'");
    const auto written = PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "saved", kRichTextReader,
                                             "'" + saved + "'");
    ASSERT_TRUE(expected && written);
    EXPECT_NE(expected->find("\n2500\n4998 1 0 0 0 200 2 Arial\n"), std::string::npos) << *expected;
    EXPECT_EQ(*written, *expected);
}

} // namespace XlsTesting
