#pragma once
// Shared formulas: one formula text used by a run of cells. Each cell of the
// range carries flag 0x10 and the shared formula's index.

#include "foundation/CellRange.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Formula.h"
#include "model/RangeShift.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {

class Cell;
class Datasheet;

class SharedFormula : public Object, public FormulaHolder {
public:
    static constexpr std::uint16_t NoIndex = 0xFFFF;
    // The compiled formula's identifier when it has none.
    static constexpr std::uint32_t NoFormula = 0xFFFFFFFFu;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;

    // Further hooks of the workbook layer; the model's do nothing.
    virtual void OnRangeChanged() {}
    virtual void OnBeforeBinding() {}
    // A formula the sheet had no index left for stores nothing shared: each
    // cell of its range gets the formula as its own instead, as if the file
    // had written it cell by cell. The model's cells keep no formulas.
    virtual void GiveOwnFormula(Cell&) {}

    Datasheet* GetDatasheet() const noexcept { return m_datasheet; }
    std::uint16_t Index() const noexcept { return m_index; }
    std::uint32_t FormulaIndex() const noexcept { return m_formulaIndex; }
    // Each binds the cells when the formula is attached with a valid range and
    // a formula index; an unchanged value does nothing.
    void SetIndex(std::uint32_t formulaIndex);
    void SetRange(const _st_range& range);
    const _st_range& Range() const noexcept { return m_range; }

private:
    friend class SharedFormulas;
    bool CanBind() const { return m_datasheet && m_range.IsValid() && m_formulaIndex != NoFormula; }
    void BindCells();

    Datasheet* m_datasheet = nullptr;
    std::uint16_t m_index = NoIndex;
    std::uint32_t m_formulaIndex = NoFormula;
    _st_range m_range;
};

class SharedFormulas : public Object {
public:
    explicit SharedFormulas(Datasheet* datasheet) : m_datasheet(datasheet) {}
    SharedFormulas(const SharedFormulas&) = delete;
    SharedFormulas& operator=(const SharedFormulas&) = delete;
    ~SharedFormulas() override;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Appends the formula, attaches it to the datasheet and binds the cells
    // of its range (now or once it has a range and a formula index);
    // answers its index. A member cell tells shared formulas apart by 16
    // bits, all ones meaning none: past 65,535 the formula is attached but
    // not kept, its index stays NoIndex and it gives its cells their own
    // formulas, so that no cell takes another formula's index.
    std::uint16_t Add(SharedPtr<SharedFormula> formula);
    SharedFormula* Item(std::uint32_t index) const { return index < m_items.size() ? m_items[index].Get() : nullptr; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_items.size()); }

    // After rows or columns were inserted or removed: each range follows the
    // change. Its cells moved with their rows, so the member cells keep their
    // formula: a removal inside a range closes it up, an insertion inside one
    // stretches it over the new, empty cells without binding them.
    void Shift(const RangeShift& change);

private:
    Datasheet* m_datasheet;
    std::vector<SharedPtr<SharedFormula>> m_items;
};

} // namespace Spreadsheet
