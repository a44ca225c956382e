#include "formula/PlainArithmetic.h"

#include "formula/CalcItem.h"
#include "formula/FunctionRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace CalculationEngine {

namespace {

using plain_detail::kMaxDepth;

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

bool IsPlainOperator(uint16_t id, uint16_t count)
{
    using FunctionFactory::OpDivide, FunctionFactory::OpMinus, FunctionFactory::OpMultiply, FunctionFactory::OpPlus;
    if (count == 1)
        return id == OpPlus || id == OpMinus;
    return count == 2 && (id == OpPlus || id == OpMinus || id == OpMultiply || id == OpDivide);
}

// A single cell of this book as written; false for anything else (names,
// areas, other books, #REF!).
bool ReadCellStep(CPlainReader& reader, uint8_t header, CPlainStep& step)
{
    // Only the home-sheet bit may join the single-cell header: names,
    // tables and other books carry further bits.
    constexpr uint8_t kSingle = 0x20, kHomeSheet = 0x80;
    if ((header & ~kHomeSheet) != (0x05 | kSingle))
        return false;
    uint8_t flags = 0;
    if (!reader.Byte(flags) || (flags & _st_ref::KindMask) != _st_ref::KindArea)
        return false;
    step.homeSheet = (header & kHomeSheet) != 0;
    if (!step.homeSheet && (!reader.U16(step.sheet) || step.sheet == _st_ref::NoSheet))
        return false;
    if (!reader.I32(step.row) || !reader.I32(step.column))
        return false;
    // A single cell is one corner: its first and last parts must agree.
    step.rowAbsolute = (flags & _st_ref::FirstRowAbsolute) != 0;
    step.columnAbsolute = (flags & _st_ref::FirstColumnAbsolute) != 0;
    return step.rowAbsolute == ((flags & _st_ref::LastRowAbsolute) != 0) &&
           step.columnAbsolute == ((flags & _st_ref::LastColumnAbsolute) != 0);
}

// The steps of plain arithmetic bytes; false at the first obstacle, with
// the steps read before it left in steps.
bool ReadSteps(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry,
               std::vector<CPlainStep>& steps)
{
    steps.clear();
    if (packed.data == nullptr || packed.length == 0)
        return false;
    CPlainReader reader(packed);
    // The depth each step leaves, known from the bytes alone.
    int depth = 0;
    // Items are counted as the interpreter counts them, for the targets of
    // the short-circuits after factors: one step is one item.
    uint32_t index = 0;
    uint32_t lastTarget = 0;
    for (; !reader.AtEnd(); ++index) {
        uint8_t head = 0;
        if (!reader.Byte(head))
            return false;
        CPlainStep step;
        switch (head & 0x0F) {
        case CalculationTree::ItemOperand: {
            uint8_t header = 0;
            if (depth == kMaxDepth || !reader.Byte(header))
                return false;
            if ((header & 0x0F) == 0x01) {
                step.kind = CPlainStep::Number;
                if (!ReadNumber(reader, header, step.number))
                    return false;
            } else {
                step.kind = CPlainStep::Cell;
                if (!ReadCellStep(reader, header, step))
                    return false;
            }
            ++depth;
            break;
        }
        case CalculationTree::ItemCall: {
            step.kind = CPlainStep::Call;
            if (!reader.U16(step.id) || !reader.U16(step.count) || !registry.HasHandler(step.id) ||
                !IsPlainOperator(step.id, step.count) || depth < step.count)
                return false;
            depth -= step.count - 1;
            break;
        }
        case CalculationTree::ItemZeroShortCircuit: {
            // Target: the item after the call; count: the argument position.
            step.kind = CPlainStep::ZeroShortCircuit;
            if (!reader.U16(step.target) || !reader.U16(step.position) || step.target <= index)
                return false;
            lastTarget = std::max<uint32_t>(lastTarget, step.target);
            break;
        }
        default: return false;
        }
        steps.push_back(step);
    }
    return lastTarget <= index && depth == 1;
}

} // namespace

bool CPlainProgram::Read(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry)
{
    // A part of a program is none: it would leave a wrong stack.
    if (ReadSteps(packed, registry, m_steps))
        return true;
    m_steps.clear();
    return false;
}

bool EvaluatePlainArithmetic(const Packed::CArray& packed, const _st_origin& origin,
                             const FunctionFactory::CRegistry& registry, bool shortCircuits, IPlainCells& cells,
                             double& result)
{
    CPlainProgram program;
    return program.Read(packed, registry) && program.Run(origin, shortCircuits, cells, result);
}

bool CPlainPrograms::Evaluate(const Packed::CArray& packed, const _st_origin& origin,
                              const FunctionFactory::CRegistry& registry, bool shortCircuits, IPlainCells& cells,
                              double& result)
{
    const CPlainProgram* program = Find(packed, registry);
    return program != nullptr && program->Run(origin, shortCircuits, cells, result);
}

CKeptBytes::CPointer CKeptBytes::Make(const uint8_t* bytes, uint32_t length)
{
    void* block = ::operator new(sizeof(CKeptBytes) + std::max<uint32_t>(length, 1));
    CPointer kept(new (block) CKeptBytes);
    if (length != 0)
        std::memcpy(const_cast<uint8_t*>(kept->Bytes()), bytes, length);
    return kept;
}

void CKeptBytes::CFree::operator()(CKeptBytes* kept) const noexcept
{
    kept->~CKeptBytes();
    ::operator delete(kept);
}

const CPlainProgram* CKeptBytes::Read(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry)
{
    // Most bytes that are no plain arithmetic show it within a few items:
    // only a program that reads takes a block of its own.
    CPlainProgram program;
    m_program = program.Read(packed, registry) ? std::make_unique<CPlainProgram>(std::move(program)) : nullptr;
    m_registry = &registry;
    return m_program.get();
}

const CPlainProgram* CPlainPrograms::ReadSlot(const Packed::CArray& packed, const FunctionFactory::CRegistry& registry)
{
    if (packed.data == nullptr || packed.length == 0)
        return nullptr;
    if (!m_sets)
        m_sets = std::make_unique<CSet[]>(size_t{1} << kSetBits);
    // The slot used less lately gives way, and the new bytes go first.
    CSet& set = m_sets[SetIndex(packed)];
    std::swap(set.ways[0], set.ways[1]);
    CSlot& slot = set.ways[0];
    ++m_reads;
    slot.used = false;
    slot.plain = slot.program.Read(packed, registry);
    slot.bytes.assign(packed.data, packed.data + packed.length);
    slot.registry = &registry;
    slot.used = true;
    return slot.Program();
}

} // namespace CalculationEngine
