#include "formula/CalculationEngine.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/FunctionRegistry.h"
#include "formula/PrecedentRule.h"
#include "formula/TruthRule.h"
#include "formula/functions/ElementwiseCalls.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <vector>

using namespace CalculationTree;

namespace {

constexpr uint16_t IdIf = FunctionFactory::FnIf;
constexpr uint16_t IdSumProduct = FunctionFactory::FnSumProduct;
constexpr uint16_t IdLookup = FunctionFactory::FnLookup;
constexpr uint16_t IdMmult = FunctionFactory::FnMmult;
// A multi-cell condition larger than this is left to the IF handler.
constexpr uint64_t MaxConditionCells = 65536;

uint8_t FlagsOf(CalculationEngine::Truth truth)
{
    switch (truth) {
    case CalculationEngine::Truth::False:
        return 0x02 | 0x04;
    case CalculationEngine::Truth::True:
        return 0x02;
    default:
        return 0x02 | 0x01;
    }
}

// The flags shared by every element, or 0 (not usable) when they differ.
uint8_t Agree(uint8_t common, uint8_t next, bool first)
{
    return first || common == next ? next : 0;
}

struct CArraySpan {
    uint16_t first;  // the first item of SUMPRODUCT's arguments
    uint16_t call;   // the SUMPRODUCT call item
};

// The stretches of items that compute the arguments of SUMPRODUCT and
// MMULT (and LOOKUP's vectors), which are evaluated as arrays. Empty when
// the formula calls none of them or its items do not nest as expected.
std::vector<CArraySpan> SumProductSpans(const CItem* items, uint16_t count)
{
    std::vector<CArraySpan> spans;
    bool any = false;
    for (uint16_t i = 0; i < count && !any; ++i)
        any = items[i].Kind() == ItemCall &&
              (items[i].id == IdSumProduct || items[i].id == IdMmult || items[i].id == IdLookup);
    if (!any)
        return spans;
    std::vector<uint16_t> starts;  // where each value on the stack began
    for (uint16_t i = 0; i < count; ++i) {
        const CItem& item = items[i];
        switch (item.Kind()) {
        case ItemOperand:
        case ItemEmptyArgument: starts.push_back(i); break;
        case ItemCall:
        case ItemUserCall: {
            if (starts.size() < item.count)
                return {};
            uint16_t first = i;
            uint16_t second = i;  // where the second argument began
            for (uint16_t k = 0; k < item.count; ++k) {
                if (k + 2 == item.count)
                    second = starts.back();
                first = std::min(first, starts.back());
                starts.pop_back();
            }
            // A matrix product takes its arguments whole, as SUMPRODUCT does.
            if (item.Kind() == ItemCall && (item.id == IdSumProduct || item.id == IdMmult) && first < i)
                spans.push_back({first, i});
            // LOOKUP's vectors may be array expressions; the value it looks
            // up is read as usual.
            if (item.Kind() == ItemCall && item.id == IdLookup && item.count >= 2 && second < i)
                spans.push_back({second, i});
            starts.push_back(first);
            break;
        }
        default: break;
        }
    }
    return spans;
}

bool InArraySpan(const std::vector<CArraySpan>& spans, uint16_t i)
{
    for (const CArraySpan& span : spans)
        if (i >= span.first && i < span.call)
            return true;
    return false;
}

// Whether the items after position i only lay out the text (spaces), so
// that the call at i gives the formula's result.
bool OnlyLayoutAfter(const CItem* items, uint16_t i, uint16_t count)
{
    for (uint16_t k = i + 1; k < count; ++k) {
        const uint8_t kind = items[k].Kind();
        if (kind != ItemSpaceBefore && kind != ItemSpaceAfter && kind != ItemNone)
            return false;
    }
    return true;
}

// The cells an array formula's store copies from the area it gives, read
// through the context so that their formulas are calculated first: false
// when one is pending.
bool AwaitSpreadCells(const CFormula& formula, const _st_variant& result, FunctionFactory::CCallContext& context)
{
    _st_ref area;
    if (!FunctionFactory::AreaOf(context, result, area) || area.IsSingleCell() || !context.CanContinue())
        return context.CanContinue();
    const _st_range extent = formula.Extent().range;
    const _st_range& from = area.range;
    const int64_t lastRow = from.last.row > from.first.row
                                ? std::min<int64_t>(int64_t{from.first.row} + extent.last.row - extent.first.row,
                                                    _st_range::LastRow)
                                : from.first.row;
    const int64_t lastColumn =
        from.last.column > from.first.column
            ? std::min<int64_t>(int64_t{from.first.column} + extent.last.column - extent.first.column,
                                _st_range::LastColumn)
            : from.first.column;
    for (int64_t row = from.first.row; row <= lastRow; ++row)
        for (int64_t column = from.first.column; column <= lastColumn; ++column) {
            context.CellValueAt(_st_address(area.sheet, _st_point(static_cast<int32_t>(row), static_cast<int32_t>(column))));
            if (!context.CanContinue())
                return false;
        }
    return true;
}

} // namespace

const _st_variant& CCalculationEngine::Top(const std::vector<CItem*>& stack)
{
    return stack.empty() ? _st_variant::Empty() : stack.back()->value;
}

// Classifies an IF condition: usable (0x02) when one truth holds for it,
// with 0x01 for an error and 0x04 for false.
uint8_t CCalculationEngine::ClassifyCondition(const _st_variant& value, CCallContext& context, int depth)
{
    uint32_t error = 0;
    if (const _st_variant::Array* array = value.GetShortArray()) {
        // An array condition of several elements gives an array of the
        // branches' elements, one for each of its own: taking one branch
        // whole would give one value for them all, even where they agree.
        if (uint64_t{array->Rows()} * array->Columns() > 1)
            return 0;
        uint8_t common = 0;
        for (size_t k = 0; k < array->elements.size(); ++k) {
            common = Agree(common, FlagsOf(CalculationEngine::TruthOf(array->elements[k], error)), k == 0);
            if (common == 0)
                return 0;
        }
        // A whole column's tail: one value, however many rows it stands for.
        if (array->hasTail)
            return Agree(common, FlagsOf(CalculationEngine::TruthOf(array->tail, error)), array->elements.empty());
        return array->elements.empty() ? FlagsOf(CalculationEngine::Truth::False) : common;
    }
    const _st_ref* ref = value.GetRef();
    if (ref == nullptr)
        return FlagsOf(CalculationEngine::TruthOf(value, error));
    if (ref->IsName()) {
        if (depth > 16)
            return 0;
        return ClassifyCondition(context.ReferenceValue(*ref), context, depth + 1);
    }
    _st_ref area = *ref;
    if (area.IsTable())
        area = m_book.ResolveReference(area, context.home);
    if (!area.IsArea() || !area.IsValid())
        return FlagsOf(CalculationEngine::TruthOf(_st_variant(Spreadsheet::ErrorRef), error));
    const _st_range& r = area.range;
    const uint64_t cells = uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1);
    // In an array formula an area of several cells gives one element per
    // cell, even where they all agree: one branch taken whole would give
    // one value for them all.
    if (cells > MaxConditionCells || (context.arrayMode && cells > 1))
        return 0;
    uint8_t common = 0;
    bool first = true;
    for (int32_t row = r.first.row; row <= r.last.row; ++row)
        for (int32_t column = r.first.column; column <= r.last.column; ++column) {
            const _st_variant cell = context.CellValueAt({area.sheet, {row, column}});
            common = Agree(common, FlagsOf(CalculationEngine::TruthOf(cell, error)), first);
            first = false;
            if (common == 0)
                return 0;
        }
    return common;
}

void CCalculationEngine::Offer(CCallContext& context, const CItem& item, uint16_t id, uint16_t position, uint16_t flags)
{
    if (item.Kind() != ItemOperand)
        return;
    const _st_ref* ref = item.value.GetRef();
    if (ref == nullptr)
        return;
    _st_ref copy = *ref;
    if (CalculationEngine::AdmitPrecedent(id, position, copy))
        context.AddReference(copy, {Utils::Invalid<uint16_t>, Utils::Invalid<uint16_t>, flags});
}

bool CCalculationEngine::Interpret(CFormula& formula, CItem* items, uint16_t count, CCallContext& context)
{
    if (m_frames.size() <= m_interpretDepth) {
        m_frames.push_back(std::make_unique<CInterpretFrame>());
        m_frames.back()->stack.reserve(50);
        m_frames.back()->ifStack.reserve(20);
    }
    CInterpretFrame& frame = *m_frames[m_interpretDepth];
    struct CDepth {
        size_t& depth;
        explicit CDepth(size_t& d) : depth(d) { ++depth; }
        ~CDepth() { --depth; }
    } depth(m_interpretDepth);
    std::vector<CItem*>& stack = frame.stack;
    std::vector<IfEntry>& ifStack = frame.ifStack;
    stack.clear();
    ifStack.clear();
    CLazyArguments& lazy = frame.lazy;
    const bool anyLazy = lazy.Plan(items, count);
    // Stands in for each argument a lazy call skipped.
    _st_variant skipped;
    context.arrayMode = formula.IsArray() ? 1 : 0;
    const std::vector<CArraySpan> arraySpans = SumProductSpans(items, count);
    // The result of the last call collapses to its first value (below).
    const bool resultCollapses = !formula.ResultMayStayReference() && !formula.IsArray() && context.dereference;
    _st_variant scratch;
    _st_variant missing;
    bool damaged = false;

    auto pop = [&stack]() -> CItem* {
        if (stack.empty())
            return nullptr;
        CItem* top = stack.back();
        stack.pop_back();
        return top;
    };
    // Jumps only forward and never past the end, whatever the items hold.
    auto jump = [&](uint16_t& i, uint16_t target) {
        if (target <= i || target > count) {
            damaged = true;
            i = count;
        } else {
            i = target;
        }
    };

    uint16_t i = 0;
    while (i < count) {
        if (anyLazy) {
            // The argument a lazy call needed is done: on to the call.
            if (!lazy.skips.empty() && i == lazy.skips.back().resume && i < lazy.skips.back().call) {
                i = lazy.skips.back().call;
            } else if (!lazy.skips.empty() && i > lazy.skips.back().call) {
                damaged = true;  // a jump left a lazy call's arguments
                break;
            }
            const uint16_t call = lazy.CallDecidedAt(i);
            if (call != CLazyArguments::None && !stack.empty() && CLazyArguments::IsSingleValue(Top(stack))) {
                // As the call tests it: an error of the dereferencing counts.
                // Reads further on (an IF's condition) may still write an
                // error through the result, so it points at the frame's
                // scratch value, never at one that ends with this block.
                context.result = &scratch;
                scratch.Clear();
                const _st_variant first = FunctionFactory::Dereference(Top(stack), context, true);
                const _st_variant probe = scratch;
                if (!context.CanContinue())
                    return false;
                const uint16_t needed = CLazyArguments::ArgumentNeeded(items[call], probe.IsError() ? probe : first);
                if (needed != CLazyArguments::None) {
                    uint16_t start = call;
                    uint16_t end = call;
                    if (needed != 0)
                        lazy.ArgumentSpan(call, needed, start, end);
                    lazy.skips.push_back({call, end, needed, stack.size()});
                    if (start > i) {
                        i = start;
                        continue;
                    }
                }
            }
        }
        CItem& item = items[i];
        bool jumped = false;
        switch (item.Kind()) {
        case ItemOperand:
        case ItemEmptyArgument:
            stack.push_back(&item);
            break;
        case ItemIfCondition: {
            const uint8_t flags = ClassifyCondition(Top(stack), context, 0);
            ifStack.push_back({flags, item.id});
            if ((flags & IfUsable) && (flags & IfError)) {
                jump(i, item.id);
                jumped = true;
            }
            break;
        }
        case ItemIfBranch: {
            const uint8_t flags = ifStack.empty() ? 0 : ifStack.back().flags;
            if (!(flags & IfUsable))
                break;
            // The condition, read here and never by a call, is followed as
            // read when it stands inside an enclosing IF's branch.
            CItem* condition = pop();
            if (condition != nullptr && ifStack.size() > 1)
                Offer(context, *condition, IdIf, 0, 0);
            if (flags & IfFalse) {
                if (item.Flags() & FlagPushFalse)
                    stack.push_back(&item);
                jump(i, item.id);
                jumped = true;
            }
            break;
        }
        case ItemIfJump:
            if (!ifStack.empty() && (ifStack.back().flags & IfUsable)) {
                jump(i, item.id);
                jumped = true;
            }
            break;
        case ItemCall:
        case ItemUserCall: {
            const uint16_t id = item.id;
            const bool isIf = item.Kind() == ItemCall && id == IdIf;
            const bool shortIf = isIf && !ifStack.empty() && ifStack.back().call == i;
            if (shortIf && (ifStack.back().flags & IfUsable)) {
                // The branch taken is already on the stack: it is the result.
                CItem* top = pop();
                if (top != nullptr)
                    Offer(context, *top, IdIf, CalculationEngine::IfResultPosition, 0x100);
                if (ifStack.back().flags & IfError) {
                    // The condition itself stands on the stack: its error, or
                    // #VALUE! for text that is no truth value.
                    context.result = &scratch;
                    scratch.Clear();
                    const _st_variant condition = top != nullptr
                        ? FunctionFactory::Dereference(top->value, context, true) : _st_variant();
                    item.value = condition.IsError() ? condition
                        : scratch.IsError()          ? scratch
                                                     : _st_variant(Spreadsheet::ErrorValue);
                } else {
                    item.value = top != nullptr ? top->value : _st_variant();
                }
                stack.push_back(&item);
                ifStack.pop_back();
                break;
            }
            const uint8_t savedMode = context.arrayMode;
            // Every call writes its own result; nothing is kept from an
            // earlier calculation.
            item.value.Clear();
            if ((item.Kind() == ItemCall && id == IdSumProduct) || (!arraySpans.empty() && InArraySpan(arraySpans, i)))
                context.arrayMode = 1;
            const uint16_t n = item.count;
            context.arguments.assign(n, nullptr);
            if (anyLazy && !lazy.skips.empty() && lazy.skips.back().call == i) {
                const CLazyArguments::CSkip skip = lazy.skips.back();
                lazy.skips.pop_back();
                // Only the first argument and the one needed stand on the stack.
                if (skip.depth == 0 || stack.size() != skip.depth + (skip.argument != 0 ? 1 : 0)) {
                    context.arrayMode = savedMode;
                    damaged = true;
                    i = count;
                    jumped = true;
                    break;
                }
                for (uint16_t p = 1; p < n; ++p)
                    if (p != skip.argument)
                        context.arguments[p] = &skipped;
            }
            for (uint16_t p = n; p-- > 0;) {
                if (context.arguments[p] != nullptr)
                    continue;
                CItem* argument = pop();
                if (argument == nullptr) {
                    missing.Clear();
                    context.arguments[p] = &missing;
                    damaged = true;
                    continue;
                }
                context.arguments[p] = &argument->value;
                // Inside the branches of an IF, whose references are no
                // static precedents, whatever the condition: one that is no
                // single truth (a mixed range or array) runs both branches,
                // and IF's own call reads them.
                if (!ifStack.empty())
                    Offer(context, *argument, item.Kind() == ItemCall ? id : Utils::Invalid<uint16_t>, p, 0);
            }
            context.result = &item.value;
            context.firstValueOnly = resultCollapses && context.arrayMode == 0 && OnlyLayoutAfter(items, i, count);
            if (item.Kind() == ItemUserCall)
                CallUserFunction(item, context);
            else if (m_registry != nullptr && m_registry->HasHandler(id) && FunctionFactory::CallsElementwise(id, context))
                FunctionFactory::CallElementwise(*m_registry, id, context);
            else if (m_registry != nullptr && m_registry->HasHandler(id))
                m_registry->CallById(id, context);
            else
                item.value = Spreadsheet::ErrorName;
            context.arrayMode = savedMode;
            context.firstValueOnly = false;
            stack.push_back(&item);
            if (shortIf)
                ifStack.pop_back();
            break;
        }
        case ItemZeroShortCircuit: {
            if (context.resolving || item.id == 0 || item.id > count)
                break;
            const CItem& call = items[item.id - 1];
            const uint16_t position = item.count;
            if (!call.IsCall() || stack.size() < size_t(position) + 1)
                break;
            context.result = &scratch;
            scratch.Clear();
            const _st_variant top = FunctionFactory::Dereference(Top(stack), context, false);
            if (!context.CanContinue())
                break;
            if (top.Type() != VariantType::Number || top.ToDouble() != 0)
                break;
            if (call.id == FunctionFactory::OpMultiply) {
                // Only once every operand is known and none is an error or
                // text: then the product is 0 anyway.
                if (position + 1u != call.count)
                    break;
                bool plain = true;
                for (size_t k = stack.size() - position - 1; plain && k < stack.size() - 1; ++k) {
                    const _st_variant v = FunctionFactory::Dereference(stack[k]->value, context, false);
                    plain = v.IsNumber() || v.Type() == VariantType::Boolean || v.IsEmpty();
                }
                if (!plain || scratch.IsError() || !context.CanContinue())
                    break;
            }
            if (position == 0) {
                jump(i, item.id);
                jumped = true;
                break;
            }
            item.value = top;
            // The operands dropped here are read by no call: inside an IF's
            // branch they are followed as read, or a later edit of one (the
            // zero itself) would not reach the formula.
            if (!ifStack.empty())
                for (size_t k = stack.size() - position - 1, p = 0; k < stack.size(); ++k, ++p)
                    Offer(context, *stack[k], call.id, static_cast<uint16_t>(p), 0);
            stack.resize(stack.size() - position - 1);
            stack.push_back(&item);
            jump(i, item.id);
            jumped = true;
            break;
        }
        default:
            break;
        }
        if (!context.CanContinue())
            return false;
        if (!jumped)
            ++i;
    }

    _st_variant result = damaged ? _st_variant(Spreadsheet::ErrorValue) : Top(stack);
    // Several areas are no value a cell or an array formula can show.
    if (!damaged && !formula.ResultMayStayReference() && FunctionFactory::IsAreaList(result))
        result = Spreadsheet::ErrorValue;
    // An array formula spreads a reference it gives over its cells as its
    // store reads it. The cells that reference reaches (through a name,
    // INDEX or OFFSET) are offered here, as a cell formula's dereference
    // below offers them: unoffered, {=Rate} kept its first value whatever
    // became of the cells Rate stands for.
    if (!damaged && formula.IsArray() && result.GetRef() != nullptr) {
        context.result = &scratch;
        scratch.Clear();
        FunctionFactory::DereferenceReference(result, context, true);
        if (!context.CanContinue() || !AwaitSpreadCells(formula, result, context))
            return false;
    }
    if (!damaged && !formula.ResultMayStayReference() && !formula.IsArray() && context.dereference &&
        (result.GetRef() != nullptr || result.GetShortArray() != nullptr)) {
        context.result = &scratch;
        scratch.Clear();
        _st_variant single = FunctionFactory::Dereference(result, context, true);
        if (!context.CanContinue())
            return false;
        result = scratch.IsError() ? scratch : single;
    }
    // A cell shows 0 where its formula gives nothing: a reference to an
    // empty cell, an IF branch left empty.
    if (!damaged && result.IsEmpty() && !formula.ResultMayStayReference())
        result = 0.0;
    return formula.Store(result);
}
