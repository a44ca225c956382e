#pragma once
// How the reference cycles that calculations meet reach the user: in one box
// once the program's loop is idle. A box opened inside a calculation would
// run a nested loop (events, timers, the user's clicks) while the
// calculation and whoever asked for it still hold their state, and a macro
// calculating in a loop would meet one box per pass.
//
// The application that runs a loop (on a display) holds one CCycleBox while
// it lives, made with how that loop tells it is idle; the cells waiting go
// with it, so a later application starts with none of an earlier one's.
// Where none is held no loop runs nested, and the box shows at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WbLib {

using CWhenIdle = std::function<void(std::function<void()>)>;

class CCycleBox {
public:
    explicit CCycleBox(CWhenIdle whenIdle);
    ~CCycleBox();
    CCycleBox(const CCycleBox&) = delete;
    CCycleBox& operator=(const CCycleBox&) = delete;

    // The cells closing cycles one calculation met: shown with those met
    // before the loop was idle, in the held box, else at once.
    static void Tell(const std::vector<std::u16string>& cells);

private:
    CWhenIdle m_whenIdle;
    // Shared with the callback waiting for idle, which finds it gone when
    // its owner went first.
    std::shared_ptr<std::vector<std::u16string>> m_waiting;
    CCycleBox* m_outer;
};

} // namespace WbLib
