// The program itself under a display server: app/brindle shows its sample,
// switches sheets on a click, ends with status 0 when its window closes, and
// a copy whose package is damaged says "Invalid file" and ends.
#include "platform/ProgramFile.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using program_gui::CRunningProgram;
using program_gui::MatchesGolden;
using program_gui::Output;
using program_gui::Pause;
using program_gui::Shell;

// In one read: the program of a sanitizer build is some hundred megabytes.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    Bytes bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes, bool executable)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (executable)
        chmod(path.c_str(), 0755);
}

class ProgramGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
    }
};

TEST_F(ProgramGui, ShowsTheSampleSwitchesSheetsAndEndsWhenClosed)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    ASSERT_TRUE(program.Started());
    const std::string id = program.WaitForWindow(15000);
    ASSERT_FALSE(id.empty()) << "no window";
    EXPECT_NE(Output("xdotool search --classname Velmora.Brindle.App.1").find(id), std::string::npos)
        << "the window carries the program's class name";
    Shell("xdotool windowsize --sync " + id + " 800 500");
    Shell("xdotool windowmove --sync " + id + " 0 0");
    // A display without a window manager loses the focus a new window asks
    // for before it can be seen; a desktop gives it.
    Shell("timeout 5 xdotool windowfocus --sync " + id);
    EXPECT_EQ(MatchesGolden(id, "sample-first-sheet"), "");

    // The second tab sits right of the first at the bottom-left.
    Shell(program_gui::PointerTo(id, 102, 482) + " click 1");
    EXPECT_EQ(MatchesGolden(id, "sample-second-sheet"), "");

    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

TEST_F(ProgramGui, ADamagedPackageSaysInvalidFileAndEndsWithoutAFrame)
{
    Bytes bytes = ReadBytes(BRINDLE_PROGRAM);
    const std::span<const std::uint8_t> package = Platform::FindPackage(bytes);
    ASSERT_FALSE(package.empty());
    const std::size_t trailer = static_cast<std::size_t>(package.data() + package.size() - bytes.data());
    for (std::size_t i = 0; i < 4; ++i)
        bytes[trailer + i] = 0;
    const std::string copy = "/tmp/brindle-damaged-" + std::to_string(getpid());
    WriteBytes(copy, bytes, true);

    CRunningProgram program(copy);
    ASSERT_TRUE(program.Started());
    const std::string dialog = program.WaitForWindow(15000);
    ASSERT_FALSE(dialog.empty()) << "no message";
    EXPECT_EQ(program.Windows().size(), 1u) << "only the message shows";
    Shell("xdotool windowfocus --sync " + dialog);
    Shell("xdotool key --window " + dialog + " Return");
    EXPECT_TRUE(program.WaitForExit(10000).has_value());
    std::remove(copy.c_str());
}

TEST_F(ProgramGui, ThePackageInTheProgramIsAWholeZipArchive)
{
    const Bytes bytes = ReadBytes(BRINDLE_PROGRAM);
    const std::span<const std::uint8_t> package = Platform::FindPackage(bytes);
    ASSERT_FALSE(package.empty());
    const std::string path = "/tmp/brindle-package-" + std::to_string(getpid()) + ".zip";
    WriteBytes(path, Bytes(package.begin(), package.end()), false);
    EXPECT_TRUE(Shell("python3 -m zipfile -t " + path));
    std::remove(path.c_str());
}

} // namespace
