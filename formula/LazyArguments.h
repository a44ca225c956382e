#pragma once
// The calls that evaluate only the argument they need: CHOOSE the choice its
// index names, IFERROR and IFNA their fallback only when the value is caught.
// A user function with side effects among the other arguments must not run.
// The interpreter asks at the end of a call's first argument which argument
// to evaluate next, skips the others, and hands the call the placeholder for
// each skipped one.

#include "formula/CalcItem.h"
#include "formula/PostfixTree.h"

#include <cstdint>
#include <vector>

class CLazyArguments {
public:
    static constexpr uint16_t None = 0xFFFF;

    // Finds the lazy calls among the items; false when there are none (or
    // the items do not form whole trees), and then every argument is
    // evaluated.
    bool Plan(const CalculationTree::CItem* items, uint16_t count);

    // The lazy call whose first argument ends just before item i, else None.
    uint16_t CallDecidedAt(uint16_t i) const { return i < m_decideAt.size() ? m_decideAt[i] : None; }
    // Whether the first argument is one value (no array, area or list of
    // areas): only then may the others be skipped.
    static bool IsSingleValue(const _st_variant& first);
    // The call's argument to evaluate given its first argument's value,
    // dereferenced: 0 when none is needed, None when every argument is
    // evaluated as usual (the call then answers as it always did).
    static uint16_t ArgumentNeeded(const CalculationTree::CItem& call, const _st_variant& first);
    // The first item and the item after the last one of the call's argument.
    void ArgumentSpan(uint16_t call, uint16_t position, uint16_t& start, uint16_t& end) const;

    // A call whose other arguments are skipped: it continues at the call
    // once the item at resume is reached.
    struct CSkip {
        uint16_t call;
        uint16_t resume;
        uint16_t argument;  // 0 when only the first argument is evaluated
        size_t depth;       // the stack's size with the first argument on it
    };
    std::vector<CSkip> skips;

private:
    std::vector<CalculationTree::CTreeLink> m_links;
    std::vector<uint16_t> m_decideAt;
};
