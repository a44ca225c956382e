// The passes over a compiled token list. The list is postfix: walking it
// from its end, a token is followed (leftwards) by its arguments, last
// argument first, so each pass rebuilds the list from the back and knows
// where every argument starts and ends.
#include "foundation/Assert.h"
#include "storage/xls/FormulaCompiler.h"
#include "storage/xls/FunctionTables.h"

#include <deque>
#include <numeric>

namespace Xls::Save {

using namespace Structures;
namespace Tok = Structures::Ptg;

namespace {

constexpr std::uint8_t AttrPtg = 0x19;
constexpr std::uint8_t RangePtg = 0x11;

// Gives 0xFFFF for a token that is no function. The command bit is masked off so that the index
// compares equal to the table's.
std::uint16_t FunctionIndexOf(const Tok::Item& token)
{
    if (const auto* func = Tok::Cast<Tok::Func>(&token))
        return func->iftab;
    if (const auto* funcVar = Tok::Cast<Tok::FuncVar>(&token))
        return static_cast<std::uint16_t>(funcVar->tab & ~Tok::FuncVar::CommandEquivalent);
    return 0xFFFF;
}

bool IsJump(const Tok::Item& token)
{
    return Tok::Cast<Tok::AttrIf>(&token) || Tok::Cast<Tok::AttrGoto>(&token) || Tok::Cast<Tok::AttrChoose>(&token);
}

template <class T>
T* Mutable(const Tok::Ptr& token)
{
    return const_cast<T*>(Tok::Cast<T>(token.Get()));
}

// A list built from its front, with the byte size of what it holds.
struct CFrontList {
    std::deque<Tok::Ptr> tokens;
    // The list grows from the end of the formula, so this is the distance from the current front
    // to that end, and the difference of two readings is the distance between two positions.
    std::uint32_t bytes = 0;
    void Push(const Tok::Ptr& token)
    {
        tokens.push_front(token);
        bytes += Tok::Size(*token);
    }
};

// Inserts the jumps of IF and CHOOSE. A jump is pushed before its argument is walked and so ends
// up behind that argument in file order; by then everything it leads past is in m_new and its
// offset can be measured. The old list must hold no jumps yet, as Process would take one for an
// argument.
class CControlPass {
public:
    explicit CControlPass(const Rgce::Rgce& old)
        : m_old(old), m_cursor(static_cast<std::ptrdiff_t>(old.size()) - 1),
          m_if(Functions::IndexByName("IF")), m_choose(Functions::IndexByName("CHOOSE"))
    {
    }

    Rgce::Rgce Run()
    {
        while (m_cursor >= 0)
            Process();
        return {m_new.tokens.begin(), m_new.tokens.end()};
    }

private:
    void Process()
    {
        if (m_cursor < 0)
            return;
        const Tok::Ptr token = m_old[static_cast<std::size_t>(m_cursor--)];
        // Read before the push, so base counts only what follows the function token.
        const std::uint32_t base = m_new.bytes;
        m_new.Push(token);
        const unsigned n = Ptg::ArgumentCount(*token);
        if (Ptg::IsFunction(*token, m_if))
            If(n, base);
        else if (Ptg::IsFunction(*token, m_choose))
            Choose(n, base);
        else
            for (unsigned i = 0; i < n; ++i)
                Process();
    }

    // The file order becomes condition, AttrIf, true part, goto, false part, goto, function. If
    // the function and each jump take 4 bytes and each constant 3, IF(x,1,2) gives the last goto 4
    // - 1 = 3, the first goto 4 + 4 + 3 - 1 = 10 and the AttrIf 4 + 3 = 7.
    void If(unsigned n, std::uint32_t base)
    {
        Utils::Assert(n <= 3, u"ControlTokens::Process: IF takes at most 3 arguments");
        std::uint32_t previous = base;
        for (unsigned i = 0; i < n; ++i) {
            const bool isGoto = (n == 3 && i < 2) || (n == 2 && i == 0);
            const std::uint32_t mark = m_new.bytes;
            if (isGoto) {
                auto* jump = new Tok::AttrGoto(AttrPtg, 0x08);
                jump->offset = static_cast<std::uint16_t>(m_new.bytes - base - 1);
                m_new.Push(Tok::Ptr(jump));
            } else {
                auto* jump = new Tok::AttrIf(AttrPtg, 0x02);
                // Leads past the true part and its goto, the bytes added since previous; with a
                // condition alone only the function is left to pass.
                jump->offset = static_cast<std::uint16_t>(m_new.bytes - (n == 1 ? base : previous));
                m_new.Push(Tok::Ptr(jump));
            }
            previous = mark;
            Process();
        }
    }

    void Choose(unsigned n, std::uint32_t base)
    {
        Utils::Assert(n >= 1, u"ControlTokens::Process: missed AttrChoose");
        std::vector<std::uint32_t> sizes; // the choices with their gotos, last first
        for (unsigned i = 0; i < n; ++i) {
            const bool index = i == n - 1;
            const std::uint32_t mark = m_new.bytes;
            if (index) {
                auto* table = new Tok::AttrChoose(AttrPtg, 0x04);
                table->offsets.assign(n, 0);
                // The table's own size, so entries count from its start: entry 0 leads to the
                // first choice, the last entry to the function. Two choices of 7 bytes with their
                // gotos give n = 3 and the entries 6, 13 and 20.
                const auto start = static_cast<std::uint32_t>(2 * n);
                table->offsets[0] = static_cast<std::uint16_t>(start);
                std::uint32_t sum = start;
                for (unsigned k = 1; k < n; ++k) {
                    sum += sizes[n - 1 - k];
                    table->offsets[k] = static_cast<std::uint16_t>(sum);
                }
                m_new.Push(Tok::Ptr(table));
                Process();
            } else {
                auto* jump = new Tok::AttrGoto(AttrPtg, 0x08);
                jump->offset = static_cast<std::uint16_t>(m_new.bytes - base - 1);
                m_new.Push(Tok::Ptr(jump));
                Process();
                sizes.push_back(m_new.bytes - mark);
            }
        }
    }

    const Rgce::Rgce& m_old;
    std::ptrdiff_t m_cursor;
    CFrontList m_new;
    std::uint16_t m_if;
    std::uint16_t m_choose;
};

// Puts a MemFunc in front of each range expression and widens the jumps that lead past it. The
// jumps must be in the list already: a MemFunc has no arguments, and CControlPass would count it
// as one itself.
class CMemFuncPass {
public:
    explicit CMemFuncPass(const Rgce::Rgce& old) : m_old(old), m_cursor(static_cast<std::ptrdiff_t>(old.size()) - 1)
    {
    }

    Rgce::Rgce Run()
    {
        while (m_cursor >= 0)
            Walk();
        return {m_new.tokens.begin(), m_new.tokens.end()};
    }

private:
    // The bytes inserted into the expression ending at the cursor.
    std::uint32_t Walk()
    {
        if (m_cursor < 0)
            return 0;
        const Tok::Ptr token = m_old[static_cast<std::size_t>(m_cursor--)];
        const std::uint32_t base = m_new.bytes;
        m_new.Push(token);
        const unsigned n = Ptg::ArgumentCount(*token);
        std::uint32_t total = 0;
        std::vector<std::uint32_t> inserted; // per argument, last first
        for (unsigned i = 0; i < n; ++i) {
            // Seen from the back, a jump comes before the argument it belongs to and must be moved
            // over first, or Walk would take it for that argument.
            if (m_cursor >= 0 && IsJump(*m_old[static_cast<std::size_t>(m_cursor)])) {
                const Tok::Ptr jump = m_old[static_cast<std::size_t>(m_cursor--)];
                if (auto* table = Mutable<Tok::AttrChoose>(jump)) {
                    // Entry k leads past choice k: it moves by what choices 1..k grew.
                    const std::size_t choices = inserted.size();
                    std::uint32_t sum = 0;
                    for (std::size_t k = 1; k < table->offsets.size() && k <= choices; ++k) {
                        // inserted runs from the last choice to the first. If only the first
                        // choice grew, by 3 bytes, the entries 6, 13 and 20 become 6, 16 and 23.
                        sum += inserted[choices - k];
                        table->offsets[k] = static_cast<std::uint16_t>(table->offsets[k] + sum);
                    }
                } else if (Tok::Cast<Tok::AttrGoto>(jump.Get())) {
                    // A goto leads past every later argument, all walked already.
                    if (total != 0)
                        Ptg::IncreaseOffset(*jump, static_cast<std::uint16_t>(total));
                } else if (!inserted.empty() && inserted.back() != 0) {
                    // A conditional jump leads past the one argument after it.
                    Ptg::IncreaseOffset(*jump, static_cast<std::uint16_t>(inserted.back()));
                }
                m_new.Push(jump);
            }
            inserted.push_back(Walk());
            total += inserted.back();
        }
        if (token->ptg == RangePtg) {
            auto* mem = new Tok::MemFunc(0x29);
            // Covers the range token and both operands with all that was inserted in them, so it
            // is read before the MemFunc is pushed. Two operands of 5 bytes give 5 + 5 + 1 = 11.
            mem->cce = static_cast<std::uint16_t>(m_new.bytes - base);
            m_new.Push(Tok::Ptr(mem));
            // The MemFunc's own size, handed up so that the jumps around this expression grow by
            // it too.
            total += 3;
        }
        return total;
    }

    const Rgce::Rgce& m_old;
    std::ptrdiff_t m_cursor;
    CFrontList m_new;
};

// The class codes of the function table: 0 and 3 reference, 2 array, else value.
void ApplyDataType(Tok::Item* token, std::uint8_t code)
{
    // Null stands for a result without a class to set; a token already of array class keeps it.
    if (!token || (token->ptg & 0x60) == 0x60)
        return;
    const std::uint8_t bits = code == 0 || code == 3 ? 0x20 : code == 2 ? 0x60 : 0x40;
    token->ptg = static_cast<std::uint8_t>((token->ptg & ~0x60) | bits);
}

// The low five bits identify the token whatever its class, so 0x24, 0x44 and 0x64 all test as
// 0x04. Below 0x20 there are no class bits and the same values are other tokens.
bool IsReferenceToken(std::uint8_t ptg)
{
    if (ptg < 0x20 || ptg >= 0x80)
        return false;
    switch (ptg & 0x1F) {
    case 0x03: case 0x04: case 0x05: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace Ptg {

// Says how many expressions in front of the token belong to it. The passes find the start of an
// argument by this alone, so a wrong count shifts everything to its left. Operands and jumps give
// 0.
std::uint8_t ArgumentCount(const Tok::Item& token)
{
    if (const auto* funcVar = Tok::Cast<Tok::FuncVar>(&token))
        return static_cast<std::uint8_t>(funcVar->cparams & 0x7F);
    if (const auto* func = Tok::Cast<Tok::Func>(&token))
        return Functions::FixedArgumentCount(func->iftab);
    if (Tok::Cast<Tok::AttrSum>(&token))
        return 1;
    const std::uint8_t ptg = token.ptg;
    if (ptg >= 0x12 && ptg <= 0x15)
        return 1;
    if (ptg >= 0x03 && ptg <= 0x11)
        return 2;
    return 0;
}

bool IsFunction(const Tok::Item& token, std::uint16_t index)
{
    return (Tok::Cast<Tok::Func>(&token) ||
            Tok::Cast<Tok::FuncVar>(&token)) &&
           FunctionIndexOf(token) == index;
}

// A CHOOSE table moves as a whole here; CMemFuncPass adjusts its tables itself because their
// entries move by different amounts.
void IncreaseOffset(Tok::Item& token, std::uint16_t n)
{
    if (auto* jumpIf = const_cast<Tok::AttrIf*>(Tok::Cast<Tok::AttrIf>(&token)))
        jumpIf->offset = static_cast<std::uint16_t>(jumpIf->offset + n);
    else if (auto* jump = const_cast<Tok::AttrGoto*>(Tok::Cast<Tok::AttrGoto>(&token)))
        jump->offset = static_cast<std::uint16_t>(jump->offset + n);
    else if (auto* table =
                 const_cast<Tok::AttrChoose*>(Tok::Cast<Tok::AttrChoose>(&token)))
        for (std::uint16_t& entry : table->offsets)
            entry = static_cast<std::uint16_t>(entry + n);
}

// Must run once and before AddMemFuncs. A list without IF or CHOOSE stays as it is.
void AddControlTokens(Structures::Rgce::Rgce& tokens)
{
    const std::uint16_t ifIndex = Functions::IndexByName("IF");
    const std::uint16_t chooseIndex = Functions::IndexByName("CHOOSE");
    bool any = false;
    for (const Tok::Ptr& token : tokens)
        any = any || IsFunction(*token, ifIndex) || IsFunction(*token, chooseIndex);
    if (any)
        tokens = CControlPass(tokens).Run();
}

// Must run once, after AddControlTokens and before ApplyClasses, which needs the MemFunc to stand
// for the result of the range.
void AddMemFuncs(Structures::Rgce::Rgce& tokens)
{
    bool any = false;
    for (const Tok::Ptr& token : tokens)
        any = any || token->ptg == RangePtg;
    if (any)
        tokens = CMemFuncPass(tokens).Run();
}

// Walks forwards with a stack of pending operands; an operator or function sets the class of those
// it takes. A null entry is a result whose class is not to be set.
void ApplyClasses(Structures::Rgce::Rgce& tokens, bool nameMode)
{
    std::vector<Tok::Item*> stack;
    auto pop = [&stack]() -> Tok::Item* {
        if (stack.empty())
            return nullptr;
        Tok::Item* top = stack.back();
        stack.pop_back();
        return top;
    };
    for (const Tok::Ptr& held : tokens) {
        Tok::Item* token = held.Get();
        const std::uint8_t ptg = token->ptg;
        const bool isFunction =
            Tok::Cast<Tok::Func>(token) || Tok::Cast<Tok::FuncVar>(token);
        const bool isSum = Tok::Cast<Tok::AttrSum>(token) != nullptr;
        if (IsReferenceToken(ptg)) {
            stack.push_back(token);
        } else if (isFunction || isSum) {
            const std::uint16_t index = isSum ? Functions::IndexByName("SUM") : FunctionIndexOf(*token);
            const unsigned n = ArgumentCount(*token);
            const std::vector<std::uint8_t>& classes = Functions::ArgumentClasses(index).classes;
            // Operands come off the stack last first, so k runs down. An argument past the end of
            // the class list counts as a value.
            for (unsigned k = n; k-- > 0;)
                ApplyDataType(pop(), k < classes.size() ? classes[k] : 1);
            // A function token stays reachable, so whatever takes its result can still set its
            // class.
            stack.push_back(isSum ? nullptr : token);
        } else if (ptg >= 0x03 && ptg <= 0x11) {
            // The range, union and intersection operators take references.
            const std::uint8_t code = ptg >= 0x0F ? 0 : 1;
            ApplyDataType(pop(), code);
            ApplyDataType(pop(), code);
            // The MemFunc in front has already pushed a null for this result: for A1:B1 the stack
            // holds null, A1, B1 and then null again.
            if (ptg != RangePtg)
                stack.push_back(nullptr);
        } else if (ptg >= 0x12 && ptg <= 0x15) {
            ApplyDataType(pop(), 1);
            stack.push_back(nullptr);
        } else if (!IsJump(*token)) {
            // A jump pushes nothing, as an extra entry would shift the arguments of its function.
            stack.push_back(nullptr);
        }
    }
    // A result that nothing took gets its class here: a lone 0x24 becomes 0x44, but stays 0x24 in
    // name mode.
    if (stack.size() == 1 && stack.front())
        ApplyDataType(stack.front(), nameMode ? 0 : 1);
}

// Must follow ApplyClasses, where the mark would push an entry of its own and the test for a
// single one would fail. Jump offsets are relative, so a token at the very front leaves them
// valid.
void MarkVolatile(Structures::Rgce::Rgce& tokens)
{
    if (IsVolatile(tokens)) {
        auto* semi = new Tok::AttrSemi(AttrPtg, 0x01);
        tokens.insert(tokens.begin(), Tok::Ptr(semi));
    }
}

} // namespace Ptg

bool IsVolatile(const Structures::Rgce::Rgce& tokens)
{
    for (const Tok::Ptr& token : tokens) {
        if (!Tok::Cast<Tok::Func>(token.Get()) &&
            !Tok::Cast<Tok::FuncVar>(token.Get()))
            continue;
        if (Functions::ArgumentClasses(FunctionIndexOf(*token)).volatileMark)
            return true;
    }
    return false;
}

} // namespace Xls::Save
