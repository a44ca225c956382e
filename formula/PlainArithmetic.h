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
#include <vector>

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

// Formula bytes read once into steps, so that copies of one formula, and
// each later calculation of it, are not read byte by byte again. What the
// bytes alone decide (the operators, the shape of the stack) is checked
// when they are read; what the cell decides, when the steps run.
struct CPlainStep {
    enum Kind : uint8_t { Number, Cell, Call, ZeroShortCircuit };
    uint8_t kind = Number;
    // A cell: on the formula's own sheet, or on sheet.
    bool homeSheet = false;
    bool rowAbsolute = false;
    bool columnAbsolute = false;
    uint16_t sheet = 0;
    // A call: the operator and its operand count.
    uint16_t id = 0;
    uint16_t count = 0;
    // A short-circuit: the item after its call and the argument position.
    uint16_t target = 0;
    uint16_t position = 0;
    int32_t row = 0;
    int32_t column = 0;
    double number = 0;
};

class CPlainProgram {
public:
    // False when the bytes are no plain arithmetic.
    bool Read(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry);
    // The value for a formula at origin; false as EvaluatePlainArithmetic.
    bool Run(const _st_origin& origin, bool shortCircuits, IPlainCells& cells, double& result) const;

private:
    std::vector<CPlainStep> m_steps;
};

// The programs of the formula bytes met lately, in a few slots by their
// place in memory; a slot holding other bytes reads the new ones.
class CPlainPrograms {
public:
    bool Evaluate(const Packed::CArray& packed, const _st_origin& origin, const FunctionFactory::CRegistry& registry,
                  bool shortCircuits, IPlainCells& cells, double& result);

private:
    static constexpr size_t kSlots = 256;
    struct CSlot {
        std::vector<uint8_t> bytes;
        const FunctionFactory::CRegistry* registry = nullptr;
        bool used = false;
        bool plain = false;
        CPlainProgram program;
    };
    std::vector<CSlot> m_slots;
};

} // namespace CalculationEngine
