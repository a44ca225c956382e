// A replace writes a temporary beside its target and renames it into place;
// the next replace of the target removes the temporaries a killed one left.

#include "platform/FileSystem.h"
#include "platform/tests/KilledSave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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
    const std::string left = PlatformTesting::LeaveKilledSaveTemporary(second, -3600);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(Platform::ReplaceFileWith(first, [&](int descriptor) { return WriteText(descriptor, "first 2"); }), 0);
    EXPECT_TRUE(fs::exists(left));
    EXPECT_EQ(Platform::ReplaceFileWith(second, [&](int descriptor) { return WriteText(descriptor, "second 2"); }), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(Read(first), "first 2");
    EXPECT_EQ(Read(second), "second 2");
}

// A save removes only what a killed save left: a user's own file whose name
// is exactly a temporary's, older than the save, stays; so does the killed
// save's temporary copied with all its times.
TEST_F(ReplaceFileFolder, OnlyTheTemporariesASaveMadeAreRemoved)
{
    const std::string target = folder + "/book.xlsx";
    std::ofstream(target) << "first";
    const std::string users = folder + "/book.xlsx.saving-a1B2c3";
    std::ofstream(users) << "the user's";
    const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, users.c_str(), hourAgo, 0);
    const std::string killed = PlatformTesting::LeaveKilledSaveTemporary(target, -3600);
    ASSERT_FALSE(killed.empty());
    // A copy keeping every time of the killed save's temporary, as cp -a
    // makes it, is another file: not the save's.
    const std::string copied = folder + "/book.xlsx.saving-Copy01";
    std::ofstream(copied) << "partial";
    struct stat original {};
    ASSERT_EQ(::stat(killed.c_str(), &original), 0);
    const struct timespec copiedTimes[2] = {original.st_atim, original.st_mtim};
    ::utimensat(AT_FDCWD, copied.c_str(), copiedTimes, 0);

    EXPECT_EQ(Platform::ReplaceFileWith(target, [&](int descriptor) { return WriteText(descriptor, "second"); }), 0);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(Read(users), "the user's");
    EXPECT_EQ(Read(copied), "partial");
    EXPECT_EQ(Read(target), "second");
    EXPECT_EQ(Names(), (std::set<std::string>{"book.xlsx", "book.xlsx.saving-a1B2c3", "book.xlsx.saving-Copy01"}));
    // The saved file carries no mark: its access time is the save's.
    struct stat saved {};
    ASSERT_EQ(::stat(target.c_str(), &saved), 0);
    EXPECT_GT(saved.st_atim.tv_sec, 1);
}

// A save through a symbolic link writes the file the link names, a link to
// a file not there yet included: the link stays a link and reads the new
// file. A link into a folder that is not there is refused, nothing made.
TEST_F(ReplaceFileFolder, ASaveThroughALinkWritesWhereTheLinkPoints)
{
    const struct Case {
        const char* what;
        std::string linkTo;
        std::string written;  // empty: refused
    } cases[] = {
        {"to a file", "real.xlsx", folder + "/real.xlsx"},
        {"to no file yet", "later.xlsx", folder + "/later.xlsx"},
        {"to no file, by a full path", folder + "/full.xlsx", folder + "/full.xlsx"},
        {"to a link to no file", "chain.lnk", folder + "/chained.xlsx"},
        {"into no folder", "absent/x.xlsx", ""},
    };
    std::ofstream(folder + "/real.xlsx") << "old";
    fs::create_symlink("chained.xlsx", folder + "/chain.lnk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = folder + "/link.xlsx";
        fs::remove(link);
        fs::create_symlink(c.linkTo, link);
        const int error = Platform::ReplaceFileWith(link, [&](int descriptor) { return WriteText(descriptor, "new"); });
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), c.linkTo);
        if (c.written.empty()) {
            EXPECT_EQ(error, ENOENT);
            EXPECT_FALSE(fs::exists(folder + "/absent"));
            continue;
        }
        EXPECT_EQ(error, 0) << std::strerror(error);
        EXPECT_EQ(Read(c.written), "new");
        EXPECT_EQ(Read(link), "new");
    }
}

// A save through a loop of links (a to b to a, or a link to itself) has no
// file to write: it fails with the system's own "too many levels of
// symbolic links", leaves every link of the loop as it was and no temporary
// behind, instead of renaming the book over one of the links.
TEST_F(ReplaceFileFolder, ASaveThroughALoopOfLinksIsRefused)
{
    fs::create_symlink("b.xlsx", folder + "/a.xlsx");
    fs::create_symlink("a.xlsx", folder + "/b.xlsx");
    fs::create_symlink("self.xlsx", folder + "/self.xlsx");
    for (const char* name : {"a.xlsx", "b.xlsx", "self.xlsx"}) {
        SCOPED_TRACE(name);
        const int error =
            Platform::ReplaceFileWith(folder + "/" + name, [&](int descriptor) { return WriteText(descriptor, "new"); });
        EXPECT_EQ(error, ELOOP) << std::strerror(error);
        EXPECT_EQ(fs::read_symlink(folder + "/a.xlsx").string(), "b.xlsx");
        EXPECT_EQ(fs::read_symlink(folder + "/b.xlsx").string(), "a.xlsx");
        EXPECT_EQ(fs::read_symlink(folder + "/self.xlsx").string(), "self.xlsx");
        EXPECT_EQ(Names(), (std::set<std::string>{"a.xlsx", "b.xlsx", "self.xlsx"}));
    }
}

// A chain as long as the system follows (40 links, relative, each in a
// folder of its own) is no loop: the save writes the file at its end and
// every link stays; one link more is refused as the system refuses it.
TEST_F(ReplaceFileFolder, ALongChainOfLinksIsWrittenThroughUpToTheSystemsLimit)
{
    for (const int links : {40, 41}) {
        SCOPED_TRACE(links);
        const std::string chain = folder + "/chain" + std::to_string(links);
        fs::create_directories(chain);
        for (int i = 0; i < links; ++i) {
            fs::create_directories(chain + "/" + std::to_string(i));
            fs::create_symlink("../" + std::to_string(i + 1) + "/book.xlsx",
                               chain + "/" + std::to_string(i) + "/book.xlsx");
        }
        fs::create_directories(chain + "/" + std::to_string(links));
        const std::string end = chain + "/" + std::to_string(links) + "/book.xlsx";
        std::ofstream(end) << "old";
        const int error =
            Platform::ReplaceFileWith(chain + "/0/book.xlsx", [&](int descriptor) { return WriteText(descriptor, "new"); });
        EXPECT_EQ(error, links == 40 ? 0 : ELOOP) << std::strerror(error);
        EXPECT_EQ(Read(end), links == 40 ? "new" : "old");
        EXPECT_TRUE(fs::is_symlink(chain + "/0/book.xlsx"));
        const auto entries = std::distance(fs::directory_iterator(chain + "/" + std::to_string(links)), {});
        EXPECT_EQ(entries, 1) << "a temporary was left beside the file";
    }
}

// Two copies of the program save one book: the first is still writing its
// temporary, last written long before the second save started (a big book
// written slowly), when the second ends and cleans up. The first's
// temporary is no killed save's: it stays, and the first save then puts
// its file in place.
TEST_F(ReplaceFileFolder, AnotherProcessesSaveAtWorkKeepsItsTemporary)
{
    const std::string target = folder + "/book.xlsx";
    std::ofstream(target) << "old";
    int written[2], resume[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        const int error = Platform::ReplaceFileWith(target, [&](int descriptor) {
            const int wrote = WriteText(descriptor, "first");
            const struct timespec hourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::futimens(descriptor, hourAgo);
            char go = 0;
            (void)!::write(written[1], "w", 1);
            (void)!::read(resume[0], &go, 1);
            return wrote;
        });
        ::_exit(error == 0 ? 0 : 1);
    }
    char seen = 0;
    ASSERT_EQ(::read(written[0], &seen, 1), 1);
    EXPECT_EQ(Names().size(), 2u) << "the first save's temporary is there";
    EXPECT_EQ(Platform::ReplaceFileWith(target, [&](int descriptor) { return WriteText(descriptor, "second"); }), 0);
    EXPECT_EQ(Names().size(), 2u) << "the first save's temporary stays";
    EXPECT_EQ(Read(target), "second");
    (void)!::write(resume[1], "r", 1);
    int status = -1;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first save failed";
    EXPECT_EQ(Read(target), "first");
    EXPECT_EQ(Names(), (std::set<std::string>{"book.xlsx"}));
    for (const int end : {written[0], written[1], resume[0], resume[1]})
        ::close(end);
}

// A save killed while it writes, after starting a program that outlives it
// (a program run from a macro, a helper a library starts): the program gets
// none of the save's files, so it holds no lock on the temporary left
// behind, and the next save removes that temporary as a killed save's.
TEST_F(ReplaceFileFolder, AKilledSavesTemporaryIsRemovedWhileAProgramItStartedRuns)
{
    const std::string target = folder + "/book.xlsx";
    std::ofstream(target) << "old";
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    // Its write end closes in each holder at exit or exec: end of file on
    // the read end means the saver is gone and the program has started,
    // so nothing but the program's own files are left open.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        Platform::ReplaceFileWith(target, [&](int descriptor) {
            WriteText(descriptor, "half");
            const struct timespec hourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::futimens(descriptor, hourAgo);
            if (::fork() == 0) {
                // Runs until the test closes its end of the feed.
                ::dup2(feed[0], 0);
                ::execl("/bin/cat", "cat", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::_exit(9); // killed before the rename
            return 0;
        });
        ::_exit(1);
    }
    ::close(feed[0]);
    ::close(started[1]);
    int status = -1;
    ::waitpid(saver, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    char none;
    ASSERT_EQ(::read(started[0], &none, 1), 0) << "the program has started";
    ::close(started[0]);
    EXPECT_EQ(Names().size(), 2u) << "the killed save's temporary is left";
    EXPECT_EQ(Platform::ReplaceFileWith(target, [&](int descriptor) { return WriteText(descriptor, "next"); }), 0);
    EXPECT_EQ(Names(), (std::set<std::string>{"book.xlsx"}));
    EXPECT_EQ(Read(target), "next");
    ::close(feed[1]);
}

} // namespace
