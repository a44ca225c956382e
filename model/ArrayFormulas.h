#pragma once
// Array formulas: one formula entered over a range of cells. Each member cell
// carries flag 0x01 and the array formula's index in its datasheet's
// collection; row and column changes must not cut the range and move it.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Formula.h"
#include "model/RangeShift.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {

class Datasheet;

class ArrayFormula : public Object, public FormulaHolder, public EventService::CReceiver {
public:
    static constexpr std::uint16_t NoIndex = 0xFFFF;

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
    std::uint16_t Index() const noexcept { return m_index; }
    // Unbinds the cells from the old index and binds them to the new one
    // while the formula belongs to a datasheet.
    void SetIndex(std::uint16_t index);
    std::uint16_t FormulaIndex() const noexcept { return m_formulaIndex; }
    void SetFormulaIndex(std::uint16_t index) noexcept { m_formulaIndex = index; }
    const _st_ref& Reference() const noexcept { return m_range; }
    const _st_range& Range() const noexcept { return m_range.range; }
    // The text the book gives for this formula.
    std::u16string FormulaText() const;

private:
    friend class ArrayFormulas;
    void Attach(Datasheet* datasheet);
    // Moves the range without rebinding: the member cells move with their rows.
    void MoveTo(const _st_range& range);
    void BindCells(std::uint16_t index);

    Datasheet* m_datasheet = nullptr;
    std::uint16_t m_index = NoIndex;
    std::uint16_t m_formulaIndex = NoIndex;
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
    // of its range; answers its index. A sheet holding 65,535 already
    // refuses it with Spreadsheet::Exception.
    std::uint16_t Add(SharedPtr<ArrayFormula> formula);
    // Makes an array formula over the range through the factory and adds it.
    std::uint16_t Add(const _st_range& range);
    // Unbinds the cells, sends ArrayFormulas_Removed and renumbers the later
    // formulas.
    void Remove(ArrayFormula* formula);
    ArrayFormula* Item(std::uint32_t index) const { return index < m_items.size() ? m_items[index].Get() : nullptr; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_items.size()); }

    // The formula that an insertion or removal at position would cut (the
    // position lies inside it after its first row or column), else null.
    ArrayFormula* CutBy(std::int32_t position, bool rows) const;
    // The formula that removing [position, position + count) would cut: the
    // span overlaps it without covering it whole.
    ArrayFormula* CutByRemoval(std::int32_t position, std::int32_t count, bool rows) const;
    // Moves the formulas the change reaches; one removed with its rows or
    // columns, or pushed off the sheet, loses its range.
    void Shift(const RangeShift& change);
    // The formula's range follows its member cells, which moved together to
    // the range (whole rows reordered): the cells are not bound again.
    void MoveWithCells(ArrayFormula& formula, const _st_range& range) { formula.MoveTo(range); }

private:
    Datasheet* m_datasheet;
    std::vector<SharedPtr<ArrayFormula>> m_items;
};

} // namespace Spreadsheet
