#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string FileBytesTestPath()
{
    return Platform::TempFolder() + "file-bytes-" + std::to_string(::getpid());
}

// Giving back frees whole pages only: a byte on a page partly outside the
// range is the reader's neighbour (a name, a closing quote) and must stay.
TEST(FileBytes, HoldTheFileAndGiveBackOnlyWholePagesInside)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::string text(5 * page + 123, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const std::string path = FileBytesTestPath();
    ASSERT_TRUE(Platform::WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    Platform::FileBytes bytes;
    ASSERT_TRUE(Platform::ReadWholeFile(path, bytes));
    std::remove(path.c_str());
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), text);

    // Pages 1 and 2 lie wholly inside; pages 0 and 3 only partly.
    bytes.GiveBack(bytes.Data() + page - 1, bytes.Data() + 3 * page + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        const bool gone = i >= page && i < 3 * page;
        ASSERT_EQ(bytes.Data()[i], gone ? 0 : static_cast<uint8_t>(text[i])) << i;
    }
    // Ranges reaching past the bytes, or of other memory, change nothing.
    bytes.GiveBack(bytes.Data() + 4 * page, bytes.Data() + bytes.Size() + page);
    const std::string other(3 * page, 'o');
    bytes.GiveBack(other.data(), other.data() + other.size());
    EXPECT_EQ(bytes.Data()[4 * page + 5], static_cast<uint8_t>(text[4 * page + 5]));
    EXPECT_EQ(other, std::string(3 * page, 'o'));

    // The last page, partly beyond the file's end, stays too.
    bytes.GiveBack(bytes.Data() + 5 * page, bytes.Data() + bytes.Size());
    EXPECT_EQ(bytes.Data()[bytes.Size() - 1], static_cast<uint8_t>(text.back()));
}

TEST(FileBytes, EmptyFilesReadAndOthersDoNot)
{
    const std::string path = FileBytesTestPath() + "-empty";
    ASSERT_TRUE(Platform::WriteWholeFile(path, nullptr, 0));
    Platform::FileBytes bytes;
    EXPECT_TRUE(Platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes.Size(), 0u);
    std::remove(path.c_str());
    EXPECT_FALSE(Platform::ReadWholeFile(path, bytes));
    EXPECT_FALSE(Platform::ReadWholeFile(Platform::TempFolder(), bytes));
}

} // namespace
