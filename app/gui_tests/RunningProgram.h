#pragma once
// The program itself under a display server, for the tests that drive it:
// start it, find its windows through xdotool, wait for it to end.

#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace program_gui {

inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

inline bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether a window is still shown.
inline bool Viewable(const std::string& window)
{
    return Output("xwininfo -id " + window).find("IsViewable") != std::string::npos;
}

// Types a path into the program's file chooser and accepts it; the location
// entry is opened first, which an open chooser needs. A chooser still
// listing its folder may lose the first keys: while it stays open, the path
// is typed again.
inline void ChoosePath(const std::string& chooser, const std::string& path)
{
    for (int attempt = 0; attempt < 3 && Viewable(chooser); ++attempt) {
        Pause(500);
        Shell("xdotool windowfocus --sync " + chooser);
        Shell("xdotool key --window " + chooser + " ctrl+l");
        Pause(300);
        Shell("xdotool key --window " + chooser + " ctrl+a");
        Shell("xdotool type --window " + chooser + " --delay 20 " + path);
        Pause(300);
        Shell("xdotool key --window " + chooser + " Return");
        for (int waited = 0; waited < 5000 && Viewable(chooser); waited += 100)
            Pause(100);
    }
}

// A file of the path with something in it, within ten seconds.
inline bool WaitForFile(const std::string& path)
{
    for (int waited = 0; waited < 10000; waited += 100) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0)
            return true;
        Pause(100);
    }
    return false;
}

// A window's client area as an image (ImageMagick's import).
inline std::optional<Platform::ImageSurface> WindowShot(const std::string& id)
{
    const std::string path = "/tmp/brindle-gui-" + std::to_string(getpid()) + ".png";
    if (!Shell("import -window " + id + " " + path))
        return std::nullopt;
    auto image = Platform::ImageSurface::ReadPng(path);
    std::remove(path.c_str());
    return image;
}

// The window matches its reference within a few seconds; else the last
// difference. Repaints come when they come, so it looks again until then.
// Areas listed in `ignored` are painted white in every picture taken (and so
// in a reference taken anew): for parts whose look depends on timing the
// test cannot control, such as which control last painted its focus.
inline std::string MatchesGolden(const std::string& window, const std::string& name,
                                 const Platform::GoldenTolerance tolerance = Platform::RenderTolerance(),
                                 const std::vector<Platform::IntRect>& ignored = {})
{
    if (std::getenv("BRINDLE_UPDATE_GOLDENS"))
        Pause(1500); // a reference is taken once, of the settled window
    std::string why = "no image of the window";
    for (int tries = 0; tries < 30; ++tries) {
        if (auto shot = WindowShot(window)) {
            if (!ignored.empty()) {
                const auto canvas = Platform::Canvas::ForImage(*shot);
                for (const Platform::IntRect& area : ignored)
                    canvas->FillRect(area, 0xFFFFFF);
            }
            why = Platform::CompareWithGolden(*shot, BRINDLE_GOLDEN_DIR, name, tolerance);
            if (why.empty())
                return why;
        }
        Pause(200);
    }
    return why;
}

class CRunningProgram {
public:
    explicit CRunningProgram(const std::string& path)
    {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~CRunningProgram()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The program's windows (its class), as xdotool lists them.
    std::vector<std::string> Windows() const
    {
        std::vector<std::string> ids;
        const std::string out = Output("xdotool search --onlyvisible --pid " + std::to_string(m_pid));
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            ids.push_back(out.substr(start, end - start));
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return ids;
    }
    std::string WaitForWindow(int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            const auto ids = Windows();
            if (!ids.empty())
                return ids.front();
            Pause(100);
        }
        return {};
    }
    // A window of the program other than main (a dialog it opened).
    std::string WaitForOtherWindow(const std::string& main, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            for (const std::string& id : Windows())
                if (id != main)
                    return id;
            Pause(100);
        }
        return {};
    }
    // A window of the program that is none of `known` (the next dialog
    // while earlier ones may still be closing); empty after the time.
    std::string WaitForWindowOtherThan(const std::vector<std::string>& known, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            for (const std::string& id : Windows())
                if (std::find(known.begin(), known.end(), id) == known.end())
                    return id;
            Pause(100);
        }
        return {};
    }
    // True once main is the program's only window again.
    bool WaitForOnly(const std::string& main, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            const auto ids = Windows();
            if (ids.size() == 1 && ids.front() == main)
                return true;
            Pause(100);
        }
        return false;
    }
    // After a close request: the window the program asks its question in,
    // or empty once it has ended without asking. Waiting for whichever comes
    // first spares a close that asks nothing the whole wait for a question.
    std::string WaitForQuestionOrExit(const std::string& main, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs && !Ended(); waited += 100) {
            for (const std::string& id : Windows())
                if (id != main)
                    return id;
            Pause(100);
        }
        return {};
    }
    // The exit status, once the program has ended within the time.
    std::optional<int> WaitForExit(int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs && !Ended(); waited += 50)
            Pause(50);
        return m_status;
    }
    bool Started() const { return m_pid > 0; }

private:
    // Whether the program has ended; its status is kept once it has.
    bool Ended()
    {
        int status = 0;
        if (!m_status && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status.has_value();
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Places in the program's window once `StartSized` has made it 800 x 500:
// cells are 64 x 17 pixels from A1's top-left at (38, 155).
struct CScreenSpot {
    int x;
    int y;
};
inline CScreenSpot CellSpot(int column, int row) { return {70 + 64 * column, 163 + 17 * (row - 1)}; }

// Starts the program and gives its window the size and place the spots
// assume; empty when no window came.
inline std::string StartSized(CRunningProgram& program)
{
    if (!program.Started())
        return {};
    const std::string id = program.WaitForWindow(15000);
    if (id.empty())
        return {};
    Shell("xdotool windowsize --sync " + id + " 800 500");
    Shell("xdotool windowmove --sync " + id + " 0 0");
    return id;
}

// An xdotool command that puts the pointer on a spot of the window and waits
// until it is there. Its --sync waits for the pointer to leave where it was,
// so a move onto the spot it already rests on waits out xdotool's whole
// timeout (some 15 s): a hop one pixel aside first makes every move one that
// ends at once.
inline std::string PointerTo(const std::string& window, int x, int y)
{
    return "xdotool mousemove --window " + window + " " + std::to_string(x + 1) + " " + std::to_string(y) +
           " mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
}

inline void Click(const std::string& window, CScreenSpot spot, int button = 1)
{
    Shell(PointerTo(window, spot.x, spot.y) + " click " + std::to_string(button));
}

inline void Type(const std::string& window, const std::string& text)
{
    Shell("xdotool windowfocus --sync " + window);
    Shell("xdotool type --delay 20 '" + text + "'");
}

inline void Key(const std::string& window, const std::string& keys)
{
    Shell("xdotool windowfocus --sync " + window);
    Shell("xdotool key --delay 50 " + keys);
}

} // namespace program_gui
