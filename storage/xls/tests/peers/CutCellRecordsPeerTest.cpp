// Books python3-xlwt writes with one cell record's body cut short of the
// fields that say which cell it is and what it holds: the open refuses each
// as damaged, as xlrd does, instead of loading a cell of 0 or of another
// text. A MulRk or MulBlank cut by or in its items (the cut item's format
// then reads as a last column past the items) loads the items it holds
// whole, each at its own column, as LibreOffice and gnumeric load it; xlrd
// refuses it. The same book uncut loads the cell, and a record cut only in
// its trailing fields (an RString's formatting runs) still loads. A missing
// tool skips the test.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace XlsTesting;

// make <folder>: for each case, <name>-whole.xls and <name>-cut.xls, the
// same book with A1's record (made by xlwt or put in its place) cut to the
// size the case gives.
const char* const kCutBooksScript = R"py(
import math, struct, sys, xlwt
from xlwt.CompoundDoc import XlsDoc

BOLD = xlwt.easyxf('font: bold on')

def records(data, at=0):
    while at + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, at)
        yield at, rid, data[at + 4:at + 4 + size]
        at += 4 + size

def rec(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def rk(n):
    return (n << 2) | 2

# A Label or RString of A1 holding 'text' (with the runs given).
def label(rid, runs=b''):
    return lambda body: [(rid, struct.pack('<4HB', 0, 0, 15, 4, 0) + b'text' + runs)]

# A1 and B1 as one MulRk: 7 and 8.
def mulrk(body):
    return [(0x00BD, struct.pack('<2HHIHIH', 0, 0, 15, rk(7), 15, rk(8), 1))]

# A1 points at the formula of the record after it (an Array or a ShrFmla
# over A1 alone) that holds xlwt's tokens.
def pointing(rid, grbit, head):
    def make(body):
        pointer = body[:14] + struct.pack('<HIH', grbit, 0, 5) + struct.pack('<BHH', 0x01, 0, 0)
        return [(0x0006, pointer), (rid, struct.pack('<2H2B', 0, 0, 0, 0) + head + body[20:])]
    return make

def text(s):
    s.write(1, 0, 'first')  # 'kept' is the second shared string
    s.write(0, 0, 'kept')

def formula(s):
    s.write(0, 0, xlwt.Formula('1+2'))

RSTRING = label(0x00D6, struct.pack('<3H', 1, 0, 0))
# name: (what xlwt writes, the id of A1's record, what replaces it, the id
# of the record cut and its size after the cut)
CASES = {
    'number': (lambda s: s.write(0, 0, math.pi), 0x0203, None, 0x0203, 10),
    'number-one-byte-short': (lambda s: s.write(0, 0, math.pi), 0x0203, None, 0x0203, 13),
    'rk': (lambda s: s.write(0, 0, 7), 0x027E, None, 0x027E, 6),
    'labelsst': (text, 0x00FD, None, 0x00FD, 8),
    'boolerr': (lambda s: s.row(0).set_cell_error(0, '#DIV/0!'), 0x0205, None, 0x0205, 7),
    'blank': (lambda s: s.write(0, 0, '', BOLD), 0x0201, None, 0x0201, 4),
    'mulblank-by-an-item': (lambda s: s.write_merge(0, 0, 0, 2, 'm', BOLD), 0x00BE, None, 0x00BE, 8),
    'mulblank-odd': (lambda s: s.write_merge(0, 0, 0, 2, 'm', BOLD), 0x00BE, None, 0x00BE, 9),
    'mulrk-by-an-item': (lambda s: s.write(0, 0, 7), 0x027E, mulrk, 0x00BD, 12),
    'mulrk-in-an-item': (lambda s: s.write(0, 0, 7), 0x027E, mulrk, 0x00BD, 16),
    'formula': (formula, 0x0006, None, 0x0006, 12),
    'label': (lambda s: s.write(0, 0, 'x'), 0x00FD, label(0x0204), 0x0204, 4),
    'rstring': (lambda s: s.write(0, 0, 'x'), 0x00FD, RSTRING, 0x00D6, 4),
    'rstring-without-its-runs': (lambda s: s.write(0, 0, 'x'), 0x00FD, RSTRING, 0x00D6, 13),
    'array': (formula, 0x0006, pointing(0x0221, 0, struct.pack('<HI', 0, 0)), 0x0221, 4),
    'shrfmla': (formula, 0x0006, pointing(0x04BC, 8, b'\0\1'), 0x04BC, 4),
}

def book(write, find, replace, cut, size):
    wb = xlwt.Workbook()
    sheet = wb.add_sheet('Cut')
    write(sheet)
    sheet.write(5, 0, 'after')
    data = wb.get_biff_data()
    # The sheet's records come after the globals' EOF: a cut there moves
    # no sheet the globals point at.
    sheet_at = next(at for at, rid, _ in records(data) if rid == 0x000A) + 4
    for at, rid, body in records(data, sheet_at):
        if rid == find and body[:2] == b'\0\0':
            made = replace(body) if replace else [(rid, body)]
            out = b''.join(rec(i, b[:size] if size is not None and i == cut else b) for i, b in made)
            return data[:at] + out + data[at + 4 + len(body):]
    raise SystemExit('no record %04x' % find)

for name, (write, find, replace, cut, size) in CASES.items():
    XlsDoc().save('%s/%s-whole.xls' % (sys.argv[1], name), book(write, find, replace, cut, None))
    XlsDoc().save('%s/%s-cut.xls' % (sys.argv[1], name), book(write, find, replace, cut, size))
)py";

class XlsCutCellRecordPeers : public CXlsBookFixture {
protected:
    XlsCutCellRecordPeers() { EXPECT_FALSE(folder.empty()) << "no folder in the temporary space"; }

    // The failure text of the open, or empty; the book calculated.
    std::u16string Open(const std::string& path, Spreadsheet::SharedPtr<Spreadsheet::Book>& book)
    {
        book = NewBook();
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        return {};
    }

    const PeerTool::CRunFolder made{"brindle-xls-cut-cells"};
    const std::string folder = made.path();
};

TEST_F(XlsCutCellRecordPeers, ACellRecordCutShortOfItsFieldsIsRefusedAsDamaged)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt");
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", kCutBooksScript, "'" + folder + "'"));

    const std::u16string damaged = u"Unable to load file. Data has been ended at unexpected position.";
    const struct {
        const char* name;
        std::int32_t row, column;  // the cell the whole book has
        _st_variant value;
        bool refused;  // the cut book; else it loads the same cell
        std::int32_t lost = -1; // the column of row 1 the cut book no longer holds
    } cases[] = {
        {"number", 0, 0, _st_variant(M_PI), true},
        {"number-one-byte-short", 0, 0, _st_variant(M_PI), true},
        {"rk", 0, 0, _st_variant(7.0), true},
        {"labelsst", 0, 0, _st_variant(u"kept"), true},
        {"boolerr", 0, 0, _st_variant::Error(7), true},
        {"blank", 0, 0, _st_variant(), true},
        {"mulblank-by-an-item", 0, 1, _st_variant(), false, 2},
        {"mulblank-odd", 0, 1, _st_variant(), false, 2},
        {"mulrk-by-an-item", 0, 0, _st_variant(7.0), false, 1},
        {"mulrk-in-an-item", 0, 0, _st_variant(7.0), false, 1},
        {"formula", 0, 0, _st_variant(3.0), true},
        {"label", 0, 0, _st_variant(u"text"), true},
        {"rstring", 0, 0, _st_variant(u"text"), true},
        {"rstring-without-its-runs", 0, 0, _st_variant(u"text"), false},
        {"array", 0, 0, _st_variant(3.0), true},
        {"shrfmla", 0, 0, _st_variant(3.0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool cut : {false, true}) {
            Spreadsheet::SharedPtr<Spreadsheet::Book> book;
            const std::u16string error = Open(folder + "/" + c.name + (cut ? "-cut.xls" : "-whole.xls"), book);
            if (cut && c.refused) {
                EXPECT_EQ(Utils::ToUtf8(error), Utils::ToUtf8(damaged));
                continue;
            }
            ASSERT_EQ(Utils::ToUtf8(error), "") << (cut ? "cut" : "whole");
            const Spreadsheet::Cell* cell = FirstSheet(*book).FindCell(c.row, c.column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->Value(), c.value);
            if (c.lost >= 0)
                EXPECT_EQ(FirstSheet(*book).FindCell(0, c.lost) == nullptr, cut);
            ASSERT_NE(FirstSheet(*book).FindCell(5, 0), nullptr);
            EXPECT_EQ(FirstSheet(*book).FindCell(5, 0)->Value(), _st_variant(u"after"));
        }
    }
}

} // namespace
