/*
 * Checks whole-file reading and writing, folder creation and the temporary folder against the real
 * file system. Each fixture test works in a new folder of its own, removed afterwards with its
 * contents. The helpers take UTF-16 paths and report failure by returning false, so the tests
 * provoke failures and check the result and the caller's buffer.
 */
#include "foundation/Files.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Utils;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
        std::string pattern = fs::temp_directory_path() / "brindle-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // An empty name gives the folder itself with a slash at its end.
    std::u16string Path(const std::string& name) const { return DecodeUtf8((m_folder / name).string()); }

    fs::path m_folder;
};

} // namespace

TEST_F(FilesTest, WriteThenReadWholeFile)
{
    // Zero, line ends and 0x1A would expose any text-mode translation or early stop.
    std::vector<uint8_t> bytes = {0, 1, 0xFF, '\r', '\n', 0x1A};
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7));
    const std::u16string path = Path("b\u00E9ok.bin");
    ASSERT_TRUE(WriteFile(path, bytes));
    std::vector<uint8_t> read;
    ASSERT_TRUE(ReadFile(path, read));
    EXPECT_EQ(read, bytes);

    // Writing no bytes must cut the long file to nothing, and reading it must empty the filled
    // vector.
    ASSERT_TRUE(WriteFile(path, {}));
    ASSERT_TRUE(ReadFile(path, read));
    EXPECT_TRUE(read.empty());
}

TEST_F(FilesTest, FailuresReportFalseAndKeepTheBytes)
{
    std::vector<uint8_t> bytes = {42};
    EXPECT_FALSE(ReadFile(Path("missing"), bytes));
    EXPECT_FALSE(ReadFile(Path(""), bytes)); // the folder itself
    EXPECT_EQ(bytes, std::vector<uint8_t>{42});

    // A pipe is refused at once rather than waiting for a writer.
    ASSERT_EQ(::mkfifo((m_folder / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ReadFile(Path("pipe"), bytes));

    EXPECT_FALSE(WriteFile(Path("no/such/folder/file"), bytes));
    // A write that fails after the file opened is reported too.
    if (fs::exists("/dev/full")) {
        // This device opens normally but fails writes for lack of space; with buffering, the error
        // may show only on flush or close.
        EXPECT_FALSE(WriteFile(u"/dev/full", bytes));
    }
    EXPECT_FALSE(WriteFile(Path(""), bytes));
}

TEST_F(FilesTest, CreateDirectoriesMakesEveryMissingParent)
{
    EXPECT_TRUE(CreateDirectories(Path("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(m_folder / "a/b/c"));
    EXPECT_TRUE(CreateDirectories(Path("a/b"))); // exists already
    EXPECT_TRUE(CreateDirectories(u"/"));
    EXPECT_FALSE(CreateDirectories(u""));

    // The temporary stream closes at the end of this statement, so the file exists for the checks
    // below.
    std::ofstream(m_folder / "file") << "x";
    EXPECT_FALSE(CreateDirectories(Path("file")));
    EXPECT_FALSE(CreateDirectories(Path("file/sub")));
}

TEST(Files, TempFolderEndsWithSlash)
{
    const std::u16string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), u'/');
    EXPECT_EQ(folder.back(), u'/');
    EXPECT_TRUE(fs::is_directory(ToUtf8(folder)));
}
