// Defined names whose references are relative: the file stores each
// relative part as an offset from the cell that uses the name, in 16 bits
// (8 for a column) around the sheet's 65,536 rows and 256 columns, so the
// row above is 0xFFFF. Made by python3-xlwt with the name records put in by
// hand (xlwt writes no names of its own); gnumeric's recalculation is what
// the cells must read. LibreOffice 7.4 reads such an offset as that many
// rows down and gives 0 where the row above holds a number.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sheet Data holds row * 100 + column over A1:H8. The names: Above (the
// cell one row up), Box (from two up and left to the user), Ahead (two
// down, one right) and Left (one left). Sheet Use sums each name from a
// cell inside the sheet and from one at its edge; xlwt writes SUM(Zn),
// whose reference is then made the name's PtgName (both five bytes).
const char* const kRelativeNamesBook = R"py(
import sys, struct, xlwt

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def name(text, tokens):
    return record(0x0018, struct.pack('<HBBHHH4B', 0, 0, len(text), len(tokens), 0, 0, 0, 0, 0, 0)
                  + b'\x00' + text.encode('latin-1') + tokens)

REL = 0xC000
def ref(r, c):
    return struct.pack('<BHHH', 0x3A, 0, r, REL | c)
def area(r1, r2, c1, c2):
    return struct.pack('<BHHHHH', 0x3B, 0, r1, r2, REL | c1, REL | c2)

names = [('Above', ref(0xFFFF, 0)), ('Box', area(0xFFFE, 0, 0xFE, 0)), ('Ahead', ref(2, 1)), ('Left', ref(0, 0xFF))]
links = (record(0x01AE, struct.pack('<HH', 2, 0x0401)) + record(0x0017, struct.pack('<H3H', 1, 0, 0, 0))
         + b''.join(name(n, t) for n, t in names))
book = xlwt.Workbook()
book._Workbook__all_links_rec = lambda: links
data = book.add_sheet('Data')
for r in range(8):
    for c in range(8):
        data.write(r, c, (r + 1) * 100 + c + 1)
use = book.add_sheet('Use')
cells = [(0, 0, 1), (4, 2, 1), (0, 1, 2), (4, 3, 2), (1, 1, 3), (6, 7, 3), (2, 0, 4), (2, 3, 4)]
for i, (r, c, n) in enumerate(cells):
    use.write(r, c, xlwt.Formula('SUM(Z%d)' % (i + 1)))
book.save(sys.argv[1])
blob = open(sys.argv[1], 'rb').read()
for i, (r, c, n) in enumerate(cells):
    at = blob.find(struct.pack('<BHH', 0x44, i, 0xC000 | 25))
    assert at > 0, i
    blob = blob[:at] + struct.pack('<BI', 0x43, n) + blob[at + 5:]
open(sys.argv[1], 'wb').write(blob)
)py";

// Each name as xlrd reads it: its text and its formula's text.
const char* const kDescribeNames = R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for name in book.name_obj_list:
    print(name.name, name.result.text)
)py";

// The cells of Use that sum a name (row, column), in the order of the
// book's script.
const std::pair<int, int> kUses[] = {{0, 0}, {4, 2}, {0, 1}, {4, 3}, {1, 1}, {6, 7}, {2, 0}, {2, 3}};

class XlsRelativeNamesPeers : public ::testing::Test {
protected:
    XlsRelativeNamesPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsRelativeNamesPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const char* name, const char* script, const std::string& path) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, name, script, "'" + path + "'");
    }

    // The values of the used cells, in order, one line.
    static std::string Values(Spreadsheet::Book& book)
    {
        auto* use = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::u16string_view(u"Use")));
        std::string out;
        for (const auto& [row, column] : kUses) {
            const Spreadsheet::Cell* cell = use ? use->FindCell(row, column) : nullptr;
            out += (out.empty() ? "" : " ") + (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
        }
        return out;
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-relative-names"};
    const std::string folder = made.path();
};

TEST_F(XlsRelativeNamesPeers, RelativePartsOfNamesCountAroundTheSheetFromEachUser)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    if (std::system("command -v ssconvert > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("gnumeric");
    const std::string source = folder + "/relative.xls", saved = folder + "/relative-ours.xls";
    ASSERT_TRUE(Python("make", kRelativeNamesBook, source));
    const auto names = Python("describe", kDescribeNames, source);
    ASSERT_EQ(names, std::optional<std::string>("Above Data!R[-1]C:R[-1]C\nBox Data!R[-2]C[-2]:RC\n"
                                                "Ahead Data!R[2]C[1]:R[2]C[1]\nLeft Data!RC[-1]:RC[-1]\n"));

    // gnumeric recalculates the book; its values of the used cells, as
    // this program writes them. From B1, Box's corners go round the edges:
    // it spans column B to the last column, the first row to the next to
    // last.
    const std::string convert = "ssconvert --recalc -S '" + source + "' '" + folder + "/%s.csv' > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const std::string gnumeric = PeerTool::CommandOutput(
        std::string(XLS_PEER_PYTHON) + " -c \"import csv, sys; rows = list(csv.reader(open('" + folder +
        "/Use.csv'))); print(' '.join(rows[r][c] or '0' for r, c in [(0,0),(4,2),(0,1),(4,3),(1,1),(6,7),(2,0),(2,3)]))\"");
    const std::string expected = "0 403 25480 3627 403 0 0 303";
    ASSERT_EQ(gnumeric, expected + "\n");

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    EXPECT_EQ(Values(*book), expected);
    const Spreadsheet::DefinedName* above = book->GetNames().Find(u"Above");
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(Utils::ToUtf8(book->NameFormulaText(*above)), "=Data!A1048576") << "the row above, round the edge";

    // The save writes the offsets the file had: xlrd reads the same names,
    // and the copy opens with the same values.
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python("describe", kDescribeNames, saved), names);
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(Values(*again), expected);
}

} // namespace
