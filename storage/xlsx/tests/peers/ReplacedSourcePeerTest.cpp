// The save reads the book's package again for the parts it does not model
// (drawings, charts and the rest): a file another program put in its place
// since the open is refused, never mixed into the book; a file the save
// itself wrote in place is the book's own.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace XlsxTest {

namespace {

// Two books openpyxl writes, each with its own text in A1 and a chart of its
// own title; "read" prints A1 as openpyxl reads it and the titles of the
// package's charts.
const char* const kReplacedSourceBooks = R"py(
import re, sys, zipfile, openpyxl
from openpyxl.chart import BarChart, Reference
def write(path, text):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws['A1'] = text
    for i in range(3):
        ws.cell(row=i + 2, column=1, value=i + 1)
    chart = BarChart()
    chart.title = text + ' chart'
    chart.add_data(Reference(ws, min_col=1, min_row=2, max_row=4))
    ws.add_chart(chart, 'C3')
    wb.save(path)
if sys.argv[1] == 'write':
    write(sys.argv[2], 'first')
    write(sys.argv[3], 'other')
else:
    print(openpyxl.load_workbook(sys.argv[2]).active['A1'].value)
    with zipfile.ZipFile(sys.argv[2]) as z:
        for name in sorted(z.namelist()):
            if name.startswith('xl/charts/chart'):
                for title in re.findall(rb'<a:t>([^<]*)</a:t>', z.read(name)):
                    print(title.decode())
)py";

class XlsxReplacedSource : public CXlsxFixture {
protected:
    static bool HasOpenpyxl()
    {
        const std::string python = XLSX_PEER_PYTHON;
        return !python.empty() && std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) == 0;
    }
    std::optional<std::string> Python(const std::string& arguments) const
    {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "replaced", kReplacedSourceBooks, arguments);
    }
    std::string Read(const std::u16string& path) const { return Python("read " + Utils::ToUtf8(path)).value_or("?"); }
    std::string SaveText(Spreadsheet::Book& book, const std::u16string& target)
    {
        return Utils::ToUtf8(Save(book, target));
    }
};

TEST_F(XlsxReplacedSource, AFileReplacedSinceTheOpenIsRefusedAndOneSavedInPlaceIsNot)
{
    if (!HasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::u16string first = PathOf("first.xlsx"), other = PathOf("other.xlsx"), target = PathOf("saved.xlsx");
    ASSERT_TRUE(Python("write " + Utils::ToUtf8(first) + " " + Utils::ToUtf8(other)));

    // Saved in place twice: each save reads the file the last one wrote.
    {
        auto book = LoadFile(first);
        EXPECT_EQ(SaveText(*book, first), "");
        EXPECT_EQ(SaveText(*book, first), "");
        EXPECT_EQ(SaveText(*book, target), "");
        EXPECT_EQ(Read(target), "first\nfirst chart\n");
        std::filesystem::remove(Utils::ToUtf8(target));
    }

    auto book = LoadFile(first);
    // Another program puts its book in the file's place.
    std::filesystem::copy_file(Utils::ToUtf8(other), Utils::ToUtf8(first),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(SaveText(*book, target), "The file '" + Utils::ToUtf8(first) +
                                           "' was changed by another program after the book was opened; saving it "
                                           "would mix that file's contents into this book. The book was not saved.");
    EXPECT_FALSE(std::filesystem::exists(Utils::ToUtf8(target)));
    EXPECT_EQ(Read(first), "other\nother chart\n") << "the replacement stays as it was";
}

// A book saved under another name is that file's from then on: saved there
// again it is not taken for a file another program replaced, and a file
// replaced there is still refused.
TEST_F(XlsxReplacedSource, ASaveUnderAnotherNameMakesThatFileTheBooks)
{
    if (!HasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::u16string first = PathOf("first.xlsx"), other = PathOf("other.xlsx"), renamed = PathOf("renamed.xlsx");
    ASSERT_TRUE(Python("write " + Utils::ToUtf8(first) + " " + Utils::ToUtf8(other)));

    auto book = LoadFile(first);
    // Saved as another file, then in place there (as Save As and Save do).
    EXPECT_EQ(SaveText(*book, renamed), "");
    book->SetFullPath(renamed);
    EXPECT_EQ(SaveText(*book, renamed), "");
    EXPECT_EQ(Read(renamed), "first\nfirst chart\n");
    std::filesystem::copy_file(Utils::ToUtf8(other), Utils::ToUtf8(renamed),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(SaveText(*book, renamed).find("was changed by another program"), std::string::npos);
    EXPECT_EQ(Read(renamed), "other\nother chart\n");
}

// What happens to the book's file after the open, and where the book is then
// saved: in place or under a new name. The parts kept from the package (the
// chart) come from the file the book holds open since the load, whatever is
// at the path now; a file written into is refused, and so is a save in
// place over a different file another program put there.
TEST_F(XlsxReplacedSource, AFileGoneOrReplacedSinceTheOpenStillTakesTheBook)
{
    if (!HasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    namespace fs = std::filesystem;
    const std::string other = Utils::ToUtf8(PathOf("other.xlsx"));
    struct Case {
        const char* name;
        std::function<void(const std::string& source)> after;
        bool inPlace;
        bool refused;
    };
    const Case cases[] = {
        {"deleted, saved in place", [](const std::string& f) { fs::remove(f); }, true, false},
        {"deleted, saved as", [](const std::string& f) { fs::remove(f); }, false, false},
        {"renamed, saved as", [](const std::string& f) { fs::rename(f, f + ".moved"); }, false, false},
        {"another file renamed into its place, saved as",
         [&](const std::string& f) {
             fs::copy_file(other, f + ".new");
             fs::rename(f + ".new", f);
         },
         false, false},
        {"another file renamed into its place, saved in place",
         [&](const std::string& f) {
             fs::copy_file(other, f + ".new");
             fs::rename(f + ".new", f);
         },
         true, true},
        {"the same file opened as another book and saved in place",
         [&](const std::string& f) {
             auto twin = LoadFile(Utils::DecodeUtf8(f));
             dynamic_cast<Spreadsheet::Datasheet*>(twin->GetSheets().Item(std::uint32_t{0}))
                 ->FindCell(0, 0)
                 ->SetValue(_st_variant(u"other"));
             ASSERT_EQ(SaveText(*twin, Utils::DecodeUtf8(f)), "");
         },
         true, true},
        {"written into in place",
         [&](const std::string& f) { fs::copy_file(other, f, fs::copy_options::overwrite_existing); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder + "/case");
        fs::create_directory(folder + "/case");
        const std::string source = folder + "/case/book.xlsx", target = folder + "/case/saved.xlsx";
        ASSERT_TRUE(Python("write " + source + " " + other));
        auto book = LoadFile(Utils::DecodeUtf8(source));
        c.after(source);
        const std::string saved = c.inPlace ? source : target;
        const std::string message = SaveText(*book, Utils::DecodeUtf8(saved));
        if (c.refused) {
            EXPECT_NE(message.find("was changed by another program"), std::string::npos) << message;
            EXPECT_FALSE(fs::exists(target));
            EXPECT_NE(Read(Utils::DecodeUtf8(source)).find("other\n"), std::string::npos)
                << "the other file stays as it was";
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(Read(Utils::DecodeUtf8(saved)), "first\nfirst chart\n");
        // Saved again there: the file just written is the book's own.
        book->SetFullPath(Utils::DecodeUtf8(saved));
        EXPECT_EQ(SaveText(*book, Utils::DecodeUtf8(saved)), "");
        EXPECT_EQ(Read(Utils::DecodeUtf8(saved)), "first\nfirst chart\n");
    }
}

} // namespace

} // namespace XlsxTest
