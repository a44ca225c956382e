// IF, IFERROR, IFNA, AND, OR, XOR, NOT, TRUE and FALSE.

#include "formula/Arguments.h"
#include "formula/TruthRule.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

namespace FunctionFactory {

namespace {

using Error = Spreadsheet::ErrorCode;

enum LogicalFunctionIds : uint16_t { IdAnd = 602, IdOr = 603, IdXor = 608 };

// The condition rule of the IF handler (the interpreter decides the
// conditions it can classify itself).
_st_variant Choose(const _st_variant& condition, const _st_variant& whenTrue, const _st_variant* whenFalse)
{
    uint32_t error = 0;
    switch (CalculationEngine::TruthOf(condition, error)) {
    case CalculationEngine::Truth::Error: return _st_variant::Error(error);
    case CalculationEngine::Truth::True: return whenTrue;
    default: return whenFalse != nullptr ? *whenFalse : _st_variant(false);
    }
}

uint8_t If(CCallContext& c)
{
    if (c.ArgumentCount() < 2 || c.ArgumentCount() > 3) {
        c.SetError(Error::ErrorNA);
        return 0;
    }
    const bool hasFalse = c.ArgumentCount() == 3;
    if (ElementwiseApplies(c, c.ArgumentCount())) {
        EvaluateArgumentsElementwise(c, c.ArgumentCount(), [&](const _st_variant* e) {
            return Choose(e[0], e[1], hasFalse ? &e[2] : nullptr);
        });
        return 0;
    }
    const _st_variant condition = Dereference(ArgumentAt(c, 0), c, true);
    if (c.ResultIsError())
        return 0;
    *c.result = Choose(condition, ArgumentAt(c, 1), hasFalse ? &ArgumentAt(c, 2) : nullptr);
    return 0;
}

bool Caught(const _st_variant& value, bool onlyNA)
{
    return value.IsError() && (!onlyNA || value.GetError() == Error::ErrorNA);
}

uint8_t OnError(CCallContext& c, bool onlyNA)
{
    if (c.ArgumentCount() != 2) {
        c.SetError(Error::ErrorNA);
        return 0;
    }
    if (ElementwiseApplies(c, 2)) {
        EvaluateArgumentsElementwise(c, 2, [&](const _st_variant* e) { return Caught(e[0], onlyNA) ? e[1] : e[0]; });
        return 0;
    }
    // Dereferencing may itself fail (#VALUE! of an intersection miss): that
    // error is the one tested, so it goes through a value of its own.
    _st_variant probe;
    CCallContext& context = c;
    _st_variant* const result = context.result;
    context.result = &probe;
    const _st_variant value = Dereference(ArgumentAt(c, 0), context, true);
    context.result = result;
    const _st_variant tested = probe.IsError() ? probe : value;
    *c.result = Caught(tested, onlyNA) ? ArgumentAt(c, 1) : ArgumentAt(c, 0);
    return 0;
}

uint8_t IfError(CCallContext& c) { return OnError(c, false); }
uint8_t IfNA(CCallContext& c) { return OnError(c, true); }

// AND, OR and XOR take Booleans and numbers from every argument; an
// omitted argument counts as FALSE, as the cached values of the books have
// it; text is passed over, even the text TRUE written as an argument; an
// error is the result; no value at all is #VALUE!.
uint8_t Combine(CCallContext& c, uint16_t id)
{
    if (!ArgumentCountIn(c, 1, 255))
        return 0;
    bool found = false;
    bool state = id == IdAnd;
    const auto take = [&](bool b) {
        found = true;
        // Every value is read: an error after the deciding one is still the result.
        if (id == IdAnd && !b)
            state = false;
        else if (id == IdOr && b)
            state = true;
        else if (id == IdXor)
            state = state != b;
    };
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        if (ArgumentAt(c, i).IsEmpty()) {
            take(false);
            continue;
        }
        bool failed = false;
        VisitArgument(c, i, id, [&](const _st_variant& value, EValueOrigin) {
            if (value.IsError()) {
                *c.result = value;
                failed = true;
                return false;
            }
            if (value.Type() != VariantType::Boolean && !value.IsNumber())
                return true;
            take(value.Type() == VariantType::Boolean ? value.ToBool() : value.ToDouble() != 0);
            return true;
        });
        if (failed || c.ResultIsError() || !c.CanContinue())
            return 0;
    }
    if (!found) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    *c.result = state;
    return 0;
}

uint8_t And(CCallContext& c) { return Combine(c, IdAnd); }
uint8_t Or(CCallContext& c) { return Combine(c, IdOr); }
uint8_t Xor(CCallContext& c) { return Combine(c, IdXor); }

uint8_t Not(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    // A blank is FALSE, as IF reads it.
    const _st_variant value = GetValue(0, c);
    if (c.ResultIsError())
        return 0;
    uint32_t error = 0;
    const CalculationEngine::Truth truth = CalculationEngine::TruthOf(value, error);
    if (truth == CalculationEngine::Truth::Error)
        c.SetError(error);
    else
        *c.result = truth == CalculationEngine::Truth::False;
    return 0;
}

uint8_t True(CCallContext& c)
{
    *c.result = true;
    return 0;
}

uint8_t False(CCallContext& c)
{
    *c.result = false;
    return 0;
}

const CFunctionEntry kLogical[] = {
    {600, If, {"IF"}},
    {601, IfError, {"IFERROR"}},
    {602, And, {"AND"}},
    {603, Or, {"OR"}},
    {604, Not, {"NOT"}},
    {605, False, {"FALSE"}},
    {606, True, {"TRUE"}},
    {607, IfNA, {"_xlfn.IFNA", "IFNA"}},
    {608, Xor, {"XOR", "_xlfn.XOR"}},
};

} // namespace

std::span<const CFunctionEntry> LogicalFunctions() { return kLogical; }

} // namespace FunctionFactory
