#include "formula/Compiler.h"

#include "formula/FunctionRegistry.h"
#include "formula/Limits.h"
#include "formula/Packed.h"
#include "formula/PostfixTree.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Console.h"
#include "foundation/Utf.h"

#include <optional>

namespace FormulaCompiler {

using namespace CalculationTree;
using FunctionFactory::FunctionId;

namespace {

constexpr uint16_t IdAbs = 200;
constexpr uint16_t IdSqrt = 242;
constexpr uint16_t IdColumns = 103;
constexpr uint16_t IdIndex = 104;
constexpr uint16_t IdOffset = 109;
constexpr uint16_t IdRows = 112;
constexpr uint16_t IdSumIfs = 239;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

// Flags a call contributes by the name it is written with.
uint16_t NameFlags(std::string_view name)
{
    for (const char* n : {"offset", "indirect", "index", "vlookup", "sumifs", "if"})
        if (EqualsNoCase(name, n))
            return FlagReferenceResult;
    if (EqualsNoCase(name, "subtotal"))
        return FlagSubtotal;
    for (const char* n : {"rand", "randbetween", "now", "today"})
        if (EqualsNoCase(name, n))
            return FlagVolatile;
    return 0;
}

} // namespace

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
    if (m_count >= MaxItems)
        throw COverflow();
    CItem& item = m_items[m_count++];
    item = CItem();
    item.kindAndFlags = static_cast<uint8_t>(uint8_t{FlagNew} | kind);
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
        CItem& last = m_items[m_count - 1];
        last.kindAndFlags |= FlagBracketed;
    }
}

void CCompiler::ArrayConstant(std::string_view, const _st_variant& value)
{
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
    if (ref.IsRefError()) {
        item.value = Spreadsheet::ErrorRef;
        return;
    }
    item.value = ref;
    ReferenceFlags(ref);
}

void CCompiler::Name(const FormulaParser::CLexem& lexem)
{
    if (ContainsNoCase(lexem.text, "#ref!")) {
        Constant(lexem, _st_variant(Spreadsheet::ErrorRef));
        return;
    }
    const uint16_t index = m_bookLogic.DefineUnknownName(Utils::DecodeUtf8(lexem.text));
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
        AddCall(ItemCall, id, argumentCount);
        return;
    }
    AddCall(ItemUserCall, m_bookLogic.RegisterFunctionName(lexem.text), argumentCount);
}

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
    NewItem(ItemSpaceBefore).value = Utils::DecodeUtf8(span);
}

void CCompiler::SpaceAfter(std::string_view span)
{
    NewItem(ItemSpaceAfter).value = Utils::DecodeUtf8(span);
}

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
        if (!Pack(m_items.data(), m_count, m_home, m_buffer)) {
            if (console != nullptr)
                console->WriteLine(u" Formula '" + text.ToWide() + u"' holds a value that cannot be stored");
            m_count = 0;
            return;
        }
    } catch (const COverflow&) {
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
    Utils::Assert(LinkTree(m_items.data(), m_count, m_links), u"Compile: Invalid item tree");
    m_drop.assign(m_count, false);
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
        m_items[mine[0]].id = i;
        m_items[mine[2]].id = i;
        CItem& branch = m_items[mine[1]];
        branch.id = static_cast<uint16_t>(mine[2] + 1);
        if (item.count == 2)
            branch.SetFlags(static_cast<uint8_t>(branch.Flags() | FlagPushFalse));
    }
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
    // insertAfter[i]: the short-circuit to put after item i, as (call, position).
    struct Insert {
        uint16_t after;
        uint16_t call;
        uint16_t position;
    };
    std::vector<Insert> inserts;
    for (uint16_t i = 0; i < m_count; ++i) {
        const uint16_t parent = links[i].parent;
        if (parent == CTreeLink::NoParent)
            continue;
        const CItem& call = m_items[parent];
        if (call.Kind() != ItemCall)
            continue;
        if (call.id == FunctionId::OpMultiply || call.id == IdAbs || call.id == IdSqrt)
            inserts.push_back({i, parent, links[i].position});
    }
    bool anyDrop = false;
    for (uint16_t i = 0; i < m_count; ++i)
        anyDrop = anyDrop || drop[i];
    if (inserts.empty() && !anyDrop)
        return;

    // New index of every old item (and of the end).
    std::vector<uint16_t>& moved = m_moved;
    moved.assign(m_count + 1u, 0);
    size_t next = 0;
    size_t k = 0;
    for (uint16_t i = 0; i < m_count; ++i) {
        moved[i] = static_cast<uint16_t>(next);
        if (!drop[i])
            ++next;
        while (k < inserts.size() && inserts[k].after == i) {
            ++next;
            ++k;
        }
    }
    if (next > MaxItems)
        throw COverflow();
    moved[m_count] = static_cast<uint16_t>(next);

    std::vector<CItem>& rebuilt = m_rebuilt;
    rebuilt.clear();
    rebuilt.reserve(next);
    k = 0;
    for (uint16_t i = 0; i < m_count; ++i) {
        if (!drop[i]) {
            // Moved field by field: an item copy would copy its value.
            CItem& item = rebuilt.emplace_back();
            CItem& from = m_items[i];
            item.kindAndFlags = from.kindAndFlags;
            item.value = std::move(from.value);
            item.id = from.id;
            item.count = from.count;
            const uint8_t kind = item.Kind();
            if (kind == ItemIfJump || kind == ItemIfCondition || kind == ItemIfBranch)
                item.id = moved[item.id];
        }
        while (k < inserts.size() && inserts[k].after == i) {
            CItem& shortCircuit = rebuilt.emplace_back();
            shortCircuit.kindAndFlags = static_cast<uint8_t>(FlagNew | uint8_t{ItemZeroShortCircuit});
            shortCircuit.id = static_cast<uint16_t>(moved[inserts[k].call] + 1);
            shortCircuit.count = inserts[k].position;
            ++k;
        }
    }
    m_count = static_cast<uint16_t>(rebuilt.size());
    for (uint16_t i = 0; i < m_count; ++i) {
        CItem& item = m_items[i];
        item.kindAndFlags = rebuilt[i].kindAndFlags;
        item.value = std::move(rebuilt[i].value);
        item.id = rebuilt[i].id;
        item.count = rebuilt[i].count;
    }
}

void CCompiler::MakeRelative()
{
    for (uint16_t i = 0; i < m_count; ++i) {
        CItem& item = m_items[i];
        if (item.Kind() != ItemOperand)
            continue;
        const _st_ref* ref = item.value.GetRef();
        if (ref == nullptr || !ref->IsArea() || (ref->flags & _st_ref::AllAbsolute) == _st_ref::AllAbsolute)
            continue;
        item.value = ref->MakeRelative(m_home);
    }
}

} // namespace FormulaCompiler
