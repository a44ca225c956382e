#include "formula/PostfixTree.h"

#include "formula/Limits.h"

namespace CalculationTree {

bool LinkTree(const CItem* items, uint16_t count, std::vector<CTreeLink>& links)
{
    links.assign(count, CTreeLink{});
    // Indexes of the complete subtrees, in order; never more than the items.
    // Formulas are at most MaxItems long, so the stack holds them without an
    // allocation per formula.
    uint16_t local[MaxItems];
    std::vector<uint16_t> large;
    uint16_t* roots = local;
    if (count > MaxItems) {
        large.resize(count);
        roots = large.data();
    }
    size_t size = 0;
    for (uint16_t i = 0; i < count; ++i) {
        links[i].start = i;
        const uint8_t kind = items[i].Kind();
        if (kind == ItemOperand || kind == ItemEmptyArgument) {
            roots[size++] = i;
        } else if (items[i].IsCall()) {
            const uint16_t n = items[i].count;
            if (n > size)
                return false;
            const size_t first = size - n;
            for (uint16_t p = 0; p < n; ++p) {
                CTreeLink& link = links[roots[first + p]];
                link.parent = i;
                link.position = p;
            }
            if (n > 0)
                links[i].start = links[roots[first]].start;
            size = first;
            roots[size++] = i;
        }
    }
    return true;
}

} // namespace CalculationTree
