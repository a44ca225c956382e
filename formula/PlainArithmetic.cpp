#include "formula/PlainArithmetic.h"

#include "formula/CalcItem.h"
#include "formula/FunctionRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CalculationEngine {

namespace {

// Deeper formulas are rare enough to leave to the interpreter.
constexpr int kMaxDepth = 16;

class CPlainReader {
public:
    explicit CPlainReader(const Packed::CArray& packed) : m_data(packed.data), m_end(packed.data + packed.length) {}

    bool AtEnd() const { return m_data == m_end; }
    bool Byte(uint8_t& out)
    {
        if (m_end - m_data < 1)
            return false;
        out = *m_data++;
        return true;
    }
    bool U16(uint16_t& out)
    {
        if (m_end - m_data < 2)
            return false;
        out = static_cast<uint16_t>(m_data[0] | (m_data[1] << 8));
        m_data += 2;
        return true;
    }
    bool U32(uint32_t& out)
    {
        if (m_end - m_data < 4)
            return false;
        out = static_cast<uint32_t>(m_data[0]) | (static_cast<uint32_t>(m_data[1]) << 8) |
              (static_cast<uint32_t>(m_data[2]) << 16) | (static_cast<uint32_t>(m_data[3]) << 24);
        m_data += 4;
        return true;
    }
    bool I32(int32_t& out)
    {
        uint32_t v = 0;
        if (!U32(v))
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    bool Double(double& out)
    {
        uint32_t low = 0, high = 0;
        if (!U32(low) || !U32(high))
            return false;
        const uint64_t bits = low | (uint64_t{high} << 32);
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

private:
    const uint8_t* m_data;
    const uint8_t* m_end;
};

// A number operand in any of its packed widths.
bool ReadNumber(CPlainReader& reader, uint8_t header, double& out)
{
    if (header == 0x01)
        return reader.Double(out);
    uint32_t magnitude = 0;
    switch (header & 0x7F) {
    case 0x11: {
        uint8_t b = 0;
        if (!reader.Byte(b))
            return false;
        magnitude = b;
        break;
    }
    case 0x21: {
        uint16_t w = 0;
        if (!reader.U16(w))
            return false;
        magnitude = w;
        break;
    }
    case 0x41:
        if (!reader.U32(magnitude))
            return false;
        break;
    default: return false;
    }
    out = (header & 0x80) ? -double(magnitude) : double(magnitude);
    return true;
}

// A single cell of this book, its relative parts moved to the origin; false
// for anything else (names, areas, other books, #REF!, a cell moved off the
// sheet).
bool ReadCell(CPlainReader& reader, uint8_t header, const _st_origin& origin, _st_address& out)
{
    // Only the home-sheet bit may join the single-cell header: names,
    // tables and other books carry further bits.
    constexpr uint8_t kSingle = 0x20, kHomeSheet = 0x80;
    if ((header & ~kHomeSheet) != (0x05 | kSingle))
        return false;
    uint8_t flags = 0;
    if (!reader.Byte(flags) || (flags & _st_ref::KindMask) != _st_ref::KindArea)
        return false;
    uint16_t sheet = origin.sheet;
    if (!(header & kHomeSheet) && !reader.U16(sheet))
        return false;
    if (sheet == _st_ref::NoSheet)
        return false;
    int32_t row = 0, column = 0;
    if (!reader.I32(row) || !reader.I32(column))
        return false;
    // A single cell is one corner: its first and last parts must agree.
    const bool rowAbsolute = (flags & _st_ref::FirstRowAbsolute) != 0;
    const bool columnAbsolute = (flags & _st_ref::FirstColumnAbsolute) != 0;
    if (rowAbsolute != ((flags & _st_ref::LastRowAbsolute) != 0) ||
        columnAbsolute != ((flags & _st_ref::LastColumnAbsolute) != 0))
        return false;
    const int64_t r = rowAbsolute ? int64_t{row} : int64_t{row} + origin.row;
    const int64_t c = columnAbsolute ? int64_t{column} : int64_t{column} + origin.column;
    if (r < 0 || r > _st_range::LastRow || c < 0 || c > _st_range::LastColumn)
        return false;
    out.sheet = sheet;
    out.point = _st_point(static_cast<int32_t>(r), static_cast<int32_t>(c));
    return true;
}

struct COperand {
    double value;
    bool empty;  // an empty cell: no number for a short-circuit to see
};

// The operators' own rules for single numbers: a result that is not finite
// or a division by zero is an error, which the interpreter gives. A product
// whose last factor is a zero that short-circuits is that zero, sign and all.
bool Apply(uint16_t id, uint16_t count, bool zeroLastFactor, COperand* stack, int& depth)
{
    using FunctionFactory::OpDivide, FunctionFactory::OpMinus, FunctionFactory::OpMultiply, FunctionFactory::OpPlus;
    if (count == 1) {
        if (depth < 1 || (id != OpPlus && id != OpMinus))
            return false;
        if (id == OpMinus)
            stack[depth - 1].value = -stack[depth - 1].value;
        // A prefix plus hands its operand on unchanged.
        stack[depth - 1].empty = stack[depth - 1].empty && id == OpPlus;
        return true;
    }
    if (count != 2 || depth < 2)
        return false;
    const double a = stack[depth - 2].value, b = stack[depth - 1].value;
    double v = 0;
    switch (id) {
    case OpPlus: v = a + b; break;
    case OpMinus: v = a - b; break;
    case OpMultiply: v = zeroLastFactor ? b : a * b; break;
    case OpDivide:
        if (b == 0)
            return false;
        v = a / b;
        break;
    default: return false;
    }
    if (!std::isfinite(v))
        return false;
    --depth;
    stack[depth - 1] = {v, false};
    return true;
}

} // namespace

bool EvaluatePlainArithmetic(const Packed::CArray& packed, const _st_origin& origin,
                             const FunctionFactory::CRegistry& registry, bool shortCircuits, IPlainCells& cells,
                             double& result)
{
    if (packed.data == nullptr || packed.length == 0 || !origin.IsValid() || origin.row < 0 || origin.column < 0)
        return false;
    CPlainReader reader(packed);
    COperand stack[kMaxDepth];
    int depth = 0;
    // Items are counted as the interpreter counts them, for the targets of
    // the short-circuits after factors.
    uint32_t index = 0;
    uint32_t lastTarget = 0;
    uint32_t zeroCallIndex = 0;  // the call a zero factor ends, when one does
    for (; !reader.AtEnd(); ++index) {
        uint8_t head = 0;
        if (!reader.Byte(head))
            return false;
        switch (head & 0x0F) {
        case CalculationTree::ItemOperand: {
            uint8_t header = 0;
            if (depth == kMaxDepth || !reader.Byte(header))
                return false;
            COperand& operand = stack[depth++];
            operand = {0, false};
            if ((header & 0x0F) == 0x01) {
                if (!ReadNumber(reader, header, operand.value))
                    return false;
            } else {
                _st_address cell;
                if (!ReadCell(reader, header, origin, cell) ||
                    !cells.NumberAt(cell.sheet, cell.point.row, cell.point.column, operand.value, operand.empty))
                    return false;
            }
            break;
        }
        case CalculationTree::ItemCall: {
            uint16_t id = 0, count = 0;
            const bool zeroLastFactor = zeroCallIndex != 0 && zeroCallIndex == index;
            if (!reader.U16(id) || !reader.U16(count) || !registry.HasHandler(id) ||
                !Apply(id, count, zeroLastFactor, stack, depth))
                return false;
            break;
        }
        case CalculationTree::ItemZeroShortCircuit: {
            // Target: the item after the call; count: the argument position.
            uint16_t target = 0, position = 0;
            if (!reader.U16(target) || !reader.U16(position) || target <= index)
                return false;
            lastTarget = std::max<uint32_t>(lastTarget, target);
            // Only the last factor of a product can end it early (see Apply);
            // a zero before it leaves the product to run.
            if (shortCircuits && position == 1 && depth >= 2 && !stack[depth - 1].empty && stack[depth - 1].value == 0)
                zeroCallIndex = target - 1u;
            break;
        }
        default: return false;
        }
    }
    if (lastTarget > index)
        return false;
    if (depth != 1)
        return false;
    result = stack[0].value;
    return true;
}

} // namespace CalculationEngine
