#pragma once
// How the workbook layer waits for the program's loop to be idle: the
// application that runs a loop (on a display) sets how; where none is set
// no loop runs nested, and what waits runs at once.

#include <functional>

namespace WbLib {

using CWhenIdle = std::function<void(std::function<void()>)>;
void SetWhenIdle(CWhenIdle whenIdle);
// Runs the callback once the program's loop is idle, or now without one.
void RunWhenIdle(std::function<void()> callback);

} // namespace WbLib
