#pragma once
// The precedents of one formula: what it reads, kept as a small sorted array
// without duplicates that grows in steps instead of a node-based set.

#include "foundation/CellReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class CFormula;

namespace CalculationEngine {

class ICell;

struct CPrecedent {
    enum : uint8_t { KindCell = 1, KindFormula = 2, KindRange = 3 };

    // The sort key after the kind: cells and formulas by sheet, row and
    // column (or name index), packed so that the packed key keeps their
    // order; ranges by their index in the range table (the object below).
    // Sixteen bytes in all, as a book holds one or more per formula. The
    // kind in the word's top bits: the word then reads as the sort key.
    uint64_t position : 56;
    uint64_t kind : 8;
    union {
        ICell* cell;
        CFormula* formula;
        uint32_t range;
    };

    CPrecedent() : position(0), kind(0), cell(nullptr) {}
    // The makers and comparisons are inline: collecting a book's precedents
    // makes and orders a few for every formula.
    // A cell at its address (the book tells a cell's address).
    static CPrecedent Cell(ICell& cell, const _st_address& address)
    {
        CPrecedent p;
        p.kind = KindCell;
        p.position = Position(address.sheet, address.point.row, address.point.column);
        p.cell = &cell;
        return p;
    }
    // Inline where CFormula is complete (formula/Formula.h).
    static CPrecedent Formula(CFormula& formula);
    static CPrecedent Range(uint32_t index)
    {
        CPrecedent p;
        p.kind = KindRange;
        p.range = index;
        return p;
    }
    // The packed sort key of a position. Rows from -1 (none) to the last
    // row in 21 bits, columns or name indexes from -1 to 65535 in 17: the
    // grid's positions keep their order exactly. Anything beyond saturates,
    // which keeps the order without splitting ties; the object still tells
    // two precedents apart.
    static uint64_t Position(uint16_t sheet, int32_t row, int32_t column)
    {
        const auto field = [](int32_t value, unsigned bits) {
            const int64_t top = (int64_t{1} << bits) - 1;
            return static_cast<uint64_t>(std::clamp<int64_t>(int64_t{value} + 1, 0, top));
        };
        return (uint64_t{sheet} << 38) | (field(row, 21) << 17) | field(column, 17);
    }

    // The kind, then the position, in one word: the kind's 8 bits above the
    // position's 56.
    uint64_t Place() const { return (static_cast<uint64_t>(kind) << 56) | static_cast<uint64_t>(position); }
    // Two objects at one position (a name and a cell formula never share
    // one, but stay apart by pointer all the same) differ by their pointer.
    uintptr_t Object() const { return kind == KindRange ? range : reinterpret_cast<uintptr_t>(cell); }

    friend bool operator<(const CPrecedent& a, const CPrecedent& b)
    {
        const uint64_t x = a.Place(), y = b.Place();
        return x != y ? x < y : a.Object() < b.Object();
    }
    friend bool operator==(const CPrecedent& a, const CPrecedent& b)
    {
        return a.Place() == b.Place() && a.Object() == b.Object();
    }
};

// Twelve bytes, packed to four: a formula holds two side by side, and a
// book one formula per formula cell.
#pragma pack(push, 4)
class CPrecedentArray {
public:
    CPrecedentArray() = default;
    ~CPrecedentArray();
    CPrecedentArray(const CPrecedentArray&) = delete;
    CPrecedentArray& operator=(const CPrecedentArray&) = delete;

    // False when the element is already held.
    bool Insert(const CPrecedent& element);
    // The elements replaced by these, sorted and without duplicates: one
    // step for a formula's precedents found all at once.
    void Assign(const CPrecedent* elements, size_t count);
    // The same for elements the caller already has in order and without
    // duplicates (a formula's copies find their cells in one order): no
    // comparison is made.
    void AssignInOrder(const CPrecedent* elements, size_t count);
    // False when the element is not held.
    bool Remove(const CPrecedent& element);
    bool Contains(const CPrecedent& element) const;
    void Clear() { m_count = 0; }
    // Room for at least this many elements at once, where the caller knows
    // the count: spares the step-by-step growth of inserting one by one.
    void Reserve(uint16_t capacity);

    uint16_t Count() const { return m_count; }
    uint16_t Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    const CPrecedent* begin() const { return m_elements; }
    const CPrecedent* end() const { return m_elements + m_count; }

    // The capacity after one step of growth from the given capacity.
    static uint16_t Grown(uint16_t capacity);

private:
    // Room for the capacity: small rooms (most formulas read a few cells)
    // come from pools, sparing a heap call per formula.
    void Resize(uint16_t capacity);
    // The elements copied in, nothing held kept; false when they are too
    // many for the room (then nothing is held).
    bool CopyIn(const CPrecedent* elements, size_t count);

    CPrecedent* m_elements = nullptr;
    uint16_t m_count = 0;
    uint16_t m_capacity = 0;
};
#pragma pack(pop)
static_assert(sizeof(CPrecedentArray) == 12);

} // namespace CalculationEngine
