#pragma once
// What a test does when an independent tool it checks against is missing.
// Outside CI a developer may lack one, so the test is skipped. Under CI=true
// every such tool must be installed: a missing one fails the test and names
// the Debian package, so that a machine without it cannot pass silently.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace PeerTool {

// A folder of the system's temporary space, of a name no other run shares,
// that lives as long as this object: held in a function-local static it
// serves a whole run and is removed when the test binary exits; held by a
// fixture it serves one test. path() is empty when it could not be made.
class CRunFolder {
public:
    explicit CRunFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~CRunFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Writes the script into folder as name.py and runs it with python and the
// arguments (given to the shell as they stand). Its standard output and
// errors, or nullopt with a test failure that shows them when it failed.
inline std::optional<std::string> RunPython(const std::string& python, const std::string& folder,
                                            const std::string& name, const std::string& script,
                                            const std::string& arguments)
{
    const std::string scriptPath = folder + "/" + name + ".py", outputPath = folder + "/" + name + ".out";
    std::ofstream(scriptPath) << script;
    const std::string command = python + " '" + scriptPath + "' " + arguments + " > '" + outputPath + "' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(outputPath).rdbuf();
    if (status != 0) {
        ADD_FAILURE() << "python failed: " << output.str();
        return std::nullopt;
    }
    return output.str();
}

// What a shell command writes to its standard output; empty when it
// cannot run.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

} // namespace PeerTool

// Ends the test: `packages` names what scripts/install-deps.sh installs.
#define BRINDLE_PEER_MISSING(packages)                                                                         \
    do {                                                                                                       \
        if (::PeerTool::UnderCi())                                                                             \
            GTEST_FAIL() << "a peer tool is missing: install " << (packages) << " (scripts/install-deps.sh)"; \
        GTEST_SKIP() << (packages) << " not installed";                                                        \
    } while (0)
