/*
 * Keeps one process-wide source of key state and time, which starts as a built-in provider and can
 * be swapped at run time.
 */
#include "platform/Window.h"

#include <chrono>

namespace Platform {
namespace input_state_detail {

// No keys held; milliseconds of the monotonic clock.
class PlainInput : public InputState {
public:
    bool CtrlDown() const override { return false; }
    bool ShiftDown() const override { return false; }
    std::uint32_t TickCount() const override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 milliseconds, about
        // 49.7 days.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

const PlainInput g_plainInput;
const InputState* g_input = &g_plainInput;

} // namespace input_state_detail

const InputState& Input() { return *input_state_detail::g_input; }

// Null restores the built-in provider. Only the pointer is kept, so the provider must outlive its
// use here.
void SetInput(const InputState* provider)
{
    input_state_detail::g_input = provider ? provider : &input_state_detail::g_plainInput;
}

} // namespace Platform
