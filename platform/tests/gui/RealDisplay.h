#pragma once

// Tests that open real windows skip without a display when run by hand, and
// fail without one under CI (CI=true), where a skip would pass a run that
// showed nothing.

#include "platform/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The first statement of a test or of its SetUp: returns from it when the
// test cannot run. The accessibility bridge is not under test and keeps a
// bus connection past the end of the run, so it stays off.
#define BRINDLE_REQUIRE_DISPLAY()                                                  \
    do {                                                                          \
        setenv("NO_AT_BRIDGE", "1", 0);                                           \
        const char* brindleDisplay = std::getenv("DISPLAY");                      \
        if (!brindleDisplay || !*brindleDisplay || !Platform::RealWindowsAvailable()) { \
            const char* brindleCi = std::getenv("CI");                            \
            if (brindleCi && std::string(brindleCi) == "true")                    \
                FAIL() << "no display to open windows on";                        \
            GTEST_SKIP() << "no display";                                         \
        }                                                                         \
    } while (false)
