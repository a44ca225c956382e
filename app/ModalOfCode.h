#pragma once
// The modal windows that running code or the program opens (a message box,
// an input box, a modal form) are run through here. The events waiting are
// handled first, the user's keys and clicks dropped (typed while the code
// was busy, they would answer the window unseen). With code running, a
// break key pressed in the window closes it and stops the code, which the
// window's own keys (Escape among them) do not.

#include <functional>

namespace Quillan {

void RunModalOfCode(const std::function<void()>& run);
// Running code was stopped or quit (in code it called, which caught it): a
// form it shows is not shown, as the code ends at once. The program's own
// questions (a save question of a close the code asked for) still show.
bool RunningCodeEnds();

} // namespace Quillan
