/*
 * Replaces an item's flags without touching its kind.
 */
#include "formula/CalcItem.h"

namespace CalculationTree {

void CItem::SetFlags(uint8_t flags)
{
    // 0x85 given 0x20 becomes 0x25: kind 5 stays.
    kindAndFlags = static_cast<uint8_t>((kindAndFlags & 0x0F) | (flags & 0xF0));
    if (flags & FlagPushFalse)
        value = _st_variant(false);
}

} // namespace CalculationTree
