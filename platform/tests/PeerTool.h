#pragma once
// What a test does when an independent tool it checks against is missing.
// Outside CI a developer may lack one, so the test is skipped. Under CI=true
// every such tool must be installed: a missing one fails the test and names
// the Debian package, so that a machine without it cannot pass silently.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace PeerTool {

inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

} // namespace PeerTool

// Ends the test: `packages` names what scripts/install-deps.sh installs.
#define BRINDLE_PEER_MISSING(packages)                                                                         \
    do {                                                                                                       \
        if (::PeerTool::UnderCi())                                                                             \
            GTEST_FAIL() << "a peer tool is missing: install " << (packages) << " (scripts/install-deps.sh)"; \
        GTEST_SKIP() << (packages) << " not installed";                                                        \
    } while (0)
