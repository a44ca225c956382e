// Every committed .xlsx book of the storage's tests (the package fuzz seeds)
// loaded, saved and loaded again: the reloaded book has the same cells,
// formula texts, names, merges and colours, and openpyxl reads each saved
// copy of a book it reads with the same sheets, cells, merges and names.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "workbook/tests/BookDigest.h"

#include "foundation/Utf.h"
#include "platform/tests/PeerTool.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace XlsxTest {

namespace {

bool XlsxRoundTripHasOpenpyxl()
{
    const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

} // namespace

class XlsxRoundTrips : public CXlsxFixture {};

TEST_F(XlsxRoundTrips, CommittedBooksSurviveLoadAndSave)
{
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(XLSX_ROUND_TRIP_BOOKS))
        if (entry.path().extension() == ".xlsx")
            sources.push_back(entry.path().string());
    std::sort(sources.begin(), sources.end());
    ASSERT_GE(sources.size(), 5u);
    std::string pairs;
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(messages->front());
        const std::string saved = folder + "/" + std::filesystem::path(source).filename().string();
        ASSERT_EQ(Save(*book, Utils::DecodeUtf8(saved)), u"");
        auto again = LoadFile(Utils::DecodeUtf8(saved));
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(messages->front());
        EXPECT_EQ(BookDigest::Differences(*book, *again), std::vector<std::string>{});
        pairs += " " + source + " " + saved;
    }
    if (!XlsxRoundTripHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // Sheets, each cell's value (a formula as its text) and the defined
    // names, as openpyxl reads the source and our copy.
    const std::string script = folder + "/round-trip.py", output = folder + "/round-trip.out";
    std::ofstream(script) << R"(
import sys, warnings, openpyxl
warnings.simplefilter('ignore')
def describe(path):
    book = openpyxl.load_workbook(path)
    names = getattr(book.defined_names, 'definedName', None)
    if names is None:
        names = list(book.defined_names.values()) + [d for s in book.worksheets for d in s.defined_names.values()]
    lines = [repr(sorted((d.name, str(d.localSheetId), d.attr_text) for d in names))]
    for sheet in book.worksheets:
        lines.append(sheet.title)
        lines.extend('%s %r' % (cell.coordinate, cell.value) for row in sheet.iter_rows() for cell in row
                     if cell.value is not None)
        lines.append(repr(sorted(str(r) for r in sheet.merged_cells.ranges)))
    return lines
arguments = sys.argv[1:]
for source, saved in zip(arguments[::2], arguments[1::2]):
    # Most of these books are written by hand for our reader's tests, in
    # shapes openpyxl does not take; those it reads, it reads from our copy.
    try:
        theirs = describe(source)
    except Exception:
        continue
    ours = describe(saved)
    if theirs != ours:
        print(source, [line for line in ours if line not in theirs], [line for line in theirs if line not in ours])
print('done')
)";
    const int status = std::system((std::string(XLSX_PEER_PYTHON) + " " + script + pairs + " > " + output + " 2>&1").c_str());
    std::stringstream read;
    read << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << read.str();
    EXPECT_EQ(read.str(), "done\n");
}

} // namespace XlsxTest
