// A replace writes a temporary beside its target and renames it into place;
// the next replace of the target removes the temporaries a killed one left.

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ReplaceFileFolder : public ::testing::Test {
protected:
    ReplaceFileFolder()
    {
        std::string pattern = Platform::TempFolder() + "replacefileXXXXXX";
        folder = ::mkdtemp(pattern.data());
    }
    ~ReplaceFileFolder() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    static int WriteText(int descriptor, const std::string& text)
    {
        return ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : errno;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    std::string folder;
};

// Two names as long as a folder takes that begin with the same 245 bytes: a
// temporary cut to fit under the longest name must still be told from the
// other's, or a save of one removes the other's temporary, while that save
// is at work, as a stale one (its rename then finds nothing), or the
// temporary a killed save of the other left.
TEST_F(ReplaceFileFolder, LongNamesThatBeginAlikeKeepTheirOwnTemporaries)
{
    const std::string common(NAME_MAX - 10, 'n');
    const std::string first = folder + "/" + common + "first.xlsx";
    const std::string second = folder + "/" + common + "other.xlsx";
    ASSERT_EQ(fs::path(first).filename().string().size(), size_t{NAME_MAX});

    std::string secondTemporary;
    int inner = -1;
    const int outer = Platform::ReplaceFileWith(second, [&](int descriptor) {
        const std::set<std::string> names = Names();
        EXPECT_EQ(names.size(), 1u);
        secondTemporary = names.empty() ? "" : *names.begin();
        const int error = WriteText(descriptor, "second");
        // Written a while ago, as a slow disk or a long write would leave it.
        const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::futimens(descriptor, hourAgo);
        inner = Platform::ReplaceFileWith(first, [&](int firstDescriptor) { return WriteText(firstDescriptor, "first"); });
        return error;
    });
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(outer, 0) << std::strerror(outer);
    EXPECT_EQ(Read(first), "first");
    EXPECT_EQ(Read(second), "second");
    EXPECT_EQ(Names().size(), 2u);

    // A killed save of the second left its temporary: a save of the first
    // leaves it, a save of the second removes it.
    ASSERT_FALSE(secondTemporary.empty());
    const std::string left = folder + "/" + secondTemporary;
    std::ofstream(left) << "partial";
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(Platform::ReplaceFileWith(first, [&](int descriptor) { return WriteText(descriptor, "first 2"); }), 0);
    EXPECT_TRUE(fs::exists(left));
    EXPECT_EQ(Platform::ReplaceFileWith(second, [&](int descriptor) { return WriteText(descriptor, "second 2"); }), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(Read(first), "first 2");
    EXPECT_EQ(Read(second), "second 2");
}

} // namespace
