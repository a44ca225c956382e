#include "formula/PostfixTree.h"

namespace CalculationTree {

bool LinkTree(const CItem* items, uint16_t count, std::vector<CTreeLink>& links)
{
    links.assign(count, CTreeLink{});
    std::vector<uint16_t> roots;  // indexes of the complete subtrees, in order
    for (uint16_t i = 0; i < count; ++i) {
        links[i].start = i;
        const uint8_t kind = items[i].Kind();
        if (kind == ItemOperand || kind == ItemEmptyArgument) {
            roots.push_back(i);
        } else if (items[i].IsCall()) {
            const uint16_t n = items[i].count;
            if (n > roots.size())
                return false;
            const size_t first = roots.size() - n;
            for (uint16_t p = 0; p < n; ++p) {
                CTreeLink& link = links[roots[first + p]];
                link.parent = i;
                link.position = p;
            }
            if (n > 0)
                links[i].start = links[roots[first]].start;
            roots.resize(first);
            roots.push_back(i);
        }
    }
    return true;
}

} // namespace CalculationTree
