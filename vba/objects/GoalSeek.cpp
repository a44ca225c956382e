/*
 * Keeps the program's single goal seeker. Until one is installed the function is empty, so test it
 * before calling.
 */
#include "vba/objects/GoalSeek.h"

namespace VBE {

namespace goal_seek_detail {
GoalSeeker& Installed()
{
    static GoalSeeker seeker;
    return seeker;
}
} // namespace goal_seek_detail

void InstallGoalSeeker(GoalSeeker seeker) { goal_seek_detail::Installed() = std::move(seeker); }

const GoalSeeker& InstalledGoalSeeker() { return goal_seek_detail::Installed(); }

} // namespace VBE
