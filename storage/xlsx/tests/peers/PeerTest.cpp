// Other programs as the judges: books that python3-openpyxl and gnumeric's
// ssconvert write load here, and what we save they read back with the same
// sheets, states and names; the saved VBA project part is a compound file
// whose streams python3-olefile lists. A missing tool skips its test.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/FileSystem.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace XlsxTest {

namespace {

// Runs the Python script with the arguments; its standard output, or
// nullopt when it failed.
std::optional<std::string> XlsxPeerPython(const std::string& folder, const std::string& script,
                                          const std::string& arguments)
{
    const std::string scriptPath = folder + "/peer.py", outputPath = folder + "/peer.out";
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(XLSX_PEER_PYTHON) + " " + scriptPath + " " + arguments + " > " +
                                outputPath + " 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(outputPath).rdbuf();
    if (status != 0) {
        ADD_FAILURE() << "python failed: " << output.str();
        return std::nullopt;
    }
    return output.str();
}

bool XlsxPeerHasModule(const char* module)
{
    const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import " + module + "' > /dev/null 2>&1";
    return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// The sheets (name and state) and names (name, scope and text) of a book,
// as openpyxl sees them, one per line.
const char* const kXlsxDescribe = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('sheet', ws.title, ws.sheet_state)
names = wb.defined_names
if hasattr(names, 'definedName'):
    items = [(d.name, str(d.localSheetId), d.attr_text) for d in names.definedName]
else:
    items = [(n, 'None', d.attr_text) for n, d in names.items()]
    items += [(n, str(i), d.attr_text) for i, ws in enumerate(wb.worksheets) for n, d in ws.defined_names.items()]
for item in sorted(items):
    print('name', *item)
)";

const char* const kXlsxWrite = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Front'
ws['A1'] = 1
hidden = wb.create_sheet('Back')
hidden.sheet_state = 'hidden'
deep = wb.create_sheet('Secret')
deep.sheet_state = 'veryHidden'
data = wb.create_sheet('Data')
data['B1'] = 2
if hasattr(wb.defined_names, 'append'):
    wb.defined_names.append(DefinedName('Rate', attr_text='Data!$B$1'))
    wb.defined_names.append(DefinedName('Local', localSheetId=1, attr_text='Back!$A$1:$A$3'))
else:
    wb.defined_names.add(DefinedName('Rate', attr_text='Data!$B$1'))
    hidden.defined_names.add(DefinedName('Local', attr_text='Back!$A$1:$A$3'))
wb.calculation.calcMode = 'manual'
wb.save(sys.argv[1])
)";

} // namespace

class XlsxPeers : public CXlsxFixture {};

TEST_F(XlsxPeers, OpenpyxlBooksSurviveOurLoadAndSave)
{
    if (!XlsxPeerHasModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));
    const auto before = XlsxPeerPython(folder, kXlsxDescribe, source);
    ASSERT_TRUE(before);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 4u);
    EXPECT_EQ(sheets.Item(uint32_t{1})->Visibility(), 1);
    EXPECT_EQ(sheets.Item(uint32_t{2})->Visibility(), 2);
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), Spreadsheet::CalculationProperties::Manual);
    ASSERT_NE(book->GetNames().Find(u"Rate"), nullptr);
    EXPECT_EQ(book->NameFormulaText(*book->GetNames().Find(u"Rate")), u"=Data!$B$1");
    EXPECT_NE(sheets.Item(uint32_t{1})->GetNames().Find(u"Local"), nullptr);

    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribe, Utils::ToUtf8(target)), before);
}

TEST_F(XlsxPeers, SsconvertReadsOurFilesAndWritesOnesWeRead)
{
    if (std::string(XLSX_PEER_SSCONVERT).empty() || !XlsxPeerHasModule("openpyxl"))
        GTEST_SKIP() << "ssconvert or python3-openpyxl is not installed";
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));

    // Gnumeric's own writer, read by us.
    const std::string converted = folder + "/gnumeric.xlsx";
    const std::string convert = std::string(XLSX_PEER_SSCONVERT) + " -T Gnumeric_Excel:xlsx2 " + source + " " +
                                converted + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    auto book = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    ASSERT_EQ(book->GetSheets().Count(), 4u);
    EXPECT_EQ(book->GetSheets().Item(uint32_t{0})->Name(), u"Front");
    EXPECT_EQ(book->GetSheets().Item(uint32_t{3})->Name(), u"Data");
    ASSERT_NE(book->GetNames().Find(u"Rate"), nullptr);
    EXPECT_EQ(book->NameFormulaText(*book->GetNames().Find(u"Rate")), u"=Data!$B$1");

    // Our save of it, read by gnumeric: every sheet is there.
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const std::string csv = folder + "/sheet.csv";
    const std::string export_ = std::string(XLSX_PEER_SSCONVERT) + " -S " + Utils::ToUtf8(target) + " " + csv +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(export_.c_str()), 0);
    for (int sheet = 0; sheet < 4; ++sheet) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Platform::ReadWholeFile(csv + "." + std::to_string(sheet), bytes)) << sheet;
    }
}

TEST_F(XlsxPeers, OlefileListsTheSavedProjectsStreams)
{
    if (!XlsxPeerHasModule("olefile") || !XlsxPeerHasModule("openpyxl"))
        GTEST_SKIP() << "python3-olefile or python3-openpyxl is not installed";
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(
        Spreadsheet::Factory::Current().CreateCodeModule());
    module->SetName(u"Tools");
    module->Attributes().Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Tools\""));
    module->SetCode(u"Sub Go()\r\nEnd Sub\r\n");
    book->GetProject().Modules().Insert(module);
    const std::u16string target = PathOf("macro.xlsm");
    ASSERT_EQ(Save(*book, target), u"");

    const auto listing = XlsxPeerPython(folder, R"(
import sys, zipfile, io, olefile
part = zipfile.ZipFile(sys.argv[1]).read('xl/vbaProject.bin')
ole = olefile.OleFileIO(io.BytesIO(part))
for entry in sorted('/'.join(e) for e in ole.listdir()):
    print(entry)
)",
                                        Utils::ToUtf8(target));
    ASSERT_TRUE(listing);
    for (const char* stream : {"PROJECT\n", "VBA/dir\n", "VBA/Tools\n", "VBA/_VBA_PROJECT\n"})
        EXPECT_NE(listing->find(stream), std::string::npos) << stream << " in\n" << *listing;
}

} // namespace XlsxTest
