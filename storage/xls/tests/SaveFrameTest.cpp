// The save's frame: what it reads, what it refuses, and that a failed save
// leaves the target as it was.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <stdlib.h>

using namespace XlsTesting;

namespace {

class XlsSaveFrame : public CXlsBookFixture {
protected:
    XlsSaveFrame()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/xls-save-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~XlsSaveFrame() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::u16string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(Platform::WriteWholeFile(path, bytes.data(), bytes.size()));
        return Utils::DecodeUtf8(path);
    }
    Bytes Read(const std::u16string& path)
    {
        Bytes bytes;
        Platform::ReadWholeFile(Utils::ToUtf8(path), bytes);
        return bytes;
    }
    std::u16string Save(Spreadsheet::Book& book, const std::u16string& target)
    {
        try {
            Xls::CStorage().Save(target, book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }
    std::string folder;
};

TEST_F(XlsSaveFrame, ABookWithoutSourceFailsAndWritesNothing)
{
    auto book = NewBook();
    const std::u16string target = Utils::DecodeUtf8(folder + "/none.xls");
    EXPECT_EQ(Save(*book, target), u"File '' doesn't exist.");
    EXPECT_FALSE(std::filesystem::exists(Utils::ToUtf8(target)));
}

TEST_F(XlsSaveFrame, ASourceThatIsNoCompoundFileLeavesTheTarget)
{
    auto book = NewBook();
    const std::string text = "not a compound file";
    book->SetFullPath(Write("source.xlsx", Bytes(text.begin(), text.end())));
    const Bytes old = {'o', 'l', 'd'};
    const std::u16string target = Write("target.xls", old);
    EXPECT_EQ(Save(*book, target).rfind(u"Error when saving file '" + target + u"'. Code: ", 0), 0u);
    EXPECT_EQ(Read(target), old);
}

TEST_F(XlsSaveFrame, AMissingSourceIsNotAccessible)
{
    auto book = NewBook();
    book->SetFullPath(Utils::DecodeUtf8(folder + "/gone.xls"));
    const std::u16string target = Utils::DecodeUtf8(folder + "/target.xls");
    EXPECT_EQ(Save(*book, target), u"File '" + target + u"' is not accessible");
}

TEST_F(XlsSaveFrame, ALoadedBookSavesAFileThatLoadsAlike)
{
    const Bytes source = CompoundWith(FixtureWorkbook("two-sheets.xls"));
    const std::u16string sourcePath = Write("two-sheets.xls", source);
    auto book = NewBook();
    Xls::CStorage().Load(sourcePath, *book);
    book->SetFullPath(sourcePath);
    const std::u16string target = Utils::DecodeUtf8(folder + "/copy.xls");
    ASSERT_EQ(Save(*book, target), u"");
    auto again = NewBook();
    Xls::CStorage().Load(target, *again);
    ASSERT_EQ(again->GetSheets().Count(), book->GetSheets().Count());
    EXPECT_EQ(again->GetSheets().Item(std::uint32_t{0})->Name(), book->GetSheets().Item(std::uint32_t{0})->Name());
    EXPECT_EQ(Read(sourcePath), source); // the source is untouched
}

} // namespace
