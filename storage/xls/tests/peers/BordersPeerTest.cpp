// Cell borders of books xlwt writes, through our load and save, against
// what xlrd reads in the source and in our copy.

#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Color.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Runs books through three steps: a Python script writes one with xlwt, the model loads and saves
// it, and the same script reads source and copy with xlrd. The constructor installs the
// application that the loads need, and both scripts and books live in the run's folder.
class XlsBordersPeers : public ::testing::Test {
protected:
    XlsBordersPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Gives up the reference that new returned. The instance set on the line before keeps the
        // object alive, so the order matters: app is still used below and in the tests.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        // A constructor cannot use the ASSERT macros, which return from the function, so this only
        // records the failure.
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsBordersPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool PythonImports(const std::string& modules)
    {
        // The modules go into one import statement, so the exit status is 0 only if each of them
        // loads. The list stands inside single quotes and must hold none itself.
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        // The empty interpreter path is ruled out first, so no shell is started for a command
        // without a program.
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }
    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "borders", script, arguments);
    }

    Spreadsheet::Application* app;
    // Must stay above folder, whose initializer asks it for the path.
    const PeerTool::CRunFolder made{"brindle-xls-borders"};
    const std::string folder = made.path();
};

// xlwt writes four cells with a left edge and a diagonal line: up (thin,
// red), down (medium, blue), both ways (double, green), and a diagonal
// drawn neither way. The model holds each way's line, and the save writes
// the flags, line and colour xlrd reads in the source.
TEST_F(XlsBordersPeers, DiagonalLinesLoadAndSaveAsXlrdReadsThem)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/diagonals.xls", saved = folder + "/diagonals-saved.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
looks = [(0, 1, 1, 0x0A), (1, 0, 2, 0x0C), (1, 1, 6, 0x11), (0, 0, 5, 0x08)]
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Lines')
    for column, (down, up, line, colour) in enumerate(looks):
        style = xlwt.XFStyle()
        style.borders.left = 1
        style.borders.diag = line
        style.borders.diag_colour = colour
        style.borders.need_diag1 = down
        style.borders.need_diag2 = up
        sheet.write(0, column, 'cell', style)
    book.save(sys.argv[2])
else:
    book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
    sheet = book.sheet_by_index(0)
    for column in range(len(looks)):
        b = book.xf_list[sheet.cell_xf_index(0, column)].border
        shown = b.diag_up or b.diag_down
        print(b.diag_up, b.diag_down, b.diag_line_style if shown else '-',
              b.diag_colour_index if shown else '-', b.left_line_style)
)";
    // The write mode prints nothing, so this checks that the run gave a result at all, not what
    // its text is.
    ASSERT_TRUE(Python(script, "write " + source));
    const std::string expected = "1 0 1 10 1\n0 1 2 12 1\n1 1 6 17 1\n0 0 - - 1\n";
    // Reading the source first fixes what xlrd sees before our code has touched the book; a
    // mismatch here lies in the script or its libraries, not in the load or save.
    ASSERT_EQ(Python(script, "read " + source), expected);

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    using Spreadsheet::BorderElement;
    std::string shown;
    // Four columns, one for each entry of the script's looks.
    for (std::int32_t column = 0; column < 4; ++column) {
        const Spreadsheet::Cell* cell = sheet->FindCell(0, column);
        const Spreadsheet::Style* style = cell ? book->Styles().Item(cell->StyleIndex()) : nullptr;
        const Spreadsheet::Border* border = style ? book->Borders().Item(style->border) : nullptr;
        // An edge can be absent or present with the style None; both mean no line and are shown as
        // "-".
        const auto edge = [](const Spreadsheet::Border::Edge& line) {
            return line && line->Style() != BorderElement::None ? std::to_string(line->Style()) : std::string("-");
        };
        // A cell, style or border that cannot be found adds "none" to the text, so the comparison
        // below reports it instead of a null pointer being followed.
        shown += border ? edge(border->DiagonalUp()) + " " + edge(border->DiagonalDown()) + "\n" : "none\n";
    }
    // The numbers are the model's own styles, not the file's: the double line is 6 in the script
    // and 4 here, while thin and medium are 1 and 2 in both.
    EXPECT_EQ(shown, "1 -\n- 2\n4 4\n- -\n") << "thin up, medium down, double both ways";

    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        // FAIL leaves the test with the error's text, so xlrd is not run on a copy that was never
        // finished.
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python(script, "read " + saved), expected);
}

// Line colours the palette holds only approximately (theme colours with a
// tint, an RGB value) on the four sides and the diagonal of xlwt's cells:
// the save writes the nearest palette entry for readers such as xlrd and
// the exact colour beside it, so the copy opens with the colours the book
// had.
TEST_F(XlsBordersPeers, ThemeAndRgbLineColoursOutliveTheSave)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/coloured.xls", saved = folder + "/coloured-saved.xls";
    // The cells are written with plain thin lines, since the colours under test are set in the
    // model after the load. The reader prints line styles and diagonal flags but no colours,
    // because the palette entries in the copy are only approximations.
    const char* const script = R"(
import sys, xlrd, xlwt
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Lines')
    for column in range(2):
        style = xlwt.XFStyle()
        style.borders.left = style.borders.right = style.borders.top = style.borders.bottom = 1
        style.borders.diag = 1
        style.borders.need_diag1 = style.borders.need_diag2 = 1
        sheet.write(0, column, 'cell', style)
    book.save(sys.argv[2])
else:
    book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
    sheet = book.sheet_by_index(0)
    for column in range(2):
        b = book.xf_list[sheet.cell_xf_index(0, column)].border
        print(b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style, b.diag_up, b.diag_down,
              b.diag_line_style)
)";
    ASSERT_TRUE(Python(script, "write " + source));
    const std::string lines = "1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n";
    ASSERT_EQ(Python(script, "read " + source), lines);
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    using Spreadsheet::BorderElement;
    using Spreadsheet::Color;
    // A1: a theme colour on each side and the diagonal; B1: RGB values no
    // palette entry holds.
    const Color colours[2][5] = {
        {Color::FromTheme(4, 0.5), Color::FromTheme(5, -0.25), Color::FromTheme(6, 0), Color::FromTheme(7, 0.5),
         Color::FromTheme(8, -0.5)},
        {Color::FromRgb(Spreadsheet::MakeColorRef(0x12, 0x34, 0x56)), Color::FromRgb(Spreadsheet::MakeColorRef(0x65, 0x43, 0x21)),
         Color::FromRgb(Spreadsheet::MakeColorRef(0x0F, 0x1E, 0x2D)), Color::FromRgb(Spreadsheet::MakeColorRef(0x3C, 0x4B, 0x5A)),
         Color::FromRgb(Spreadsheet::MakeColorRef(0x69, 0x78, 0x87))}};
    for (std::int32_t column = 0; column < 2; ++column) {
        Spreadsheet::Cell* cell = sheet->FindCell(0, column);
        ASSERT_NE(cell, nullptr);
        // A copy of the book's style, so the change reaches this cell alone and not others that
        // use the same entry.
        Spreadsheet::Style style = *book->Styles().Item(cell->StyleIndex());
        const auto edge = [](const Color& colour) { return Spreadsheet::MakeShared<BorderElement>(BorderElement::Thin, colour); };
        // Starts empty instead of from the loaded border, so each line the cell ends up with is
        // one set here.
        Spreadsheet::Border border;
        border.SetLeft(edge(colours[column][0]));
        border.SetRight(edge(colours[column][1]));
        border.SetTop(edge(colours[column][2]));
        border.SetBottom(edge(colours[column][3]));
        // Both diagonals take the same edge because a BIFF8 cell format has one diagonal line
        // style and colour, with a flag for each way. Two different colours could not both come
        // back.
        const auto diagonal = edge(colours[column][4]);
        border.SetDiagonalUp(diagonal);
        border.SetDiagonalDown(diagonal);
        // The border goes into the book's table before the style does: the style refers to its
        // border by that entry, and FindOrAdd must see the finished style.
        style.SetBorder(book->Borders().FindOrAdd(border));
        cell->SetStyle(book->Styles().FindOrAdd(style), false);
    }
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    // The same text as for the source: new colours must not change a line style or a diagonal
    // flag.
    EXPECT_EQ(Python(script, "read " + saved), lines);

    // The exact colours are checked by loading the copy afresh, so what is compared comes from the
    // saved file and not from the model edited above.
    auto copy = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(copy);
    auto* copied = dynamic_cast<Spreadsheet::Datasheet*>(copy->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(copied, nullptr);
    for (std::int32_t column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        const Spreadsheet::Style* style = copy->Styles().Item(copied->FindCell(0, column)->StyleIndex());
        const Spreadsheet::Border* border = style ? copy->Borders().Item(style->border) : nullptr;
        ASSERT_NE(border, nullptr);
        // Same order as the columns of colours, except that the two diagonals at the end share the
        // fifth colour.
        const Spreadsheet::Border::Edge* edges[] = {&border->Left(), &border->Right(), &border->Top(), &border->Bottom(),
                                                    &border->DiagonalUp(), &border->DiagonalDown()};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // An edge may be empty, so this has to stop the test before the lines below
            // dereference it.
            ASSERT_TRUE(*edges[i]);
            EXPECT_EQ((*edges[i])->Style(), BorderElement::Thin);
            // Indexes 0 to 3 are the sides and match their own colour; 4 and 5 both map to 4. For
            // A1, i = 5 compares the downward diagonal with theme colour 8 at tint -0.5. The
            // nearest palette colour would not pass, as the comparison is with the colour that was
            // set.
            EXPECT_TRUE((*edges[i])->GetColor() == colours[column][i < 4 ? i : 4]);
        }
    }
}

} // namespace
