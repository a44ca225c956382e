#pragma once
// Most formulas of a real book are a few numbers and cell references joined
// by + - * /. Their value can be read straight off the packed bytes, without
// unpacking them into items and calling the operators through the function
// registry. Anything else, and any operand that is not a plain number, makes
// the evaluation give way to the interpreter, which then does the whole
// formula as always: the fast path only ever gives a value the interpreter
// would give.

#include "formula/Packed.h"

#include "foundation/CellReference.h"

#include <cstdint>

namespace FunctionFactory {
class CRegistry;
}

namespace CalculationEngine {

// Where the evaluation reads its referenced cells.
class IPlainCells {
public:
    // The number a cell holds, or 0 with empty set for an empty or absent
    // cell; false when it holds anything else or is a formula not yet
    // calculated.
    virtual bool NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty) = 0;

protected:
    ~IPlainCells() = default;
};

// The value of a cell formula (origin on a sheet) that is plain arithmetic
// with operators the registry handles; false, with nothing read past the
// first obstacle, when it is not or when a step gives no finite number.
// shortCircuits: whether a zero factor ends its product, as it does except
// while pending precedents are resolved.
bool EvaluatePlainArithmetic(const Packed::CArray& packed, const _st_origin& origin,
                             const FunctionFactory::CRegistry& registry, bool shortCircuits, IPlainCells& cells,
                             double& result);

} // namespace CalculationEngine
