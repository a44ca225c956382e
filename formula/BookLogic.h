#pragma once
// What the formula engine needs of the workbook logic layer: cells and their
// values, defined names, the reference resolver, the table of function names
// the registry does not know, reference texts, and the book's calculation
// settings. The workbook layer implements it over its book.

#include "formula/CallContext.h"
#include "formula/Packed.h"
#include "formula/ParserBook.h"

#include "foundation/CellReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CFormula;
class _st_variant;

namespace CalculationEngine {

// A stored cell of the grid, as the engine reads it. It has no table of
// virtual functions, since a book holds one per cell: its value, formula and
// address come from the book (IBookLogic::CellValue and the like), which
// knows the cells it hands out.
class ICell {
public:
    // The changed mark that lives for one calculation.
    bool IsChangedMarked() const { return (m_ownerWord & kChangedMark) != 0; }
    void SetChangedMark(bool on) { m_ownerWord = on ? m_ownerWord | kChangedMark : m_ownerWord & ~kChangedMark; }
    // Engine bookkeeping: where the formulas reading the cell are listed.
    // Starts as Utils::Invalid<uint32_t>; any value is safe to keep.
    uint32_t DependentList() const { return m_dependentList; }
    void SetDependentList(uint32_t list) { m_dependentList = list; }

protected:
    ICell() = default;
    ~ICell() = default;
    ICell(const ICell&) = delete;
    ICell& operator=(const ICell&) = delete;

    // The 31 bits of the changed mark's word that are the owner's to use
    // (the workbook keeps its formula object's handle there); the engine
    // never reads them.
    static constexpr uint32_t kOwnerBitsMax = 0x7FFFFFFF;
    uint32_t OwnerBits() const { return m_ownerWord & kOwnerBitsMax; }
    void SetOwnerBits(uint32_t bits) { m_ownerWord = (m_ownerWord & kChangedMark) | (bits & kOwnerBitsMax); }

private:
    static constexpr uint32_t kChangedMark = 0x80000000;
    uint32_t m_dependentList = 0xFFFFFFFF;
    uint32_t m_ownerWord = 0;
};

struct CIterationSettings {
    bool enabled = false;
    uint32_t maxCount = 100;
    double maxChange = 0.001;
};

// Cell values, name values and the resolving of names and tables come with
// the call context's book interface.
class IBookLogic : public FormulaParser::IParserBook, public FunctionFactory::IBookValues {
public:
    // What a stored cell the book handed out holds: its value, its own
    // formula or the shared or array formula it belongs to (null when
    // none), and its position.
    virtual const _st_variant& CellValue(const ICell& cell) const = 0;
    virtual CFormula* CellFormula(const ICell& cell) const = 0;
    virtual _st_address CellAddress(const ICell& cell) const = 0;
    // The value of a stored cell that holds no formula and stands at the
    // address, else null: the three questions above in one call, as a
    // calculation asks them of every cell a formula reads.
    virtual const _st_variant* PlainValueAt(const ICell& cell, const _st_address& address) const
    {
        return CellFormula(cell) == nullptr && CellAddress(cell) == address ? &CellValue(cell) : nullptr;
    }
    // The stored cell at a position; null when the cell does not exist.
    virtual ICell* CellAt(uint16_t sheet, int32_t row, int32_t column) const = 0;
    // The stored cells of one row at the columns, null where none: a
    // formula reading several cells of a row finds the row once.
    virtual void CellsInRow(uint16_t sheet, int32_t row, const int32_t* columns, size_t count, ICell** cells) const
    {
        for (size_t k = 0; k < count; ++k)
            cells[k] = CellAt(sheet, row, columns[k]);
    }
    // Every stored cell inside the area (bounded by the sheet's used range).
    virtual void ForEachCellIn(const _st_ref& area, const std::function<void(ICell&)>& visit) const = 0;
    // The same cells row by row and left to right, until visit answers
    // false; whether the walk ran to its end. Readers that add in order or
    // stop at a find read an area so, at a cost per stored cell.
    virtual bool WalkCellsIn(const _st_ref& area, FunctionFactory::CFunctionRef<bool(ICell&)> visit) const
    {
        std::vector<std::pair<_st_point, ICell*>> cells;
        ForEachCellIn(area, [&](ICell& cell) { cells.emplace_back(CellAddress(cell).point, &cell); });
        const auto byPosition = [](const auto& a, const auto& b) {
            return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.column < b.first.column;
        };
        std::sort(cells.begin(), cells.end(), byPosition);
        for (const auto& entry : cells)
            if (!visit(*entry.second))
                return false;
        return true;
    }
    // Every defined name that has a formula: book-level names, then sheet names.
    virtual void ForEachNameFormula(const std::function<void(CFormula&)>& visit) const = 0;

    // The formula of a defined name; null when the name has none.
    virtual CFormula* NameFormula(uint16_t nameIndex) const = 0;
    // The sheet a defined name belongs to; 0xFFFF for a book-level name.
    virtual uint16_t NameSheet(uint16_t nameIndex) const = 0;
    // The sheet whose own names a formula at origin sees before the book's:
    // its cell's sheet, or for a defined name's formula the sheet the name
    // belongs to (0xFFFF for a book-level name).
    uint16_t NamesSheetAt(const _st_origin& origin) const
    {
        if (!origin.IsValid() && origin.row == _st_point::None && origin.column >= 0 && origin.column < 0xFFFF)
            return NameSheet(static_cast<uint16_t>(origin.column));
        return origin.sheet;
    }
    // Creates a defined name holding #NAME? for an unknown identifier and
    // returns its index; an identifier already defined gives its name.
    // Utils::Invalid while the book takes no new names: the formula then
    // reads #NAME? there.
    virtual uint16_t DefineUnknownName(std::u16string_view text) = 0;

    // Mode 1 names the sheet, mode 2 leaves it out. With ModeShown added, a
    // built-in name reads as users type it, without the prefix files give it.
    static constexpr int ModeShown = 4;
    virtual std::u16string ReferenceText(const _st_ref& reference, int mode) const = 0;

    // The table of function names the registry does not know.
    virtual uint16_t RegisterFunctionName(std::string_view name) = 0;
    virtual std::string FunctionName(uint16_t index) const = 0;

    virtual CIterationSettings Iteration() const { return {}; }
    // A calculation gave the formulas of a reference cycle 0; where names
    // the formula that closes it. Told once per cycle.
    virtual void CycleFound(std::u16string_view /*where*/) {}

    // The items of an entry of the book's table of compiled formulas, for a
    // formula that keeps an identifier of that table; none where the book
    // keeps no such table.
    virtual Packed::CArray CompiledItems(uint32_t /*identifier*/) const { return {}; }

protected:
    ~IBookLogic() = default;
};

} // namespace CalculationEngine
