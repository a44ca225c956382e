#pragma once
// What every way into a procedure sets up around the call and undoes
// however the call ends: its call level, its frame, and the caller's On
// Error state.

#include "vba/Engine.h"
#include "vba/StackBound.h"

#include "foundation/VariantArray.h"

#include <optional>
#include <vector>
#include <utility>

namespace VBE::Interpreter {

// One level of procedure calls, counted while the call runs; past the limit
// or near the end of the real stack the call raises "Out of stack space"
// instead of exhausting it. Every call is a step of the step budget, so
// recursion without loops or jumps is stopped too.
class CCallLevel {
public:
    // Inline in every call: the refusal, which makes a message, is apart.
    [[gnu::always_inline]] explicit CCallLevel(CEngine& engine)
        : m_engine(engine), m_entered(engine.callDepth < CEngine::MaxCallDepth && (MarkBase(engine), !StackNearlyFull()))
    {
        engine.Step();
        if (m_entered) [[likely]]
            ++engine.callDepth;
        else
            Refuse(engine);
    }
    ~CCallLevel()
    {
        if (m_entered)
            --m_engine.callDepth;
    }
    CCallLevel(const CCallLevel&) = delete;
    CCallLevel& operator=(const CCallLevel&) = delete;
    bool Entered() const noexcept { return m_entered; }

    // Shared with the flat call's record, which enters a level the same way.
    [[gnu::noinline, gnu::cold]] static void Refuse(CEngine& engine)
    {
        engine.RaiseError(u"Out of stack space", nullptr, 28);
    }
    static void MarkBase(const CEngine& engine)
    {
        if (engine.callDepth == 0) [[unlikely]]
            MarkStackBase();
    }

private:

    CEngine& m_engine;
    const bool m_entered;
};

// Gives the innermost frame back to the engine's stack. With `own`, only
// those slots were used (the others stayed empty): only they are emptied.
[[gnu::always_inline]] inline void ReleaseFrame(CFrameStack& frames, _st_variant* frame, std::size_t count,
                                                const std::vector<std::uint32_t>* own) noexcept
{
    if (!own) {
        frames.Pop(frame, count);
        return;
    }
    for (std::uint32_t i : *own)
        frame[i].Clear();
    frames.Drop(count);
}

// Gives the engine's frame back however the call ends.
struct CFrameRelease {
    CFrameStack& frames;
    _st_variant* frame;
    std::size_t count;
    const std::vector<std::uint32_t>* own = nullptr;
    ~CFrameRelease() { ReleaseFrame(frames, frame, count, own); }
};

// Gives back, however the call ends, the arrays whose elements were lent to
// it by reference: until then no value frees them under the callee's links.
class CLentArrays {
public:
    [[gnu::always_inline]] explicit CLentArrays(CEngine& engine)
        : m_lent(engine.LentArrays()), m_mark(m_lent.size())
    {
    }
    // Inline: most calls lend nothing.
    [[gnu::always_inline]] ~CLentArrays()
    {
        if (m_lent.size() != m_mark) [[unlikely]]
            GiveBack();
    }
    CLentArrays(const CLentArrays&) = delete;
    CLentArrays& operator=(const CLentArrays&) = delete;

private:
    // Taken off the list before each goes: freeing one may run code (a
    // class's Terminate) that lends and gives back in its turn.
    [[gnu::noinline]] void GiveBack() noexcept
    {
        while (m_lent.size() > m_mark) {
            _st_variant::Array* array = m_lent.back().array;
            m_lent.pop_back();
            _st_variant::Array::GiveBack(array);
        }
    }

    std::vector<CLentElement>& m_lent;
    const std::size_t m_mark;
};

// The caller's On Error state back at the end of a call: the one put
// aside, or no handler when it had none.
inline void RestoreOnErrorState(COnErrorState& state, std::optional<COnErrorState>& saved) noexcept
{
    if (saved) {
        state = std::move(*saved);
    } else {
        state.mode = 1;
        state.label.clear();
    }
}

// Starts a call with no error handler and puts back the caller's On Error
// state however the call ends; a caller without a handler costs no text.
class COnErrorRestore {
public:
    explicit COnErrorRestore(CEngine& engine) : m_engine(engine)
    {
        COnErrorState& state = engine.OnErrorState();
        if (state.mode != 1 || !state.label.empty()) {
            m_saved.emplace(std::move(state));
            state = COnErrorState();
        }
    }
    // Inline: the usual call, which set no handler and had none around it,
    // has nothing to put back.
    [[gnu::always_inline]] ~COnErrorRestore()
    {
        const COnErrorState& state = m_engine.OnErrorState();
        if (m_saved || state.mode != 1 || !state.label.empty()) [[unlikely]]
            Restore();
    }
    COnErrorRestore(const COnErrorRestore&) = delete;
    COnErrorRestore& operator=(const COnErrorRestore&) = delete;

private:
    [[gnu::noinline]] void Restore() { RestoreOnErrorState(m_engine.OnErrorState(), m_saved); }

    CEngine& m_engine;
    std::optional<COnErrorState> m_saved;
};

} // namespace VBE::Interpreter
