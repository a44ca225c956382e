#pragma once
// Writing a handler's numeric result: a number that is not finite (an
// overflow or a division by zero inside a formula) becomes #NUM!.

#include "formula/Arguments.h"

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

// An optional integer argument: a missing one keeps the default.
inline bool GetOptionalInteger(uint32_t i, CCallContext& c, int32_t& out)
{
    return i >= c.ArgumentCount() || GetInteger(i, c, out, true);
}

inline uint8_t Fail(CCallContext& c, Spreadsheet::ErrorCode code)
{
    c.SetError(code);
    return 0;
}

} // namespace FunctionFactory
