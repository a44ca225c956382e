#pragma once
// A hook for benchmarks: called once, right after the first frame of any
// real window has been painted on the screen.

#include <functional>

namespace Platform {

void SetFirstPaintHook(std::function<void()> hook);

} // namespace Platform
