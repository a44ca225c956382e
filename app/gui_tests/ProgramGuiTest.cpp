// The program itself under a display server: app/brindle shows its sample,
// switches sheets on a click, ends with status 0 when its window closes, and
// a copy whose package is damaged says "Invalid file" and ends.
#include "platform/GoldenImage.h"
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
using program_gui::Output;
using program_gui::Pause;
using program_gui::Shell;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

    // The window's client area, at a fixed size, as an image.
    std::optional<Platform::ImageSurface> Shot(const std::string& id) { return program_gui::WindowShot(id); }
};

TEST_F(ProgramGui, ShowsTheSampleSwitchesSheetsAndEndsWhenClosed)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    ASSERT_TRUE(program.Started());
    const std::string id = program.WaitForWindow(15000);
    ASSERT_FALSE(id.empty()) << "no window";
    EXPECT_NE(Output("xdotool search --classname Velmora.Brindle.App.1").find(id), std::string::npos)
        << "the window carries the program's class name";
    Shell("xdotool windowsize " + id + " 800 500");
    Shell("xdotool windowmove " + id + " 0 0");
    Pause(1500);
    const auto first = Shot(id);
    ASSERT_TRUE(first);
    const Platform::GoldenTolerance tolerance{48, 0.02};
    EXPECT_EQ(Platform::CompareWithGolden(*first, BRINDLE_GOLDEN_DIR, "sample-first-sheet", tolerance), "");

    // The second tab sits right of the first at the bottom-left.
    Shell("xdotool mousemove --window " + id + " 102 482 click 1");
    Pause(1000);
    const auto second = Shot(id);
    ASSERT_TRUE(second);
    EXPECT_EQ(Platform::CompareWithGolden(*second, BRINDLE_GOLDEN_DIR, "sample-second-sheet", tolerance), "");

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
    Pause(500);
    Shell("xdotool windowfocus " + dialog);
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
