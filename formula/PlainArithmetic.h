#pragma once
// Most formulas of a real book are a few numbers and cell references joined
// by + - * /. Their value can be read straight off the packed bytes, without
// unpacking them into items and calling the operators through the function
// registry. Anything else, and any operand that is not a plain number, makes
// the evaluation give way to the interpreter, which then does the whole
// formula as always: the fast path only ever gives a value the interpreter
// would give.

#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/CellReference.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
    // A cell: where among the reading formula's precedents the cell stood
    // at the last read, tried first at the next. Copies of a formula list
    // their precedents in the same order, so one guess serves a whole
    // column of them; the reader confirms it, and a wrong one only costs
    // the search it would have made anyway.
    mutable uint16_t precedent = 0;
    int32_t row = 0;
    int32_t column = 0;
    double number = 0;
};
static_assert(sizeof(CPlainStep) == 32);

namespace plain_detail {

// Deeper formulas are rare enough to leave to the interpreter.
constexpr int kMaxDepth = 16;

struct COperand {
    double value;
    bool empty;  // an empty cell: no number for a short-circuit to see
};

// The operators' own rules for single numbers: a result that is not finite
// or a division by zero is an error, which the interpreter gives. A product
// whose last factor is a zero that short-circuits is that zero, sign and all.
// The operator and the depth were checked when the bytes were read.
inline bool Apply(uint16_t id, uint16_t count, bool zeroLastFactor, COperand* stack, int& depth)
{
    using FunctionFactory::OpDivide, FunctionFactory::OpMinus, FunctionFactory::OpMultiply, FunctionFactory::OpPlus;
    if (count == 1) {
        if (id == OpMinus)
            stack[depth - 1].value = -stack[depth - 1].value;
        // A prefix plus hands its operand on unchanged.
        stack[depth - 1].empty = stack[depth - 1].empty && id == OpPlus;
        return true;
    }
    const double a = stack[depth - 2].value, b = stack[depth - 1].value;
    double v = 0;
    switch (id) {
    case OpPlus: v = a + b; break;
    case OpMinus: v = a - b; break;
    case OpMultiply: v = zeroLastFactor ? b : a * b; break;
    default:  // OpDivide
        if (b == 0)
            return false;
        v = a / b;
        break;
    }
    if (!std::isfinite(v))
        return false;
    --depth;
    stack[depth - 1] = {v, false};
    return true;
}

} // namespace plain_detail

class CPlainProgram {
public:
    // False when the bytes are no plain arithmetic.
    bool Read(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry);
    // The value for a formula at origin; false as EvaluatePlainArithmetic.
    // Cells: IPlainCells, or a final class of it whose reads the caller's
    // unit sees, so that a calculation pass reads its cells without a
    // virtual call each.
    template <class Cells>
    bool Run(const _st_origin& origin, bool shortCircuits, Cells& cells, double& result) const;

private:
    std::vector<CPlainStep> m_steps;
};

template <class Cells>
bool CPlainProgram::Run(const _st_origin& origin, bool shortCircuits, Cells& cells, double& result) const
{
    using plain_detail::COperand;
    if (m_steps.empty() || !origin.IsValid() || origin.row < 0 || origin.column < 0)
        return false;
    COperand stack[plain_detail::kMaxDepth];
    int depth = 0;
    uint32_t zeroCallIndex = 0;  // the call a zero factor ends, when one does
    const CPlainStep* const steps = m_steps.data();
    const uint32_t count = static_cast<uint32_t>(m_steps.size());
    for (uint32_t index = 0; index < count; ++index) {
        const CPlainStep& step = steps[index];
        switch (step.kind) {
        case CPlainStep::Number: stack[depth++] = {step.number, false}; break;
        case CPlainStep::Cell: {
            // The relative parts moved to the origin; a cell moved off the
            // sheet is no number.
            const uint16_t sheet = step.homeSheet ? origin.sheet : step.sheet;
            if (sheet == _st_ref::NoSheet)
                return false;
            const int64_t r = step.rowAbsolute ? int64_t{step.row} : int64_t{step.row} + origin.row;
            const int64_t c = step.columnAbsolute ? int64_t{step.column} : int64_t{step.column} + origin.column;
            if (r < 0 || r > _st_range::LastRow || c < 0 || c > _st_range::LastColumn)
                return false;
            COperand& operand = stack[depth++];
            operand = {0, false};
            const auto row = static_cast<int32_t>(r), column = static_cast<int32_t>(c);
            // Cells that can use the guess of where the read stands get it.
            if constexpr (requires { cells.NumberAt(sheet, row, column, operand.value, operand.empty, step.precedent); }) {
                if (!cells.NumberAt(sheet, row, column, operand.value, operand.empty, step.precedent))
                    return false;
            } else if (!cells.NumberAt(sheet, row, column, operand.value, operand.empty)) {
                return false;
            }
            break;
        }
        case CPlainStep::Call: {
            const bool zeroLastFactor = zeroCallIndex != 0 && zeroCallIndex == index;
            if (!plain_detail::Apply(step.id, step.count, zeroLastFactor, stack, depth))
                return false;
            break;
        }
        default:  // ZeroShortCircuit
            // Only the last factor of a product can end it early (see Apply);
            // a zero before it leaves the product to run.
            if (shortCircuits && step.position == 1 && depth >= 2 && !stack[depth - 1].empty &&
                stack[depth - 1].value == 0)
                zeroCallIndex = step.target - 1u;
            break;
        }
    }
    result = stack[0].value;
    return true;
}

// Formula bytes stored behind the program read from them, in one block:
// the program goes when the bytes go, so it always is the program of the
// bytes it stands in front of (see Packed::CArray::kept).
class CKeptBytes {
public:
    struct CFree {
        void operator()(CKeptBytes* kept) const noexcept;
    };
    using CPointer = std::unique_ptr<CKeptBytes, CFree>;
    static CPointer Make(const uint8_t* bytes, uint32_t length);

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    // The block an array marked kept points into.
    static CKeptBytes& Of(const Packed::CArray& packed)
    {
        return *std::launder(reinterpret_cast<CKeptBytes*>(const_cast<uint8_t*>(packed.data)) - 1);
    }
    // The program, read on first use; null when the bytes are no plain
    // arithmetic. A program read with another registry is read again.
    const CPlainProgram* Find(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry)
    {
        return m_registry == &registry ? m_program.get() : Read(packed, registry);
    }

private:
    CKeptBytes() = default;
    const CPlainProgram* Read(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry);

    const FunctionFactory::CRegistry* m_registry = nullptr;
    std::unique_ptr<CPlainProgram> m_program;
};
static_assert(sizeof(CKeptBytes) % alignof(std::max_align_t) == 0);

// The programs of the formula bytes met lately, in sets of two slots chosen
// by their place in memory; a set holding other bytes reads the new ones
// into its slot used less lately. Two ways to a set keep the few formulas a
// pass alternates between (a row of different formulas, copied down) from
// pushing one another out whenever their places happen to share a set.
class CPlainPrograms {
public:
    bool Evaluate(const Packed::CArray& packed, const _st_origin& origin, const FunctionFactory::CRegistry& registry,
                  bool shortCircuits, IPlainCells& cells, double& result);
    // The program of the bytes, read when its set held other bytes; null
    // when they are no plain arithmetic. The slot that holds them is found
    // inline: a calculation pass asks for every formula.
    const CPlainProgram* Find(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry)
    {
        if (packed.kept)
            return CKeptBytes::Of(packed).Find(packed, registry);
        if (packed.data != nullptr && packed.length != 0 && m_sets) {
            CSet& set = m_sets[SetIndex(packed)];
            if (set.ways[0].Holds(packed, registry))
                return set.ways[0].Program();
            // The second way, used now, becomes the first: the first way
            // always holds the slot used last, and the second gives way.
            if (set.ways[1].Holds(packed, registry)) {
                std::swap(set.ways[0], set.ways[1]);
                return set.ways[0].Program();
            }
        }
        return ReadSlot(packed, registry);
    }
    // How many times bytes were read into a slot afresh.
    size_t Reads() const { return m_reads; }

private:
    static constexpr unsigned kSetBits = 7;
    struct CSlot {
        std::vector<uint8_t> bytes;
        const FunctionFactory::CRegistry* registry = nullptr;
        bool used = false;
        bool plain = false;
        CPlainProgram program;

        // The bytes are compared, not only their place: a freed formula's
        // room may hold another formula since.
        bool Holds(const Packed::CArray& packed, const FunctionFactory::CRegistry& with) const
        {
            return used && registry == &with && bytes.size() == packed.length &&
                   SameBytes(bytes.data(), packed.data, packed.length);
        }
        const CPlainProgram* Program() const { return plain ? &program : nullptr; }
    };
    struct CSet {
        CSlot ways[2];
    };
    // The top bits of the place multiplied out, which every bit of the
    // place moves: places a fixed stride apart spread over the sets.
    static size_t SetIndex(const Packed::CArray& packed)
    {
        const uint64_t key = reinterpret_cast<uintptr_t>(packed.data) ^ (uint64_t{packed.length} << 48);
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits));
    }
    // Formula bytes are few: eight at a time, the last eight overlapping,
    // cost less than a call of the library's compare.
    static bool SameBytes(const uint8_t* a, const uint8_t* b, size_t length)
    {
        if (length < 8)
            return std::memcmp(a, b, length) == 0;
        uint64_t x = 0, y = 0;
        for (size_t k = 0; k + 8 <= length; k += 8) {
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y)
                return false;
        }
        std::memcpy(&x, a + length - 8, 8);
        std::memcpy(&y, b + length - 8, 8);
        return x == y;
    }
    // The slot of the bytes read afresh; null as Find.
    const CPlainProgram* ReadSlot(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry);
    std::unique_ptr<CSet[]> m_sets;
    size_t m_reads = 0;
};

} // namespace CalculationEngine
