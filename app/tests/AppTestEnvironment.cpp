// Every test here runs without a display: frames lay out their models and
// message boxes go to the tests' script, whatever DISPLAY the run has.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AppTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
    }
};

const auto* const g_appEnvironment = ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);

} // namespace
