// Other programs as the judges of what printing reads from .xls books:
// python3-xlwt writes books with manual page breaks, a page order and page
// setups, python3-xlrd reads the breaks of the same file, and the page
// setup records of our saves are read straight from the file through
// python3-olefile. A missing module skips.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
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

namespace {

// A landscape A4 sheet at 65 percent with margins of its own, one fitted
// one page wide and three tall, one of xlwt's defaults (portrait A4) and a
// landscape Legal sheet at 80 percent no one changes.
const char* const kXlsWritePageSetups = R"(
import sys, xlwt
wb = xlwt.Workbook()
wide = wb.add_sheet('Wide')
wide.write(0, 0, 1)
wide.portrait = False
wide.paper_size_code = 9
wide.print_scaling = 65
wide.left_margin, wide.right_margin, wide.top_margin, wide.bottom_margin = 0.25, 0.4, 1.1, 0.9
wide.header_margin, wide.footer_margin = 0.2, 0.35
fit = wb.add_sheet('Fit')
fit.write(0, 0, 2)
fit.fit_num_pages = 1
fit.fit_width_to_pages = 1
fit.fit_height_to_pages = 3
wb.add_sheet('Plain').write(0, 0, 3)
kept = wb.add_sheet('Kept')
kept.write(0, 0, 4)
kept.portrait = False
kept.paper_size_code = 5
kept.print_scaling = 80
wb.save(sys.argv[1])
)";

// Each sheet's Setup fields (paper, scale, fit width and height, the
// options' portrait, no-printer-settings and no-orientation flags), its
// WsBool fit flag, its margin records and the hex of its Setup and WsBool
// bodies, read from the file's records (xlrd reads no Setup).
const char* const kXlsDescribePageSetups = R"(
import sys, struct, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
pos, sheet, lines = 0, -1, {}
while pos + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, pos)
    body = data[pos + 4:pos + 4 + size]
    pos += 4 + size
    if rid == 0x0809:
        sheet += 1
    if sheet < 1:
        continue
    line = lines.setdefault(sheet, {})
    if rid == 0x00A1:
        paper, scale, start, wide, tall, options = struct.unpack_from('<6H', body)
        line['setup'] = 'paper %d scale %d fit %dx%d portrait %d nopls %d noorient %d' % (
            paper, scale, wide, tall, options >> 1 & 1, options >> 2 & 1, options >> 6 & 1)
        line['bodies'] = body.hex()
    elif rid == 0x0081:
        line['fit'] = 'fitToPage %d' % (struct.unpack_from('<H', body)[0] >> 8 & 1)
        line['wsbool'] = body.hex()
    elif rid in (0x26, 0x27, 0x28, 0x29):
        line.setdefault('margins', []).append('%g' % struct.unpack_from('<d', body)[0])
for sheet in sorted(lines):
    line = lines[sheet]
    print(line.get('setup'), line.get('fit'), 'margins', ' '.join(line.get('margins', [])))
    print(' ', line.get('bodies'), line.get('wsbool'))
)";

std::string XlsPageSetupLine(Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::PageSetup& page = sheet.GetPageSetup();
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    const Spreadsheet::Print::Margins& m = settings.margins;
    std::string line = Utils::ToUtf8(sheet.Name());
    for (const std::int32_t value : {settings.orientation, settings.format, page.Scale(),
                                     static_cast<std::int32_t>(page.FitToPage()), page.FitToPagesWide(),
                                     page.FitToPagesTall(), m.left, m.right, m.top, m.bottom, m.header, m.footer})
        line += " " + std::to_string(value);
    return line + "\n";
}

std::vector<std::string> XlsLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string XlsPageSetupLines(Spreadsheet::Book& book)
{
    std::string lines;
    for (std::uint32_t i = 0; i < book.GetSheets().Count(); ++i)
        lines += XlsPageSetupLine(*book.GetSheets().Item(i));
    return lines;
}

} // namespace

// xlwt's page setups load as its records say (a landscape book prints
// landscape); what the book changes since (the orientation and paper the
// preview's bar sets, VBA's Zoom and FitToPage) the save writes into the
// sheets' Setup and WsBool records, as the records read back and as our
// load reads them again; a sheet left alone keeps its records' bytes.
TEST_F(XlsPageSetupPeers, XlwtPageSetupsLoadAndTheBooksChangesSurviveOurSave)
{
    if (!XlsPeerHasModule("xlwt") || !XlsPeerHasModule("olefile"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-olefile");
    const std::string source = (folder / "setups.xls").string();
    ASSERT_TRUE(XlsPeerPython(folder, kXlsWritePageSetups, source));
    const auto before = XlsPeerPython(folder, kXlsDescribePageSetups, source);
    ASSERT_TRUE(before);
    auto book = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(source), *book);
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_EQ(XlsPageSetupLines(*book), "Wide 1 9 65 0 1 1 250 400 1100 900 200 350\n"
                                        "Fit 0 9 100 1 1 3 300 300 610 370 100 100\n"
                                        "Plain 0 9 100 0 1 1 300 300 610 370 100 100\n"
                                        "Kept 1 5 80 0 1 1 300 300 610 370 100 100\n");

    const auto change = [&book](std::uint32_t index, std::int32_t orientation, std::int32_t paper) {
        Spreadsheet::Sheet& sheet = *book->GetSheets().Item(index);
        Spreadsheet::Print::PageSettings settings = sheet.GetPageSettings();
        settings.orientation = orientation;
        settings.format = paper;
        sheet.SetPageSettings(settings);
        return &sheet.GetPageSetup();
    };
    change(0, 0, 8)->SetScale(120);
    change(1, 0, 9)->SetFitToPage(false);
    Spreadsheet::PageSetup* plain = change(2, 1, 1);
    plain->SetFitToPage(true);
    plain->SetScale(40);
    const std::string target = (folder / "setups-saved.xls").string();
    Xls::CStorage().Save(Utils::DecodeUtf8(target), *book);
    const auto after = XlsPeerPython(folder, kXlsDescribePageSetups, target);
    ASSERT_TRUE(after);
    const std::vector<std::string> was = XlsLines(*before), is = XlsLines(*after);
    ASSERT_EQ(is.size(), 8u) << *after;
    EXPECT_EQ(is[0], "paper 8 scale 120 fit 1x1 portrait 1 nopls 0 noorient 0 fitToPage 0 margins 0.25 0.4 1.1 0.9");
    EXPECT_EQ(is[2], "paper 9 scale 100 fit 1x3 portrait 1 nopls 0 noorient 0 fitToPage 0 margins 0.3 0.3 0.61 0.37");
    EXPECT_EQ(is[4], "paper 1 scale 40 fit 1x1 portrait 0 nopls 0 noorient 0 fitToPage 1 margins 0.3 0.3 0.61 0.37");
    // The record whose members stayed keeps its bytes: Wide's WsBool,
    // Fit's Setup, both of Kept's.
    const auto field = [](const std::string& line, std::size_t n) {
        std::istringstream words(line);
        std::string word;
        for (std::size_t i = 0; i <= n; ++i)
            words >> word;
        return word;
    };
    EXPECT_EQ(field(is[1], 1), field(was[1], 1));
    EXPECT_EQ(field(is[3], 0), field(was[3], 0));
    EXPECT_NE(field(is[3], 1), field(was[3], 1));
    EXPECT_EQ(is[6] + is[7], was[6] + was[7]);

    auto reopened = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(target), *reopened);
    EXPECT_EQ(XlsPageSetupLines(*reopened), "Wide 0 8 120 0 1 1 250 400 1100 900 200 350\n"
                                            "Fit 0 9 100 0 1 3 300 300 610 370 100 100\n"
                                            "Plain 1 1 40 1 1 1 300 300 610 370 100 100\n"
                                            "Kept 1 5 80 0 1 1 300 300 610 370 100 100\n");
}

} // namespace XlsTesting
