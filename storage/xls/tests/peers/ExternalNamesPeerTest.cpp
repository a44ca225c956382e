// Formulas that name a defined name of another workbook, in a book python3-xlwt
// writes with the other workbook's SupBook and ExternName records put in by
// hand (xlwt writes none): our load gives them their text and the file's
// values, and our save writes them so that xlrd and gnumeric read our copy
// as they read the original.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace {

// The end of the book scripts: on sheet Main, A1 and A2 hold the tokens and
// cached values `formulas` gives ('1+1' and '1+2', as xlwt would write
// them) and A3 a text; `links` are the book's link and name records.
const char* const kXlwtBookEnd = R"py(
write_formula = Cell.FormulaCell.get_biff_data
def external_formula(cell):
    if cell.frmla.text() not in formulas:
        return write_formula(cell)
    tokens, value = formulas[cell.frmla.text()]
    body = struct.pack('<3HdHIH', cell.rowx, cell.colx, cell.xf_idx, value, 0, 0, len(tokens)) + tokens
    return record(0x0006, body)
Cell.FormulaCell.get_biff_data = external_formula

book = xlwt.Workbook()
book._Workbook__all_links_rec = lambda: links
sheet = book.add_sheet('Main')
sheet.write(0, 0, xlwt.Formula('1+1'))
sheet.write(1, 0, xlwt.Formula('1+2'))
sheet.write(2, 0, 'plain')
book.save(sys.argv[1])
)py";

// The book: on sheet Main, A1 "=[1]!Rate*2" (cached 8), A2
// "=SUM([1]!Rate,1)" (cached 5) and A3 a text. The other workbook,
// Prices.xls, has the sheet Rates and the names Other (of the book), Local
// (of Rates) and Rate (of the book), in that order.
const std::string kExternalNamesBook = R"py(
import sys, struct, xlwt
from xlwt import Cell

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def short_text(text):
    return struct.pack('<BB', len(text), 0) + text.encode('latin-1')

path = b'\x01Prices.xls'
names = b''.join(record(0x0023, struct.pack('<HHH', 0, itab, 0) + short_text(name) + struct.pack('<HBB', 2, 0x1C, 0x17))
                 for itab, name in ((0, 'Other'), (1, 'Local'), (0, 'Rate')))
links = (record(0x01AE, struct.pack('<HH', 1, 0x0401))
         + record(0x01AE, struct.pack('<HHB', 1, len(path), 0) + path + struct.pack('<HB', 5, 0) + b'Rates')
         + names
         + record(0x0017, struct.pack('<H3H3H', 2, 0, 0, 0, 1, 0xFFFE, 0xFFFE)))

# PtgNameX: the XTI entry of Prices.xls, Rate (its third name).
rate = struct.pack('<BHI', 0x39, 1, 3)
formulas = {
    '1+1': (rate + struct.pack('<BHB', 0x1E, 2, 0x05), 8.0),
    '1+2': (rate + struct.pack('<BH', 0x1E, 1) + struct.pack('<BBH', 0x22, 2, 4), 5.0),
}
)py" + std::string(kXlwtBookEnd);

// Column A of the first sheet as xlrd reads it, then each cell's content as
// gnumeric shows it (formulas as text).
const char* const kExternalNamesDescribe = R"py(
import sys, gzip, re, subprocess, xlrd
path, ssconvert, converted = sys.argv[1:4]
sheet = xlrd.open_workbook(path).sheet_by_index(0)
for r in range(sheet.nrows):
    print('xlrd', r, repr(sheet.cell(r, 0).value))
subprocess.run([ssconvert, path, converted], check=True, capture_output=True)
with open(converted, 'rb') as f:
    data = f.read()
if data[:2] == b'\x1f\x8b':
    data = gzip.decompress(data)
for row, column, content in re.findall(r'<gnm:Cell Row="(\d+)" Col="(\d+)"[^>]*>([^<]*)</gnm:Cell>', data.decode()):
    print('gnumeric', row, column, content)
)py";

class XlsExternalNamePeers : public ::testing::Test {
protected:
    XlsExternalNamePeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsExternalNamePeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const std::string& name, const std::string& script,
                                      const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, name, script, arguments);
    }

    // Column A's formulas and values, and the names of the first link.
    static void ExpectExternalNames(Spreadsheet::Book& book)
    {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        const struct {
            std::int32_t row;
            const char16_t* formula;
            double value;
        } cells[] = {{0, u"=[1]!Rate*2", 8}, {1, u"=SUM([1]!Rate,1)", 5}};
        for (const auto& expected : cells) {
            const Spreadsheet::Cell* cell = sheet->FindCell(expected.row, 0);
            ASSERT_NE(cell, nullptr) << expected.row;
            EXPECT_EQ(cell->FormulaText(), expected.formula) << expected.row;
            EXPECT_EQ(cell->Value(), _st_variant(expected.value)) << expected.row;
        }
        const auto* link =
            dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(book.GetExternalLinks().Item(0).Get());
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(link->names.size(), 3u);
        const struct {
            const char16_t* name;
            std::uint32_t sheetId;
        } names[] = {{u"Other", 0xFFFF}, {u"Local", 0}, {u"Rate", 0xFFFF}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(link->names[i]->name, names[i].name);
            EXPECT_EQ(link->names[i]->sheetId, names[i].sheetId) << i;
        }
    }

    Spreadsheet::Application* app;
    // A folder of this test's own, removed when the test ends.
    const PeerTool::CRunFolder made{"brindle-xls-external-names"};
    const std::string folder = made.path();
};

TEST_F(XlsExternalNamePeers, NamesOfOtherWorkbooksLoadAndSaveAsTheFileHadThem)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0 ||
        std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and gnumeric");
    const std::string source = folder + "/external.xls", saved = folder + "/external-ours.xls";
    ASSERT_TRUE(Python("make", kExternalNamesBook, source));
    const auto before = Python("describe", kExternalNamesDescribe,
                               source + " " + XLS_PEER_SSCONVERT + " " + folder + "/external.gnumeric");
    ASSERT_TRUE(before);
    // The hand-made book is one xlrd and gnumeric read, with its cached
    // values (gnumeric keeps no names of other workbooks).
    ASSERT_EQ(*before, "xlrd 0 8.0\nxlrd 1 5.0\nxlrd 2 'plain'\ngnumeric 0 0 =#REF!*2\n"
                       "gnumeric 1 0 =sum(#REF!,1)\ngnumeric 2 0 plain\n");

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    ExpectExternalNames(*book);
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    ExpectExternalNames(*again);
    EXPECT_EQ(Python("describe", kExternalNamesDescribe,
                     saved + " " + XLS_PEER_SSCONVERT + " " + folder + "/external-ours.gnumeric"),
              before);
}

// The same book with the link made a DDE link (its path "IDT<3>IMKB", the
// name an item "X.IS,Son,1,0,2", as a quote feed writes them): the item is
// no name the book can look up, so the cells keep the file's values and
// text, no book names are made from the item's pieces, and xlrd reads the
// values from our save.
TEST_F(XlsExternalNamePeers, ItemsOfDdeLinksKeepTheFilesValues)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/dde.xls", saved = folder + "/dde-ours.xls";
    std::string script = kExternalNamesBook;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{R"(b'\x01Prices.xls')", R"(b'IDT\x03IMKB')"},
                                   {"(0, 'Rate')", "(0, 'X.IS,Son,1,0,2')"}}) {
        const std::size_t at = script.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        script.replace(at, from.size(), to);
    }
    ASSERT_TRUE(Python("make-dde", script, source));
    const char* const values = R"py(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print([sheet.cell(r, 0).value for r in range(sheet.nrows)])
)py";
    const auto before = Python("values", values, source);
    ASSERT_EQ(before, "[8.0, 5.0, 'plain']\n");

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    for (const auto& [row, value] : {std::pair{0, 8.0}, {1, 5.0}}) {
        const Spreadsheet::Cell* cell = sheet->FindCell(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_FALSE(cell->HasFormula()) << row;
        EXPECT_NE(cell->UnreadFormula().find(u"X.IS,Son,1,0,2"), std::u16string_view::npos) << row;
        EXPECT_EQ(cell->Value(), _st_variant(value)) << row;
    }
    EXPECT_EQ(book->GetNames().Count(), 0u) << "no names made from the item's pieces";
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python("values", values, saved), before);
}

// A name of the other workbook that refers to one cell fixed differently in
// its corners (B$9:B9, the first row of a running total) is saved as a
// range, with each corner's $ as it was; one fixed alike stays one cell.
TEST_F(XlsExternalNamePeers, OneCellRangesOfExternalNamesKeepEachCornersFixing)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, olefile' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-olefile");
    const std::string source = folder + "/fixing.xls", saved = folder + "/fixing-ours.xls";
    ASSERT_TRUE(Python("make-fixing", kExternalNamesBook, source));
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* link = dynamic_cast<Spreadsheet::ExternalLinks::Book*>(book->GetExternalLinks().Item(0).Get());
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->names.size(), 3u);
    const std::uint8_t fixings[] = {_st_ref::FirstRowAbsolute, _st_ref::AllAbsolute, _st_ref::LastColumnAbsolute};
    for (std::size_t i = 0; i < 3; ++i) {
        link->names[i]->reference = _st_ref(0, 8, 1);
        link->names[i]->reference.flags = _st_ref::KindArea | fixings[i];
    }
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    // Each ExternName's token: its id, then its rows and column words (0x4000
    // marks the column relative, 0x8000 the row).
    const char* const tokens = R"py(
import sys, struct, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
at = 0
while at + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, at)
    body = data[at + 4:at + 4 + size]
    if rid == 0x0023:
        name_end = 6 + 2 + body[6]
        cce = struct.unpack_from('<H', body, name_end)[0]
        token = body[name_end + 2:name_end + 2 + cce]
        if token[0] == 0x3B:
            print(hex(token[0]), *struct.unpack_from('<HHHHHH', token, 1)[2:])
        else:
            print(hex(token[0]), *struct.unpack_from('<HHHH', token, 1)[2:])
    at += 4 + size
)py";
    EXPECT_EQ(Python("tokens", tokens, saved).value_or("no output"),
              "0x3b 8 8 16385 49153\n0x3a 8 1\n0x3b 8 8 49153 32769\n");
}

// A book whose names and cells refer to cells of another workbook's sheets:
// on sheet Main, A1 "='Old Rates'!B3*2" of Prices.xls (cached 8) and A2
// "=SUM(Rates!A1:A3)" of it (cached 6); the names Rate (Rates!$B$2),
// OldRates ('Old Rates'!$A$1:$C$4) and Here (Main!$A$1); Prices.xls has a
// name Top defined as 'Old Rates'!$C2. The file's sheet table lists Old
// Rates before Rates, unlike the table our save makes. With a count after
// the path, that many other linked books come before Prices.xls; with
// "span", A1 and OldRates read Rates to Old Rates.
const std::string kExternalSheetsBook = R"py(
import sys, struct, xlwt
from xlwt import Cell

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def text(t):
    return struct.pack('<HB', len(t), 0) + t.encode('latin-1')

def name(t, tokens):
    return record(0x0018, struct.pack('<HBBHHH4B', 0, 0, len(t), len(tokens), 0, 0, 0, 0, 0, 0)
                  + b'\x00' + t.encode('latin-1') + tokens)

path = '\x01Prices.xls'
# Other linked books before Prices.xls, when asked for.
fillers = int(sys.argv[2]) if len(sys.argv) > 2 else 0
# The table: Main, the whole of Prices.xls, its Old Rates (or, asked for,
# Rates to Old Rates), its Rates.
at = 1 + fillers
xti = [(0, 0, 0), (at, 0xFFFE, 0xFFFE), (at, 0 if 'span' in sys.argv else 1, 1), (at, 0, 0)]
rate = struct.pack('<BHHH', 0x3A, 3, 1, 1)
old_area = struct.pack('<BHHHHH', 0x3B, 2, 0, 3, 0, 2)
links = (record(0x01AE, struct.pack('<HH', 1, 0x0401))
         + b''.join(record(0x01AE, struct.pack('<H', 1) + text('\x01Other%d.xls' % k) + text('S'))
                    for k in range(fillers))
         + record(0x01AE, struct.pack('<H', 2) + text(path) + text('Rates') + text('Old Rates'))
         + record(0x0023, struct.pack('<HHHBB', 0, 0, 0, 3, 0) + b'Top'
                  + struct.pack('<HBHHHH', 9, 0x3A, 1, 1, 1, 0x8002))
         + record(0x0017, struct.pack('<H', len(xti)) + b''.join(struct.pack('<3H', *x) for x in xti))
         + name('Rate', rate) + name('OldRates', old_area)
         + name('Here', struct.pack('<BHHH', 0x3A, 0, 0, 0)))

formulas = {
    '1+1': (struct.pack('<BHHH', 0x5A, 2, 2, 0xC001) + struct.pack('<BHB', 0x1E, 2, 0x05), 8.0),
    '1+2': (struct.pack('<BHHHHH', 0x3B, 3, 0, 2, 0xC000, 0xC000) + struct.pack('<BBH', 0x19, 0x10, 0), 6.0),
}
)py" + std::string(kXlwtBookEnd);

// For each book named after the LibreOffice program: the other workbook's
// names as their records hold them, column A's values and each name's
// sheets and cell as xlrd reads them (the sheet-table entry resolved to the
// SupBook's path and sheets), then the formulas and named expressions
// LibreOffice reads (one run of it for all the books).
const char* const kExternalSheetsDescribe = R"py(
import os, re, struct, subprocess, sys, xlrd, xlrd.book
from xlrd.biffh import unpack_unicode_update_pos
soffice, paths = sys.argv[1], sys.argv[2:]
read_supbook = xlrd.book.Book.handle_supbook
def supbook(self, data):
    read_supbook(self, data)
    entry = None
    if self._supbook_types[-1] == xlrd.book.SUPBOOK_EXTERNAL:
        entry, at = unpack_unicode_update_pos(data, 2, lenlen=2)
        for _ in range(struct.unpack_from('<H', data)[0]):
            sheet, at = unpack_unicode_update_pos(data, at, lenlen=2)
            entry += '|' + sheet
    self.test_books.append(entry and entry.replace('\x01', '^A'))
xlrd.book.Book.handle_supbook = supbook
read_externname = xlrd.book.Book.handle_externname
def externname(self, data):
    read_externname(self, data)
    self.test_lines.append('external name %s %s' % (data[8:8 + data[6]].decode('latin-1'), data[8 + data[6]:].hex()))
xlrd.book.Book.handle_externname = externname
xlrd.book.Book.test_books = xlrd.book.Book.test_lines = None
folder = os.path.dirname(paths[0])
subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                '--convert-to', 'fods', '--outdir', os.path.join(folder, 'lo')] + paths,
               check=True, capture_output=True)
for path in paths:
    print('file', os.path.basename(path))
    xlrd.book.Book.test_books, xlrd.book.Book.test_lines = [], []
    book = xlrd.open_workbook(path)
    print('\n'.join(book.test_lines))
    def sheets(ixti):
        s, first, last = book._externsheet_info[ixti]
        return '%s %d:%d' % (book.test_books[s] or 'own', first, last)
    sheet = book.sheet_by_index(0)
    print('values', [sheet.cell(r, 0).value for r in range(sheet.nrows)])
    for name in book.name_obj_list:
        ptg = name.raw_formula[0] if name.raw_formula else None
        if ptg in (0x3A, 0x3B):
            print('name', name.name, sheets(struct.unpack_from('<H', name.raw_formula, 1)[0]),
                  struct.unpack_from('<HH' if ptg == 0x3A else '<HHHH', name.raw_formula, 3))
        else:
            print('name', name.name, ptg)
    with open(os.path.join(folder, 'lo', os.path.basename(path)[:-3] + 'fods')) as f:
        content = f.read().replace('file://' + folder + '/', '')
    for formula in re.findall(r'table:(?:formula|expression)="([^"]*)"', content):
        print('libreoffice', formula.replace('&apos;', "'"))
)py";

// The book; the same with 255 other linked books before Prices.xls, which a
// reference's one byte for its book cannot reach; and one whose A1 and
// OldRates read two sheets of Prices.xls, which a reference of the book
// cannot hold either. The book keeps such formulas uncomputed with the
// file's values and writes them back with the file's tokens, their
// sheet-table entries made anew. xlrd and LibreOffice read our saves as
// they read the books.
TEST_F(XlsExternalNamePeers, ReferencesToOtherWorkbooksSheetsAreSavedAsTheFileHadThem)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0 ||
        std::string(XLS_PEER_SOFFICE).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and libreoffice");
    const std::string expected = "external name Top 09003a0100010001000280\n"
                                 "values [8.0, 6.0, 'plain']\n"
                                 "name Rate ^APrices.xls|Rates|Old Rates 0:0 (1, 1)\n"
                                 "name OldRates ^APrices.xls|Rates|Old Rates 1:1 (0, 3, 0, 2)\n"
                                 "name Here own 0:0 (0, 0)\n"
                                 "libreoffice of:=['Prices.xls'#$'Old Rates'.B3]*2\n"
                                 "libreoffice of:=SUM(['Prices.xls'#$Rates.A1:.A3])\n"
                                 "libreoffice ['Prices.xls'#$'Old Rates'.$A$1:.$C$4]\n"
                                 "libreoffice ['Prices.xls'#$Rates.$B$2]\n";
    std::string spanned = expected;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Old Rates 1:1", "Old Rates 0:1"},
                                   {"#$'Old Rates'.B3]", "#$Rates.B3:'Prices.xls'#$'Old Rates'.B3]"},
                                   {"#$'Old Rates'.$A$1:.$C$4]", "#$Rates.$A$1:'Prices.xls'#$'Old Rates'.$C$4]"}})
        spanned.replace(spanned.find(from), from.size(), to);
    const struct {
        const char* file;
        const char* arguments;
        const std::string& described;
        const char16_t* rate;
        const char16_t* cell; // the formula's text, or the text kept of one the book does not compute
        bool computed;
    } cases[] = {{"sheets", "0", expected, u"=[1]Rates!$B$2", u"=[1]'Old Rates'!B3*2", true},
                 {"far", "255", expected, u"=[256]Rates!$B$2", u"[256]'Old Rates'!B3*2", false},
                 {"span", "0 span", spanned, u"=[1]Rates!$B$2", u"[1]'Rates:Old Rates'!B3*2", false}};
    std::string sources, saves, described, savesDescribed;
    for (const auto& c : cases) {
        const std::string source = folder + "/" + c.file + ".xls";
        ASSERT_TRUE(Python("make-sheets", kExternalSheetsBook, source + " " + c.arguments));
        sources += " " + source;
        saves += " " + folder + "/" + c.file + "-ours.xls";
        described += "file " + std::string(c.file) + ".xls\n" + c.described;
        savesDescribed += "file " + std::string(c.file) + "-ours.xls\n" + c.described;
    }
    ASSERT_EQ(Python("describe-sheets", kExternalSheetsDescribe, XLS_PEER_SOFFICE + sources).value_or("no output"),
              described);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto book = XlsPeers::LoadCalculated(*app, folder + "/" + c.file + ".xls");
        ASSERT_TRUE(book);
        const Spreadsheet::DefinedName* rate = book->GetNames().Find(u"Rate");
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(book->NameFormulaText(*rate), c.rate);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        const Spreadsheet::Cell* cell = sheet->FindCell(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->HasFormula(), c.computed);
        EXPECT_EQ(c.computed ? cell->FormulaText() : std::u16string(cell->UnreadFormula()), c.cell);
        EXPECT_EQ(cell->Value(), _st_variant(8.0));
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(folder + "/" + c.file + "-ours.xls"), *book);
        } catch (const Serialization::CException& error) {
            FAIL() << Utils::ToUtf8(error.Message());
        }
    }
    EXPECT_EQ(Python("describe-sheets", kExternalSheetsDescribe, XLS_PEER_SOFFICE + saves).value_or("no output"),
              savesDescribed);
}
} // namespace
