// The position index of the engine's formulas: array and shared formulas
// (wider than one cell) removed one by one in any order, with the index
// compacting itself on the way, leave exactly the others to be found.

#include "formula/FormulaPositions.h"

#include "formula/Formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class CPositionedFormula : public CFormula {
public:
    explicit CPositionedFormula(const _st_ref& extent) : m_extent(extent) {}
    Packed::CArray PackedItems() const override { return {}; }
    _st_origin Origin() const override
    {
        return {m_extent.sheet, m_extent.range.first.row, m_extent.range.first.column};
    }
    _st_ref Extent() const override { return m_extent; }
    _st_variant CurrentValue() const override { return {}; }
    bool Store(const _st_variant&) override { return false; }

private:
    _st_ref m_extent;
};

std::vector<const CFormula*> WideIn(const CalculationEngine::CFormulaPositions& positions, const _st_ref& area)
{
    std::vector<const CFormula*> found;
    positions.ForEachIn(area, [](int32_t, int32_t, CFormula*) {}, [&](CFormula* formula, const _st_ref&) { found.push_back(formula); });
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(FormulaPositions, WideFormulasRemovedOneByOneLeaveTheOthers)
{
    // Twelve two-cell formulas in rows 0..11 of columns B:C.
    std::vector<std::unique_ptr<CPositionedFormula>> wide;
    CalculationEngine::CFormulaPositions positions;
    for (int32_t row = 0; row < 12; ++row) {
        wide.push_back(std::make_unique<CPositionedFormula>(_st_ref(0, _st_range({row, 1}, {row, 2}))));
        positions.Add(*wide.back());
    }
    const _st_ref all(0, _st_range({0, 0}, {20, 5}));
    // From the front, from the back, from the middle: the list compacts
    // itself twice on the way, and removing one already gone does nothing.
    std::vector<const CFormula*> left;
    for (const auto& formula : wide)
        left.push_back(formula.get());
    for (const int at : {0, 11, 5, 1, 0, 7, 2, 10, 6}) {
        positions.Remove(*wide[static_cast<size_t>(at)]);
        std::erase(left, wide[static_cast<size_t>(at)].get());
        std::vector<const CFormula*> expected = left;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(WideIn(positions, all), expected) << "after removing the formula of row " << at;
    }
    // An area meeting only row 3 finds only its formula; added again, a
    // removed formula is found again.
    EXPECT_EQ(WideIn(positions, _st_ref(0, _st_range({3, 0}, {3, 5}))), std::vector<const CFormula*>{wide[3].get()});
    positions.Add(*wide[0]);
    EXPECT_EQ(WideIn(positions, _st_ref(0, _st_range({0, 2}, {0, 2}))), std::vector<const CFormula*>{wide[0].get()});
    positions.Remove(*wide[0]);
    EXPECT_TRUE(WideIn(positions, _st_ref(0, _st_range({0, 2}, {0, 2}))).empty());
}
