// The file statements and the file built-ins on real files in a temporary
// folder, which is also the folder of the running book's file.

#include "EngineFixture.h"

#include "vba/Files.h"

#include "platform/tests/FileSizeLimit.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VbaFilesTest {

namespace fs = std::filesystem;

class VbaFiles : public ::testing::Test {
protected:
    VbaFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "vbafilesXXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~VbaFiles() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs Main of the module; the book's file lies in the folder and the
    // book is active. "%F" in the source stands for the folder.
    std::string Run(std::string source)
    {
        for (auto at = source.find("%F"); at != std::string::npos; at = source.find("%F"))
            source.replace(at, 2, folder.string());
        VbaTest::CEngineFixture fixture({{"Module1", source}});
        fixture.book->SetFullPath(Utils::DecodeUtf8((folder / "Book1.xlsm").string()));
        fixture.application->SetActiveBook(fixture.book.Get());
        fixture.Engine().SetStepBudget(100000);
        fixture.Run("Main");
        EXPECT_EQ(fixture.Console(), "");
        values = fixture.host.out->values;
        return fixture.Output();
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream stream(folder / name, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    fs::path folder;
    std::vector<_st_variant> values;
};

TEST_F(VbaFiles, StatementsWriteAndReadLines)
{
    EXPECT_EQ(Run("Sub Main()\n"
                  "Open \"out.txt\" For Output As #1\nPrint #1, \"abc\"\nPrint #1, 2.5\nClose #1\n"
                  "Open \"w.txt\" For Output As #1\nWrite #1, \"x\"\nWrite #1, \"\"\nWrite #1, 7\nClose #1\n"
                  "End Sub\n"),
              "");
    EXPECT_EQ(Read("out.txt"), "abc\r\n2.5\r\n");
    EXPECT_EQ(Read("w.txt"), "\"x\"\r\n\r\n7\r\n");

    Put("in.txt", "first\r\nsecond line\r\n12\r\n\"quoted, 5\"\r\n");
    EXPECT_EQ(Run("Sub Main()\nDim a, b, n, q, e\n"
                  "Open \"in.txt\" For Input As #1\n"
                  "Line Input #1, a\nLine Input #1, b\nInput #1, n\nOut.Log EOF(1)\nInput #1, q\n"
                  "Out.Log a, b, n, q\nOut.Log n + 1, EOF(1)\nLine Input #1, e\nOut.Log IsEmpty(e)\n"
                  "Close #1\nEnd Sub\n"),
              "False\nfirst second line 12 quoted, 5\n13 True\nTrue\n");
}

TEST_F(VbaFiles, AppendAddsToTheEndAndCreatesAMissingFile)
{
    Put("log.txt", "old\r\n");
    EXPECT_EQ(Run("Sub Main()\n"
                  "Open \"log.txt\" For Append As #1\nPrint #1, \"new\"\nClose #1\n"
                  "Open \"fresh.txt\" For Append As #2\nPrint #2, \"one\"\nClose #2\nEnd Sub\n"),
              "");
    EXPECT_EQ(Read("log.txt"), "old\r\nnew\r\n");
    EXPECT_EQ(Read("fresh.txt"), "one\r\n");
}

// A write the disk refuses (here the file-size limit, as a full disk would)
// is the statement's error, which the macro can trap; the text is not
// dropped unseen at Close.
TEST_F(VbaFiles, AWriteTheDiskRefusesIsAnErrorTheMacroTraps)
{
    const std::string source = "Sub Main()\nDim i\nOn Error Resume Next\n"
                               "Open \"%F/big.txt\" For Output As #1\n%S #1, \"short\"\nOut.Log Err.Number\n"
                               "For i = 1 To 10\n%S #1, \"0123456789\"\nIf Err.Number <> 0 Then Exit For\nNext\n"
                               "Out.Log i, Err.Number, Err.Description\nClose #1\nEnd Sub\n";
    for (const std::string statement : {"Print", "Write"}) {
        SCOPED_TRACE(statement);
        std::string text = source;
        for (auto at = text.find("%S"); at != std::string::npos; at = text.find("%S"))
            text.replace(at, 2, statement);
        std::string output;
        {
            PlatformTesting::CFileSizeLimit limit(40);
            ASSERT_TRUE(limit.Set());
            output = Run(text);
        }
        EXPECT_EQ(output, "0\n3 61 File '" + (folder / "big.txt").string() + "' can't be written. Disk full.\n");
        EXPECT_EQ(Read("big.txt").size(), 40u);
    }
}

TEST_F(VbaFiles, FileNumbers)
{
    // #12 is its own file, a number held in a variable is truncated, and
    // FreeFile gives the lowest number without an open file.
    EXPECT_EQ(Run("Sub Main()\nDim f\nOut.Log FreeFile\n"
                  "Open \"a.txt\" For Output As #1\nOut.Log FreeFile\n"
                  "Open \"b.txt\" For Output As #12\nPrint #12, \"twelve\"\nClose #12\n"
                  "f = 2.9\nOpen \"c.txt\" For Output As #f\nPrint #2, \"two\"\nClose #f\n"
                  "Close #1\nOut.Log FreeFile, EOF(3)\nEnd Sub\n"),
              "1\n2\n1 True\n");
    EXPECT_EQ(Read("a.txt"), ""); // #1 stayed open and untouched while #12 was used
    EXPECT_EQ(Read("b.txt"), "twelve\r\n");
    EXPECT_EQ(Read("c.txt"), "two\r\n");

    const std::string bad = "52 Bad file name or number\n";
    for (const char* statement : {"Print #0, 1", "f = -1: Print #f, 1", "f = 2E9: Close #f", "f = 512: Close #f",
                                  "e = EOF(-3)", "e = EOF(2E9)"})
        EXPECT_EQ(Run(std::string("Sub Main()\nDim f, e\nOn Error Resume Next\n") + statement +
                      "\nOut.Log Err.Number, Err.Description\nEnd Sub\n"),
                  bad)
            << statement;
}

TEST_F(VbaFiles, OpenFailures)
{
    const std::string path = folder.string();
    EXPECT_EQ(Run("Sub Main()\nOpen \"missing.txt\" For Input As #1\nEnd Sub\n"),
              "! 53 File '" + path + "/missing.txt' doesn't exist\n");
    // Resumed, the open is still tried and fails in its own words.
    EXPECT_EQ(Run("Sub Main()\nOn Error Resume Next\nOpen \"missing.txt\" For Input As #1\n"
                  "Out.Log Err.Number, Err.Description\nEnd Sub\n"),
              "53 File '" + path + "/missing.txt' not found\n");
    for (const char* mode : {"Output", "Append"})
        EXPECT_EQ(Run(std::string("Sub Main()\nOpen \"%F/none/x.txt\" For ") + mode + " As #1\nEnd Sub\n"),
                  "! 76 Path '" + path + "/none/x.txt' not found\n")
            << mode;
    EXPECT_EQ(Run("Sub Main()\nOpen \"%F\" For Input As #1\nEnd Sub\n"),
              "! 75 File '" + path + "' can't be opened.\n");
    EXPECT_EQ(Run("Sub Main()\nDim p, i\np = \"%F/\"\nFor i = 1 To 5000\np = p & \"a\"\nNext\n"
                  "Open p For Output As #1\nEnd Sub\n"),
              "! 75 File '" + path + "/" + std::string(5000, 'a') + "' can't be opened.\n");
    EXPECT_EQ(Run("Sub Main()\nOpen 5 For Output As #1\nEnd Sub\n"), "! 95 Open: Invalid file path\n");
}

TEST(VbaFileFailures, SystemErrorsMapToTheirMessages)
{
    const struct {
        int error;
        bool folderMissing;
        const char* text;
        std::int32_t number;
    } cases[] = {
        {ENOENT, false, "File 'p' not found", 53},
        {ENOENT, true, "Path 'p' not found", 76},
        {ENOTDIR, false, "Path 'p' not found", 76},
        {EMFILE, false, "File 'p' can't be opened. Too many opened files.", 67},
        {ENFILE, false, "File 'p' can't be opened. Too many opened files.", 67},
        {EACCES, false, "File 'p' can't be opened. Access denied.", 70},
        {EPERM, false, "File 'p' can't be opened. Access denied.", 70},
        {ENOMEM, false, "File 'p' can't be opened. Out of memory.", 7},
        {ENOSPC, false, "File 'p' can't be opened. Disk full.", 61},
        {EISDIR, false, "File 'p' can't be opened.", 75},
        {ENAMETOOLONG, false, "File 'p' can't be opened.", 75},
    };
    for (const auto& c : cases) {
        const VBE::FileFailure failure = VBE::OpenFailure(c.error, u"p", c.folderMissing);
        EXPECT_EQ(Utils::ToUtf8(failure.message), c.text) << c.error;
        EXPECT_EQ(failure.number, c.number) << c.error;
    }
}

TEST_F(VbaFiles, NamesNeverGoThroughAShell)
{
    const std::string name = "a b \"q\" ;$(touch hacked) `x`.txt";
    EXPECT_EQ(Run("Sub Main()\nOpen \"a b \"\"q\"\" ;$(touch hacked) `x`.txt\" For Output As #1\n"
                  "Print #1, \"ok\"\nClose #1\nEnd Sub\n"),
              "");
    EXPECT_EQ(Read(name), "ok\r\n");
    EXPECT_FALSE(fs::exists(folder / "hacked"));
    EXPECT_FALSE(fs::exists("hacked"));
}

TEST_F(VbaFiles, DirListsFilesOfAPattern)
{
    Put("a.txt", "");
    Put("b.txt", "");
    Put("c.dat", "");
    fs::create_directory(folder / "sub.dir");
    EXPECT_EQ(Run("Sub Main()\nDim n\nn = Dir(\"%F/*.txt\")\nDo While n <> \"\"\nOut.Log n\nn = Dir\nLoop\n"
                  "Out.Log \"[\" & Dir & \"]\"\n"
                  "Out.Log \"[\" & Dir(\"%F/*.dir\") & \"]\", \"[\" & Dir & \"]\"\n"
                  "Out.Log Dir(\"%F/?.dat\")\nEnd Sub\n"),
              "a.txt\nb.txt\n[]\n[] []\nc.dat\n");
}

TEST_F(VbaFiles, AttributesCopiesAndTheCurrentFolder)
{
    const std::string path = folder.string();
    Put("src.txt", "data");
    fs::create_directory(folder / "sub");
    EXPECT_EQ(Run("Sub Main()\nOn Error Resume Next\nOut.Log GetAttr(\"%F/sub\"), GetAttr(\"src.txt\")\n"
                  "Out.Log GetAttr(\"x.txt\")\nOut.Log Err.Number, Err.Description\n"
                  "Err.Clear\nFileCopy \"%F/src.txt\", \"%F/copy.txt\"\nOut.Log Err.Number\n"
                  "Out.Log CurDir = \"" + path + "\"\nEnd Sub\n"),
              "16 32\nEmpty\n53 File '" + path + "/x.txt' not found\n0\nTrue\n");
    EXPECT_EQ(Read("copy.txt"), "data");

    const std::string failed = Run("Sub Main()\nFileCopy \"%F/none.txt\", \"%F/b.txt\"\nEnd Sub\n");
    const std::string expected =
        "! 95 Unable to copy '" + path + "/none.txt' to '" + path + "/b.txt'. Error description:\n";
    EXPECT_EQ(failed.substr(0, expected.size()), expected);
    EXPECT_GT(failed.size(), expected.size() + 1);
    EXPECT_EQ(Run("Sub Main()\nFileCopy \"a\"\nEnd Sub\n"), "! 95 FileCopy: wrong number of arguments\n");
}

// A name holding an unpaired surrogate or a NUL names no file: the UTF-8
// it would be written as is another name ("keep" and U+FFFD, or the name cut
// at the NUL). Nor does one holding U+FFFD, which Dir gives for a name in
// another encoding ("caf" and Latin-1 e acute): written as UTF-8 it is
// another file's. Each statement given such a name fails as for a missing
// file and leaves the files it would have reached as they were.
TEST_F(VbaFiles, ANameNoFileCanHaveReachesNoOtherFile)
{
    const struct {
        const char* badName;  // VBA text of the name
        const char* other;    // the file it must not reach
    } names[] = {
        {"\"%F/keep\" & ChrW(&HD800) & \".txt\"", "keep\xEF\xBF\xBD.txt"},
        {"\"%F/keep\" & ChrW(&HDC00) & \".txt\"", "keep\xEF\xBF\xBD.txt"},
        {"\"%F/keep.txt\" & ChrW(0) & \".bak\"", "keep.txt"},
        {"\"%F/keep\" & ChrW(&HFFFD) & \".txt\"", "keep\xEF\xBF\xBD.txt"},
        {"\"%F/\" & Dir(\"%F/caf*.txt\")", "caf\xEF\xBF\xBD.txt"},
    };
    const char* const statements[] = {
        "Kill p",
        "Open p For Output As #1: Print #1, \"lost\": Close #1",
        "Open p For Append As #1: Print #1, \"lost\": Close #1",
        "FileCopy \"%F/src.txt\", p",
        "Name \"%F/src.txt\" As p",
        "Name p As \"%F/moved.txt\"",
        "Out.Log FileLen(p)",
        "Out.Log GetAttr(p)",
        "Out.Log \"[\" & Dir(p) & \"]\"",
    };
    for (const auto& name : names)
        for (const char* statement : statements) {
            SCOPED_TRACE(std::string(name.badName) + ": " + statement);
            Put(name.other, "kept");
            Put("caf\xE9.txt", "latin");
            Put("src.txt", "source");
            fs::remove(folder / "moved.txt");
            // What a statement shows is what a missing file shows.
            const std::string shown = Run(std::string("Sub Main()\nDim p\nOn Error Resume Next\np = ") +
                                          name.badName + "\n" + statement + "\nEnd Sub\n");
            EXPECT_TRUE(shown == "" || shown == "Empty\n" || shown == "[]\n") << shown;
            EXPECT_EQ(Read(name.other), "kept");
            EXPECT_EQ(Read("caf\xE9.txt"), "latin");
            EXPECT_EQ(Read("src.txt"), "source");
            EXPECT_FALSE(fs::exists(folder / "moved.txt"));
        }
}

} // namespace VbaFilesTest
