// Defined names whose reference names no sheet of the book: written
// without one (a plain Ref or Area token, of the book or of a sheet, a
// built-in name too), or through an ExternSheet entry of a macro sheet,
// which the book does not hold. The save writes them as they were read,
// never as reference errors; a reference to a deleted sheet stays one.
// Made by python3-xlwt with the link records put in by hand and its third
// sheet turned into a macro sheet.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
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
    # ExternSheet: a deleted sheet, then the macro sheet (the third).
    links = (record(0x01AE, struct.pack('<HH', 3, 0x0401))
             + record(0x0017, struct.pack('<H6H', 2, 0, 0xFFFF, 0xFFFF, 0, 2, 2))
             + name('Bare', 0, struct.pack('<BHH', 0x24, 4, 0xC004))
             + name('Block', 2, struct.pack('<BHHHH', 0x25, 1, 2, 1, 2))
             + name('Gone', 0, struct.pack('<BHHH', 0x3A, 0, 1, 1))
             + name('Macro', 0, struct.pack('<BHHH', 0x3A, 1, 3, 3))
             + name('\x06', 1, struct.pack('<BHHHH', 0x25, 0, 2, 0, 2), True))
    book = xlwt.Workbook()
    book._Workbook__all_links_rec = lambda: links
    for title in ('Main', 'Other', 'Mac'):
        book.add_sheet(title).write(0, 0, 1)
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
        p += 4 + size
    ole.write_stream('Workbook', bytes(data))
    ole.close()

def read(path):
    for n in xlrd.open_workbook(path).name_obj_list:
        print(n.name, n.scope, n.raw_formula.hex())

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

// Each name's text as the book reads it: of the book (-1) or of a sheet.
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
    EXPECT_EQ(read, "-1 Bare =E5\n"
                    "-1 Gone =#REF!\n"
                    "-1 Macro =$D$4\n"
                    "0 _xlnm.Print_Area =$A$1:$C$3\n"
                    "1 Block =$B$2:$C$3\n");
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(NameTexts(*again), read);
    // Other readers read the tokens the file wrote without a sheet as they
    // were; the macro sheet's reference, which the book holds without its
    // sheet, goes without one too.
    EXPECT_EQ(Python("read '" + saved + "'"), std::optional<std::string>("Bare -1 24040004c0\n"
                                                                         "Block 1 250100020001000200\n"
                                                                         "Gone -1 1c17\n"
                                                                         "Macro -1 2403000300\n"
                                                                         "Print_Area 0 250000020000000200\n"));
}

} // namespace
