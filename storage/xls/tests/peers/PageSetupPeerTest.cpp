// Other programs as the judges of what printing reads from .xls books:
// python3-xlwt writes books with manual page breaks and a page order, and
// python3-xlrd reads the breaks of the same file. A missing module skips.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "model/PrintSettings.h"
#include "platform/tests/PeerTool.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace XlsTesting {

namespace {

bool XlsPeerHasModule(const char* module)
{
    const std::string command = std::string(XLS_PEER_PYTHON) + " -c 'import " + module + "' > /dev/null 2>&1";
    return std::string(XLS_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// Runs the script with the argument; its standard output, or nullopt when
// it failed.
std::optional<std::string> XlsPeerPython(const std::filesystem::path& folder, const char* script,
                                         const std::string& argument)
{
    return PeerTool::RunPython(XLS_PEER_PYTHON, folder.string(), "peer", script, "'" + argument + "'");
}

// Two sheets with manual breaks (xlwt's entries are the first row or
// column of the new page) printed across then down, xlwt's default; a third
// printed down then across.
const char* const kXlsWriteBreaks = R"(
import sys, xlwt
wb = xlwt.Workbook()
ledger = wb.add_sheet('Ledger')
for r in range(300):
    for c in range(12):
        ledger.write(r, c, 'R%dC%d' % (r + 1, c + 1))
ledger.horz_page_breaks = [(20, 0, 255), (50, 0, 255)]
ledger.vert_page_breaks = [(7, 0, 65535)]
wide = wb.add_sheet('Wide')
wide.write(0, 0, 1)
wide.vert_page_breaks = [(3, 0, 65535), (9, 0, 65535)]
down = wb.add_sheet('Down')
down.write(0, 0, 1)
down.print_in_rows = False
wb.save(sys.argv[1])
)";

const char* const kXlsDescribeBreaks = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sheet in book.sheets():
    print(sheet.name, [b[0] for b in sheet.horizontal_page_breaks], [b[0] for b in sheet.vertical_page_breaks])
)";

std::string XlsBreaksLine(Spreadsheet::Sheet& sheet)
{
    auto list = [](const std::vector<std::int32_t>& values) {
        std::string text = "[";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return text + "]";
    };
    const std::u16string& name = sheet.Name();
    return std::string(name.begin(), name.end()) + " " + list(sheet.GetPageSetup().RowBreaks()) + " " +
           list(sheet.GetPageSetup().ColumnBreaks()) + "\n";
}

class XlsPageSetupPeers : public CXlsBookFixture {
protected:
    XlsPageSetupPeers()
        : folder(std::filesystem::temp_directory_path() / ("brindle-xls-peers-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
    }
    ~XlsPageSetupPeers() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

} // namespace

TEST_F(XlsPageSetupPeers, XlwtPageBreaksLoadAsXlrdReadsThemWithThePageOrder)
{
    if (!XlsPeerHasModule("xlwt") || !XlsPeerHasModule("xlrd"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string file = (folder / "breaks.xls").string();
    ASSERT_TRUE(XlsPeerPython(folder, kXlsWriteBreaks, file));
    const auto expected = XlsPeerPython(folder, kXlsDescribeBreaks, file);
    ASSERT_TRUE(expected);
    ASSERT_EQ(*expected, "Ledger [20, 50] [7]\nWide [] [3, 9]\nDown [] []\n");

    std::ifstream in(file, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto book = NewBook();
    Xls::CStorage::LoadBytes(bytes, u"breaks.xls", *book);
    std::string ours;
    for (std::uint32_t i = 0; i < book->GetSheets().Count(); ++i)
        ours += XlsBreaksLine(*book->GetSheets().Item(i));
    EXPECT_EQ(ours, *expected);
    using Order = Spreadsheet::PageSetup::PageOrder;
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->GetPageSetup().Order(), Order::OverThenDown);
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{2})->GetPageSetup().Order(), Order::DownThenOver);
}

} // namespace XlsTesting
