// The type tests ISBLANK, ISERR, ISERROR, ISNA, ISNUMBER and ISTEXT, and
// TYPE, N and NA.

#include "formula/Arguments.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Handlers.h"

namespace FunctionFactory {

namespace {

using Error = Spreadsheet::ErrorCode;
using Test = bool (*)(const _st_variant& value);

// One value, tested element by element in array mode. The tests never fail:
// an error argument is a value like any other here.
uint8_t TypeTest(CCallContext& c, Test test)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    // In array mode each element gets its own answer, so the result is an array of Booleans rather
    // than one.
    if (ElementwiseApplies(c, 1)) {
        EvaluateArgumentsElementwise(c, 1, [&](const _st_variant* e) { return _st_variant(test(e[0])); });
        return 0;
    }
    // Dereference reports a failure by writing an error to c.result. Pointing that at a local
    // probe turns the failure into the value under test, so ISERROR answers TRUE instead of
    // returning the error. The real pointer must be back in place before the answer is written.
    _st_variant probe;
    _st_variant* const result = c.result;
    c.result = &probe;
    _st_variant value = Dereference(ArgumentAt(c, 0), c, true);
    c.result = result;
    if (probe.IsError())
        value = probe;
    *c.result = test(value);
    return 0;
}

uint8_t IsBlank(CCallContext& c) { return TypeTest(c, [](const _st_variant& v) { return v.IsEmpty(); }); }
uint8_t IsErr(CCallContext& c)
{
    // ISERR and ISNA split between them what ISERROR accepts: #DIV/0! is TRUE for ISERR alone,
    // #N/A for ISNA alone. IsError is tested first, so GetError is read only from an error value.
    return TypeTest(c, [](const _st_variant& v) { return v.IsError() && v.GetError() != Error::ErrorNA; });
}
uint8_t IsError(CCallContext& c) { return TypeTest(c, [](const _st_variant& v) { return v.IsError(); }); }
uint8_t IsNA(CCallContext& c)
{
    return TypeTest(c, [](const _st_variant& v) { return v.IsError() && v.GetError() == Error::ErrorNA; });
}
uint8_t IsNumber(CCallContext& c) { return TypeTest(c, [](const _st_variant& v) { return v.IsNumber(); }); }
uint8_t IsText(CCallContext& c) { return TypeTest(c, [](const _st_variant& v) { return v.IsString(); }); }

// 1 number (an empty cell reads as the number 0), 2 text, 4 Boolean,
// 16 error, 64 array.
uint8_t Type(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    const _st_variant& argument = ArgumentAt(c, 0);
    // Decided before any dereference, so an array gives 64 even if its elements are errors. An
    // operand that is not itself an array gives 64 only in array mode.
    if (argument.GetArray() != nullptr || (c.arrayMode && IsElementwiseOperand(c, argument))) {
        *c.result = 64.0;
        return 0;
    }
    // Same redirection as in TypeTest: a failed dereference must end as code 16, not as the
    // function's own error.
    _st_variant probe;
    _st_variant* const result = c.result;
    c.result = &probe;
    const _st_variant value = Dereference(argument, c, true);
    c.result = result;
    // Numbers and empty cells match no branch below and keep 1. The probe is checked first, since
    // after a failure the returned value does not decide the type.
    double code = 1;
    if (probe.IsError() || value.IsError())
        code = 16;
    else if (value.IsString())
        code = 2;
    else if (value.Type() == VariantType::Boolean)
        code = 4;
    *c.result = code;
    return 0;
}

// N: numbers as they are, TRUE 1, errors stay, anything else 0.
_st_variant NumberOf(const _st_variant& value)
{
    if (value.IsNumber())
        return _st_variant(value.ToDouble());
    if (value.Type() == VariantType::Boolean)
        return _st_variant(value.ToBool() ? 1.0 : 0.0);
    if (value.IsError())
        return value;
    // Text lands here without being parsed, so the text "7" gives 0, as does a blank.
    return _st_variant(0.0);
}

uint8_t N(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    if (ElementwiseApplies(c, 1)) {
        EvaluateArgumentsElementwise(c, 1, [](const _st_variant* e) { return NumberOf(e[0]); });
        return 0;
    }
    // No probe is needed here: an error raised by the dereference is already N's answer, and the
    // early return keeps NumberOf from overwriting it.
    const _st_variant value = Dereference(ArgumentAt(c, 0), c, true);
    if (c.ResultIsError())
        return 0;
    *c.result = NumberOf(value);
    return 0;
}

uint8_t NA(CCallContext& c)
{
    c.SetError(Error::ErrorNA);
    return 0;
}

// A row carries one identifier for all its names, so NA, known under two identifiers, takes two
// rows with the same handler.
const CFunctionEntry kInformation[] = {
    {801, IsBlank, {"ISBLANK"}},
    {802, IsErr, {"ISERR"}},
    {803, IsError, {"ISERROR"}},
    {804, IsNA, {"_xlfn.ISNA", "ISNA"}},
    {805, IsNumber, {"ISNUMBER"}},
    {806, IsText, {"ISTEXT"}},
    {807, Type, {"TYPE"}},
    {901, N, {"N"}},
    {902, NA, {"NA"}},
    {903, NA, {"_xludf.NA"}},
};

} // namespace

// The span points into the static table, so it stays valid for the whole run and copies nothing.
std::span<const CFunctionEntry> InformationFunctions() { return kInformation; }

} // namespace FunctionFactory
