/*
 * Checks which addresses and file paths the desktop opener turns down, and that a start it accepts
 * adds no thread to the process. The refusal tests only look at return values. The last test puts
 * its own handler script at the front of PATH, so PATH must be set before the call and restored
 * after it.
 */
#include "platform/DesktopOpener.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

// Only refusals: a test must never start the desktop's handler.
TEST(DesktopOpenerTest, RefusesWhatIsNotAWebOrMailAddress)
{
    for (const char* uri : {"", "-h", "javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm",
                            "httpx://a", "http", "https://a\nb"})
        EXPECT_FALSE(Platform::OpenUriWithDesktop(uri)) << uri;
}

TEST(DesktopOpenerTest, RefusesProgramsAndMissingFiles)
{
    const std::string path = Platform::TempFolder() + "brindle-opener-test.sh";
    const std::string text = "#!/bin/sh\n";
    ASSERT_TRUE(Platform::WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // The execute bit makes the script a program; the file itself exists and is readable.
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    EXPECT_FALSE(Platform::OpenFileWithDesktop(path));
    std::remove(path.c_str());
    // Same path again, now refused because nothing is there.
    EXPECT_FALSE(Platform::OpenFileWithDesktop(path));
    EXPECT_FALSE(Platform::OpenFileWithDesktop("relative/doc.pdf"));
    EXPECT_FALSE(Platform::OpenFileWithDesktop("/dev/null"));
}

namespace {

int DesktopOpenerThreadCount()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int threads = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(status);
    return threads;
}

} // namespace

// The handler is a stand-in found first on the search path, which outlives
// the call: the program reaps it without a thread of its own.
TEST(DesktopOpenerTest, StartsTheHandlerWithoutAThread)
{
    const std::string folder = Platform::TempFolder() + "brindle-opener-path";
    ::mkdir(folder.c_str(), 0700);
    const std::string handler = folder + "/xdg-open";
    // With exec the sleep takes over the shell's process, so the handler is still running when the
    // threads are counted below.
    const std::string text = "#!/bin/sh\nexec sleep 2\n";
    ASSERT_TRUE(Platform::WriteWholeFile(handler, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_EQ(chmod(handler.c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (folder + ":" + saved).c_str(), 1);

    const int before = DesktopOpenerThreadCount();
    EXPECT_TRUE(Platform::OpenUriWithDesktop("https://example.org/page"));
    EXPECT_EQ(DesktopOpenerThreadCount(), before);

    ::setenv("PATH", saved.c_str(), 1);
    std::remove(handler.c_str());
    ::rmdir(folder.c_str());
}
