// Defined names and cell formulas whose reference names no sheet of the
// book: written without one (a plain Ref or Area token, of the book or of a
// sheet, a built-in name too), through an ExternSheet entry of no particular
// sheet (the sheet where the formula is computed), or through an entry of a
// macro sheet, which the book does not hold. The save writes them so that
// other readers read what they read in the source: the sheetless ones
// without a sheet, the macro sheet's still naming it; a reference to a
// deleted sheet stays an error. An entry whose ends are reversed names the
// same sheets in order; one with an end past the sheet list, or only one end
// of no particular sheet, names none (#REF!): a book's name through the
// entry (PtgNameX) as every other reference.
// Made by python3-xlwt with the link records and formula tokens put in by
// hand and its third sheet turned into a macro sheet.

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

const char* const kSheetlessNamesScript = R"py(
import sys, struct, xlwt, xlrd, olefile

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def name(text, itab, tokens, built_in=False):
    grbit = 0x20 if built_in else 0
    return record(0x0018, struct.pack('<HBBHHH4B', grbit, 0, len(text), len(tokens), 0, itab, 0, 0, 0, 0)
                  + b'\x00' + text.encode('latin-1') + tokens)

def write(path):
    # ExternSheet: a deleted sheet, the macro sheet (the third), no
    # particular sheet of the book, and the second sheet to the macro sheet;
    # then entries reversed or malformed: the macro sheet to no sheet, the
    # macro sheet back to the second, the second back to the first, a sheet
    # past the list, the second to one past the list, the first to no
    # sheet, no sheet to the second.
    entries = [(0xFFFF, 0xFFFF), (2, 2), (0xFFFE, 0xFFFE), (1, 2), (2, 0xFFFE), (2, 1), (1, 0), (5, 5), (1, 5),
               (0, 0xFFFE), (0xFFFE, 1)]
    odd = b''.join(name('Odd%d' % i, 0, struct.pack('<BHHH', 0x3A, i, 1, 1)) for i in range(4, len(entries)))
    # The book's name Bare (the first Lbl) through the entry of no
    # particular sheet and through each reversed or malformed one.
    odd += b''.join(name('X%d' % i, 0, struct.pack('<BHI', 0x39, i, 1)) for i in [2] + list(range(4, len(entries))))
    links = (record(0x01AE, struct.pack('<HH', 3, 0x0401))
             + record(0x0017, struct.pack('<H', len(entries)) + b''.join(struct.pack('<3H', 0, *e) for e in entries))
             + name('Bare', 0, struct.pack('<BHH', 0x24, 4, 0xC004))
             + name('Block', 2, struct.pack('<BHHHH', 0x25, 1, 2, 1, 2))
             + name('Gone', 0, struct.pack('<BHHH', 0x3A, 0, 1, 1))
             + name('Macro', 0, struct.pack('<BHHH', 0x3A, 1, 3, 3))
             + name('Here', 0, struct.pack('<BHHH', 0x3A, 2, 1, 1))
             + name('Span', 0, struct.pack('<BHHHHH', 0x3B, 2, 0, 2, 0, 1))
             + name('Near', 2, struct.pack('<BHHH', 0x3A, 2, 3, 0xC001))
             + name('Reach', 0, struct.pack('<BHHHHH', 0x3B, 3, 0, 1, 0, 1))
             + name('\x06', 1, struct.pack('<BHHHH', 0x25, 0, 2, 0, 2), True) + odd)
    book = xlwt.Workbook()
    book._Workbook__all_links_rec = lambda: links
    for title in ('Main', 'Other'):
        sheet = book.add_sheet(title)
        for r in range(4):
            for c in range(4):
                sheet.write(r, c, (10 * r + c + 1) * (1 if title == 'Main' else 100))
        # Tokens put in below: C3 of no particular sheet plus 1000, then D4
        # of the macro sheet plus that C3 plus the name Here through the
        # entry of the macro sheet back to the second.
        sheet.write(5, 0, xlwt.Formula('SUM(A1:A2)'))
        sheet.write(5, 1, xlwt.Formula('SUM(A1:A2)+1+2+3'))
    # A validation of Other!E1, a whole number between the name Here through
    # the entry of the macro sheet back to the second and Here through the
    # entry of no particular sheet.
    texts = b''.join(struct.pack('<HB', 1, 0) + b'\x00' for _ in range(4))
    bounds = b''.join(struct.pack('<HHBHI', 7, 0, 0x59, ixti, 5) for ixti in (5, 2))
    dv = record(0x01BE, struct.pack('<I', 0x000C0101) + texts + bounds + struct.pack('<5H', 1, 0, 0, 4, 4))
    dval = record(0x01B2, struct.pack('<HIIII', 0, 0, 0, 0xFFFFFFFF, 1))
    panes = sheet._Worksheet__panes_rec
    sheet._Worksheet__panes_rec = lambda: panes() + dval + dv
    book.add_sheet('Mac').write(0, 0, 1)
    book.save(path)
    ole = olefile.OleFileIO(path, write_mode=True)
    data = bytearray(ole.openstream('Workbook').read())
    p = sheets = 0
    while p + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, p)
        if rid == 0x0085:
            sheets += 1
            if sheets == 3:
                data[p + 9] = 1  # a macro sheet, and its substream's BOF says so
                struct.pack_into('<H', data, struct.unpack_from('<I', data, p + 4)[0] + 6, 0x40)
        if rid == 0x0006:
            column = struct.unpack_from('<H', data, p + 6)[0]
            cce = struct.unpack_from('<H', data, p + 24)[0]
            if column == 0:
                tokens = struct.pack('<BHHHBHBBB', 0x5A, 2, 2, 2, 0x1E, 1000, 0x03, 0x15, 0x15)
            else:
                tokens = struct.pack('<BHHHBHHHBBHIBBB', 0x5A, 1, 3, 3, 0x5A, 2, 2, 2, 0x03, 0x59, 5, 5, 0x03,
                                     0x15, 0x15)
            assert cce == len(tokens)
            data[p + 26:p + 26 + cce] = tokens
            struct.pack_into('<d', data, p + 10, 42.0)
        p += 4 + size
    ole.write_stream('Workbook', bytes(data))
    ole.close()

def read(path):
    for n in xlrd.open_workbook(path).name_obj_list:
        print(n.name, n.scope, n.raw_formula.hex())
    # The cells' formula tokens, which xlrd does not give, and the book's
    # own entries of the sheet table.
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    p = 0
    while p + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, p)
        if rid == 0x0017:
            count = struct.unpack_from('<H', data, p + 4)[0]
            print('table', *['%d-%d' % struct.unpack_from('<2H', data, p + 8 + 6 * i) for i in range(count)])
        if rid == 0x01BE:
            at = p + 8
            for _ in range(4):
                at += 3 + struct.unpack_from('<H', data, at)[0]
            for _ in range(2):
                cce = struct.unpack_from('<H', data, at)[0]
                print('validation', data[at + 4:at + 4 + cce].hex())
                at += 4 + cce
        if rid == 0x0006:
            row, column = struct.unpack_from('<HH', data, p + 4)
            cce = struct.unpack_from('<H', data, p + 24)[0]
            print(row, column, data[p + 26:p + 26 + cce].hex())
        p += 4 + size

write(sys.argv[2]) if sys.argv[1] == 'write' else read(sys.argv[2])
)py";

class XlsSheetlessNames : public ::testing::Test {
protected:
    XlsSheetlessNames()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsSheetlessNames() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "sheetless-names", kSheetlessNamesScript, arguments);
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-sheetless-names"};
    const std::string folder = made.path();
};

// Each name's text as the book reads it: of the book (-1) or of a sheet;
// then the formula cells of row 6, computed or kept uncomputed.
std::string NameTexts(Spreadsheet::Book& book)
{
    std::string texts;
    const auto add = [&](const Spreadsheet::Names& names, int scope) {
        for (const auto& [id, name] : names.Items())
            texts += std::to_string(scope) + " " + Utils::ToUtf8(name->Name()) + " " +
                     Utils::ToUtf8(book.NameFormulaText(*name)) + "\n";
    };
    add(book.GetNames(), -1);
    for (std::uint32_t i = 0; i < book.GetSheets().Count(); ++i)
        add(book.GetSheets().Item(i)->GetNames(), static_cast<int>(i));
    for (std::uint32_t i = 0; i < book.GetSheets().Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(i));
        for (std::int32_t column = 0; sheet && column < 2; ++column) {
            const Spreadsheet::Cell* cell = sheet->FindCell(5, column);
            if (!cell)
                continue;
            const std::u16string formula =
                cell->HasFormula() ? cell->FormulaText() : u"kept " + std::u16string(cell->UnreadFormula());
            texts += Utils::ToUtf8(sheet->Name()) + " " + std::to_string(column) + " " + Utils::ToUtf8(formula) + " " +
                     Utils::ToUtf8(cell->Value().ToString()) + "\n";
        }
    }
    return texts;
}

TEST_F(XlsSheetlessNames, ReferencesWithoutASheetOfTheBookAreSavedAsTheyWereRead)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd, olefile' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and python3-olefile");
    const std::string source = folder + "/sheetless.xls", saved = folder + "/sheetless-ours.xls";
    ASSERT_TRUE(Python("write '" + source + "'"));

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->GetSheets().Count(), 2u) << "the macro sheet is no sheet of the book";
    const std::string read = NameTexts(*book);
    // The entry of no particular sheet reads C3 of each formula's own
    // sheet (1,000 + 23 and 1,000 + 2,300); the macro sheet's reference is
    // kept uncomputed with the file's value, as is one of the second sheet
    // to the macro sheet (not the second sheet alone). A reversed entry
    // names the same sheets in order (as LibreOffice reads it); one with an
    // end past the list or only one end of no particular sheet names no
    // sheet: #REF! (as LibreOffice, and xlrd's error), never the sheet of
    // its other end nor the formula's own. A name of the book through those
    // entries reads by the same rule: X4 and X7-X10 #REF!, never the bare
    // name; the kept formula's Here through the macro sheet back to the
    // second is the second's.
    EXPECT_EQ(read, "-1 Bare =E5\n"
                    "-1 Gone =#REF!\n"
                    "-1 Macro =Mac!$D$4\n"
                    "-1 Here =$B$2\n"
                    "-1 Span =$A$1:$B$3\n"
                    "-1 Reach =Other:Mac!$A$1:$B$2\n"
                    "-1 Odd4 =#REF!\n"
                    "-1 Odd5 =Other:Mac!$B$2\n"
                    "-1 Odd6 =Main:Other!$B$2\n"
                    "-1 Odd7 =#REF!\n"
                    "-1 Odd8 =#REF!\n"
                    "-1 Odd9 =#REF!\n"
                    "-1 Odd10 =#REF!\n"
                    "-1 X2 =Bare\n"
                    "-1 X4 =#REF!\n"
                    "-1 X5 =Bare\n"
                    "-1 X6 =Bare\n"
                    "-1 X7 =#REF!\n"
                    "-1 X8 =#REF!\n"
                    "-1 X9 =#REF!\n"
                    "-1 X10 =#REF!\n"
                    "0 _xlnm.Print_Area =$A$1:$C$3\n"
                    "1 Block =$B$2:$C$3\n"
                    "1 Near =B4\n"
                    "Main 0 =($C$3+1000) 1023\n"
                    "Main 1 kept ((Mac!$D$4+$C$3+Other!Here)) 42\n"
                    "Other 0 =($C$3+1000) 3300\n"
                    "Other 1 kept ((Mac!$D$4+$C$3+Here)) 42\n");
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(NameTexts(*again), read);
    // Other readers read the tokens the file wrote without a sheet as they
    // were, those of no particular sheet as plain ones (the sheet where the
    // formula is computed); the macro sheet's go to its entry (the third of
    // the new file's table, {0, 2, 2}), the second sheet to the macro
    // sheet's (and the reversed entry of the two) to an entry of both after
    // the sheets' own, {0, 1, 2}, after the reversed entry of the first two
    // sheets, written in order, {0, 0, 1}; the kept formula's C3 of no
    // particular sheet to the new file's entry of the book after those,
    // {0, 0xFFFE, 0xFFFE}; the entries that name no sheet as #REF!; the
    // kept formula's Here through the second sheet's entry, {0, 1, 1}, at
    // its new Lbl position, as the validation's first bound; its second
    // bound through the book's entry.
    EXPECT_EQ(Python("read '" + saved + "'"), std::optional<std::string>("Bare -1 24040004c0\n"
                                                                         "Block 1 250100020001000200\n"
                                                                         "Gone -1 1c17\n"
                                                                         "Macro -1 3a020003000300\n"
                                                                         "Here -1 2401000100\n"
                                                                         "Span -1 250000020000000100\n"
                                                                         "Near 1 24030001c0\n"
                                                                         "Reach -1 3b04000000010000000100\n"
                                                                         "Print_Area 0 250000020000000200\n"
                                                                         "Odd4 -1 1c17\n"
                                                                         "Odd5 -1 3a040001000100\n"
                                                                         "Odd6 -1 3a030001000100\n"
                                                                         "Odd7 -1 1c17\n"
                                                                         "Odd8 -1 1c17\n"
                                                                         "Odd9 -1 1c17\n"
                                                                         "Odd10 -1 1c17\n"
                                                                         "X2 -1 2301000000\n"
                                                                         "X4 -1 1c17\n"
                                                                         "X5 -1 2301000000\n"
                                                                         "X6 -1 2301000000\n"
                                                                         "X7 -1 1c17\n"
                                                                         "X8 -1 1c17\n"
                                                                         "X9 -1 1c17\n"
                                                                         "X10 -1 1c17\n"
                                                                         "table 0-0 1-1 2-2 0-1 1-2 65534-65534\n"
                                                                         "5 0 44020002001ee8030315\n"
                                                                         "5 1 5a0200030003005a0500020002000359010005000000031515\n"
                                                                         "5 0 44020002001ee8030315\n"
                                                                         "5 1 5a0200030003005a0500020002000359010005000000031515\n"
                                                                         "validation 59010005000000\n"
                                                                         "validation 59050005000000\n"));
}

} // namespace
