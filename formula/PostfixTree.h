#pragma once
// The tree behind a postfix item array: for every item, the call it is an
// argument of and its position there. Control and whitespace items belong
// to no call.

#include "formula/CalcItem.h"

#include <cstdint>
#include <vector>

namespace CalculationTree {

struct CTreeLink {
    static constexpr uint16_t NoParent = 0xFFFF;

    uint16_t parent = NoParent;  // index of the call item
    uint16_t position = 0;       // argument position in that call
    uint16_t start = 0;          // first item of this item's subtree
};

// False when the items do not form whole trees (a call with more arguments
// than precede it); the links are then incomplete.
bool LinkTree(const CItem* items, uint16_t count, std::vector<CTreeLink>& links);

} // namespace CalculationTree
