#pragma once
// The modal windows that running code opens (a message box, an input box, a
// modal form) are run through here: a break key pressed in one closes it
// and stops the code, which the window's own keys (Escape among them) do
// not. Without running code the window runs as it is.

#include <functional>

namespace Quillan {

void RunModalOfCode(const std::function<void()>& run);

} // namespace Quillan
