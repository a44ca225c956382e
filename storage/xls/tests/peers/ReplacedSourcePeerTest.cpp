// The save reads the book's file again for the records it keeps (drawings,
// charts, records it has no place for): a file another program put in its
// place since the open is refused, never mixed into the book; a file the
// save itself wrote in place is the book's own.

#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "model/Book.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
// replaced there is still refused. A book whose file is gone is refused,
// the target left as it was.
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

    // The book's file deleted since the open.
    auto gone = XlsPeers::LoadCalculated(*app, first);
    ASSERT_TRUE(gone);
    std::filesystem::remove(first);
    EXPECT_NE(Save(*gone, renamed), "");
    EXPECT_EQ(Python("read " + renamed), "other\n");
}

} // namespace
