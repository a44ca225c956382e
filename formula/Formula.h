#pragma once
// A formula-bearing object as the calculation engine sees it: a cell formula,
// a defined name, an array or shared formula, a condition or an expression.
// The workbook layer implements the value and item operations; the engine
// keeps its bookkeeping in the fields.

#include "formula/Packed.h"
#include "formula/PrecedentArray.h"

#include "foundation/CellReference.h"
#include "foundation/Invalid.h"

#include <cstdint>

class _st_variant;

namespace CalculationEngine {
class IBookLogic;
}

class CFormula {
public:
    // The state word: the calculation state in the low four bits, then the
    // compiler's formula flags.
    enum : uint16_t {
        StateMask = 0x0F,
        StateCalculated = 1,
        // Being calculated now: a read of it closes a cycle.
        StateRunning = 2,
        ValueChanged = 0x10,
        ReferenceResult = 0x20,  // result may be a reference, or extent known only at run time
        OtherBook = 0x40,        // refers to another book: never calculated here
        Subtotal = 0x80,
        Volatile = 0x100,
        CompilerFlags = 0x1E0,
        // The user was told that the formula stands in a cycle.
        CycleTold = 0x200,
    };

    static unsigned TypeId() noexcept;

    CFormula() = default;
    virtual ~CFormula() = default;
    CFormula(const CFormula&) = delete;
    CFormula& operator=(const CFormula&) = delete;

    virtual Packed::CArray PackedItems() const = 0;
    // The same items, read by the engine of the book the formula belongs
    // to: an owner keeping an identifier of that book's table reads it there
    // at once, without looking for its book first.
    virtual Packed::CArray PackedItemsIn(const CalculationEngine::IBookLogic& /*book*/) const { return PackedItems(); }
    virtual bool IsArray() const { return false; }
    // A defined name or expression whose value is a reference.
    virtual bool ResultMayStayReference() const { return false; }
    virtual bool IsShared() const { return false; }
    virtual _st_origin Origin() const = 0;
    // The cells the formula stands for; a shared formula gives its whole range.
    virtual _st_ref Extent() const { return _st_ref(Origin()); }
    virtual _st_variant CurrentValue() const = 0;
    // The value the formula keeps at the origin, read in place; null when it
    // stands elsewhere or keeps no value of its own to lend (then Origin and
    // CurrentValue tell).
    virtual const _st_variant* ValueAt(const _st_origin& /*origin*/) const { return nullptr; }
    // Stores a newly calculated value; true when the stored value changed.
    virtual bool Store(const _st_variant& value) = 0;
    // Store of a number, which an owner may take on a shorter way.
    virtual bool StoreNumber(double value);

    bool IsCalculatedIn(uint16_t currentPass) const
    {
        return (state & StateMask) == StateCalculated && pass == currentPass;
    }
    bool IsRunning() const { return (state & StateMask) == StateRunning; }
    bool HasFlag(uint16_t flag) const { return (state & flag) != 0; }
    // Flags given from outside (a file, a copied cell): the calculation
    // state and the cycle note stay the engine's, so a saved or copied word
    // cannot make a formula look calculated or running, nor silence a cycle.
    void TakeGivenFlags(uint16_t flags)
    {
        constexpr uint16_t engineOwned = StateMask | CycleTold;
        state = static_cast<uint16_t>((state & engineOwned) | (flags & ~engineOwned));
    }

    // The two narrow fields first, so that a formula object has no holes.
    uint16_t state = StateCalculated;
    uint16_t pass = 0;
    // The formula's place in its engine's order, given by that engine
    // alone: a rank written by another book's engine means nothing here.
    uint32_t rank = Utils::Invalid<uint32_t>;
    CalculationEngine::CPrecedentArray staticPrecedents;
    // Engine bookkeeping: where the precedents a calculation found beyond
    // those the formula names (INDIRECT, OFFSET, IF's branches) are kept.
    // Many formulas have none, so they live with the engine, not here.
    uint32_t dynamicPrecedentSlot = Utils::Invalid<uint32_t>;
    uint32_t level = Utils::Invalid<uint32_t>;
    // Engine bookkeeping: where the formulas reading this one are listed.
    uint32_t dependentList = Utils::Invalid<uint32_t>;
};

inline CalculationEngine::CPrecedent CalculationEngine::CPrecedent::Formula(CFormula& formula)
{
    CPrecedent p;
    p.kind = KindFormula;
    const _st_origin o = formula.Origin();
    p.position = Position(o.sheet, o.row, o.column);
    p.formula = &formula;
    return p;
}
