#pragma once
// The temporary a save of `target` leaves when its process is killed before
// the rename: a child process starts the real replace and is killed inside
// its write. Its file times are then moved by `secondsFromNow` (the access
// time, which a save marks its temporary with, left as the save set it).

#include "platform/FileSystem.h"

#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformTesting {

inline std::string LeaveKilledSaveTemporary(const std::string& target, long secondsFromNow)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        before.insert(entry.path().string());
    const pid_t child = ::fork();
    if (child == 0) {
        Platform::ReplaceFileWith(target, [](int descriptor) {
            (void)!::write(descriptor, "partial", 7);
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!before.count(entry.path().string()))
            left = entry.path().string();
    if (!left.empty()) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + secondsFromNow, 0}};
        ::utimensat(AT_FDCWD, left.c_str(), times, 0);
    }
    return left;
}

} // namespace PlatformTesting
