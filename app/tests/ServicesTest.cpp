// The application's services: file choosers, message and input boxes,
// links into open books, timed procedures and the VBA error report.

#include "AppTestSupport.h"
#include "tools/tests/DialogTestSupport.h"

#include "app/Application.h"
#include "app/InputBoxDialog.h"
#include "app/VbaErrorDialog.h"

#include "controls/ControlVba.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Factory.h"
#include "model/HyperlinkLauncher.h"
#include "model/OleObject.h"
#include "model/vba/Buttons.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaError.h"
#include "platform/Clipboard.h"
#include "platform/FileDialog.h"
#include "platform/HeadlessWindow.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace AppTest;

// Exercises the application's services with everything outside the program replaced by scripts.
// Services casts the one Application instance to the application's class, so it may be used only
// while the program is started. The tests swap in file dialog and message scripts, a virtual
// clock, a clipboard and link openers, call a service, and check what these recorded. Such hooks
// often capture a test's local variables by reference, so they have to be cleared before anything
// can call them after the test. Input box and error dialog tests use scripted windows alone and
// need no started program.
Quillan::CApplication& Services() { return static_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance()); }

TEST(FileFilterText, VbaFormsBecomeChooserFilters)
{
    // An empty filter becomes the one for all files. Commas turn into bars, the blank after a
    // comma goes, and a closing || already present is not doubled. Patterns joined by semicolons
    // stay together.
    const struct {
        const char16_t* given;
        const char16_t* expected;
    } cases[] = {
        {u"", u"All Files (*.*)|*.*||"},
        {u"Text (*.txt), *.txt", u"Text (*.txt)|*.txt||"},
        {u"A,*.a||", u"A|*.a||"},
        {u"A,*.a,B,*.b;*.c", u"A|*.a|B|*.b;*.c||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quillan::ConvertFileFilter(c.given), c.expected);
    // A has two patterns and is split at the semicolon. B has none and is dropped, so one entry
    // remains.
    const auto entries = Platform::ParseFileFilter(u"A|*.a;*.b|B||");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].patterns, (std::vector<std::u16string>{u"*.a", u"*.b"}));
}

class ServicesTest : public CStartedProgram {
protected:
    void SetUp() override
    {
        CStartedProgram::SetUp();
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        // The link and data tests below work with the active window and the active book.
        book->Activate();
    }
    void TearDown() override
    {
        // The script may hold references to locals of a test body that has already returned, so it
        // goes before the program is shut down.
        Platform::SetFileDialogScript({});
        CStartedProgram::TearDown();
    }
    Spreadsheet::Book* book = nullptr;
};

TEST_F(ServicesTest, FileChoosersGetTheConvertedFilterAndAnswerFalseOnCancel)
{
    std::vector<Platform::FileDialogRequest> asked;
    std::optional<std::u16string> answer;
    // Refers to answer, so setting answer later changes what the next dialog gives back. While it
    // is empty, the dialog counts as cancelled.
    Platform::SetFileDialogScript([&](const Platform::FileDialogRequest& request) {
        asked.push_back(request);
        return answer;
    });
    _st_variant chosen = Services().GetOpenFilename(u"Text (*.txt), *.txt", 1, u"Pick", u"", false);
    // A cancel has to be a Boolean False and not an empty text, as VBA code tests for it.
    ASSERT_EQ(chosen.Type(), VariantType::Boolean);
    EXPECT_EQ(chosen, _st_variant(false));
    answer = u"/tmp/a b.txt";
    chosen = Services().GetSaveAsFilename(u"out.txt", u"", Utils::Invalid<unsigned>, u"", u"");
    ASSERT_TRUE(chosen.IsString());
    EXPECT_EQ(std::u16string(chosen.GetString()), u"/tmp/a b.txt");
    // One request for each of the two calls.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].filter, u"Text (*.txt)|*.txt||");
    EXPECT_EQ(asked[0].filterIndex, 1u);
    EXPECT_EQ(asked[0].title, u"Pick");
    EXPECT_TRUE(asked[1].save);
    EXPECT_EQ(asked[1].initialName, u"out.txt");
    EXPECT_EQ(asked[1].filter, u"All Files (*.*)|*.*||");
    // The save call passed Utils::Invalid as its index, which reaches the dialog as 0.
    EXPECT_EQ(asked[1].filterIndex, 0u);
}

TEST_F(ServicesTest, MessageBoxesAnswerAsTheyAreAnsweredWithTheCaptionForAnEmptyTitle)
{
    std::vector<unsigned> flags;
    // From here on every message box is answered with 4, and that number must come back from
    // MsgBox unchanged.
    Platform::SetMessageScript([&](const Platform::MessageRequest& request) {
        titles.push_back(request.title);
        flags.push_back(request.flags);
        return 4;
    });
    EXPECT_EQ(Services().MsgBox(u"Again?", 5 + 48), 4);
    EXPECT_EQ(Services().MsgBox(u"Sure?", 2, u"Mine"), 4);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], Services().Caption());
    EXPECT_EQ(titles[1], u"Mine");
    // The flags arrive as given: 5 + 48 is 53.
    EXPECT_EQ(flags, (std::vector<unsigned>{53, 2}));
}

TEST_F(ServicesTest, LinksWithAPlaceSelectItInTheNamedOpenBook)
{
    Spreadsheet::Window* window = book->ActiveWindow();
    ASSERT_NE(window, nullptr);
    // No book of this name is open, so the link ends in a message.
    Services().FollowHyperlink(u"Other.xml#Data!B3");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"File 'Other.xml' cann't be found.");

    Services().FollowHyperlink(book->Name() + u"#Data!B3");
    EXPECT_EQ(window->ActiveSheet()->Name(), u"Data");
    // Rows and columns count from 0, so B3 is row 2 and column 1.
    EXPECT_EQ(window->Selection().range.first.row, 2);
    EXPECT_EQ(window->Selection().range.first.column, 1);

    // The book is found this time, but the place cannot be read. The message quotes only the part
    // after the #.
    Services().FollowHyperlink(book->Name() + u"#!!");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], u"Invalid Reference: '!!'.");
}

TEST_F(ServicesTest, OnTimeKeepsOneProcedureAndRunsItOnceAfterWholeSeconds)
{
    Platform::VirtualClock clock;
    // Times are serial days, so .5 is noon and one second is 1/86400.
    double now = 45000.5;
    Quillan::CApplication& services = Services();
    services.now = [&] { return now; };
    services.startTimer = [&](unsigned ms, std::function<void()> callback) {
        // The clock's id doubles as the timer id, which stopTimer hands back to Cancel.
        return static_cast<unsigned>(clock.Schedule(ms, 0, std::move(callback)));
    };
    services.stopTimer = [&](unsigned id) { clock.Cancel(id); };
    std::vector<std::u16string> ran;
    const double second = 1.0 / 86400;

    services.OnTime(now + 5 * second, u"First", {});
    // Replaces the first procedure although that one has not run yet: only one can wait.
    services.OnTime(now + 1.5 * second, u"Second", {});
    EXPECT_EQ(services.PendingProcedure(), u"Second");
    // A past time schedules nothing and cancels what waited.
    const unsigned pending = services.PendingTimer();
    // A waiting procedure has a timer id other than 0; 0 below means that nothing waits.
    EXPECT_NE(pending, 0u);
    services.OnTime(now - second, u"Late", {});
    EXPECT_EQ(services.PendingTimer(), 0u);
    // An empty name only cancels.
    services.OnTime(now + 2 * second, u"Third", {});
    services.OnTime(now + 2 * second, u"", {});
    EXPECT_EQ(services.PendingTimer(), 0u);

    // Runs through the engine: an unknown procedure is reported.
    services.showErrorReport = [&](const Spreadsheet::Vba::Error& error) { ran.push_back(error.message); };
    // The 1.5 seconds are cut to 1000 ms: nothing happens after 999, and one more millisecond runs
    // it.
    services.OnTime(now + 1.5 * second, u"Missing", {});
    clock.Advance(999);
    EXPECT_TRUE(ran.empty());
    clock.Advance(1);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_NE(ran[0].find(u"Missing"), std::u16string::npos);
    // Further time brings no second run.
    clock.Advance(5000);
    EXPECT_EQ(ran.size(), 1u);
    // The hook writes to the local list ran, so it must not outlive the test.
    services.showErrorReport = {};
}

// A time given as Now plus whole seconds, a serial sum that lands a hair
// off the second, runs after exactly those seconds; a broken second is cut.
TEST_F(ServicesTest, OnTimeWaitsTheWholeSecondsASerialTimeLiesAhead)
{
    Platform::VirtualClock clock;
    Quillan::CApplication& services = Services();
    services.startTimer = [&](unsigned ms, std::function<void()> callback) {
        return static_cast<unsigned>(clock.Schedule(ms, 0, std::move(callback)));
    };
    services.stopTimer = [&](unsigned id) { clock.Cancel(id); };
    int ran = 0;
    // The book has no procedure called Missing, so each run shows up as one error report and can
    // be counted.
    services.showErrorReport = [&](const Spreadsheet::Vba::Error&) { ++ran; };
    // In the second case 45296 seconds are 12:34:56, a day fraction that a double cannot hold
    // exactly. Two seconds added to it may come out as 1.9999999, and plain cutting would then
    // wait 1000 ms in place of 2000.
    const struct {
        double now, ahead;
        int ms;
    } cases[] = {
        {45000.5, 2, 2000},
        {46373 + 45296.0 / 86400, 2, 2000},
        {45000.5, 7, 7000},
        {45000.5, 3600, 3600000},
        {45000.5, 1, 1000},
        {45000.5, 1.5, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " + " + std::to_string(c.ahead) + " s");
        // The service's time stands still during a case; only the timer clock moves.
        services.now = [&] { return c.now; };
        ran = 0;
        services.OnTime(c.now + c.ahead / 86400, u"Missing", {});
        // Stops one millisecond short. For 7 seconds that is 6999 ms, and the next step makes it
        // 7000.
        clock.Advance(c.ms - 1);
        EXPECT_EQ(ran, 0) << "ran early";
        clock.Advance(1);
        EXPECT_EQ(ran, 1) << "did not run on its second";
    }
    services.showErrorReport = {};
}

// The program's own timer: a GLib timeout on the main loop, which this test
// turns by hand as the toolkit's loop does in the program.
TEST_F(ServicesTest, OnTimeRunsOnTheMainLoopsTimeoutAndAReplacedOrCancelledOneNever)
{
    Quillan::CApplication& services = Services();
    const double now = 45000.5;
    services.now = [now] { return now; };
    std::vector<std::u16string> ran;
    services.showErrorReport = [&](const Spreadsheet::Vba::Error& error) { ran.push_back(error.message); };
    // Runs whatever is ready without blocking, then sleeps 2 ms, 50 times over. That gives a due
    // timeout about 100 ms to arrive.
    const auto turnLoop = [] {
        for (int i = 0; i < 50; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            usleep(2000);
        }
    };
    const double halfSecond = 0.5 / 86400; // under a whole second: due at once

    services.OnTime(now + halfSecond, u"First", {});
    services.OnTime(now + halfSecond, u"Second", {});
    turnLoop();
    // Both were due at once, yet only the later one may have run.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_NE(ran[0].find(u"Second"), std::u16string::npos);

    services.OnTime(now + halfSecond, u"Third", {});
    // The empty name takes Third away before the loop turns, so the count stays at 1.
    services.OnTime(now + halfSecond, u"", {});
    turnLoop();
    EXPECT_EQ(ran.size(), 1u);
    services.showErrorReport = {};
}

// UserName answers the computer's name, as the system reports it, in
// capitals and at most 15 characters long.
TEST_F(ServicesTest, UserNameIsTheHostNameInCapitals)
{
    std::string host;
    // Read straight from the kernel, so the expected name does not come from the code under test.
    if (FILE* file = std::fopen("/proc/sys/kernel/hostname", "r")) {
        char buffer[256] = {};
        if (std::fgets(buffer, sizeof buffer, file))
            host = buffer;
        std::fclose(file);
    }
    // The kernel's file ends with a line break, which is not part of the name.
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r'))
        host.pop_back();
    ASSERT_FALSE(host.empty());
    std::string expected;
    // Cut to 15 characters first, then changed to capitals. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    for (char c : host.substr(0, 15))
        expected += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Utils::ToUtf8(Services().UserName()), expected);
}

TEST_F(ServicesTest, RunWithoutANameOnlyRestoresScreenUpdating)
{
    Services().SetScreenUpdating(false);
    // With false as its last argument, Run leaves screen updating off; the same call with true
    // turns it on again.
    Services().Run(u"", {}, false);
    EXPECT_FALSE(Services().ScreenUpdating());
    Services().Run(u"", {}, true);
    EXPECT_TRUE(Services().ScreenUpdating());
}

// Serves the input box and the VBA error dialog, which both run on scripted windows.
class InputBoxTest : public ::testing::Test {
protected:
    dialog_test::CScriptedWindows windows;
};

TEST_F(InputBoxTest, OkReturnsTheTextExactlyAndEveryOtherEndNothing)
{
    struct Case {
        const char* how;
        std::u16string typed;
        int result;
        std::u16string text;
    };
    // OK gives 1, Cancel 2, and closing or Escape 0. An empty text confirmed with OK differs from
    // a cancelled one only by that number. The blanks around "typed" must survive.
    const Case cases[] = {
        {"ok", u"  typed ", 1, u"  typed "}, {"ok", u"", 1, u""},   {"cancel", u"x", 2, u""},
        {"close", u"x", 0, u""},             {"escape", u"x", 0, u""},
    };
    for (const Case& c : cases) {
        WinLib::CInputBoxDlg dialog;
        dialog.SetText(u"default");
        windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
            // Replaces the default text while the window is open, so Result has to reflect what
            // was entered last.
            dialog.SetText(c.typed);
            // Made a string so that == compares the text and not two pointers.
            const std::string how = c.how;
            if (how == "ok")
                dialog.OkButton().OnClick();
            else if (how == "cancel")
                dialog.CancelButton().OnClick();
            else if (how == "escape")
                dialog.OnKeyDown(27, 1, 0);
            else
                window.RequestClose();
        };
        EXPECT_EQ(dialog.DoModal(), c.result) << c.how;
        EXPECT_EQ(dialog.Result(), c.text) << c.how;
    }
}

TEST_F(InputBoxTest, ALongPromptWidensTheLabelAndOkStaysRightAligned)
{
    WinLib::CInputBoxDlg dialog;
    const std::u16string prompt = u"A prompt long enough to need a much wider label than the default one";
    dialog.SetPrompt(prompt);
    // Measured on the dialog's own label, so the expected width follows its font rather than a
    // fixed number.
    const CSize extent = VirtualControls::MeasureText(&dialog.Prompt(), prompt);
    // The label is the text's width plus 80, while its height has no addition.
    EXPECT_EQ(dialog.Prompt().Width(), extent.cx + 80);
    EXPECT_EQ(dialog.Prompt().Height(), extent.cy);
    dialog.SetTitle(u"Ask");
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
        EXPECT_EQ(window.Title(), u"Ask");
        window.RequestClose();
    };
    dialog.DoModal();
    // Read after the modal run. OK's right edge lies at 4860, and Cancel starts at the same left
    // edge as OK.
    EXPECT_EQ(dialog.OkButton().Left(), 4860 - dialog.OkButton().Width());
    EXPECT_EQ(dialog.CancelButton().Left(), dialog.OkButton().Left());
    EXPECT_EQ(dialog.Input().Width(), 4820);
    EXPECT_EQ(dialog.Prompt().Left(), 40);
    // Rows centred in the band: the text lies below OK.
    EXPECT_LT(dialog.Input().Top(), dialog.OkButton().Top());
}

TEST(VbaErrorReportText, HasThreeSectionsAndAnEmptyStackEndsTheHeading)
{
    Spreadsheet::Vba::Error error;
    error.message = u"m";
    error.statement = {u"s1", u"s2"};
    error.callStack = {u"a", u"b"};
    EXPECT_EQ(WinLib::VbaErrorReport(error),
              u"Error occurred: m\r\n\r\nCurrent statement:\r\ns1\r\ns2\r\n\r\nCall stack:\r\na\r\nb");
    // Without entries the report stops after the heading and its line break, which together are
    // the 13 characters compared below.
    error.callStack.clear();
    const std::u16string report = WinLib::VbaErrorReport(error);
    EXPECT_EQ(report.substr(report.size() - 13), u"Call stack:\r\n");
}

TEST_F(InputBoxTest, TheErrorDialogShowsTheReportCopiesItAndCloses)
{
    Spreadsheet::Vba::Error error;
    error.message = u"Division by zero";
    error.statement = {u"x = 1 / 0"};
    error.callStack = {u"Module1.Outer", u"Module1.Inner"};
    WinLib::CVbaErrorDlg dialog(error);
    Platform::InMemoryClipboard clipboard;
    // Keeps the system's clipboard out of the test. The pointer is taken back after the dialog,
    // before the local clipboard goes.
    Platform::SetClipboard(&clipboard);
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) {
        EXPECT_EQ(window.Title(), u"Error");
        // Copy comes first, because the OK button closes the window.
        dialog.Button(u"btnCopy").OnClick();
        dialog.Button(u"btnOK").OnClick();
    };
    dialog.DoModal();
    Platform::SetClipboard(nullptr);
    std::u16string copied;
    ASSERT_TRUE(clipboard.GetText(copied));
    EXPECT_EQ(copied, WinLib::VbaErrorReport(error));
    // The dialog object keeps its controls after the window has closed, so they can still be read
    // here.
    EXPECT_EQ(dialog.Statement().Text(), u"x = 1 / 0");
    ASSERT_NE(dialog.CallStack().Rows(), nullptr);
    EXPECT_EQ(dialog.CallStack().Rows()->Count(), 2u);
    // Close, Send Report ..., Copy in one centred row, 100 apart.
    auto& close = dialog.Button(u"btnOK");
    auto& send = dialog.Button(u"btnSend");
    auto& copy = dialog.Button(u"btnCopy");
    EXPECT_EQ(send.Left(), close.Left() + close.Width() + 100);
    EXPECT_EQ(copy.Left(), send.Left() + send.Width() + 100);
    // The row is centred between 100 and 4800: its left and right ends add up to 4900, which puts
    // its middle at 2450.
    EXPECT_EQ(close.Left() - 100, 4800 - (copy.Left() + copy.Width()));
    // The window made last has given up its handle, so the OK button really ended it.
    EXPECT_EQ(windows.made.back()->HasHandle(), false);
}

} // namespace

namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one. The callers
// use this to see that nothing was written.
std::string ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    // fread returns 0 at the end of the file, which ends the loop; a short last block is appended
    // with its real length.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

TEST_F(ServicesTest, SaveDataAsksOnceThenSavesToTheDataFile)
{
    // A writable array, because mkdtemp puts the real name over the X characters.
    char folder[] = "/tmp/brindle-data-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.xml";
    int asked = 0;
    Platform::SetFileDialogScript([&](const Platform::FileDialogRequest&) {
        ++asked;
        return std::optional<std::u16string>(Utils::DecodeUtf8(path));
    });
    // A book without changes is not saved, so no file name is asked for either.
    book->SetModified(false, false);
    Services().ExecuteShellCommand(u"SaveData");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ReadWholeFile(path).empty());

    book->SetModified(true, false);
    // Written in lower case to show that the command's name is matched without regard to case.
    Services().ExecuteShellCommand(u"savedata");
    EXPECT_EQ(asked, 1);
    EXPECT_NE(ReadWholeFile(path).find("app-test-0001"), std::string::npos);
    EXPECT_EQ(book->DataFilePath(), Utils::DecodeUtf8(path));
    EXPECT_FALSE(book->IsModified());

    // With the old file gone, a new one proves that the second save took place. The count stays at
    // 1 because the book remembers its data file.
    std::remove(path.c_str());
    book->SetModified(true, false);
    Services().ExecuteShellCommand(u"SaveData");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(ReadWholeFile(path).empty());
    // The file goes before the folder, since rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(ServicesTest, OpenDataImportsIntoTheFreshBookOrIntoANewCopy)
{
    char folder[] = "/tmp/brindle-data-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.xml";
    std::optional<std::u16string> answer;
    Platform::SetFileDialogScript([&](const Platform::FileDialogRequest&) { return answer; });
    // A data file of this book.
    book->SetModified(true, false);
    ASSERT_TRUE(book->ExportData(Utils::DecodeUtf8(path)));
    // Makes the book count as fresh again after the export: no data file and no changes.
    book->SetDataFilePath(u"");
    book->SetModified(false, false);

    // The answer is still empty, so this dialog is cancelled and the book stays as it was.
    Services().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(Services().ActiveBook(), book);
    EXPECT_TRUE(book->DataFilePath().empty());

    answer = Utils::DecodeUtf8(path);
    // The book has no data file yet, so the import goes into the same book and no other is opened.
    Services().ExecuteShellCommand(u"OpenData");
    EXPECT_EQ(Services().ActiveBook(), book);
    EXPECT_EQ(book->DataFilePath(), *answer);

    // With a data file already in it the book is closed and the packed book
    // opens afresh for the import.
    Services().ExecuteShellCommand(u"OpenData");
    // Fetched again because the earlier book has been closed; the pointer in book must not be used
    // from here on.
    Spreadsheet::Book* fresh = Services().ActiveBook();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Services().GetBooks().Count(), 1u);
    EXPECT_EQ(fresh->DataFilePath(), *answer);
    // Screen updating must be on again once the exchange of books is done.
    EXPECT_TRUE(Services().ScreenUpdating());
    EXPECT_TRUE(messages.empty());
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace

namespace {

// Opens nothing: it notes addresses and file paths in one list and reports success. The list
// belongs to the test and has to outlive the opener.
class CRecordingOpener : public Spreadsheet::LinkOpener {
public:
    explicit CRecordingOpener(std::vector<std::string>& opened) : m_opened(opened) {}
    bool OpenUri(const std::string& uri) override
    {
        m_opened.push_back(uri);
        return true;
    }
    bool OpenFile(const std::string& path) override
    {
        m_opened.push_back(path);
        return true;
    }

private:
    std::vector<std::string>& m_opened;
};

// Answers the question about opening a local file with the fixed value given to it, and notes each
// path it was asked about.
class CAnswerLocalFiles : public Spreadsheet::LinkQuestion {
public:
    CAnswerLocalFiles(std::vector<std::u16string>& asked, bool allow) : m_asked(asked), m_allow(allow) {}
    bool AllowOpenFile(const std::u16string& path) override
    {
        m_asked.push_back(path);
        return m_allow;
    }

private:
    std::vector<std::u16string>& m_asked;
    bool m_allow;
};

TEST_F(ServicesTest, EmbeddedFilesOpenFromAPrivateFolderUnderTheirBaseName)
{
    std::vector<std::string> opened;
    std::vector<std::u16string> asked;
    // The application takes ownership of both helpers, while the lists they write to stay with the
    // test.
    Services().SetLinkOpener(std::make_unique<CRecordingOpener>(opened));
    Services().SetLinkQuestion(std::make_unique<CAnswerLocalFiles>(asked, true));
    auto make = [] {
        return Spreadsheet::SharedPtr<Spreadsheet::OleObject>::Adopt(
            Spreadsheet::Application::Instance().GetFactory().CreateOleObject());
    };

    // Three objects that must not open: one with a name but no data, one with data but no name,
    // and one whose content is refused with a different message.
    auto empty = make();
    empty->SetFileName(u"a.txt");
    empty->Open();
    auto nameless = make();
    nameless->SetData({'x'});
    nameless->Open();
    auto compound = make();
    compound->SetData({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0});
    compound->SetFileName(u"doc.doc");
    compound->Open();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], u"Unable to open OLE Object: File is empty.");
    EXPECT_EQ(messages[1], u"Unable to open OLE Object: File is empty.");
    EXPECT_EQ(messages[2], u"Unable to open OLE Object: no program on this system can open it.");
    // None of the three got as far as the opener.
    EXPECT_TRUE(opened.empty());

    // Declared outside the block because the path is needed after the object is gone.
    std::string written;
    {
        auto file = make();
        file->SetData({'h', 'i'});
        // The folders in the stored name must not count: only a.txt may remain, inside the private
        // folder.
        file->SetFileName(u"..\\..\\a.txt");
        file->Open();
        ASSERT_EQ(opened.size(), 1u);
        written = opened[0];
        EXPECT_EQ(written.substr(written.rfind('/')), "/a.txt");
        EXPECT_NE(written.find("/brindle-ole-"), std::string::npos);
        EXPECT_EQ(ReadWholeFile(written), "hi");
        // access fails with X_OK, so the written file is not executable.
        EXPECT_NE(access(written.c_str(), X_OK), 0);
        ASSERT_EQ(asked.size(), 1u);
        // Opened again: the same file, asked again.
        file->Open();
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1], written);
    }
    // Leaving the block released the object, and its file must have gone with it.
    EXPECT_NE(access(written.c_str(), F_OK), 0);
    // Both helpers refer to local lists, so they are removed before the test returns.
    Services().SetLinkOpener(nullptr);
    Services().SetLinkQuestion(nullptr);
}

} // namespace
