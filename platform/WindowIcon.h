#pragma once
// A window's own icon, taken from the program's icon resources.

#include <cstddef>

namespace Platform {

class RealWindow;

// Gives the window every size of the icon resource; the number of sizes
// given: 0 when there is no such resource or the window shows no icons
// (a stand-in window, or one already gone).
std::size_t SetWindowIcon(RealWindow& window, int resource);

} // namespace Platform
