// A book's VBA project whose sheet modules the workbook stream does not bind
// to its sheets: python3-xlwt writes the sheets, our save adds the project,
// and the sheets' CodeName records, where it writes them, are then edited to
// name modules the project does not have. The open binds a module to a sheet only where the
// project says which (its name is the tab's); the rest stay classes and the
// open says so, as the .xlsx open does.

#include "storage/xls/tests/XlsLoadSupport.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/Utf.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/tests/PeerTool.h"
#include "workbook/CodeNames.h"
#include "workbook/LoadNotes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class XlsSheetModulesPeers : public XlsTesting::CXlsBookFixture {
protected:
    XlsSheetModulesPeers() { EXPECT_FALSE(folder.empty()) << "no folder in the temporary space"; }

    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }

    bool Python(const std::string& arguments)
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "sheet-modules", kScript, arguments).has_value();
    }

    // "plain <path>": two sheets, Summary and Data, by xlwt. "unbind <source>
    // <edited> <names...>": the source with the first character of each
    // sheet's CodeName record naming one of the names made a "Q", the
    // project left as it is.
    static constexpr const char* kScript = R"py(
import sys, shutil, struct, olefile, xlwt
if sys.argv[1] == 'plain':
    book = xlwt.Workbook()
    for name in ('Summary', 'Data'):
        book.add_sheet(name).write(0, 0, name)
    book.save(sys.argv[2])
    sys.exit(0)
source, edited, names = sys.argv[2], sys.argv[3], sys.argv[4:]
ole = olefile.OleFileIO(source)
assert ole.exists('_VBA_PROJECT_CUR/PROJECT')
data = bytearray(ole.openstream('Workbook').read())
ole.close()
p = edits = 0
while p + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, p)
    body = p + 4
    if rid == 0x01BA:
        count, high = struct.unpack_from('<HB', data, body)
        text = data[body + 3:body + 3 + count * (2 if high & 1 else 1)].decode('utf-16-le' if high & 1 else 'latin-1')
        if text in names:
            data[body + 3] = ord('Q')
            edits += 1
    p += 4 + size
assert edits == len(names), edits
shutil.copy(source, edited)
ole = olefile.OleFileIO(edited, write_mode=True)
ole.write_stream('Workbook', bytes(data))
ole.close()
)py";

    const PeerTool::CRunFolder made{"brindle-xls-sheet-modules"};
    const std::string folder = made.path();
};

TEST_F(XlsSheetModulesPeers, SheetModulesArePairedByWhatTheProjectSaysOrKeptAsClasses)
{
    if (!PythonImports("xlwt, olefile"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-olefile");
    struct Case {
        const char* name;
        std::u16string summary, data;  // the tabs' code names in the project
        bool paired;                   // the project's names say which is whose
        const char* unbind;            // the CodeName records edited
    };
    const std::string plain = folder + "/plain.xls";
    ASSERT_TRUE(Python("plain " + plain));
    for (const Case& c : {Case{"numbered", u"Sheet2", u"Sheet1", false, "Sheet2 Sheet1"},
                          // A code name that is the tab's is written as none.
                          Case{"named", u"Summary", u"Data", true, ""}}) {
        SCOPED_TRACE(c.name);
        const std::string project = folder + "/" + c.name + "-project.xls", source = folder + "/" + c.name + ".xls";
        {
            auto book = XlsPeers::LoadCalculated(*app, plain);
            ASSERT_TRUE(book);
            Spreadsheet::Sheet& summary = *book->GetSheets().Item(0u);
            Spreadsheet::Sheet& data = *book->GetSheets().Item(1u);
            WbLib::ApplyCodeNames({{&summary, c.summary}, {&data, c.data}});
            summary.Module()->SetCode(u"' of Summary\r\n");
            data.Module()->SetCode(u"' of Data\r\n");
            book->GetProject().SetChanged(true);  // as the editor marks it: the save writes it
            try {
                Xls::CStorage().Save(Utils::DecodeUtf8(project), *book);
            } catch (const Serialization::CException& error) {
                FAIL() << Utils::ToUtf8(error.Message());
            }
        }
        ASSERT_TRUE(Python("unbind " + project + " " + source + " " + c.unbind));

        auto book = XlsPeers::LoadCalculated(*app, source);
        ASSERT_TRUE(book);
        const Spreadsheet::Sheet& summary = *book->GetSheets().Item(0u);
        const Spreadsheet::Sheet& data = *book->GetSheets().Item(1u);
        const Spreadsheet::Vba::Module* summaryModule = book->GetProject().Modules().Named(c.summary);
        const Spreadsheet::Vba::Module* dataModule = book->GetProject().Modules().Named(c.data);
        ASSERT_NE(summaryModule, nullptr);
        ASSERT_NE(dataModule, nullptr);
        EXPECT_NE(summaryModule->Code().find(u"' of Summary"), std::u16string::npos);
        EXPECT_NE(dataModule->Code().find(u"' of Data"), std::u16string::npos);
        const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
        const std::u16string message = notes ? notes->Message() : std::u16string();
        if (c.paired) {
            EXPECT_EQ(summary.Module(), summaryModule);
            EXPECT_EQ(data.Module(), dataModule);
            EXPECT_EQ(message.find(WbLib::SheetModulesAsClassesNote), std::u16string::npos) << Utils::ToUtf8(message);
            continue;
        }
        // Nothing links a numbered module to a tab: neither is bound to a
        // guessed sheet, and the open says so.
        EXPECT_NE(summary.Module(), summaryModule);
        EXPECT_NE(summary.Module(), dataModule);
        EXPECT_NE(data.Module(), summaryModule);
        EXPECT_NE(data.Module(), dataModule);
        EXPECT_NE(message.find(WbLib::SheetModulesAsClassesNote), std::u16string::npos) << Utils::ToUtf8(message);
        EXPECT_NE(message.find(u"Sheet2"), std::u16string::npos) << Utils::ToUtf8(message);
    }
}

} // namespace
