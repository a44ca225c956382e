// File > Open of a data file over a changed book: the save question names
// the book by its title; Cancel keeps the changed book and opens nothing;
// Yes saves the book's data file (or a new one the user chooses), which
// File > Open then reads back.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "app/Frame.h"
#include "app/Window.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "platform/FileDialog.h"
#include "platform/tests/PeerTool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace AppTest {
namespace {

constexpr int kOpenDataYes = 6, kOpenDataCancel = 2;
constexpr const char16_t* kOpenDataQuestion = u"File 'Price list' was changed. Do you want to save the changes?";

// The test book with a title, as the packer's books have, and a close
// procedure that keeps the book while its B1 says "keep".
std::string TitledBook()
{
    std::string xml = kBookXml;
    xml.replace(xml.find("serial="), 0, "title=\"Price list\" ");
    xml.replace(xml.rfind("</Book>"), 0,
                "<Project><Modules><ObjectModule name=\"ThisWorkbook\"><Code>"
                "Private Sub Workbook_BeforeClose(Cancel As Boolean)\n"
                "    Cancel = (ThisWorkbook.Sheets(1).Range(&quot;B1&quot;).Value = &quot;keep&quot;)\nEnd Sub\n"
                "</Code><Owner class=\"book\" /></ObjectModule></Modules></Project>");
    return xml;
}

class OpenDataQuestion : public CStartedProgram {
protected:
    void SetUp() override
    {
        CStartedProgram::SetUp();
        folder = std::filesystem::temp_directory_path() / ("brindle-open-data-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
            messages.push_back(request.text);
            return answer;
        });
        Platform::SetFileDialogScript([this](const Platform::FileDialogRequest& request) {
            if (request.save)
                proposed.push_back(request.initialName);
            return std::optional(Utils::DecodeUtf8(request.save ? savedAs : opened));
        });
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", TitledBook()}})));
    }
    void TearDown() override
    {
        Platform::SetFileDialogScript({});
        CStartedProgram::TearDown();
        std::filesystem::remove_all(folder);
    }
    static Quillan::CApplication& Program()
    {
        return static_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance());
    }
    static Spreadsheet::Datasheet& FirstSheet(Spreadsheet::Book& book)
    {
        return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(std::uint32_t{0}));
    }
    static std::u16string A1(Spreadsheet::Book& book)
    {
        const Spreadsheet::Cell* cell = FirstSheet(book).FindCell(0, 0);
        return cell ? std::u16string(cell->Value().ToString()) : std::u16string();
    }
    // Types into A1 of the active book.
    static Spreadsheet::Book& Change(const char16_t* text)
    {
        Spreadsheet::Book& book = *Program().ActiveBook();
        FirstSheet(book).GetCell(0, 0, true)->SetValue(_st_variant(text));
        EXPECT_TRUE(book.IsModified());
        return book;
    }
    std::string Path(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
    int answer = kOpenDataCancel;
    std::string opened, savedAs;
    std::vector<std::u16string> proposed;
};

TEST_F(OpenDataQuestion, CancelKeepsTheChangedBookAndOpensNothing)
{
    // A data file to open.
    opened = Path("data.xml");
    Spreadsheet::Book& book = Change(u"kept");
    ASSERT_TRUE(book.ExportData(Utils::DecodeUtf8(opened)));
    FirstSheet(book).GetCell(0, 0, true)->SetValue(_st_variant(u"typed"));
    ASSERT_TRUE(book.IsModified());

    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(messages, std::vector<std::u16string>{kOpenDataQuestion});
    ASSERT_EQ(Program().GetBooks().Count(), 1u);
    EXPECT_EQ(Program().ActiveBook(), &book);
    EXPECT_TRUE(book.IsModified());
    EXPECT_EQ(A1(book), u"typed");
    ASSERT_NE(Quillan::CFrames::Main(), nullptr);
    ASSERT_NE(Quillan::CFrames::Main()->AttachedWindow(), nullptr);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), &book);

    // Quitting still asks.
    messages.clear();
    EXPECT_FALSE(Quillan::CFrames::Main()->RequestClose());
    EXPECT_EQ(messages, std::vector<std::u16string>{kOpenDataQuestion});
}

// No to the question closes the book for the file; its close procedure
// keeping it keeps it shown, as it was, and opens nothing.
TEST_F(OpenDataQuestion, ABookItsCloseProcedureKeepsStaysShownAndOpensNothing)
{
    opened = Path("data.xml");
    Spreadsheet::Book& book = Change(u"in the file");
    ASSERT_TRUE(book.ExportData(Utils::DecodeUtf8(opened)));
    FirstSheet(book).GetCell(0, 0, true)->SetValue(_st_variant(u"typed"));
    FirstSheet(book).GetCell(0, 1, true)->SetValue(_st_variant(u"keep"));
    answer = 7;
    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(messages, std::vector<std::u16string>{kOpenDataQuestion});
    ASSERT_EQ(Program().GetBooks().Count(), 1u);
    EXPECT_EQ(Program().ActiveBook(), &book);
    EXPECT_EQ(A1(book), u"typed");
    ASSERT_NE(Quillan::CFrames::Main(), nullptr);
    ASSERT_NE(Quillan::CFrames::Main()->AttachedWindow(), nullptr);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), &book);

    // Once the procedure lets it go, the same answer opens the file.
    FirstSheet(book).GetCell(0, 1, true)->SetValue(_st_variant(u""));
    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(A1(*Program().ActiveBook()), u"in the file");
    EXPECT_EQ(Program().GetBooks().Count(), 1u);
}

TEST_F(OpenDataQuestion, YesSavesTheDataFileTheBookWasOpenedFromAndOpenReadsItBack)
{
    opened = Path("data.xml");
    Spreadsheet::Book& first = Change(u"first");
    ASSERT_TRUE(first.ExportData(Utils::DecodeUtf8(opened)));
    Program().ExecuteShellCommand(u"OpenData");
    ASSERT_EQ(A1(*Program().ActiveBook()), u"first");

    Change(u"second");
    answer = kOpenDataYes;
    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(messages, std::vector<std::u16string>{kOpenDataQuestion});
    Spreadsheet::Book& reopened = *Program().ActiveBook();
    EXPECT_EQ(A1(reopened), u"second");
    EXPECT_EQ(reopened.DataFilePath(), Utils::DecodeUtf8(opened));
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(Program().GetBooks().Count(), 1u);
}

TEST_F(OpenDataQuestion, YesSavesANewDataFileChosenInTheDialog)
{
    opened = Path("data.xml");
    savedAs = Path("new.xml");
    Spreadsheet::Book& book = Change(u"old");
    ASSERT_TRUE(book.ExportData(Utils::DecodeUtf8(opened)));
    book.SetDataFilePath(u"");
    Change(u"new");
    answer = kOpenDataYes;
    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(messages, std::vector<std::u16string>{kOpenDataQuestion});
    EXPECT_EQ(A1(*Program().ActiveBook()), u"old");
    // The chooser proposes a data file named after the book, not the
    // program file's folder.
    EXPECT_EQ(proposed, std::vector<std::u16string>{u"Price list.xml"});

    // The file the question saved opens as a data file with the change.
    opened = savedAs;
    Program().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(A1(*Program().ActiveBook()), u"new");
    EXPECT_EQ(messages.size(), 1u) << Utils::ToUtf8(messages.back());
}

// XML that is not a data file of this book: another program's spreadsheet
// (gnumeric's own uncompressed XML, made by ssconvert) and a drawing. Open
// refuses it before the changed book is asked about or closed, the caption
// never names it, and Save of the data asks where to write instead of
// overwriting it.
TEST_F(OpenDataQuestion, AnotherProgramsXmlIsRefusedAndNeverOverwritten)
{
    if (std::system("command -v ssconvert > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("gnumeric");
    const std::string csv = Path("values.csv"), sheet = Path("sheet.xml"), drawing = Path("drawing.xml");
    std::ofstream(csv) << "1,2\n3,4\n";
    ASSERT_EQ(std::system(("ssconvert -T Gnumeric_XmlIO:sax:0 '" + csv + "' '" + sheet + "' > /dev/null 2>&1").c_str()), 0);
    std::ofstream(drawing) << "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                              "height=\"10\"><rect width=\"5\" height=\"5\"/></svg>";
    const auto contents = [](const std::string& path) {
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        return bytes.str();
    };
    for (const std::string& foreign : {sheet, drawing}) {
        SCOPED_TRACE(foreign);
        const std::string before = contents(foreign);
        ASSERT_FALSE(before.empty());
        const std::u16string typed = Utils::DecodeUtf8("typed over " + foreign);
        Spreadsheet::Book& book = Change(typed.c_str());
        book.SetDataFilePath(u"");
        opened = foreign;
        messages.clear();
        answer = kOpenDataYes; // were the book asked about, it would be saved and closed
        Program().ExecuteShellCommand(u"OpenData");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(u"created by another application"), std::u16string::npos)
            << Utils::ToUtf8(messages[0]);
        EXPECT_EQ(messages[0].find(u"save the changes"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
        // The changed book is still the one shown, with nothing of the file.
        ASSERT_EQ(Program().GetBooks().Count(), 1u);
        EXPECT_EQ(Program().ActiveBook(), &book);
        EXPECT_EQ(A1(book), typed);
        EXPECT_TRUE(book.IsModified());
        EXPECT_EQ(book.DataFilePath(), u"");
        ASSERT_NE(Quillan::CFrames::Main(), nullptr);
        EXPECT_EQ(Quillan::CFrames::Main()->Caption().find(Utils::DecodeUtf8(foreign)), std::u16string::npos);
        // Save of the data goes to the file the user chooses now.
        savedAs = Path("chosen.xml");
        Program().ExecuteShellCommand(u"SaveData");
        EXPECT_EQ(contents(foreign), before);
        EXPECT_EQ(book.DataFilePath(), Utils::DecodeUtf8(savedAs));
    }
}

// File > Open in the frame of a second book acts on that book: the program's
// data file is not one of that book's, so it is refused before that book is
// asked anything, and the program's own changed book keeps the main frame,
// its typing and its question at quitting.
TEST_F(OpenDataQuestion, OpenInASecondBooksFrameLeavesTheProgramsChangedBook)
{
    opened = Path("data.xml");
    Spreadsheet::Book& own = Change(u"saved");
    ASSERT_TRUE(own.ExportData(Utils::DecodeUtf8(opened)));
    Change(u"typed");
    const std::string secondPath = Path("second.xml");
    std::string second = kBookXml;
    second.replace(second.find("app-test-0001"), 13, "app-test-0002");
    std::ofstream(secondPath) << second;
    Spreadsheet::Book* other = Program().OpenBook(Utils::DecodeUtf8(secondPath));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, &own);
    FirstSheet(*other).GetCell(0, 0, true)->SetValue(_st_variant(u"its own"));
    ASSERT_EQ(other->GetWindows().Count(), 1u);
    auto* window = dynamic_cast<Quillan::CWindow*>(other->GetWindows().Item(0u).Get());
    ASSERT_TRUE(window && window->Frame());
    ASSERT_NE(window->Frame(), Quillan::CFrames::Main());
    // Its own window is made active, as a click in the frame would; the
    // command goes by the frame all the same.
    own.GetWindows().Item(0u)->Activate();
    messages.clear();
    answer = 7;
    window->Frame()->OnControlCommand(u"RB.Open");
    // Only the refusal: no question about the second book for a file it
    // will not take, and the second book keeps what it had.
    ASSERT_EQ(messages.size(), 1u) << Utils::ToUtf8(messages.back());
    EXPECT_NE(messages[0].find(u"could not be loaded"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
    EXPECT_EQ(messages[0].find(u"save the changes"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
    ASSERT_NE(Program().GetBooks().IndexOf(other), Utils::Invalid<unsigned>);
    EXPECT_EQ(A1(*other), u"its own");
    ASSERT_NE(Program().GetBooks().IndexOf(&own), Utils::Invalid<unsigned>);
    EXPECT_TRUE(own.IsModified());
    EXPECT_EQ(A1(own), u"typed");
    ASSERT_NE(Quillan::CFrames::Main()->AttachedWindow(), nullptr);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), &own);

    messages.clear();
    answer = kOpenDataCancel;
    EXPECT_FALSE(Quillan::CFrames::Main()->RequestClose());
    EXPECT_NE(std::find(messages.begin(), messages.end(), std::u16string(kOpenDataQuestion)), messages.end());
}

} // namespace
} // namespace AppTest
