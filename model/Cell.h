#pragma once
// The record of one cell: its value, formats, formula binding and a few flags.
// Not a model object: no reference word, no sender. It knows its row through
// the row's object and its column through the column's storage index, which
// names the column object however columns are renumbered, so renumbering rows
// and columns changes what it reports without touching it. The workbook layer
// derives its working cell from this class and creates cells from pools.

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Spreadsheet {

class Book;
class BookServices;
class Column;
class Datasheet;
class IncrementalStyle;
class Object;
class Row;

class Cell {
public:
    enum Flags : uint8_t {
        ArrayMember = 0x01,
        Modified = 0x02,
        HasComment = 0x04,
        UsesSharedFormula = 0x10,
    };
    static constexpr uint16_t NoIndex = 0xFFFF;

    // Rarely used data, created the first time a field is written (a merged
    // cell's slot included). It is kept beside the cells, not in them: most
    // cells never have any.
    struct ExtraData {
        SharedPtr<Object> richText;
        // The data-bar rule a conditional format gives the cell (see
        // DataBarSlot), 0 for none: wide enough for any item and rule.
        int64_t conditionalFormat = 0;
        // A look a conditional format computed for the cell (an
        // IncrementalStyle of the book's made looks), shown in place of
        // its partial-format entry.
        SharedPtr<Object> madeLook;
        int32_t mergedIndex = -1;

    private:
        friend class Cell;
        // A formula read from a file that the book cannot compile, as the
        // file wrote it (without "="): the cell keeps the file's value and
        // a save writes the text back. A new formula or value drops it.
        // Written through SetUnreadFormula only: the sheet lists the cells
        // keeping one.
        std::u16string unreadFormula;
    };

    // What the cells of the workbook layer do besides the model's: they
    // carry a compiled formula. The layer's cells are marked by a flag bit
    // and reach their behaviour through one table for the program, so that
    // a cell holds no pointer to a table of its own and a plain model cell
    // pays a test of a byte it has at hand, not a call.
    struct LayerHooks {
        const void* (*cast)(const Cell& cell, unsigned typeId);
        void (*setSharedFormula)(Cell& cell, uint16_t sharedFormulaIndex);
        void (*setFormula)(Cell& cell, const std::u16string& text);
        void (*moved)(Cell& cell);
        void (*detached)(Cell& cell);
        // What a conditional format shows on the cell is worked out when it
        // is read: the look accessors ask for it here first.
        void (*lookWanted)(const Cell& cell);
    };

    // Inline: a sheet makes one for every cell it fills.
    Cell()
    {
        StyleWord() = NoIndex;
        FormulaWord() = NoIndex;
        IncrementalWord() = NoIndex;
    }
    // Not virtual: each pool destroys the cells of its own class.
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Whether the cell is one of the workbook layer's.
    bool IsLayerCell() const { return (FlagBits() & kLayerFlag) != 0; }

    // The book of the cell's datasheet; null for a detached cell.
    const Book* GetBook() const;
    Book* GetBook();
    // The layer answers for its cells; a plain cell answers for nothing.
    const void* Cast(unsigned typeId) const { return IsLayerCell() ? s_layerHooks->cast(*this, typeId) : nullptr; }
    void* Cast(unsigned typeId) { return const_cast<void*>(static_cast<const Cell*>(this)->Cast(typeId)); }
    // A shared formula's index sets flag 0x10; NoIndex clears it. A cell of
    // the layer also joins or leaves the shared formula's calculation.
    void SetSharedFormula(uint16_t sharedFormulaIndex)
    {
        if (IsLayerCell())
            s_layerHooks->setSharedFormula(*this, sharedFormulaIndex);
        else
            StoreSharedFormulaIndex(sharedFormulaIndex);
    }
    // Compiles and attaches a formula in a cell of the layer; a plain cell
    // keeps none.
    void SetFormula(const std::u16string& text)
    {
        if (IsLayerCell())
            s_layerHooks->setFormula(*this, text);
    }
    bool HasFormula() const
    {
        return IsLayerCell() && (FormulaWord() != NoIndex || (FlagBits() & ArrayMember));
    }
    // Marks the row modified while the cell's modified flag is set.
    void OnModifiedNotice();
    void OnColumnMoved() { OnMoved(); }
    void OnRowMoved() { OnMoved(); }
    void DropRichText();
    // Stores the value (numeric text typed under a number format becomes a
    // number) and tells the book; an equal value changes nothing.
    void SetValue(const _st_variant& value);
    // SetValue with the value moved into the cell: a long text read from a
    // file is kept in the block it was decoded into, not copied again.
    void TakeValue(_st_variant&& value);
    // SetValue of a number, on the short way a calculation takes for every
    // formula it runs: the same store, marks and notice. False, with
    // nothing done, when the cell holds that number already (as a number,
    // compared as SetValue compares).
    bool StoreNumber(double value);
    // A cell read from a file: its format and its value in one step. The
    // value is kept as the file holds it (numeric text stays text under a
    // number format; only typed input becomes a number). The cell, its row,
    // sheet and book end marked as SetStyle and SetValue leave them, and the
    // book hears of a changed value as from SetValue; the row's chain runs
    // only while one of them is not marked yet.
    void Load(uint16_t style, const _st_variant& value);
    // The cell's row or column was removed: the workbook layer drops the
    // compiled formula and its precedents here.
    void OnDetached()
    {
        if (IsLayerCell())
            s_layerHooks->detached(*this);
    }

    // Throws when the row's address does not fit the word a cell keeps its
    // row and column in: a row checks itself once when made, so that placing
    // a cell costs no test.
    static void CheckRowAddress(const Row* row)
    {
        if (reinterpret_cast<uintptr_t>(row) > kRowBits) [[unlikely]]
            RefuseRowAddress();
    }

    const _st_variant& Value() const { return m_value; }
    _st_address Address() const;
    int32_t RowIndex() const;
    int32_t ColumnIndex() const;
    Row* GetRow() const { return reinterpret_cast<Row*>(m_place & kRowBits); }
    // The column object, found through the row's sheet; null for a detached
    // cell.
    Column* GetColumn() const;
    Datasheet* GetDatasheet() const;

    uint16_t StyleIndex() const { return StyleWord(); }
    // Moves one reference from the old format record to the new one.
    void SetStyle(uint16_t index, bool notify);
    uint16_t IncrementalStyleIndex() const
    {
        WantLook();
        return IncrementalWord();
    }
    // Also drops a made look: the cell shows one partial format.
    void SetIncrementalStyle(uint16_t index);
    // The partial format the cell shows: its made look when it has one,
    // else its entry in the book's table; null for neither.
    const IncrementalStyle* Overlay() const;
    const IncrementalStyle* MadeLook() const
    {
        WantLook();
        return StoredMadeLook();
    }
    // Shows a computed look in place of a table entry; null drops it.
    void SetMadeLook(const SharedPtr<IncrementalStyle>& look);
    // The data-bar rule a conditional format gives the cell (the side
    // record's slot), 0 for none.
    int64_t ConditionalBar() const
    {
        WantLook();
        const ExtraData* extra = ExtraIfAny();
        return extra ? extra->conditionalFormat : 0;
    }
    // What the conditional formats last wrote, without working out what
    // they show now: for the code that works it out.
    uint16_t StoredIncrementalStyleIndex() const { return IncrementalWord(); }
    const IncrementalStyle* StoredMadeLook() const;
    // While one lives, look setters tell no one: a look worked out while the
    // cell is read (drawn, printed) is no change the reader must hear of.
    class CQuietLooks {
    public:
        CQuietLooks() noexcept { ++s_quietLooks; }
        ~CQuietLooks() { --s_quietLooks; }
        CQuietLooks(const CQuietLooks&) = delete;
        CQuietLooks& operator=(const CQuietLooks&) = delete;
    };
    ExtraData& Extra();
    bool HasExtra() const { return (FlagBits() & kExtraFlag) != 0; }
    // The rarely used data without creating it; null when never written.
    const ExtraData* ExtraIfAny() const { return HasExtra() ? FindExtra() : nullptr; }

    uint8_t GetFlags() const { return FlagBits() & static_cast<uint8_t>(~(kExtraFlag | kLayerFlag)); }
    bool IsModified() const { return (FlagBits() & Modified) != 0; }
    void SetModified(bool modified);
    // The modified flag alone, without the row's notice: for a sheet or row
    // clearing the marks of all its cells at once (clearing notifies
    // nothing anyway).
    void ClearModifiedMark() { FlagBits() &= static_cast<uint8_t>(~Modified); }
    // The bare formula word: a shared or array formula's index, or the
    // word the workbook layer keeps for the cell's own formula.
    uint16_t FormulaIndex() const { return FormulaWord(); }
    // Array-formula membership (flag 0x01 and the array formula's index).
    void SetArrayFormula(uint16_t arrayFormulaIndex);
    uint16_t SharedFormulaIndex() const { return (FlagBits() & UsesSharedFormula) ? FormulaWord() : NoIndex; }

    bool IsMerged() const { return MergedIndex() != -1; }
    int32_t MergedIndex() const { return HasExtra() ? FindExtra()->mergedIndex : -1; }
    // The merged range the cell belongs to, else the cell itself; #REF! for a
    // detached cell.
    _st_ref MergeArea() const;
    // "=" and the formula, or empty when the cell has none.
    std::u16string FormulaText() const;
    // Keeps a formula text a file gave that the book cannot compile; an
    // empty text drops it. The cell's sheet lists the cells keeping one, so
    // that a line edit reaches those texts without walking every cell.
    void SetUnreadFormula(std::u16string text);
    // The formula text a file gave that could not be compiled, or empty.
    std::u16string_view UnreadFormula() const
    {
        const ExtraData* extra = ExtraIfAny();
        return extra ? std::u16string_view(extra->unreadFormula) : std::u16string_view();
    }

protected:
    // A cell of the workbook layer, whose hooks stay valid for the program's
    // life.
    explicit Cell(const LayerHooks& hooks) : Cell()
    {
        s_layerHooks = &hooks;
        FlagBits() |= kLayerFlag;
    }
    // The model's part of SetSharedFormula: flag 0x10 and the index.
    void StoreSharedFormulaIndex(uint16_t sharedFormulaIndex);
    // For the workbook layer: the word of the cell's own compiled formula
    // (flag 0x10 and 0x01 clear), or NoIndex. The layer decides what the
    // word names: an identifier too large for it is kept elsewhere.
    void SetOwnFormulaIndex(uint16_t index) { FormulaWord() = index; }
    // A value or formula given to the cell replaces the formula text a file
    // gave.
    void DropUnreadFormula();

private:
    friend class CellFill;
    friend class Datasheet;

    // Called by the grid, with a column storage index in the grid's range
    // and a row that passed CheckRowAddress when it was made.
    void Attach(Row* row, int32_t columnStorageIndex)
    {
        m_place = reinterpret_cast<uintptr_t>(row) | static_cast<uintptr_t>(columnStorageIndex) << kColumnShift;
    }
    // Clears everything and forgets the row and column.
    void Detach();
    [[noreturn]] static void RefuseRowAddress();
    void SetMergedIndex(int32_t index)
    {
        if (index != -1 || HasExtra())
            Extra().mergedIndex = index;
    }
    static bool SameValue(const _st_variant& a, const _st_variant& b);
    // SetValue once the value to keep is known.
    void StoreValue(const _st_variant& stored, BookServices* owner);
    // StoreValue in two halves around the store itself: false when the
    // value is the cell's already.
    bool BeginStore(const _st_variant& stored);
    void EndStore(BookServices* owner);
    // Whether the row, its sheet and the book are all marked modified
    // already: the row's notice would change nothing then.
    bool RowSheetAndBookMarked() const;
    // The column of a cell attached to the row.
    Column& AttachedColumn(const Row& row) const;
    // Adds to the non-empty counts of the row and the column.
    void CountNonEmpty(int16_t change);
    // The rarely used data of a cell whose extra flag is set.
    ExtraData* FindExtra() const;
    void DropExtra();

    // Set while the cell has rarely used data in the side table.
    static constexpr uint8_t kExtraFlag = 0x08;
    // Set for life in a cell of the workbook layer.
    static constexpr uint8_t kLayerFlag = 0x20;
    // The workbook layer's hooks, set by each of its cells when made.
    static inline const LayerHooks* s_layerHooks = nullptr;

    void WantLook() const
    {
        if (IsLayerCell() && s_layerHooks->lookWanted)
            s_layerHooks->lookWanted(*this);
    }
    static inline unsigned s_quietLooks = 0;

    void OnMoved()
    {
        if (IsLayerCell())
            s_layerHooks->moved(*this);
    }

    // The narrow fields live in the value object's host bytes, beside its
    // tag, and the column's storage index in the row pointer's unused high
    // bits: the record is one word and the value, 24 bytes, and a book
    // holds one per cell.
    uint8_t& FlagBits() noexcept { return m_value.HostByte(); }
    uint8_t FlagBits() const noexcept { return m_value.HostByte(); }
    uint16_t& StyleWord() noexcept { return m_value.HostWord(0); }
    uint16_t StyleWord() const noexcept { return m_value.HostWord(0); }
    uint16_t& FormulaWord() noexcept { return m_value.HostWord(1); }
    uint16_t FormulaWord() const noexcept { return m_value.HostWord(1); }
    uint16_t& IncrementalWord() noexcept { return m_value.HostWord(2); }
    uint16_t IncrementalWord() const noexcept { return m_value.HostWord(2); }

    // User-space addresses stay below 2^48 on the systems the program runs
    // on; a column storage index (below 2^14) takes the bits above.
    static constexpr unsigned kColumnShift = 48;
    static constexpr uintptr_t kRowBits = (uintptr_t{1} << kColumnShift) - 1;
    int32_t ColumnStorageIndex() const { return static_cast<int32_t>(m_place >> kColumnShift); }

    // The row object and the column storage index; zero when detached.
    uintptr_t m_place = 0;
    _st_variant m_value;
};

} // namespace Spreadsheet
