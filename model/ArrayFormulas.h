#pragma once
// Array formulas: one formula entered over a range of cells. Each member cell
// carries flag 0x01 and its array formula's number, which stays the same
// while the formula belongs to its datasheet: removing a formula rebinds no
// other formula's cells. Row and column changes must not cut the range and
// move it.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Formula.h"
#include "model/RangeShift.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace Spreadsheet {

class Cell;
class Datasheet;

class ArrayFormula : public Object, public FormulaHolder, public EventService::CReceiver {
public:
    static constexpr std::uint16_t NoIndex = 0xFFFF;
    // The compiled formula's identifier when it has none.
    static constexpr std::uint32_t NoFormula = 0xFFFFFFFFu;

    explicit ArrayFormula(const _st_ref& range) : m_range(range) {}
    explicit ArrayFormula(const _st_range& range) : m_range(_st_ref::NoSheet, range) {}

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;

    // Further hooks of the workbook layer; the model's do nothing.
    virtual void OnRangeMoved() {}
    virtual std::uint32_t LayerValue32() const { return 0xFFFFFFFFu; }

    Datasheet* GetDatasheet() const noexcept { return m_datasheet; }
    // The number the member cells hold; NoIndex outside a datasheet.
    std::uint16_t Index() const noexcept { return m_index; }
    std::uint32_t FormulaIndex() const noexcept { return m_formulaIndex; }
    void SetFormulaIndex(std::uint32_t index) noexcept { m_formulaIndex = index; }
    const _st_ref& Reference() const noexcept { return m_range; }
    const _st_range& Range() const noexcept { return m_range.range; }
    // The text the book gives for this formula.
    std::u16string FormulaText() const;

private:
    friend class ArrayFormulas;
    // Unbinds the cells from the old number and binds them to the new one
    // while the formula belongs to a datasheet.
    void SetIndex(std::uint16_t index);
    void Attach(Datasheet* datasheet);
    // Moves the range without rebinding: the member cells move with their rows.
    void MoveTo(const _st_range& range);
    void BindCells(std::uint16_t index);

    Datasheet* m_datasheet = nullptr;
    std::uint16_t m_index = NoIndex;
    std::uint32_t m_formulaIndex = NoFormula;
    // The formula's place in its collection's list.
    std::uint32_t m_place = 0;
    _st_ref m_range;
};

class ArrayFormulas : public Object, public EventService::CSender {
public:
    explicit ArrayFormulas(Datasheet* datasheet) : m_datasheet(datasheet) {}
    ArrayFormulas(const ArrayFormulas&) = delete;
    ArrayFormulas& operator=(const ArrayFormulas&) = delete;
    ~ArrayFormulas() override;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Appends the formula, attaches it to the datasheet and binds the cells
    // of its range; answers its position for Item. A sheet holds at most
    // 65,535 array formulas; past that the formula is refused.
    std::uint16_t Add(SharedPtr<ArrayFormula> formula);
    // Makes an array formula over the range through the factory and adds it.
    std::uint16_t Add(const _st_range& range);
    // Unbinds the cells and sends ArrayFormulas_Removed; the later formulas
    // move one position up and keep their numbers.
    void Remove(ArrayFormula* formula);
    // The formula at the position, in the order they were added.
    ArrayFormula* Item(std::uint32_t index) const;
    std::uint32_t Count() const { return m_live; }
    // The array formula the cell is a member of, by the number it holds.
    ArrayFormula* OfCell(const Cell& cell) const;
    // Throws the refusal a further formula meets unless the sheet can take
    // wanted more once freed of its formulas are removed: an edit that
    // removes formulas before it adds asks first, so that a refusal changes
    // nothing.
    void CheckRoom(std::uint32_t wanted, std::uint32_t freed = 0) const;

    // The formula that an insertion or removal at position would cut (the
    // position lies inside it after its first row or column), else null.
    ArrayFormula* CutBy(std::int32_t position, bool rows) const;
    // The formula that removing [position, position + count) would cut: the
    // span overlaps it without covering it whole.
    ArrayFormula* CutByRemoval(std::int32_t position, std::int32_t count, bool rows) const;
    // Moves the formulas the change reaches; one removed with its rows or
    // columns, or pushed off the sheet, is removed.
    void Shift(const RangeShift& change);
    // The formula's range follows its member cells, which moved together to
    // the range (whole rows reordered): the cells are not bound again.
    void MoveWithCells(ArrayFormula& formula, const _st_range& range) { formula.MoveTo(range); }

private:
    std::uint16_t TakeNumber();
    void CloseUp();

    Datasheet* m_datasheet;
    // The formulas in the order they were added. A removed one leaves its
    // place empty until the empty places are as many as the formulas, then
    // one sweep closes them: removing the formulas one by one costs what
    // adding them did. The formulas held are counted in a binary indexed
    // tree over the places (m_counts, from 1), through which Item finds
    // the formula at a position among the empty places.
    std::vector<SharedPtr<ArrayFormula>> m_items;
    std::vector<std::uint32_t> m_counts;
    std::uint32_t m_live = 0;
    // The formulas by the number their member cells hold; numbers given
    // back are handed out again, lowest first.
    std::vector<ArrayFormula*> m_byNumber;
    std::priority_queue<std::uint16_t, std::vector<std::uint16_t>, std::greater<>> m_freeNumbers;
};

} // namespace Spreadsheet
