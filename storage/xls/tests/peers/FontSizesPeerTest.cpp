// Font sizes of books xlwt writes, through our load and save, against what
// xlrd reads in the source and in our copy: the format holds twentieths of
// a point, so half points (10.5) are sizes of their own.

#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Font.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets up an application and a temporary folder, then runs one chain of checks: a Python script
// writes a book, xlrd confirms its heights, our load exposes them as points, and our save is read
// by xlrd again. The source is checked before our load, so a later mismatch comes from our side.
// The fixture's application must be the current instance while books live.
class XlsFontSizesPeers : public ::testing::Test {
protected:
    XlsFontSizesPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // The pointer is still used after this release, so the reference held through SetInstance
        // is what keeps the application alive until the destructor clears it.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsFontSizesPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "sizes", script, arguments);
    }

    Spreadsheet::Application* app;
    // Must stay declared above folder, whose initializer calls made.path(); members are built in
    // declaration order.
    const PeerTool::CRunFolder made{"brindle-xls-font-sizes"};
    const std::string folder = made.path();
};

// xlwt writes four cells in fonts of 210, 170, 220 and 1450 twips (10.5,
// 8.5, 11 and 72.5 points); xlrd's font heights of each cell follow.
TEST_F(XlsFontSizesPeers, HalfPointSizesLoadAndSaveAsXlrdReadsThem)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlrd, xlwt' > /dev/null 2>&1";
    // The empty check comes first, so no shell command runs without an interpreter.
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/sizes.xls", saved = folder + "/sizes-saved.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
heights = [210, 170, 220, 1450]
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Sizes')
    for column, height in enumerate(heights):
        style = xlwt.XFStyle()
        style.font.height = height
        sheet.write(0, column, 'text', style)
    book.save(sys.argv[2])
else:
    book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
    sheet = book.sheet_by_index(0)
    print(' '.join(str(book.font_list[book.xf_list[sheet.cell_xf_index(0, c)].font_index].height)
                   for c in range(len(heights))))
)";
    // Writing prints nothing; the check is that the optional holds a value, even an empty text.
    ASSERT_TRUE(Python(script, "write " + source));
    const std::string expected = "210 170 220 1450\n";
    ASSERT_EQ(Python(script, "read " + source), expected);

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    const double points[] = {10.5, 8.5, 11, 72.5};
    for (std::int32_t column = 0; column < 4; ++column) {
        // A missing cell, style or font ends as a null font, so the one assertion below covers
        // each step.
        const Spreadsheet::Cell* cell = sheet->FindCell(0, column);
        const Spreadsheet::Style* style = cell ? book->Styles().Item(cell->StyleIndex()) : nullptr;
        const Spreadsheet::Font* font = style ? book->Fonts().Item(style->font) : nullptr;
        ASSERT_NE(font, nullptr) << column;
        // Exact comparison works because halves have exact binary forms: 210 / 20 is 10.5 and 1450
        // / 20 is 72.5.
        EXPECT_EQ(font->size, points[column]) << column;
    }

    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python(script, "read " + saved), expected);
}

} // namespace
