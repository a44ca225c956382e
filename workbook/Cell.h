#pragma once
// The cell of the running program: the model's cell with a formula attached.
// Its formula object, made the first time the cell gets a formula, a
// shared-formula link, a flag word or a rank, is how the calculation engine
// sees the cell's formula. Cells come from the pools of the datasheet layer;
// the formula object lives among the formula object slots, found by the
// handle the cell keeps in the word the engine leaves it.

#include "formula/BookLogic.h"
#include "formula/Formula.h"
#include "workbook/FormulaObjectSlots.h"

#include "foundation/ObjectArena.h"
#include "model/Cell.h"
#include "model/Datasheet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace WbLib {

class CBookImpl;
class CCell;

class CFormulaImpl : public CFormula {
public:
    explicit CFormulaImpl(CCell& cell);
    // At a place the caller knows to be the cell's, which saves the walk
    // from the cell to its sheet, row and column.
    CFormulaImpl(CCell& cell, const _st_origin& at);

    static unsigned TypeId() noexcept;

    // A shared-formula member's shared formula, else the cell's own entry of
    // the packed-formula table (none for an array-formula member).
    Packed::CArray PackedItems() const override;
    // The book's engine hands over its book: a cell's own formula is read
    // from its table at once.
    Packed::CArray PackedItemsIn(const CalculationEngine::IBookLogic& book) const override;
    bool IsShared() const override;
    _st_origin Origin() const override { return _st_origin(m_sheet, m_row, m_column); }
    _st_variant CurrentValue() const override;
    const _st_variant* ValueAt(const _st_origin& origin) const override;
    bool Store(const _st_variant& value) override;
    bool StoreNumber(double value) override;

    CCell& Cell() const noexcept { return m_cell; }
    // The cell moved: its formula is read from its new place.
    void UpdateOrigin();
    // Grows whenever a cell formula's place changes, in any book: what is
    // derived from where formulas stand is stale once it moved.
    static std::uint64_t OriginMoves() noexcept { return s_originMoves; }

private:
    CCell& m_cell;
    // The origin in eight bytes (a column fits 16 bits), so that the object
    // takes 56 bytes: a book holds one per formula cell.
    int32_t m_row = _st_point::None;
    int16_t m_column = _st_point::None;
    uint16_t m_sheet = _st_origin::NoSheet;
    static inline std::uint64_t s_originMoves = 0;
};

class CCell : public Spreadsheet::Cell, public CalculationEngine::ICell {
public:
    static unsigned TypeId() noexcept;
    // The cell's 16-bit formula word holds the identifier of its own
    // compiled formula when it is below this value; a larger identifier is
    // kept in the side word of the cell's formula object slot and the word
    // holds this value. The cell and its formula object keep their sizes,
    // and a book of up to 65,534 different formulas reads every identifier
    // from the word.
    static constexpr std::uint16_t WideFormula = 0xFFFE;

    CCell();
    ~CCell();
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;

    // The cell as one of this layer, or null for a plain model cell (and
    // for null).
    static CCell* Of(Spreadsheet::Cell* cell) noexcept
    {
        return cell && cell->IsLayerCell() ? static_cast<CCell*>(cell) : nullptr;
    }
    static const CCell* Of(const Spreadsheet::Cell* cell) noexcept
    {
        return cell && cell->IsLayerCell() ? static_cast<const CCell*>(cell) : nullptr;
    }

    // CFormula and CFormulaImpl give the formula object (null when none);
    // CCell the cell itself.
    const void* Cast(unsigned typeId) const;
    void* Cast(unsigned typeId);

    // Links the cell to the shared formula of its datasheet at the index, or
    // unlinks it (NoIndex): the cell then keeps the shared formula's compiled
    // formula as its own.
    void SetSharedFormula(uint16_t sharedFormulaIndex);
    // Compiles and attaches a formula; empty text removes the formula and
    // keeps the value. Throws Spreadsheet::Exception on a member of an array
    // formula, leaving the cell unchanged.
    void SetFormula(const std::u16string& text);
    // Attaches the compiled formula another cell got from SetFormula (its
    // formula index, CompilerFlags and FormulaGeneration) without compiling
    // a text again: for a loader whose formulas it knows to be copies of one
    // shape, relative to their own cells. False, and nothing changes, when
    // the identifier no longer names those items. Throws as SetFormula does.
    bool SetCompiledFormula(std::uint32_t identifier, std::uint16_t flags, std::uint32_t generation);
    // The same for a loader's cell of the book's layer given that has no
    // formula yet, standing at the place given: a column of copies pays
    // neither the look for the book nor the walk to the cell's place. False
    // also when the cell has a formula.
    bool SetCompiledFormula(CBookImpl& impl, std::uint32_t identifier, std::uint16_t flags,
                            std::uint32_t generation, const _st_origin& at);
    // Tells whether the identifier of the cell's own formula still names
    // the same items later (see CPackedFormulaTable::Generation).
    std::uint32_t FormulaGeneration() const;
    // The compiler's part of the formula flags (0 without a formula).
    std::uint16_t CompilerFlags() const;
    // Attaches a compiled formula as the book file holds it.
    void SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length);
    Packed::CArray PackedFormula() const;
    // A rewritten compiled formula becomes the cell's own, also for a member
    // of a shared formula; the engine keeps the formula object.
    void ReplaceFormulaIndex(std::uint32_t identifier);
    // The identifier of the cell's own compiled formula: NoFormula for none
    // and for a member of a shared or an array formula. Read it here, never
    // from the model's FormulaIndex, which is the bare word.
    std::uint32_t OwnFormulaIndex() const;
    // Lets go of the cell's own compiled formula (the engine no longer
    // reads it); members of shared and array formulas keep theirs.
    void ReleaseOwnFormula(CBookImpl& book);
    bool UsesSubtotal() const;

    void SetFormulaFlags(std::uint16_t flags);
    std::uint16_t FormulaFlags() const;
    std::uint32_t CalcRank() const;
    // The model's layer hooks: the flag word and the rank (read only: the
    // engine gives the rank).
    void SetLayerValue(int32_t value) { SetFormulaFlags(static_cast<std::uint16_t>(value)); }
    int32_t LayerValue() const { return FormulaFlags(); }
    uint32_t LayerLink() const { return CalcRank(); }

    // The cell moved: its formula object learns its new place.
    void UpdateOrigin();
    // The cell's row or column went: its compiled formula is given back.
    void OnDetached();

    CFormulaImpl* FormulaObject() const noexcept
    {
        const std::uint32_t handle = OwnerBits();
        return handle != CFormulaObjectSlots::NoHandle ? static_cast<CFormulaImpl*>(CFormulaObjectSlots::At(handle))
                                                       : nullptr;
    }

    // Its own formula, or the shared or array formula it belongs to; null
    // when none. The engine reads it through its book.
    CFormula* Formula() const;

private:
    friend class CFormulaImpl;

    // The identifier the formula word names when it is the cell's own:
    // the word, else the slot's side word for WideFormula, else NoFormula.
    std::uint32_t IdentifierInWord(std::uint16_t word) const noexcept
    {
        if (word < WideFormula) [[likely]]
            return word;
        const std::uint32_t handle = OwnerBits();
        return word == WideFormula && handle != CFormulaObjectSlots::NoHandle ? CFormulaObjectSlots::SideWord(handle)
                                                                              : CFormulaObjectSlots::NoSideWord;
    }
    // The place, when given, is the cell's own (see CFormulaImpl).
    CFormulaImpl& FormulaObjectOnDemand(const _st_origin* at = nullptr);
    // Apart from FormulaObjectOnDemand, which mostly finds the object made.
    [[gnu::noinline]] CFormulaImpl& MakeFormulaObject(const _st_origin* at);
    // Throws Spreadsheet::Exception on a member of an array formula.
    void RefuseArrayMember() const;
    // The compiled formula (or none) replaces the cell's formula; the book's
    // layer (null for a cell of no book) comes from the caller, who has it.
    void AttachCompiled(CBookImpl* impl, uint32_t identifier, uint16_t flags, const _st_origin* at = nullptr);
    // The one writer of the cell's own identifier (NoFormula for none).
    // It cannot fail once PrepareOwnFormulaIndex made its room.
    void StoreOwnFormulaIndex(std::uint32_t identifier);
    // Makes what storing the identifier needs (the formula object, the side
    // word of a wide one) before the caller changes anything. When memory
    // runs out it gives back the caller's use of the identifier (with
    // `release`) and throws std::bad_alloc, the cell as it was.
    void PrepareOwnFormulaIndex(CBookImpl* impl, std::uint32_t identifier, bool release,
                                const _st_origin* at = nullptr);
    // Makes the formula read its compiled items afresh.
    void Rejoin(CFormula& formula);
};

// What every datasheet of this layer is besides the model's datasheet it
// extends: the maker of its cells, each of them a CCell. The datasheet
// answers for it through Cast rather than as a second base, which would make
// every dynamic_cast to the sheet walk a multiple-inheritance hierarchy.
class CWorkbookCells {
public:
    static unsigned TypeId() noexcept { return Spreadsheet::Cast::TypeIdOf<CWorkbookCells>(); }

    CWorkbookCells() = delete;
};

// The datasheet layer: cells are made in an arena of workbook cells, each
// when first needed; a cell whose row or column goes is destroyed (its
// formula object back to its slots) and its slot serves the next new cell.
// Those left are destroyed with the datasheet.
template <class T>
class CDatasheet : public T {
public:
    using T::T;

    const void* Cast(unsigned typeId) const override
    {
        return typeId == CWorkbookCells::TypeId() ? this : T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == CWorkbookCells::TypeId() ? this : T::Cast(typeId);
    }

    Spreadsheet::Cell* CreateCell(int32_t /*row*/, int32_t /*column*/) override { return m_cells.Make(); }
    void RecycleCell(Spreadsheet::Cell* cell) override { m_cells.Destroy(static_cast<CCell*>(cell)); }
    // Cell slots taken so far, live or free; none before the first cell.
    std::size_t CellSlotCount() const { return m_cells.SlotCount(); }

private:
    Utils::CObjectArena<CCell> m_cells;
};

} // namespace WbLib
