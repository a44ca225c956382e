#pragma once
// The held cell formulas of one building of the calculation order, by
// sheet, column and row, so that a formula reading a range costs a few
// look-ups of the range, not a visit of every formula inside it: the
// formulas of a column lie sorted by row and those inside a range are found
// by bisection; a tree over them gives the highest level among those
// levelled so far, and the next one the ordering walk has not entered is
// found by skipping the entered ones. Formulas wider than a cell (array and
// shared formulas) are not kept here.

#include "foundation/CellReference.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CFormula;

namespace CalculationEngine {

class CLevelGrid {
public:
    bool Built() const { return m_built; }
    void Clear();
    // order: the formulas at their places in the order (a place is a
    // position); holds(formula): whether the formula is its cell's. Those
    // before position levelledBefore count as levelled with the level they
    // carry.
    void Build(std::span<CFormula* const> order, uint32_t levelledBefore,
               const std::function<bool(const CFormula&, uint16_t sheet, int32_t row, int32_t column)>& holds);

    // One more than the highest level among the levelled formulas inside
    // the area; 0 for none.
    uint32_t LevelAbove(const _st_ref& area) const;
    // The highest position among the formulas inside the area, or Invalid.
    uint32_t LastPosition(const _st_ref& area) const;
    // The formula at the position takes its level (ignored unless it is
    // the one kept there).
    void SetLevel(uint32_t position, const CFormula& formula, uint32_t level);

    // The ordering walk: every formula is entered once. ResetEntered makes
    // all of them not entered.
    void ResetEntered();
    void Enter(uint32_t position);
    // The position of the first formula not entered inside the area, going
    // by column and then by row; column: where the search of this area got
    // to (0 at first), kept between calls. Invalid when none is left.
    uint32_t NextNotEntered(const _st_ref& area, uint32_t& column);

private:
    struct Column {
        int32_t column;
        uint32_t begin;  // its entries are [begin, end) of m_rows
        uint32_t end;
    };
    // The entries [lo, hi) of the column inside the area's rows.
    std::pair<uint32_t, uint32_t> RowsIn(const Column& column, const _st_range& range) const;
    // The columns of the area's sheet, from the first inside the area.
    const Column* FirstColumn(const _st_ref& area, const Column*& end) const;
    uint32_t FindNotEntered(uint32_t entry);

    bool m_built = false;
    std::vector<std::vector<Column>> m_sheets;
    // Per entry, in sheet, column and row order.
    std::vector<int32_t> m_rows;
    std::vector<uint32_t> m_positions;
    std::vector<const CFormula*> m_formulas;
    // Entry of each position, or Invalid.
    std::vector<uint32_t> m_entryAt;
    // Trees over the entries (leaves from m_leaves on): one more than the
    // level (0: not levelled), and the position.
    size_t m_leaves = 0;
    std::vector<uint32_t> m_levelTree;
    std::vector<uint32_t> m_positionTree;
    // Per entry: itself when not entered, else a later entry towards the
    // first one not entered (the entry count when none is).
    std::vector<uint32_t> m_notEntered;
};

} // namespace CalculationEngine
