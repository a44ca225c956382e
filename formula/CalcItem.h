#pragma once
// One item of a compiled formula, in postfix order: an operand, a call of an
// operator or function, an IF control item, a zero short-circuit or a
// whitespace marker.

#include "foundation/Variant.h"

#include <cstdint>

namespace CalculationTree {

enum ItemKind : uint8_t {
    ItemNone = 0,
    ItemOperand = 1,
    ItemCall = 2,
    ItemIfJump = 3,       // end of the then-branch; target: the IF call
    ItemIfCondition = 4,  // target: the IF call
    ItemIfBranch = 5,     // target: first item of the else-branch
    ItemEmptyArgument = 6,
    ItemZeroShortCircuit = 7,  // target: the item after the call; count: argument position
    ItemSpaceBefore = 8,
    ItemSpaceAfter = 9,
    ItemUserCall = 10,  // identifier: index in the book's unregistered function names
};

enum ItemFlag : uint8_t {
    FlagBracketed = 0x10,
    FlagPushFalse = 0x20,  // also: the operand may give a reference
    FlagOperandMark = 0x40,
    FlagNew = 0x80,
};

class CItem {
public:
    CItem() = default;
    virtual ~CItem() = default;
    CItem(const CItem&) = default;
    CItem& operator=(const CItem&) = default;

    uint8_t Kind() const { return kindAndFlags & 0x0F; }
    uint8_t Flags() const { return kindAndFlags & 0xF0; }
    void SetKind(uint8_t kind) { kindAndFlags = static_cast<uint8_t>((kindAndFlags & 0xF0) | (kind & 0x0F)); }
    // Flag 0x20 makes the value FALSE, the value an IF branch pushes.
    void SetFlags(uint8_t flags);
    bool IsCall() const { return Kind() == ItemCall || Kind() == ItemUserCall; }

    uint8_t kindAndFlags = FlagNew;
    _st_variant value;
    uint16_t id = 0;     // call identifier, or the target of a control item
    uint16_t count = 0;  // argument count, or a short-circuit's argument position
};

} // namespace CalculationTree
