// The save reads the book's file again for the records it keeps (drawings,
// charts, records it has no place for), through the file the book holds open
// since the load: a file another program wrote into since the open is
// refused, never mixed into the book; one deleted, renamed or replaced by
// another file at its path still gives the save; a file the save itself
// wrote is the book's own.

#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace {

class XlsReplacedSource : public ::testing::Test {
protected:
    XlsReplacedSource()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsReplacedSource() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }
    std::optional<std::string> Python(const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "replaced", kScript, arguments);
    }
    // The save's message; empty when it saved.
    static std::string Save(Spreadsheet::Book& book, const std::string& path)
    {
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(path), book);
        } catch (const Serialization::CException& error) {
            return Utils::ToUtf8(error.Message());
        }
        return {};
    }

    // Two books xlwt writes, each with a picture (a drawing) at its own
    // cell and its own text in A1; "read" prints A1 and the picture's
    // anchor cell as xlrd reads them.
    static constexpr const char* kScript = R"(
import sys, struct, xlwt, xlrd
def bitmap(path, colour):
    width = height = 4
    row = bytes(colour) * width
    pixels = row * height
    header = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open(path, 'wb').write(header + info + pixels)
def write(path, text, row, col, picture):
    bitmap(picture, [200, 30, 30])
    book = xlwt.Workbook()
    sheet = book.add_sheet('Data')
    sheet.write(0, 0, text)
    sheet.insert_bitmap(picture, row, col)
    book.save(path)
if sys.argv[1] == 'write':
    write(sys.argv[2], 'first', 2, 1, sys.argv[4])
    write(sys.argv[3], 'other', 9, 6, sys.argv[4])
else:
    book = xlrd.open_workbook(sys.argv[2])
    print(book.sheet_by_index(0).cell_value(0, 0))
)";

    static Spreadsheet::Datasheet& Sheet(Spreadsheet::Book& book)
    {
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-replaced"};
    const std::string folder = made.path();
};

TEST_F(XlsReplacedSource, AFileReplacedSinceTheOpenIsRefusedAndOneSavedInPlaceIsNot)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string first = folder + "/first.xls", other = folder + "/other.xls", target = folder + "/saved.xls";
    ASSERT_TRUE(Python("write " + first + " " + other + " " + folder + "/picture.bmp"));

    // Saved in place twice: each save reads the file the last one wrote.
    {
        auto book = XlsPeers::LoadCalculated(*app, first);
        ASSERT_TRUE(book);
        EXPECT_EQ(Save(*book, first), "");
        EXPECT_EQ(Save(*book, first), "");
        EXPECT_EQ(Save(*book, target), "");
        EXPECT_EQ(Python("read " + target), "first\n");
        std::filesystem::remove(target);
    }

    auto book = XlsPeers::LoadCalculated(*app, first);
    ASSERT_TRUE(book);
    // Another program puts its book in the file's place.
    std::filesystem::copy_file(other, first, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Save(*book, target), "The file '" + first +
                                       "' was changed by another program after the book was opened; saving it "
                                       "would mix that file's contents into this book. The book was not saved.");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Python("read " + first), "other\n") << "the replacement stays as it was";
}

// A book saved under another name is that file's from then on: saved there
// again it is not taken for a file another program replaced, and a file
// replaced there is still refused.
TEST_F(XlsReplacedSource, ASaveUnderAnotherNameMakesThatFileTheBooks)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string first = folder + "/first.xls", other = folder + "/other.xls", renamed = folder + "/renamed.xls";
    ASSERT_TRUE(Python("write " + first + " " + other + " " + folder + "/picture.bmp"));

    auto book = XlsPeers::LoadCalculated(*app, first);
    ASSERT_TRUE(book);
    // Saved as another file, then in place there (as Save As and Save do).
    EXPECT_EQ(Save(*book, renamed), "");
    book->SetFullPath(Utils::DecodeUtf8(renamed));
    EXPECT_EQ(Save(*book, renamed), "");
    EXPECT_EQ(Python("read " + renamed), "first\n");
    std::filesystem::copy_file(other, renamed, std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(Save(*book, renamed).find("was changed by another program"), std::string::npos);
    EXPECT_EQ(Python("read " + renamed), "other\n");
}

static std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What happens to the book's file after the open, and where the book is then
// saved: in place (the user's Save) or under a new name (Save As). The
// user's edit and the records kept from the file (the picture) are saved
// whatever is at the path now; only a file written into is refused.
TEST_F(XlsReplacedSource, AFileGoneOrReplacedSinceTheOpenStillTakesTheEditedBook)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    namespace fs = std::filesystem;
    const std::string first = folder + "/first.xls", other = folder + "/other.xls";
    const std::string picture = folder + "/picture.bmp";
    struct Case {
        const char* name;
        std::function<void(const std::string& source)> after;
        bool inPlace;
        bool refused;
    };
    const Case cases[] = {
        {"deleted, saved in place", [](const std::string& f) { fs::remove(f); }, true, false},
        {"deleted, saved as", [](const std::string& f) { fs::remove(f); }, false, false},
        {"renamed, saved in place", [](const std::string& f) { fs::rename(f, f + ".moved"); }, true, false},
        {"renamed, saved as", [](const std::string& f) { fs::rename(f, f + ".moved"); }, false, false},
        {"another file renamed into its place, saved as",
         [&](const std::string& f) {
             fs::copy_file(other, f + ".new");
             fs::rename(f + ".new", f);
         },
         false, false},
        // Saved in place it would write over the other program's file.
        {"another file renamed into its place, saved in place",
         [&](const std::string& f) {
             fs::copy_file(other, f + ".new");
             fs::rename(f + ".new", f);
         },
         true, true},
        {"the same file opened as another book, edited and saved in place",
         [&](const std::string& f) {
             auto twin = XlsPeers::LoadCalculated(*app, f);
             ASSERT_TRUE(twin);
             Sheet(*twin).FindCell(0, 0)->SetValue(_st_variant(u"other"));
             ASSERT_EQ(Save(*twin, f), "");
         },
         true, true},
        // The same bytes put back by a rename (a tool that saves through a
        // new file) are the book's own.
        {"its own bytes renamed into its place, saved in place",
         [&](const std::string& f) {
             fs::copy_file(f, f + ".new");
             fs::rename(f + ".new", f);
         },
         true, false},
        // Root reads it anyway; anyone else through the file held open.
        {"made unreadable", [](const std::string& f) { fs::permissions(f, fs::perms::none); }, false, false},
        {"written into in place",
         [&](const std::string& f) { fs::copy_file(other, f, fs::copy_options::overwrite_existing); }, false, true},
    };
    // The save of the same edit from a file left alone: every case that saves
    // writes these very bytes.
    ASSERT_TRUE(Python("write " + first + " " + other + " " + picture));
    std::string expected;
    {
        auto book = XlsPeers::LoadCalculated(*app, first);
        ASSERT_TRUE(book);
        Sheet(*book).FindCell(0, 0)->SetValue(_st_variant(u"edited"));
        ASSERT_EQ(Save(*book, folder + "/expected.xls"), "");
        expected = FileBytes(folder + "/expected.xls");
        ASSERT_FALSE(expected.empty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder + "/case");
        fs::create_directory(folder + "/case");
        const std::string source = folder + "/case/book.xls", target = folder + "/case/saved.xls";
        ASSERT_TRUE(Python("write " + source + " " + other + " " + picture));
        auto book = XlsPeers::LoadCalculated(*app, source);
        ASSERT_TRUE(book);
        Sheet(*book).FindCell(0, 0)->SetValue(_st_variant(u"edited"));
        c.after(source);
        const std::string saved = c.inPlace ? source : target;
        const std::string message = Save(*book, saved);
        if (c.refused) {
            EXPECT_NE(message.find("was changed by another program"), std::string::npos) << message;
            EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(Python("read " + source), "other\n") << "the other program's file stays as it was";
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(Python("read " + saved), "edited\n");
        EXPECT_TRUE(FileBytes(saved) == expected) << "the save differs from one of the file left alone";
        // Saved again there (the book takes a Save As's name, as the frame
        // and VBA give it): the file just written is the book's own.
        book->SetFullPath(Utils::DecodeUtf8(saved));
        Sheet(*book).GetCell(0, 1, true)->SetValue(_st_variant(u"again"));
        EXPECT_EQ(Save(*book, saved), "");
        EXPECT_EQ(Python("read " + saved), "edited\n");
    }
}

} // namespace
