#pragma once
// The modal windows that running code opens (a message box, an input box, a
// modal form) are run through here: a break key pressed in one closes it
// and stops the code, which the window's own keys (Escape among them) do
// not. Without running code the window runs as it is.

#include <functional>

namespace Quillan {

void RunModalOfCode(const std::function<void()>& run);
// Running code was stopped or quit (in code it called, which caught it): a
// form it shows is not shown, as the code ends at once. The program's own
// questions (a save question of a close the code asked for) still show.
bool RunningCodeEnds();

} // namespace Quillan
