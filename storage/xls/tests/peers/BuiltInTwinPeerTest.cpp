// A sheet's print area written twice by some converters: as the built-in
// name and as a plain name spelled "Print_Area". The book holds a plain
// "Print_Area" as the built-in name, so the two are one name here; the
// file's own built-in one is what other readers print by, whichever record
// comes first. And print areas held twice in a scope by the file's own
// built-in records, as sheets copied from another workbook leave them.
// Made by python3-xlwt with the link records put in by hand (xlwt writes no
// names of its own).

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

// The book: sheet Main with A2 = 5, C1 = 7 and B1 = SUM(Print_Area)
// through the plain name (PtgName of the plain Lbl's position); the plain
// Print_Area of Main is A2:B3, the built-in one C1:D2. argv[2] says which
// Lbl comes first.
const char* const kTwinBook = R"py(
import sys, struct, xlwt

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def name(text, tokens, grbit):
    return record(0x0018, struct.pack('<HBBHHH4B', grbit, 0, len(text), len(tokens), 0, 1, 0, 0, 0, 0)
                  + b'\x00' + text.encode('latin-1') + tokens)

def area(r1, r2, c1, c2):
    return struct.pack('<BHHHHH', 0x3B, 0, r1, r2, c1, c2)

plain, built_in = name('Print_Area', area(1, 2, 0, 1), 0), name('\x06', area(0, 1, 2, 3), 0x20)
plain_first = sys.argv[2] == 'plain'
links = (record(0x01AE, struct.pack('<HH', 1, 0x0401)) + record(0x0017, struct.pack('<H3H', 1, 0, 0, 0))
         + (plain + built_in if plain_first else built_in + plain))
book = xlwt.Workbook()
book._Workbook__all_links_rec = lambda: links
sheet = book.add_sheet('Main')
sheet.write(1, 0, 5)
sheet.write(0, 2, 7)
sheet.write(0, 1, xlwt.Formula('SUM(A1)'))
book.save(sys.argv[1])
# B1 made to sum the plain name: its PtgRef to A1 becomes a PtgName of
# the plain Lbl's position (both five bytes).
data = open(sys.argv[1], 'rb').read()
ref_a1 = bytes.fromhex('44000000c0191000')
at = data.find(ref_a1)
assert at > 0
open(sys.argv[1], 'wb').write(data[:at] + struct.pack('<BI', 0x43, 1 if plain_first else 2) + data[at + 5:])
)py";

// The built-in print areas xlrd reads: scope and area.
const char* const kTwinDescribe = R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for name in book.name_obj_list:
    if name.builtin:
        print(name.name, name.scope, name.result.text)
)py";

// A book whose sheets were copied in from another workbook keeps that
// workbook's print areas: the file holds two built-in Print_Area records of
// one scope, the sheet's own and one into Prices.xls, and two of the book's
// into Prices.xls. Made by python3-xlwt with the link records put in by
// hand.
const char* const kCopiedAreasBook = R"py(
import sys, struct, xlwt

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def text(t):
    return struct.pack('<HB', len(t), 0) + t.encode('latin-1')

def print_area(itab, ixti, r1, r2, c1, c2):
    tokens = struct.pack('<BHHHHH', 0x3B, ixti, r1, r2, c1, c2)
    return record(0x0018, struct.pack('<HBBHHH4B', 0x20, 0, 1, len(tokens), 0, itab, 0, 0, 0, 0)
                  + b'\x00\x06' + tokens)

links = (record(0x01AE, struct.pack('<HH', 1, 0x0401))
         + record(0x01AE, struct.pack('<H', 1) + text('\x01Prices.xls') + text('Arial'))
         + record(0x0017, struct.pack('<H6H', 2, 0, 0, 0, 1, 0, 0))
         + print_area(0, 1, 0, 86, 0, 21) + print_area(0, 1, 0, 81, 0, 21)
         + print_area(1, 0, 0, 159, 0, 23) + print_area(1, 1, 0, 81, 0, 21))
book = xlwt.Workbook()
book._Workbook__all_links_rec = lambda: links
book.add_sheet('Main').write(0, 0, 1)
book.save(sys.argv[1])
)py";

// Each name xlrd reads: its text, scope, the book its area is in (the
// SupBook's path, or "own") and the area.
const char* const kCopiedAreasDescribe = R"py(
import sys, struct, xlrd, xlrd.book
from xlrd.biffh import unpack_unicode
read_supbook = xlrd.book.Book.handle_supbook
def supbook(self, data):
    read_supbook(self, data)
    external = self._supbook_types[-1] == xlrd.book.SUPBOOK_EXTERNAL
    self.test_books.append(unpack_unicode(data, 2, lenlen=2).replace('\x01', '') if external else 'own')
xlrd.book.Book.handle_supbook = supbook
xlrd.book.Book.test_books = []
book = xlrd.open_workbook(sys.argv[1])
for name in book.name_obj_list:
    ixti = struct.unpack_from('<H', name.raw_formula, 1)[0]
    print(name.name, name.scope, book.test_books[book._externsheet_info[ixti][0]],
          struct.unpack_from('<4H', name.raw_formula, 3))
)py";

class XlsBuiltInTwinPeers : public ::testing::Test {
protected:
    XlsBuiltInTwinPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsBuiltInTwinPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const char* name, const char* script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, name, script, arguments);
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-built-in-twin"};
    const std::string folder = made.path();
};

TEST_F(XlsBuiltInTwinPeers, TheFilesBuiltInPrintAreaIsTheOneKeptBesideAPlainOne)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    for (const char* order : {"plain", "built-in"}) {
        SCOPED_TRACE(order);
        const std::string source = folder + "/" + order + ".xls", saved = folder + "/" + order + "-ours.xls";
        ASSERT_TRUE(Python("make", kTwinBook, "'" + source + "' " + order));
        ASSERT_EQ(Python("describe", kTwinDescribe, "'" + source + "'"),
                  std::optional<std::string>("Print_Area 0 Main!$C$1:$D$2\n"));

        auto book = XlsPeers::LoadCalculated(*app, source);
        ASSERT_TRUE(book);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        const Spreadsheet::DefinedName* area = sheet->GetNames().Find(u"Print_Area");
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(book->NameFormulaText(*area), u"=Main!$C$1:$D$2");
        // The formula that used the plain name reads the built-in one.
        ASSERT_NE(sheet->GetCell(0, 1, false), nullptr);
        EXPECT_EQ(sheet->GetCell(0, 1, false)->Value().ToDouble(), 7.0);
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
        } catch (const Serialization::CException& error) {
            FAIL() << Utils::ToUtf8(error.Message());
        }
        EXPECT_EQ(Python("describe", kTwinDescribe, "'" + saved + "'"),
                  std::optional<std::string>("Print_Area 0 Main!$C$1:$D$2\n"));
    }
}

// The copied print areas are all written back, each to the book it names:
// xlrd reads our save as it reads the file, and the book prints the sheet
// by its own area, the first of its scope.
TEST_F(XlsBuiltInTwinPeers, PrintAreasCopiedFromAnotherWorkbookAreAllSaved)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/copied.xls", saved = folder + "/copied-ours.xls";
    ASSERT_TRUE(Python("make-copied", kCopiedAreasBook, "'" + source + "'"));
    const std::optional<std::string> expected("Print_Area -1 Prices.xls (0, 86, 0, 21)\n"
                                              "Print_Area -1 Prices.xls (0, 81, 0, 21)\n"
                                              "Print_Area 0 own (0, 159, 0, 23)\n"
                                              "Print_Area 0 Prices.xls (0, 81, 0, 21)\n");
    ASSERT_EQ(Python("describe-copied", kCopiedAreasDescribe, "'" + source + "'"), expected);

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    const Spreadsheet::DefinedName* area = book->GetSheets().Item(std::uint32_t{0})->GetNames().Find(u"Print_Area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(book->NameFormulaText(*area), u"=Main!$A$1:$X$160");
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python("describe-copied", kCopiedAreasDescribe, "'" + saved + "'"), expected);
}

} // namespace
