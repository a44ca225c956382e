#pragma once
// Walks the postfix tree of a compiled formula from its root (the last item)
// backwards, calling a visitor for every call, argument and operand.

#include "formula/CalcItem.h"

#include <cstdint>

namespace CalculationTree::EnumCommands {

class CVisitor {
public:
    virtual ~CVisitor() = default;

    // The first of each pair serves EnumerateForOptimization, the second Enumerate.
    virtual void VisitOperandForOptimization(uint16_t, const CItem&, const CItem*, uint16_t) {}
    virtual void VisitOperand(uint16_t /*index*/, const CItem& /*item*/, const CItem* /*parentCall*/, uint16_t /*position*/) {}
    virtual void BeginArgumentForOptimization(const CItem&, uint16_t) {}
    virtual void BeginArgument(const CItem& /*call*/, uint16_t /*position*/) {}
    virtual void EndArgumentForOptimization(const CItem&, uint16_t) {}
    virtual void EndArgument(const CItem& /*call*/, uint16_t /*position*/) {}
    virtual void BeginCallForOptimization(uint16_t, const CItem&, const CItem*) {}
    virtual void BeginCall(uint16_t /*index*/, const CItem& /*call*/, const CItem* /*parent*/) {}
    virtual void EndCallForOptimization(const CItem&, const CItem*) {}
    virtual void EndCall(const CItem& /*call*/, const CItem* /*parent*/) {}

    // The item being visited; 0xFFFF before the walk.
    uint16_t currentIndex = 0xFFFF;
};

// The items must be well formed (as Unpack checks): every call finds its
// arguments before it.
void Enumerate(const CItem* items, uint16_t count, CVisitor& visitor);
void EnumerateForOptimization(const CItem* items, uint16_t count, CVisitor& visitor);

} // namespace CalculationTree::EnumCommands
