#pragma once
// The worksheet: a sheet that owns its cells, rows and columns, merged ranges,
// array and shared formulas, and its conditional formats, validation rules,
// hyperlinks, tables and sort settings. Cells are found through the grid by the storage indexes
// of their row and column objects, so inserting and removing rows and columns
// renumbers those objects and never moves a cell.

#include "foundation/CellReference.h"
#include "foundation/ObjectArena.h"
#include "foundation/SharedPtr.h"
#include "model/ArrayFormulas.h"
#include "model/Cell.h"
#include "model/CellGrid.h"
#include "model/Columns.h"
#include "model/MergedAreaIndex.h"
#include "model/Rows.h"
#include "model/SharedFormulas.h"
#include "model/RangeShift.h"
#include "model/Sheet.h"
#include "model/VisibleItems.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <map>
#include <set>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Spreadsheet {

class Comment;
class Hyperlinks;
namespace ConditionalFormatting {
class Items;
}
namespace Sort {
class Sort;
}
namespace Tables {
class TableObjects;
}
namespace Validation {
class Rules;
}

class Datasheet : public Sheet {
public:
    static constexpr int32_t LastRow = 0xFFFFF;
    static constexpr int32_t LastColumn = 0x3FFF;

    Datasheet(BookServices* book, uint32_t sheetIndex);
    ~Datasheet() override;

    // The sheet as a datasheet, or null for another kind of sheet (and for
    // null). Asks the sheet's kind: dynamic_cast compares type names through
    // the hierarchy, and macros reach a sheet this way for every cell.
    static Datasheet* Of(Sheet* sheet) noexcept
    {
        return sheet && sheet->SheetKind() == DatasheetKind ? static_cast<Datasheet*>(sheet) : nullptr;
    }
    static const Datasheet* Of(const Sheet* sheet) noexcept
    {
        return sheet && sheet->SheetKind() == DatasheetKind ? static_cast<const Datasheet*>(sheet) : nullptr;
    }

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Visitors::Sheet& visitor) override;
    void Accept(Visitors::Sheet& visitor) const override;
    // Cleared: also clears the modified mark of every row object.
    void MarkModified(bool modified) override;
    uint32_t SheetKind() const override { return DatasheetKind; }
    virtual void OnSelectionChanged() { OnChangeSelection(); }
    // A new, empty cell for the grid to place. The base keeps its cells in a
    // pool of its own; the workbook layer supplies cells from its pools.
    virtual Cell* CreateCell(int32_t row, int32_t column);
    // Destroys a cell that has left the grid and gives its memory back for
    // the next new cell. A layer that makes the cells takes them back here.
    virtual void RecycleCell(Cell* cell);
    // Sends Sheet_SelectionChanged.
    virtual void OnChangeSelection();

    Row* FindRow(int32_t row) const;
    Row* GetRow(int32_t row, bool create);
    Column* FindColumn(int32_t column) const;
    Column* GetColumn(int32_t column, bool create);
    // Never creates anything.
    Cell* FindCell(int32_t row, int32_t column) const;
    Cell* FindCell(const Row* row, int32_t column) const;
    // With create, makes the row, the column, the grid blocks and the cell as
    // needed; null outside the sheet.
    Cell* GetCell(int32_t row, int32_t column, bool create);
    // The cell where a row and a column object of this datasheet meet, made
    // when absent; null when their storage indexes fall outside the grid. A
    // writer that fills many cells of one row (a file load) holds the objects
    // and spares the two lookups by number for every cell.
    Cell* GetCell(Row& row, Column& column);

    int32_t StandardWidth() const { return m_standardWidth; }
    int32_t StandardHeight() const { return m_standardHeight; }
    void SetStandardWidth(int32_t width);
    void SetStandardHeight(int32_t height);

    // Merging first dissolves the merged ranges the range meets.
    void Merge(const _st_range& range);
    void Unmerge(const _st_range& range);
    // The range of a merged-range slot; null when the slot does not exist.
    const _st_range* MergedRange(int32_t slot) const;
    // The merged range covering a position, whether or not a cell exists
    // there; null when none does.
    const _st_range* MergedRangeAt(int32_t row, int32_t column) const;
    // The ranges in use, by slot.
    std::vector<std::pair<int32_t, _st_range>> MergedRanges() const;

    const _st_range& ScrollArea() const { return m_scrollArea; }
    void SetScrollArea(const _st_range& range);
    // A cell's format changed: announced at once, or once screen updating is
    // back on.
    void NotifyCellChanged(Cell& cell);
    // Any of the cells may look different: announced as one change, at
    // once or once screen updating is back on.
    void NotifyCellsChanged();
    void OnEventFired(const EventService::CEvent& event) override;

    // Notes are indexed by their cell; a removed note also leaves the
    // comment that showed through it.
    void OnShapeAdded(Shapes::Shape& shape) override;
    void OnShapeRemoved(Shapes::Shape& shape) override;
    void OnShapeCellChanged(Shapes::Shape& shape, int32_t oldRow, int32_t oldColumn) override;
    // Binds a comment to its cell and to the note shape at that cell, which
    // then shows the comment's text and hides until the mouse rests there.
    void AttachComment(Cell& cell, const SharedPtr<Comment>& comment);
    // Removes the cell's comment and its note shape; nothing without one.
    void DetachComment(Cell& cell);
    // The comment of a cell; null when it has none.
    Comment* FindComment(const Cell& cell) const;
    // Keyed by cell object, so not in row or column order.
    const std::map<const Cell*, SharedPtr<Comment>>& Comments() const noexcept { return m_comments; }
    // The cells keeping a formula text the book could not compile (see
    // Cell::SetUnreadFormula), in no particular order.
    const std::set<Cell*>& KeptFormulaCells() const noexcept { return m_keptFormulaCells; }

    Rows& GetRows() { return *m_rows; }
    Columns& GetColumns() { return *m_columns; }
    // The column object holding a storage index of the cell grid.
    Column* ColumnAtStorage(int32_t storageIndex) const { return m_columns.Get() ? m_columns->AtStorage(storageIndex) : nullptr; }
    ArrayFormulas& GetArrayFormulas() { return *m_arrayFormulas; }
    const ArrayFormulas& GetArrayFormulas() const { return *m_arrayFormulas; }
    ConditionalFormatting::Items& GetConditionalFormats() const { return *m_conditionalFormats; }
    Hyperlinks& GetHyperlinks() const { return *m_hyperlinks; }
    Validation::Rules& GetValidationRules() const { return *m_validationRules; }
    Sort::Sort& GetSort() const { return *m_sort; }
    Tables::TableObjects& GetTables() const { return *m_tables; }
    SharedFormulas& GetSharedFormulas() { return *m_sharedFormulas; }
    const _st_ref& UsedRange() const { return m_usedRange; }
    uint32_t CellCount() const { return m_cellCount; }
    const CellGrid& Grid() const { return m_grid; }
    const VisibleItems<Row, Rows>& VisibleRows() const { return *m_visibleRows; }
    const VisibleItems<Column, Columns>& VisibleColumns() const { return *m_visibleColumns; }

    // Every cell in the grid, by row number and then column number.
    template <typename F>
    void ForEachCell(F&& f) const;
    // Calls f(cell) for the cells inside the range that exist, row by row: the
    // cost follows the rows and cells there are, never the range's area.
    template <typename F>
    void ForEachCellIn(const _st_range& range, F&& f) const;
    // The one walk over the cells of an area that exist: f(cell) for each,
    // row by row and left to right, at the cost of the cells there (a tall
    // area, whole columns, is walked down its columns, not across every row
    // of the sheet). Each cell is found again just before f sees it, so f
    // may empty the cells it passes. f may answer false to end the walk;
    // the answer is whether the walk ran to its end. Such a walk goes by
    // the rows there are whatever the area's shape, so that its cost ends
    // where it stops: down the columns, every cell of the area would be
    // gathered before the first one is seen, and a search repeated from
    // each cell it finds would pay for the rest of the sheet every time.
    template <typename F>
    bool ForEachCellOfArea(const _st_range& range, F&& f) const;
    // The cells the columns of the range hold over every row, with values
    // or without (kept for their format alone): what a walk down those
    // columns passes, whatever the cells hold.
    int64_t StoredCellsOfColumns(const _st_range& range) const;

    // Called by the row and column collections when an object is removed:
    // its cells leave the grid and are cleared.
    void DropRowCells(Row& row);
    void DropColumnCells(Column& column);

private:
    bool WalkCellsOfArea(const _st_range& range, bool mayStop, const std::function<bool(Cell&)>& f) const;
    // The cells holding values in the columns of the range, over every row:
    // what a walk down those columns would pass. A tall area of few rows
    // below long columns (the rows a macro inserts under its data) is
    // walked by its rows instead.
    int64_t FilledCellsOfColumns(const _st_range& range) const;
    // One walk over the stored columns of the range, summing a count each keeps.
    int64_t SumOverColumns(const _st_range& range, int32_t (Column::*count)() const) const;
    // The deep clear of MarkModified(false): the sheet's array formulas,
    // rows and cells.
    [[gnu::noinline]] void ClearModifiedMarks();
    // Inline: a new row's first cell widens the range.
    void ExtendUsedRange(const _st_range& range)
    {
        if (!m_usedRange.IsArea() || !m_usedRange.range.IsValid())
            m_usedRange = _st_ref(SheetIndex(), range);
        else
            m_usedRange.range.Extend(range);
    }
    [[noreturn, gnu::noinline]] static void RefuseMissingCell();
    // GetCell's way for a slot still empty: the cell made and attached.
    // Inline: a load makes every cell of a file here, most of them inside
    // the used range and outside any merged area; those two tests stay
    // short and their rare work (MadeInMergedArea, ExtendUsedRange) apart.
    Cell* MakeCell(Row& row, Column& column, Cell*& slot);
    [[gnu::noinline]] void MadeInMergedArea(Cell& cell, int32_t row, int32_t column);
    [[gnu::noinline]] void MadeOutsideUsedRange(int32_t row, int32_t column);
    // Places cells through the grid the way GetCell does.
    friend class CellFill;
    void Dissolve(int32_t slot);
    void CheckArrayFormulas(int32_t position, int32_t count, bool rows, bool removal) const;
    void ShiftForInsert(int32_t position, int32_t count, bool rows);
    void ShiftForRemove(int32_t position, int32_t count, bool rows);
    // Everything kept by cell range follows the change by the one rule.
    void ShiftFollowers(const RangeShift& change);
    // Anchors and notes follow their cells.
    void ShiftShapes(const RangeShift& change);
    void ForgetCell(const Cell& cell);
    // Cell::SetUnreadFormula keeps the list of cells with kept texts.
    friend class Cell;
    void NoteKeptFormula(Cell& cell, bool kept);
    void MarkMerged(const _st_range& range, int32_t slot);
    void ReindexMerged();

    SharedPtr<ArrayFormulas> m_arrayFormulas;
    SharedPtr<SharedFormulas> m_sharedFormulas;
    SharedPtr<Columns> m_columns;
    SharedPtr<ConditionalFormatting::Items> m_conditionalFormats;
    SharedPtr<Hyperlinks> m_hyperlinks;
    SharedPtr<Validation::Rules> m_validationRules;
    SharedPtr<Sort::Sort> m_sort;
    SharedPtr<Tables::TableObjects> m_tables;
    uint32_t m_cellCount = 0;
    CellGrid m_grid;
    int32_t m_standardWidth = 0;
    int32_t m_standardHeight = 0;
    std::vector<_st_range> m_merged;
    // Slots of dissolved ranges, taken again lowest first.
    std::set<uint32_t> m_freeMerged;
    // The merged slots by area, so that a merge costs a logarithm and the
    // cells that exist, never its area or height: cells inside a merged
    // range are made only when something is written to them.
    MergedAreaIndex m_mergedIndex;
    SharedPtr<Rows> m_rows;
    _st_range m_scrollArea;
    _st_ref m_usedRange;
    std::unique_ptr<VisibleItems<Column, Columns>> m_visibleColumns;
    std::unique_ptr<VisibleItems<Row, Rows>> m_visibleRows;
    bool m_pendingCellChanges = false;
    Utils::CObjectArena<Cell> m_cells;
    std::map<const Cell*, SharedPtr<Comment>> m_comments;
    std::set<Cell*> m_keptFormulaCells;
    // Counted, so that an entry left behind by a note that moved to another
    // sheet never points at freed memory; a lookup checks owner and cell.
    std::map<std::pair<int32_t, int32_t>, SharedPtr<Shapes::Shape>> m_notesByCell;
};

template <typename F>
void Datasheet::ForEachCell(F&& f) const
{
    std::vector<std::pair<int32_t, Cell*>> line;
    unsigned number = 0;
    for (unsigned cursor = 0; m_rows->FindNext(cursor, number);) {
        const Row* row = m_rows->Item(number);
        line.clear();
        m_grid.ForEachInRow(row->StorageIndex(), [&](Cell* cell, int32_t) { line.emplace_back(cell->ColumnIndex(), cell); });
        std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : line)
            f(*entry.second);
        if (number == Rows::LastIndex)
            break;
        cursor = number + 1;
    }
}

template <typename F>
void Datasheet::ForEachCellIn(const _st_range& range, F&& f) const
{
    if (!range.IsValid())
        return;
    const int32_t width = range.last.column - range.first.column + 1;
    unsigned number = 0;
    for (unsigned cursor = static_cast<unsigned>(std::max(range.first.row, 0));
         m_rows->FindNext(cursor, number) && number <= static_cast<unsigned>(range.last.row);) {
        const Row* row = m_rows->Item(number);
        if (width <= 64) {
            for (int32_t c = range.first.column; c <= range.last.column; ++c) {
                if (Cell* cell = FindCell(row, c))
                    f(*cell);
            }
        } else {
            m_grid.ForEachInRow(row->StorageIndex(), [&](Cell* cell, int32_t) {
                const int32_t c = cell->ColumnIndex();
                if (c >= range.first.column && c <= range.last.column)
                    f(*cell);
            });
        }
        cursor = number + 1;
    }
}

template <typename F>
bool Datasheet::ForEachCellOfArea(const _st_range& range, F&& f) const
{
    constexpr bool mayStop = !std::is_void_v<std::invoke_result_t<F&, Cell&>>;
    return WalkCellsOfArea(range, mayStop, [&](Cell& cell) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, Cell&>>) {
            f(cell);
            return true;
        } else {
            return static_cast<bool>(f(cell));
        }
    });
}

inline Cell* Datasheet::MakeCell(Row& row, Column& column, Cell*& slot)
{
    const int32_t rowNumber = row.Index();
    const int32_t columnNumber = column.Index();
    Cell* cell = CreateCell(rowNumber, columnNumber);
    if (!cell) [[unlikely]]
        RefuseMissingCell();
    ++m_cellCount;
    ++column.m_storedCells;
    cell->Attach(&row, column.StorageIndex());
    slot = cell;
    if (!m_mergedIndex.Empty()) [[unlikely]]
        MadeInMergedArea(*cell, rowNumber, columnNumber);
    if (row.m_lastUsedColumn < columnNumber)
        row.m_lastUsedColumn = static_cast<int16_t>(columnNumber);
    // Most new cells land inside the used range already (a load fills a row
    // left to right): only the first of each row widens it. A point of the
    // sheet inside the range means the range is valid.
    if (!m_usedRange.range.Contains(_st_point(rowNumber, columnNumber)) || !m_usedRange.IsArea()) [[unlikely]]
        MadeOutsideUsedRange(rowNumber, columnNumber);
    return cell;
}

} // namespace Spreadsheet
