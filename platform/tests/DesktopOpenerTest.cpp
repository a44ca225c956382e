#include "platform/DesktopOpener.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    EXPECT_FALSE(Platform::OpenFileWithDesktop(path));
    std::remove(path.c_str());
    EXPECT_FALSE(Platform::OpenFileWithDesktop(path));
    EXPECT_FALSE(Platform::OpenFileWithDesktop("relative/doc.pdf"));
    EXPECT_FALSE(Platform::OpenFileWithDesktop("/dev/null"));
}
