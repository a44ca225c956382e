/*
 * Turns formula text into a packed postfix program. Compile runs the parser, whose callbacks
 * append items to a fixed pool, operands before the call that takes them, while m_flags gathers
 * what holds for the formula as a whole. Once the text is read, the items are linked into a tree,
 * IF calls get their jump targets, some operands are marked and short-circuits are inserted; the
 * result is then packed into a buffer the caller reads by pointer. Items name one another by
 * index, so a step that moves items must also correct the indexes that point at them.
 */
#include "formula/Compiler.h"

#include "formula/FunctionRegistry.h"
#include "formula/Lexer.h"
#include "formula/Limits.h"
#include "formula/Packed.h"
#include "formula/PostfixTree.h"
#include "formula/PrecedentRule.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Console.h"
#include "foundation/Utf.h"

#include <optional>
#include <utility>

namespace FormulaCompiler {

using namespace CalculationTree;
using FunctionFactory::FunctionId;

namespace {

// These are compared with ids that FindFunctionID returned, so they must equal the registry's
// numbers; a mismatch raises no error, the special handling just stops applying.
constexpr uint16_t IdAbs = 200;
constexpr uint16_t IdSqrt = 242;
constexpr uint16_t IdColumns = 103;
constexpr uint16_t IdIndex = 104;
constexpr uint16_t IdOffset = 109;
constexpr uint16_t IdRows = 112;
constexpr uint16_t IdSumIfs = 239;

using FormulaParser::EqualsNoCase;

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    // Adding on the left avoids unsigned wrap-around: with a part of 5 characters and a text of 3,
    // the test 0 + 5 <= 3 fails at once, where 3 - 5 would be huge.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

// Flags a call contributes by the name it is written with.
uint16_t NameFlags(std::string_view name)
{
    // What these two refer to is settled only during calculation: INDIRECT builds its reference
    // from text, and IF can hand back a reference from either branch.
    for (const char* n : {"indirect", "if"})
        if (EqualsNoCase(name, n))
            return FlagReferenceResult;
    if (EqualsNoCase(name, "subtotal"))
        return FlagSubtotal;
    // CELL reads the look of a cell (its format, protection, alignment),
    // which no value dependency follows: it is calculated every time.
    for (const char* n : {"rand", "randbetween", "now", "today", "cell"})
        if (EqualsNoCase(name, n))
            return FlagVolatile;
    return 0;
}

} // namespace

// The item pool gets its full size once and is reused by every formula; m_count, not the vector's
// size, tells how many slots are in use.
CCompiler::CCompiler(CalculationEngine::IBookLogic& book) : CParser(&book), m_bookLogic(book), m_items(MaxItems)
{
    m_buffer.reserve(4096);
}

CCompiler::~CCompiler() = default;

uint16_t CCompiler::FindFunctionID(std::string_view name) const
{
    Utils::Assert(m_registry != nullptr, u"FindFunctionID: Missed function factory");
    return m_registry->FindFunctionID(name);
}

CItem& CCompiler::NewItem(uint8_t kind)
{
    // Tested before the slot is taken, so m_count never passes the pool's end; Compile catches the
    // exception and gives up the formula.
    if (m_count >= MaxItems)
        throw COverflow();
    CItem& item = m_items[m_count++];
    // Every caller sets an operand's value at once: its old storage is kept,
    // so that a reference reuses it rather than being allocated again.
    if (kind != ItemOperand)
        item.value.Clear();
    item.kindAndFlags = static_cast<uint8_t>(uint8_t{FlagNew} | kind);
    item.id = 0;
    item.count = 0;
    return item;
}

void CCompiler::AddCall(uint8_t kind, uint16_t id, uint16_t argumentCount)
{
    CItem& item = NewItem(kind);
    item.id = id;
    item.count = argumentCount;
}

void CCompiler::ReferenceFlags(const _st_ref& ref)
{
    if (ref.book != _st_ref::ThisBook)
        m_flags |= FlagOtherBook;
    if (ref.IsName())
        m_flags |= FlagReferenceResult;
}

void CCompiler::BinaryOperator(const FormulaParser::CLexem& lexem, uint16_t argumentCount)
{
    Utils::Assert(argumentCount <= m_count, u"BinaryOperator: invalid argument count");
    // An operator is looked up by its own text, like a function name, and becomes an ordinary call
    // item over the operands already made.
    AddCall(ItemCall, FindFunctionID(lexem.text), argumentCount);
    if (lexem.Is(':'))
        m_flags |= FlagReferenceResult;
}

void CCompiler::Comparison(const FormulaParser::CLexem& lexem)
{
    BinaryOperator(lexem, 2);
}

void CCompiler::UnaryOperator(const FormulaParser::CLexem& lexem)
{
    Utils::Assert(m_count >= 1, u"UnaryOperator: invalid argument count");
    AddCall(ItemCall, FindFunctionID(lexem.text), 1);
}

void CCompiler::CloseBracket(const FormulaParser::CLexem&)
{
    if (m_count > 0) {
        // In postfix order the item made last closes the bracketed expression, so the flag on it
        // stands for the whole bracket and no item of its own is needed.
        CItem& last = m_items[m_count - 1];
        last.kindAndFlags |= FlagBracketed;
    }
}

void CCompiler::ArrayConstant(std::string_view, const _st_variant& value)
{
    // The whole array is one operand, and unlike Constant it adds no reference flags.
    NewItem(ItemOperand).value = value;
}

void CCompiler::Constant(const FormulaParser::CLexem&, const _st_variant& value)
{
    NewItem(ItemOperand).value = value;
    if (const _st_ref* ref = value.GetRef())
        ReferenceFlags(*ref);
}

void CCompiler::Reference(const FormulaParser::CLexem&, const _st_ref& ref)
{
    CItem& item = NewItem(ItemOperand);
    // A broken reference is stored as a plain error value, so it adds no reference flags to the
    // formula.
    if (ref.IsRefError()) {
        item.value = Spreadsheet::ErrorRef;
        return;
    }
    item.value = ref;
    ReferenceFlags(ref);
}

void CCompiler::Name(const FormulaParser::CLexem& lexem)
{
    // Tested before the book is asked, so that text holding a broken reference, such as
    // Sheet1!#REF!, is not defined as a new name.
    if (ContainsNoCase(lexem.text, "#ref!")) {
        Constant(lexem, _st_variant(Spreadsheet::ErrorRef));
        return;
    }
    const uint16_t index = m_bookLogic.DefineUnknownName(Utils::DecodeUtf8(lexem.text));
    // The book gave no index for the name, so the formula still compiles, with #NAME? as the
    // operand.
    if (index == Utils::Invalid<uint16_t>) {
        Constant(lexem, _st_variant(Spreadsheet::ErrorName));
        return;
    }
    Reference(lexem, _st_ref::MakeName(index));
}

void CCompiler::EmptyArgument()
{
    NewItem(ItemEmptyArgument).value.Clear();
}

void CCompiler::Function(const FormulaParser::CLexem& lexem, uint16_t argumentCount)
{
    Utils::Assert(argumentCount <= m_count, u"Function: Invalid count of arguments");
    const uint16_t id = FindFunctionID(lexem.text);
    if (id != Utils::Invalid<uint16_t>) {
        m_flags |= NameFlags(lexem.text);
        // What the precedent rule leaves out is followed as it is read.
        if (CalculationEngine::ReadsBeyondAdmitted(id))
            m_flags |= FlagReferenceResult;
        AddCall(ItemCall, id, argumentCount);
        return;
    }
    // An unknown function is no compile error: its name is registered with the book, and the call
    // keeps that index in place of a registry id.
    AddCall(ItemUserCall, m_bookLogic.RegisterFunctionName(lexem.text), argumentCount);
}

// Places the control items of an IF between its arguments. IF(A1,B1,C1) becomes A1, condition,
// branch, B1, jump, C1, IF, at indexes 0 to 6. The targets are unknown at this point, since the
// later items do not exist yet; SetIfTargets fills them in.
void CCompiler::Argument(const FormulaParser::CLexem& function, uint16_t index)
{
    if (!EqualsNoCase(function.text, "IF"))
        return;
    if (index == 0) {
        NewItem(ItemIfCondition);
        NewItem(ItemIfBranch);
    } else if (index == 1) {
        NewItem(ItemIfJump);
    }
}

void CCompiler::SpaceBefore(std::string_view span)
{
    // Spacing is kept as an item of its own, so it takes a slot and counts towards MaxItems.
    NewItem(ItemSpaceBefore).value = Utils::DecodeUtf8(span);
}

void CCompiler::SpaceAfter(std::string_view span)
{
    NewItem(ItemSpaceAfter).value = Utils::DecodeUtf8(span);
}

// On success out points into m_buffer, which the next Compile on this object overwrites, so the
// data must be used or copied before then. On failure out is left as it was passed in.
void CCompiler::Compile(const _st_origin& origin, Utils::CStringRef text, CCompiled& out, bool makeRelative)
{
    Spreadsheet::Console* console = m_bookLogic.GetConsole();
    std::optional<Spreadsheet::ConsolePrefix> prefix;
    if (console != nullptr)
        prefix.emplace(*console, u"FC> ");
    m_home = _st_ref(origin);
    m_flags = 0;
    m_count = 0;
    try {
        if (!ProcessFormula(text, origin))
            return;
        CompleteItems();
        if (makeRelative)
            MakeRelative();
        m_buffer.clear();
        // Pack refuses a value that has no stored form; the items are then discarded and out stays
        // untouched.
        if (!Pack(m_items.data(), m_count, m_home, m_buffer)) {
            if (console != nullptr)
                console->WriteLine(u" Formula '" + text.ToWide() + u"' holds a value that cannot be stored");
            m_count = 0;
            return;
        }
    } catch (const COverflow&) {
        // Reached from NewItem while parsing, or from InsertShortCircuits, when the added items
        // push a formula that fitted past the limit.
        if (console != nullptr)
            console->WriteLine(u" Formula '" + text.ToWide() + u"' exceeds maximum number of commands (" +
                               Utils::DecodeUtf8(std::to_string(MaxItems)) + u")");
        m_count = 0;
        return;
    }
    out.data = m_buffer.data();
    out.length = static_cast<uint32_t>(m_buffer.size());
    out.flags = m_flags;
}

void CCompiler::CompleteItems()
{
    // LinkTree also fills m_links, which all the steps below read, so this call must run even
    // where the check itself is not wanted.
    Utils::Assert(LinkTree(m_items.data(), m_count, m_links), u"Compile: Invalid item tree");
    m_drop.assign(m_count, false);
    // The order matters: the first two steps work with the indexes m_links was built on, and
    // InsertShortCircuits comes last because it moves items and leaves those links outdated.
    SetIfTargets(m_links, m_drop);
    SetupItemFlags(m_links);
    InsertShortCircuits(m_links, m_drop);
}

// An IF call with its condition, branch and jump items gets their targets.
// Control items of an IF written with other than two or three arguments are
// dropped: such a call evaluates every argument and its handler decides.
void CCompiler::SetIfTargets(const std::vector<CTreeLink>& links, std::vector<bool>& drop)
{
    // The control items of each IF, in the order they were made.
    std::vector<uint16_t> pending;
    for (uint16_t i = 0; i < m_count; ++i) {
        const CItem& item = m_items[i];
        const uint8_t kind = item.Kind();
        if (kind == ItemIfCondition || kind == ItemIfBranch || kind == ItemIfJump) {
            pending.push_back(i);
            continue;
        }
        if (kind != ItemCall || item.id != FunctionId::FnIf || item.count == 0)
            continue;
        // The control items of this call lie after its first argument.
        const uint16_t start = links[i].start;
        std::vector<uint16_t> mine;
        // Calls are met in postfix order, so a nested IF has already taken its own control items
        // off the end. Those left at or after this call's start belong to it; inserting at the
        // front restores the order they were made in.
        while (!pending.empty() && pending.back() >= start) {
            mine.insert(mine.begin(), pending.back());
            pending.pop_back();
        }
        const bool complete = (item.count == 2 || item.count == 3) && mine.size() == 3 &&
                              m_items[mine[0]].Kind() == ItemIfCondition && m_items[mine[1]].Kind() == ItemIfBranch &&
                              m_items[mine[2]].Kind() == ItemIfJump;
        if (!complete) {
            for (uint16_t m : mine)
                drop[m] = true;
            continue;
        }
        // In IF(A1,B1,C1) the call is item 6 and the jump item 4, so condition and jump point at 6
        // and the branch at 5, where C1 begins.
        m_items[mine[0]].id = i;
        m_items[mine[2]].id = i;
        CItem& branch = m_items[mine[1]];
        branch.id = static_cast<uint16_t>(mine[2] + 1);
        // With two arguments nothing lies between jump and call, so the branch's target is the
        // call itself; the flag asks for FALSE to stand in for the missing third argument.
        if (item.count == 2)
            branch.SetFlags(static_cast<uint8_t>(branch.Flags() | FlagPushFalse));
    }
    // Control items that no IF call claimed would keep a target of 0, so they are removed as well.
    for (uint16_t m : pending)
        drop[m] = true;
}

void CCompiler::SetupItemFlags(const std::vector<CTreeLink>& links)
{
    for (uint16_t i = 0; i < m_count; ++i) {
        CItem& item = m_items[i];
        if (item.Kind() != ItemOperand || links[i].parent == CTreeLink::NoParent)
            continue;
        const CItem& call = m_items[links[i].parent];
        if (call.Kind() != ItemCall)
            continue;
        const _st_ref* ref = item.value.GetRef();
        if (ref != nullptr && ref->IsName())
            continue;
        const uint16_t p = links[i].position;
        const bool anyPosition = call.id == IdColumns || call.id == IdRows;
        // Position counts from 0, so the first argument of these calls keeps its normal flags and
        // only the later ones are marked.
        const bool notFirst = (call.id == IdIndex || call.id == IdOffset || call.id == IdSumIfs) && p > 0;
        if (anyPosition || notFirst)
            item.kindAndFlags = static_cast<uint8_t>((item.kindAndFlags & ~FlagNew) | FlagOperandMark);
    }
}

// After each argument of "*", ABS and SQRT an item that ends the call with 0
// when the argument is 0. Division and power get none: 0/0 and 0^0 are
// errors, which a short-circuit would hide.
void CCompiler::InsertShortCircuits(const std::vector<CTreeLink>& links, const std::vector<bool>& drop)
{
    // New index of every old item (and of the end). An item has at most one
    // parent, so at most one short-circuit follows it: the gap between its
    // new index and the next one's tells whether it gets one.
    std::vector<uint16_t>& moved = m_moved;
    moved.assign(m_count + 1u, 0);
    size_t next = 0;
    bool anyInsert = false;
    bool anyDrop = false;
    for (uint16_t i = 0; i < m_count; ++i) {
        // For A1*B1 the old indexes 0, 1, 2 become 0, 2, 4 and the end becomes 5: each operand is
        // followed by a short-circuit. A dropped item does not advance next, so it shares its
        // index with whatever comes after it.
        moved[i] = static_cast<uint16_t>(next);
        if (drop[i])
            anyDrop = true;
        else
            ++next;
        const uint16_t parent = links[i].parent;
        if (parent == CTreeLink::NoParent)
            continue;
        const CItem& call = m_items[parent];
        if (call.Kind() == ItemCall && (call.id == FunctionId::OpMultiply || call.id == IdAbs || call.id == IdSqrt)) {
            anyInsert = true;
            ++next;
        }
    }
    if (!anyInsert && !anyDrop)
        return;
    // next is wider than the 16-bit entries of moved, so this sees the true count before any of
    // those entries is used to place an item.
    if (next > MaxItems)
        throw COverflow();
    // The end needs an entry too, since hasShortCircuit reads moved[i + 1] for the last item.
    moved[m_count] = static_cast<uint16_t>(next);

    const auto hasShortCircuit = [&](uint16_t i) { return moved[i + 1] - moved[i] - (drop[i] ? 0 : 1) == 1; };
    const auto setShortCircuit = [&](CItem& item, uint16_t after) {
        item.value.Clear();
        item.kindAndFlags = static_cast<uint8_t>(FlagNew | uint8_t{ItemZeroShortCircuit});
        // The target is the item after the call, so a zero skips the remaining arguments and the
        // call itself. In A1*B1 the call lands on 4 and both short-circuits point at 5; count
        // records which argument each one follows.
        item.id = static_cast<uint16_t>(moved[links[after].parent] + 1);
        item.count = links[after].position;
    };
    const auto retarget = [&](CItem& item) {
        const uint8_t kind = item.Kind();
        // Only these kinds hold an item index in id; in a call it is a function id and must stay
        // as it is. Short-circuits are created with new indexes already.
        if (kind == ItemIfJump || kind == ItemIfCondition || kind == ItemIfBranch)
            item.id = moved[item.id];
    };
    // Values are moved, never copied; a reference's storage in the target
    // slot is swapped back rather than freed, so the slots keep their storage
    // from formula to formula.
    const auto moveItem = [](CItem& to, CItem& from) {
        to.kindAndFlags = from.kindAndFlags;
        if (to.value.GetRef() != nullptr)
            std::swap(to.value, from.value);
        else
            to.value = std::move(from.value);
        to.id = from.id;
        to.count = from.count;
    };

    if (!anyDrop) {
        // Items only move up: done in place from the end, every target slot
        // already vacated.
        for (uint16_t i = m_count; i-- > 0;) {
            const uint16_t to = moved[i];
            if (hasShortCircuit(i))
                setShortCircuit(m_items[to + 1u], i);
            if (to != i)
                moveItem(m_items[to], m_items[i]);
            retarget(m_items[to]);
        }
        m_count = static_cast<uint16_t>(next);
        return;
    }

    // With drops some items move down while others move up, so no single direction through the
    // pool is free of overwriting; the new order is built in a second vector.
    std::vector<CItem>& rebuilt = m_rebuilt;
    rebuilt.resize(next);
    for (uint16_t i = 0; i < m_count; ++i) {
        const uint16_t to = moved[i];
        if (!drop[i]) {
            moveItem(rebuilt[to], m_items[i]);
            retarget(rebuilt[to]);
        }
        if (hasShortCircuit(i))
            setShortCircuit(rebuilt[to + (drop[i] ? 0u : 1u)], i);
    }
    m_count = static_cast<uint16_t>(next);
    // Moved back one by one rather than swapping the vectors: m_items must keep its MaxItems
    // slots, because NewItem indexes it without growing it.
    for (uint16_t i = 0; i < m_count; ++i)
        moveItem(m_items[i], rebuilt[i]);
}

void CCompiler::MakeRelative()
{
    for (uint16_t i = 0; i < m_count; ++i) {
        CItem& item = m_items[i];
        if (item.Kind() != ItemOperand)
            continue;
        const _st_ref* ref = item.value.GetRef();
        // Names, and areas whose every part is absolute, do not depend on the home and stay as
        // they are; a mixed one such as $A1 is still converted.
        if (ref == nullptr || !ref->IsArea() || (ref->flags & _st_ref::AllAbsolute) == _st_ref::AllAbsolute)
            continue;
        item.value = ref->MakeRelative(m_home);
    }
}

} // namespace FormulaCompiler
