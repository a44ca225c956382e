/*
 * Checks arguments for the function handlers: a false return means the handler should stop, and
 * except for a count out of range, an error already in the result is kept.
 */
#include "formula/functions/Handlers.h"

#include "formula/Arguments.h"

#include <climits>
#include <cmath>

namespace FunctionFactory {

bool ArgumentCountIn(CCallContext& c, uint32_t least, uint32_t most)
{
    if (c.ArgumentCount() >= least && c.ArgumentCount() <= most)
        return true;
    c.SetError(Spreadsheet::ErrorValue);
    return false;
}

bool RequireText(uint32_t i, CCallContext& c, std::u16string& out)
{
    out.clear();
    // An error already standing in the result fails the call even when the text was read.
    if (GetText(i, c, out) && !c.ResultIsError())
        return true;
    Fail(c, Spreadsheet::ErrorValue);
    return false;
}

bool OptionalInteger(uint32_t i, CCallContext& c, int32_t& out)
{
    if (i >= c.ArgumentCount() || c.arguments[i] == nullptr)
        return true;
    double number = 0;
    if (!GetNumber(i, c, number))
        return false;
    number = std::trunc(number);
    // Clamped first, because casting an out-of-range double is undefined: -2.7 gives -2, 3e9 gives
    // INT32_MAX.
    out = number < -2147483648.0 ? INT32_MIN : number > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(number);
    return true;
}

void Fail(CCallContext& c, uint32_t code)
{
    if (!c.ResultIsError())
        c.SetError(code);
}

} // namespace FunctionFactory
