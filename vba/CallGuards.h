#pragma once
// What every way into a procedure sets up around the call and undoes
// however the call ends: its call level, its frame, and the caller's On
// Error state.

#include "vba/Engine.h"
#include "vba/StackBound.h"

#include "foundation/VariantArray.h"

#include <exception>
#include <memory>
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

// What a call held back (see CCallAside).
struct CCallHeld {
    std::optional<COnErrorState> handler;
    std::shared_ptr<Spreadsheet::Vba::Error> argumentError;
    // Exceptions under way when the error was put aside: more at the end,
    // and the call ends by one.
    int exceptions = 0;
};

// What a call puts aside and gives back when it ends, both rare: the
// caller's On Error state (the call starts with no handler), and an error
// the call's arguments raised under Resume Next (the call starts with Err
// cleared; that error is the caller's again once the call returns, while a
// call that ends by an error leaves that error). The usual call holds
// nothing and pays one test at each end.
class CCallAside {
public:
    // The call starts with no handler.
    [[gnu::always_inline]] void StartHandler(CEngine& engine)
    {
        if (const COnErrorState& state = engine.OnErrorState(); state.mode != 1 || !state.label.empty()) [[unlikely]]
            SaveHandler(engine);
    }
    // The call starts with Err cleared; an error recorded since `recorded`
    // (the count before its first argument that may raise ran, or
    // NoArgumentRan) is put aside.
    static constexpr std::uint64_t NoArgumentRan = ~std::uint64_t(0);
    [[gnu::always_inline]] void StartErr(CEngine& engine, std::uint64_t recorded)
    {
        if (engine.LastError()) [[unlikely]]
            TakeLastError(engine, recorded);
    }
    // The caller's handler back, and an error of the arguments when the
    // call returned.
    [[gnu::always_inline]] void End(CEngine& engine) noexcept
    {
        const COnErrorState& state = engine.OnErrorState();
        if (m_held || state.mode != 1 || !state.label.empty()) [[unlikely]]
            GiveBack(engine);
    }

private:
    [[gnu::noinline, gnu::cold]] void SaveHandler(CEngine& engine)
    {
        COnErrorState& state = engine.OnErrorState();
        m_held.emplace().handler.emplace(std::move(state));
        state = COnErrorState();
    }
    [[gnu::noinline, gnu::cold]] void TakeLastError(CEngine& engine, std::uint64_t recorded)
    {
        if (recorded != NoArgumentRan && engine.ErrorsRecorded() != recorded) {
            CCallHeld& held = m_held ? *m_held : m_held.emplace();
            held.argumentError = engine.LastError();
            held.exceptions = std::uncaught_exceptions();
        }
        engine.ClearLastError();
    }
    [[gnu::noinline]] void GiveBack(CEngine& engine) noexcept
    {
        std::optional<COnErrorState> none;
        RestoreOnErrorState(engine.OnErrorState(), m_held ? m_held->handler : none);
        if (m_held && m_held->argumentError && std::uncaught_exceptions() <= m_held->exceptions)
            engine.PutBackLastError(std::move(m_held->argumentError));
    }

    std::optional<CCallHeld> m_held;
};

// A call's CCallAside over the call's whole run: it starts with no
// handler and gives back what it put aside however the call ends.
class COnErrorRestore {
public:
    explicit COnErrorRestore(CEngine& engine) : m_engine(engine) { m_aside.StartHandler(engine); }
    [[gnu::always_inline]] ~COnErrorRestore() { m_aside.End(m_engine); }
    COnErrorRestore(const COnErrorRestore&) = delete;
    COnErrorRestore& operator=(const COnErrorRestore&) = delete;

    // The body is about to run: Err is cleared, an error recorded since
    // `recorded` put aside.
    void StartErr(std::uint64_t recorded) { m_aside.StartErr(m_engine, recorded); }

private:
    CEngine& m_engine;
    CCallAside m_aside;
};

} // namespace VBE::Interpreter
