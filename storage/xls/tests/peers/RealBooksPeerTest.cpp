// Books python3-xlwt writes, loaded through our storage and saved by it:
// python3-xlrd reads the same colours, bold fonts and values from our copy
// as from the original. A missing tool skips the test.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "workbook/Factory.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

class XlsRealBookPeers : public ::testing::Test {
protected:
    XlsRealBookPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        folder = ::testing::TempDir() + "xls-real-books-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
    }
    ~XlsRealBookPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool HasModules()
    {
        const std::string command = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
        return std::string(XLS_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
    }

    // The script's standard output; nullopt (and a failure) when it failed.
    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        const std::string scriptPath = folder + "/peer.py", outputPath = folder + "/peer.out";
        std::ofstream(scriptPath) << script;
        const int status = std::system(
            (std::string(XLS_PEER_PYTHON) + " " + scriptPath + " " + arguments + " > " + outputPath + " 2>&1").c_str());
        std::stringstream output;
        output << std::ifstream(outputPath).rdbuf();
        if (status != 0) {
            ADD_FAILURE() << "python failed: " << output.str();
            return std::nullopt;
        }
        return output.str();
    }

    // Loads the file through our storage and saves it to target; the
    // failure text, empty on success.
    std::u16string LoadAndSave(const std::string& source, const std::string& target) const
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage storage;
        try {
            storage.Load(Utils::DecodeUtf8(source), *book);
            book->SetFullPath(Utils::DecodeUtf8(source));
            storage.Save(Utils::DecodeUtf8(target), *book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }

    Spreadsheet::Application* app;
    std::string folder;
};

// Each cell's value, font (bold, colour), fill and border colours as xlrd
// reads them, colours as RGB through the book's palette.
const char* const kXlsCellFormats = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
def rgb(index):
    return '%s' % (book.colour_map.get(index),)
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            b = xf.border
            print(sheet.name, r, c, repr(cell.value),
                  'font', font.bold, font.weight, rgb(font.colour_index),
                  'fill', xf.background.fill_pattern, rgb(xf.background.pattern_colour_index),
                  'border', b.left_line_style, rgb(b.left_colour_index), b.bottom_line_style,
                  rgb(b.bottom_colour_index))
)";

TEST_F(XlsRealBookPeers, ColoursAndBoldSurviveOurSave)
{
    if (!HasModules())
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/colours.xls", saved = folder + "/colours-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Colours')
styles = [
    'pattern: pattern solid, fore_colour white',
    'pattern: pattern solid, fore_colour yellow; font: colour red',
    'font: bold on, colour blue',
    'font: bold on',
    'borders: left thin, bottom medium, left_colour green, bottom_colour red',
    'font: colour dark_green; pattern: pattern solid, fore_colour light_turquoise',
]
for row, text in enumerate(styles):
    sheet.write(row, 0, 'cell %d' % row, xlwt.easyxf(text))
    sheet.write(row, 1, row * 1.5, xlwt.easyxf(text))
book.save(sys.argv[1])
)", source));
    const auto before = Python(kXlsCellFormats, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(kXlsCellFormats, saved), before);
}

// gnumeric writes its own palette: fills, fonts and borders in colours
// that are not the default entries.
TEST_F(XlsRealBookPeers, SsconvertPalettesSurviveOurSave)
{
    if (!HasModules() || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and gnumeric");
    const std::string styled = folder + "/styled.xlsx", source = folder + "/palette.xls",
                      saved = folder + "/palette-ours.xls";
    ASSERT_TRUE(Python(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Palette'
colours = ['FFFFFF', '123456', 'C0FFEE', 'FF8000', '7F3F9F', 'E0E0E0']
for row, colour in enumerate(colours, start=1):
    cell = sheet.cell(row, 1, 'cell %d' % row)
    cell.fill = PatternFill('solid', fgColor='FF' + colour)
    cell.font = Font(bold=row % 2 == 0, color='FF' + colours[-row])
    cell.border = Border(left=Side('thin', color='FF' + colours[row % len(colours)]))
book.save(sys.argv[1])
)", styled));
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) + " " + styled + " " + source + " > /dev/null 2>&1").c_str()),
              0);
    const auto before = Python(kXlsCellFormats, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(LoadAndSave(source, saved), u"");
    EXPECT_EQ(Python(kXlsCellFormats, saved), before);
}

} // namespace
