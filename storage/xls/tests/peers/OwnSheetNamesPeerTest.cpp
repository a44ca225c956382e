// Print titles whose 3-D reference names no ExternSheet entry (index
// 0xFFFF), as some writers put a sheet's own names: read as the range of
// the name's own sheet, as other readers take it, and saved as a reference
// to that sheet.

#include "storage/xls/tests/peers/XlsPeerBooks.h"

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

// Follows one print titles name through four files: the openpyxl source, gnumeric's .xls, a copy
// with its sheet index overwritten, and our save of that copy. What xlrd reads in the unedited
// .xls is the yardstick for our save, while the model is checked in between. The fixture supplies
// the application, the folder and the probe for Python modules.
class XlsOwnSheetNames : public ::testing::Test {
protected:
    XlsOwnSheetNames()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsOwnSheetNames() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }

    Spreadsheet::Application* app;
    // Declared before folder because folder is initialized from its path.
    const PeerTool::CRunFolder made{"brindle-xls-own-names"};
    const std::string folder = made.path();
};

// Print titles rows 1:2 of the second sheet; gnumeric writes the .xls, whose
// name is then edited to carry ExternSheet index 0xFFFF. "read" prints the
// titles as xlrd reads them.
const char* const kOwnNamesScript = R"(
import sys, shutil, struct, subprocess, openpyxl, xlrd, olefile
def write(xlsx, xls, edited, ssconvert):
    wb = openpyxl.Workbook()
    wb.active.title = 'One'
    wb.active['A1'] = 1
    two = wb.create_sheet('Two')
    two['A1'] = 2
    two.print_title_rows = '1:2'
    wb.save(xlsx)
    subprocess.run([ssconvert, xlsx, xls], check=True, capture_output=True)
    ole = olefile.OleFileIO(xls)
    data = bytearray(ole.openstream('Workbook').read())
    p = edits = 0
    while p + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, p)
        body = p + 4
        # A built-in name (one character, 7: print titles) whose formula
        # starts with an Area3d token.
        if rid == 0x0018 and data[body] & 0x20 and data[body + 15] == 7 and data[body + 16] == 0x3B:
            struct.pack_into('<H', data, body + 17, 0xFFFF)
            edits += 1
        p += 4 + size
    assert edits == 1
    ole.close()
    shutil.copy(xls, edited)
    ole = olefile.OleFileIO(edited, write_mode=True)
    ole.write_stream('Workbook', bytes(data))
    ole.close()
def read(path):
    book = xlrd.open_workbook(path)
    print([(n.name, n.scope, n.result.text) for n in book.name_obj_list if n.name == 'Print_Titles'])
if sys.argv[1] == 'write':
    write(*sys.argv[2:6])
else:
    read(sys.argv[2])
)";

TEST_F(XlsOwnSheetNames, PrintTitlesWithoutASheetEntryAreTheirSheetsOwn)
{
    if (!PythonImports("xlrd, openpyxl, olefile") || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl, python3-olefile and gnumeric");
    const std::string xlsx = folder + "/titles.xlsx", written = folder + "/titles.xls",
                      edited = folder + "/titles-edited.xls", saved = folder + "/titles-saved.xls";
    // One script serves both modes, chosen by the first word of the arguments; the result is empty
    // when there is no output to give.
    const auto python = [&](const std::string& arguments) {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "own-names", kOwnNamesScript, arguments);
    };
    // The script asserts that exactly one name was edited, so the test cannot go on with an
    // untouched copy. Only two bytes change, which keeps the Workbook stream at the length olefile
    // needs to write it in place.
    ASSERT_TRUE(python("write " + xlsx + " " + written + " " + edited + " " + XLS_PEER_SSCONVERT));
    const std::optional<std::string> expected = python("read " + written);
    ASSERT_TRUE(expected);
    // Scope 1 is the second sheet, counted from 0. RC1:R[1]C256 has relative rows and fixed
    // columns: this row and the next, columns 1 to 256, which is A to IV.
    ASSERT_EQ(*expected, "[('Print_Titles', 1, 'Two!RC1:R[1]C256')]\n");

    auto book = XlsPeers::LoadCalculated(*app, edited);
    ASSERT_TRUE(book);
    Spreadsheet::Sheet* two = book->GetSheets().Item(std::uint32_t{1});
    // Looked up among the sheet's own names, under the prefixed spelling the model uses for what
    // xlrd calls Print_Titles.
    const Spreadsheet::DefinedName* titles = two->GetNames().Find(u"_xlnm.Print_Titles");
    ASSERT_NE(titles, nullptr);
    // The sheet name in this text can't come from the edited index 0xFFFF, so it shows that the
    // load took the name's own sheet.
    EXPECT_EQ(Utils::ToUtf8(book->NameFormulaText(*titles)), "=Two!$A1:$IV2") << "as the file writes it, rows relative";
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    // Compares two optionals; expected was asserted to hold a value above, so a failed read cannot
    // pass as equal.
    EXPECT_EQ(python("read " + saved), expected);
}

} // namespace
