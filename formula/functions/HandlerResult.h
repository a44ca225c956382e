#pragma once
// Writing a handler's result: a number that is not finite (an overflow or a
// division by zero inside a formula) becomes #NUM!; an error is written
// unless an earlier one stands.

#include "formula/CallContext.h"

#include <cmath>

namespace FunctionFactory {

inline uint8_t SetNumber(CCallContext& c, double value)
{
    if (std::isfinite(value))
        *c.result = value;
    else
        c.SetError(Spreadsheet::ErrorNum);
    return 0;
}

inline uint8_t ErrorResult(CCallContext& c, Spreadsheet::ErrorCode code)
{
    if (!c.ResultIsError())
        c.SetError(code);
    return 0;
}

} // namespace FunctionFactory
