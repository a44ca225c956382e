/*
 * Holds a worksheet's cells, rows, columns and merged ranges and keeps them in step while rows and
 * columns come and go. Cells sit in a grid addressed by the storage indexes of Row and Column
 * objects, so finding a cell means finding both objects first. The row and column collections
 * report changes as events: OnEventFired first refuses those that would cut an array formula, and
 * after the change shifts what depends on positions before passing the event on. A merged range
 * has a numbered slot, recorded in the list, in a position index and in its cells, and the three
 * must agree.
 */
#include "model/Datasheet.h"

#include "model/Comment.h"
#include "model/Anchors.h"
#include "model/Shape.h"
#include "model/ShapeList.h"

#include "foundation/Assert.h"
#include "foundation/CollectionEvents.h"
#include "foundation/ObjectEvent.h"
#include "model/AppSwitches.h"
#include "model/BookEvents.h"
#include "model/BookServices.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/ProtectionOptions.h"
#include "model/SortSettings.h"
#include "model/Table.h"
#include "model/ValidationRules.h"
#include "model/ModelEventTypes.h"

namespace Spreadsheet {

namespace {
} // namespace

Datasheet::Datasheet(BookServices* book, uint32_t sheetIndex)
    : Sheet(book, sheetIndex)
    , m_arrayFormulas(SharedPtr<ArrayFormulas>::Adopt(new ArrayFormulas(this)))
    , m_sharedFormulas(SharedPtr<SharedFormulas>::Adopt(new SharedFormulas(this)))
    , m_columns(SharedPtr<Columns>::Adopt(new Columns(this, 667)))
    , m_conditionalFormats(MakeShared<ConditionalFormatting::Items>(this))
    , m_hyperlinks(MakeShared<Hyperlinks>())
    , m_validationRules(MakeShared<Validation::Rules>(this))
    , m_sort(SharedPtr<Sort::Sort>::Adopt(Factory::Current().CreateSort(this)))
    , m_tables(MakeShared<Tables::TableObjects>(this))
    , m_rows(SharedPtr<Rows>::Adopt(new Rows(this, 177)))
{
    SetProtection(MakeShared<Protection::OptionsDatasheet>());
    m_visibleRows = std::make_unique<VisibleItems<Row, Rows>>(m_rows.Get(), LastRow + 1);
    m_visibleColumns = std::make_unique<VisibleItems<Column, Columns>>(m_columns.Get(), LastColumn + 1);
    m_usedRange.sheet = SheetIndex();
    // The collections above were built with the same two sizes; these calls make the sheet's own
    // standard sizes agree with them.
    SetStandardWidth(667);
    SetStandardHeight(177);
    // Subscribing comes last because OnEventFired uses the visible-item maps and the collections
    // without testing them for null.
    Subscribe(&AppSwitches::Current().Sender());
    Subscribe(&m_columns->Sender());
    Subscribe(&m_rows->Sender());
    Subscribe(m_arrayFormulas.Get());
    Subscribe(m_tables.Get());
}

Datasheet::~Datasheet()
{
    // Done first, so that releasing the rows and columns below cannot send events into a sheet
    // that is half gone.
    UnsubscribeAll();
    // Row and column objects go before the cells that point at them; removing
    // them here clears nothing, as the whole sheet goes.
    m_rows = nullptr;
    m_columns = nullptr;
}

const void* Datasheet::Cast(unsigned typeId) const { return typeId == Cast::TypeIdOf<Datasheet>() ? this : nullptr; }

void* Datasheet::Cast(unsigned typeId) { return typeId == Cast::TypeIdOf<Datasheet>() ? this : nullptr; }

void Datasheet::Accept(Visitors::Sheet& visitor)
{
    Sheet::Accept(visitor);
    visitor.Visit(*this);
}

void Datasheet::Accept(Visitors::Sheet& visitor) const
{
    Sheet::Accept(visitor);
    visitor.Visit(*this);
}

// Setting the mark concerns the sheet alone; clearing it also goes down to the array formulas,
// rows and cells.
void Datasheet::MarkModified(bool modified)
{
    Sheet::MarkModified(modified);
    if (!modified)
        ClearModifiedMarks();
}

// Apart, so that marking, which comes with the first change of every row,
// does not pay for the walk's registers.
void Datasheet::ClearModifiedMarks()
{
    // The qualified call runs Object's own SetModified and passes by any override. It stands
    // before the tracking test, so array formulas are cleared even when changes are not tracked.
    for (uint32_t i = 0; i < m_arrayFormulas->Count(); ++i)
        m_arrayFormulas->Item(i)->Object::SetModified(false);
    // A cleared row clears its cells (Row::OnModified) only while changes
    // are tracked. Here every cell goes: one pass over the grid, then the
    // rows' own marks, instead of a walk down the grid for each row.
    if (!Object::ChangeTracking())
        return;
    m_grid.ForEachCell([](Cell* cell) {
        if (cell->IsModified())
            cell->ClearModifiedMark();
    });
    m_rows->ForEach([](unsigned, Row* row) { row->ClearModifiedMark(); });
}

// Cells are made by m_cells and must go back to it through RecycleCell, not through delete. The
// position is not needed here, as the cell learns its place elsewhere.
Cell* Datasheet::CreateCell(int32_t /*row*/, int32_t /*column*/) { return m_cells.Make(); }

void Datasheet::RecycleCell(Cell* cell) { m_cells.Destroy(cell); }

void Datasheet::OnChangeSelection() { m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_SelectionChanged)); }

// The range test also protects the cast: -1 would otherwise become a very large unsigned row
// number.
Row* Datasheet::FindRow(int32_t row) const { return row >= 0 && row <= LastRow ? m_rows->Item(static_cast<unsigned>(row)) : nullptr; }

// A position outside the sheet is not an error even with create set: it goes to FindRow, which
// answers null.
Row* Datasheet::GetRow(int32_t row, bool create)
{
    if (!create || row < 0 || row > LastRow)
        return FindRow(row);
    return m_rows->GetOrCreate(static_cast<unsigned>(row));
}

Column* Datasheet::FindColumn(int32_t column) const
{
    return column >= 0 && column <= LastColumn ? m_columns->Item(static_cast<unsigned>(column)) : nullptr;
}

Column* Datasheet::GetColumn(int32_t column, bool create)
{
    if (!create || column < 0 || column > LastColumn)
        return FindColumn(column);
    return m_columns->GetOrCreate(static_cast<unsigned>(column));
}

Cell* Datasheet::FindCell(int32_t row, int32_t column) const { return FindCell(FindRow(row), column); }

// Without both a row and a column object there is no storage index to ask the grid with, so the
// answer is null and nothing is created.
Cell* Datasheet::FindCell(const Row* row, int32_t column) const
{
    const Column* col = row ? FindColumn(column) : nullptr;
    if (!col)
        return nullptr;
    return m_grid.Find(row->StorageIndex(), col->StorageIndex());
}

// With create set, missing column and row objects are made along with the cell. Callers must still
// expect null, for a position outside the sheet or when a row, column or grid place cannot be had.
Cell* Datasheet::GetCell(int32_t row, int32_t column, bool create)
{
    if (!create)
        return FindCell(row, column);
    if (row < 0 || row > LastRow || column < 0 || column > LastColumn)
        return nullptr;
    Column* col = m_columns->GetOrCreate(static_cast<unsigned>(column));
    Row* rowObject = m_rows->GetOrCreate(static_cast<unsigned>(row));
    if (!col || !rowObject)
        return nullptr;
    return GetCell(*rowObject, *col);
}

Cell* Datasheet::GetCell(Row& row, Column& column)
{
    if (!CellGrid::InRange(row.StorageIndex(), column.StorageIndex()))
        return nullptr;
    // A reference to the grid's own slot, so that MakeCell can store the new cell there without a
    // second search.
    Cell*& slot = m_grid.Slot(row.StorageIndex(), column.StorageIndex());
    return slot ? slot : MakeCell(row, column, slot);
}

// MarkMerged reaches only the cells that exist when ranges are merged. A cell made later inside a
// merged range gets its slot number here; a negative answer from the index means the position is
// not merged.
void Datasheet::MadeInMergedArea(Cell& cell, int32_t row, int32_t column)
{
    if (const int32_t merged = m_mergedIndex.At(row, column); merged >= 0)
        cell.SetMergedIndex(merged);
}

void Datasheet::MadeOutsideUsedRange(int32_t row, int32_t column)
{
    ExtendUsedRange(_st_range(_st_point(row, column)));
}

void Datasheet::RefuseMissingCell() { throw CAssertException(u"GetCell: No cell was created"); }

void Datasheet::SetStandardWidth(int32_t width)
{
    if (width == m_standardWidth)
        return;
    m_standardWidth = width;
    m_columns->Widths().SetDefault(width);
}

void Datasheet::SetStandardHeight(int32_t height)
{
    if (height == m_standardHeight)
        return;
    m_standardHeight = height;
    m_rows->Heights().SetDefault(height);
}

void Datasheet::Merge(const _st_range& range)
{
    if (!range.IsValid() || range.first.row < 0 || range.first.column < 0 || range.last.row > LastRow ||
        range.last.column > LastColumn)
        return;
    // Merged ranges that meet the new one are dissolved first. This keeps them from overlapping,
    // which matters because a cell has room for one slot number only.
    Unmerge(range);

    // The lowest free slot, as the ranges' order in the list is their order
    // in a saved file.
    uint32_t slot = 0;
    // Reusing a free slot leaves the others' numbers alone: with slots 1 and 4 free, the new range
    // takes 1, and the list grows only when no slot is free.
    if (m_freeMerged.empty()) {
        slot = static_cast<uint32_t>(m_merged.size());
        m_merged.push_back(range);
    } else {
        slot = *m_freeMerged.begin();
        m_freeMerged.erase(m_freeMerged.begin());
        m_merged[slot] = range;
    }

    // Whole rows or whole columns do not make every row or column used.
    _st_range used = range;
    // Merging whole columns 1 to 2 while rows 0 to 9 are used extends the used range to those
    // columns but leaves its rows at 0 to 9. If nothing is used yet, the rows become 0 to 0.
    const bool allRows = range.first.row == 0 && range.last.row == LastRow;
    const bool allColumns = range.first.column == 0 && range.last.column == LastColumn;
    const bool usedValid = m_usedRange.range.IsValid();
    if (allRows) {
        used.first.row = usedValid ? m_usedRange.range.first.row : 0;
        used.last.row = usedValid ? m_usedRange.range.last.row : 0;
    }
    if (allColumns) {
        used.first.column = usedValid ? m_usedRange.range.first.column : 0;
        used.last.column = usedValid ? m_usedRange.range.last.column : 0;
    }
    // When the entire sheet is merged and nothing is used, there is no extent to take over, so the
    // used range stays empty.
    if (!(allRows && allColumns && !usedValid))
        ExtendUsedRange(used);
    // The index is filled before the top-left cell may be made below, as MadeInMergedArea reads
    // the slot from it. MarkMerged comes after ExtendUsedRange, since it looks no further than the
    // used range.
    m_mergedIndex.Store(static_cast<int32_t>(slot), range);
    MarkMerged(range, static_cast<int32_t>(slot));
    // The top-left cell carries the merged range's value and format.
    if (m_usedRange.range.Contains(range.first))
        GetCell(range.first.row, range.first.column, true);
}

void Datasheet::MarkMerged(const _st_range& range, int32_t slot)
{
    ForEachCellOfArea(range.Intersection(m_usedRange.range), [&](Cell& cell) { cell.SetMergedIndex(slot); });
}

// Visits only the columns that exist, jumping over gaps with FindNext. The counts are for entire
// columns whatever rows the range has, so the sum is an upper bound: columns 2 and 5 with 100 and
// 40 cells give 140 even for a range one row high.
int64_t Datasheet::SumOverColumns(const _st_range& range, int32_t (Column::*count)() const) const
{
    int64_t sum = 0;
    unsigned number = 0;
    for (unsigned cursor = static_cast<unsigned>(std::max(range.first.column, 0));
         m_columns->FindNext(cursor, number) && number <= static_cast<unsigned>(range.last.column); cursor = number + 1)
        if (const Column* column = m_columns->Item(number))
            sum += (column->*count)();
    return sum;
}

int64_t Datasheet::FilledCellsOfColumns(const _st_range& range) const
{
    return SumOverColumns(range, &Column::NonEmptyCells);
}

int64_t Datasheet::StoredCellsOfColumns(const _st_range& range) const
{
    return SumOverColumns(range, &Column::StoredCells);
}

// Calls f for the existing cells in row order, then column order, whichever way the area is
// walked. Returns false as soon as f does and true when the walk reaches its end; an invalid range
// counts as finished.
bool Datasheet::WalkCellsOfArea(const _st_range& range, bool mayStop, const std::function<bool(Cell&)>& f) const
{
    if (!range.IsValid())
        return true;
    // Where cells are gathered before they are visited, each is found again
    // when its turn comes: what f empties on its way is not visited as it
    // was.
    std::vector<_st_point> found;
    auto visit = [&] {
        for (const _st_point& at : found)
            if (Cell* cell = FindCell(at.row, at.column); cell && !f(*cell))
                return false;
        found.clear();
        return true;
    };
    const auto byPosition = [](const _st_point& a, const _st_point& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    const int64_t height = int64_t{range.last.row} - range.first.row + 1;
    const int64_t width = int64_t{range.last.column} - range.first.column + 1;
    // Three cases go by rows: a walk that may stop early, as it need not gather the entire area
    // first; an area that is not tall for its width; and one with at least as many filled cells as
    // rows. One column of 5,000 rows with 6,000 filled cells goes by rows; with 50 filled cells it
    // goes by columns if 5,000 exceeds kLeafHeight.
    if (mayStop || height <= width * CellGrid::kLeafHeight || height <= FilledCellsOfColumns(range)) {
        // Only the rows there are, each up to its last used column. A filled
        // area has most of its rows: the next row is looked up where it
        // would be, and only a gap is searched past.
        // The area's first columns that exist, found once: a row narrower
        // than 64 columns past the first then reads its cells from the grid
        // by storage index, without a search for the column of every cell.
        // Up to 64 of them cover any such row.
        std::vector<std::pair<int32_t, int32_t>> columns; // number, storage index
        for (unsigned cursor = static_cast<unsigned>(std::max(range.first.column, 0)), number = 0;
             columns.size() < 64 && m_columns->FindNext(cursor, number) && number <= static_cast<unsigned>(range.last.column);
             cursor = number + 1) {
            if (const Column* column = m_columns->Item(number))
                columns.emplace_back(static_cast<int32_t>(number), column->StorageIndex());
            if (number >= static_cast<unsigned>(LastColumn))
                break;
        }
        const unsigned lastRow = static_cast<unsigned>(range.last.row);
        for (unsigned number = static_cast<unsigned>(std::max(range.first.row, 0)); number <= lastRow; ++number) {
            const Row* row = m_rows->Item(number);
            if (!row) {
                // FindNext writes the row it finds into the loop variable, so the loop goes on
                // from there: with rows 3 and 900 only, the step after 3 jumps straight to 900.
                if (!m_rows->FindNext(number, number) || number > lastRow)
                    break;
                row = m_rows->Item(number);
            }
            const int32_t last = std::min(range.last.column, row->LastUsedColumn());
            // A difference below 64 means at most 64 column numbers, so the list above cannot have
            // been cut short for this row. If the row ends before the area begins, the first
            // listed column already ends the loop.
            if (last - range.first.column < 64) {
                for (const auto& [c, storage] : columns) {
                    if (c > last)
                        break;
                    if (Cell* cell = m_grid.Find(row->StorageIndex(), storage); cell && !f(*cell))
                        return false;
                }
            } else {
                // This walk goes by storage and covers the row's cells outside the area too, so
                // they are filtered by their column number and sorted before f sees them.
                m_grid.ForEachInRow(row->StorageIndex(), [&](Cell* cell, int32_t) {
                    const int32_t c = cell->ColumnIndex();
                    if (c >= range.first.column && c <= last)
                        found.emplace_back(static_cast<int32_t>(number), c);
                });
                std::sort(found.begin(), found.end(), byPosition);
                if (!visit())
                    return false;
            }
            // A range may reach beyond the sheet; the walk ends with the sheet's last row.
            if (number >= static_cast<unsigned>(LastRow))
                break;
        }
        return true;
    }
    // A tall area (whole columns) is walked down its columns: the grid
    // finds a column's cells without visiting the rows between them, which
    // a walk by rows would do for every area of a long sheet.
    unsigned number = 0;
    for (unsigned cursor = static_cast<unsigned>(std::max(range.first.column, 0));
         m_columns->FindNext(cursor, number) && number <= static_cast<unsigned>(range.last.column);
         cursor = number + 1) {
        const Column* column = m_columns->Item(number);
        if (!column)
            continue;
        m_grid.ForEachInColumn(column->StorageIndex(), [&](Cell* cell, int32_t) {
            const int32_t row = cell->RowIndex();
            if (row >= range.first.row && row <= range.last.row)
                found.emplace_back(row, static_cast<int32_t>(number));
        });
    }
    // The positions were gathered column by column. Sorting them gives f the same order as the
    // walk by rows.
    std::sort(found.begin(), found.end(), byPosition);
    return visit();
}

// The pointer leads into m_merged, and its range turns empty when the slot is dissolved and
// changes when it is reused. Copy the range to keep it across changes.
const _st_range* Datasheet::MergedRangeAt(int32_t row, int32_t column) const
{
    const int32_t slot = m_mergedIndex.At(row, column);
    return slot >= 0 ? &m_merged[static_cast<size_t>(slot)] : nullptr;
}

// Rebuilds the position index from the list, for use after several ranges have moved at once.
// Invalid entries are free slots and stay out of it.
void Datasheet::ReindexMerged()
{
    m_mergedIndex.Clear();
    for (size_t slot = 0; slot < m_merged.size(); ++slot)
        if (m_merged[slot].IsValid())
            m_mergedIndex.Store(static_cast<int32_t>(slot), m_merged[slot]);
}

// A merged range that meets the area is dissolved as a whole, even where part of it lies outside.
void Datasheet::Unmerge(const _st_range& range)
{
    if (!range.IsValid())
        return;
    for (int32_t slot : m_mergedIndex.Meeting(range))
        Dissolve(slot);
}

// Frees the slot without erasing its list entry, because erasing would renumber the slots behind
// it and the numbers held by their cells would no longer fit.
void Datasheet::Dissolve(int32_t slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_merged.size())
        return;
    const _st_range range = m_merged[slot];
    ForEachCellOfArea(range.Intersection(m_usedRange.range), [&](Cell& cell) {
        // After rows or columns are removed, cells of another merged range may stand in this area,
        // so only those that carry this very slot are reset.
        if (cell.MergedIndex() == slot)
            cell.SetMergedIndex(-1);
    });
    m_mergedIndex.Remove(slot, range);
    m_merged[slot] = _st_range();
    m_freeMerged.insert(static_cast<uint32_t>(slot));
}

// Null only for a number outside the list; a free slot gives a pointer to an invalid range, which
// the caller has to test.
const _st_range* Datasheet::MergedRange(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_merged.size() ? &m_merged[slot] : nullptr;
}

// Each range comes with its slot number, so the numbers can have gaps where slots are free.
std::vector<std::pair<int32_t, _st_range>> Datasheet::MergedRanges() const
{
    std::vector<std::pair<int32_t, _st_range>> ranges;
    for (size_t i = 0; i < m_merged.size(); ++i) {
        if (m_merged[i].IsValid())
            ranges.emplace_back(static_cast<int32_t>(i), m_merged[i]);
    }
    return ranges;
}

void Datasheet::SetScrollArea(const _st_range& range)
{
    if (range == m_scrollArea)
        return;
    m_scrollArea = range;
    m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_ScrollAreaChanged));
}

// While screen updating is off, changes only set a flag. OnEventFired later turns any number of
// them into a single Sheet_CellsChanged once updating is on again.
void Datasheet::NotifyCellChanged(Cell& cell)
{
    if (AppSwitches::Current().ScreenUpdating())
        m_sender.FireEvent(Object_Event<Cell>(&cell, EventTypes::Cell_FormatChanged));
    else
        m_pendingCellChanges = true;
}

void Datasheet::NotifyCellsChanged()
{
    if (AppSwitches::Current().ScreenUpdating())
        m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_CellsChanged));
    else
        m_pendingCellChanges = true;
}

// The order matters: the cell leaves the grid and the maps keyed by its address before it is
// recycled, as after that the address may belong to another cell. The column passed in is a
// storage index, which is why its Column is found through OfAttachedCell.
void Datasheet::DropRowCells(Row& row)
{
    m_grid.ForEachInRow(row.StorageIndex(), [&](Cell* cell, int32_t column) {
        m_grid.Take(row.StorageIndex(), column);
        ForgetCell(*cell);
        --m_columns->OfAttachedCell(column).m_storedCells;
        cell->Detach();
        --m_cellCount;
        RecycleCell(cell);
    });
}

void Datasheet::DropColumnCells(Column& column)
{
    m_grid.ForEachInColumn(column.StorageIndex(), [&](Cell* cell, int32_t row) {
        m_grid.Take(row, column.StorageIndex());
        ForgetCell(*cell);
        --column.m_storedCells;
        cell->Detach();
        --m_cellCount;
        RecycleCell(cell);
    });
}

// The maps keyed by cell let go of a cell that leaves the sheet.
void Datasheet::ForgetCell(const Cell& cell)
{
    // Both links are cut before the entry goes, so a comment still held elsewhere does not point
    // at a recycled cell.
    if (const auto it = m_comments.find(&cell); it != m_comments.end()) {
        it->second->SetCell(nullptr);
        it->second->SetNote(nullptr);
        m_comments.erase(it);
    }
    m_hyperlinks->Remove(&cell);
    m_keptFormulaCells.erase(const_cast<Cell*>(&cell));
}

void Datasheet::NoteKeptFormula(Cell& cell, bool kept)
{
    if (kept)
        m_keptFormulaCells.insert(&cell);
    else
        m_keptFormulaCells.erase(&cell);
}

// Runs on the events sent before a change, so the exception leaves before the sheet has shifted
// anything or told its own listeners. The count matters only for a removal, which can cut an array
// formula in more ways than its starting position shows.
void Datasheet::CheckArrayFormulas(int32_t position, int32_t count, bool rows, bool removal) const
{
    const ArrayFormula* cut = m_arrayFormulas->CutBy(position, rows);
    if (!cut && removal)
        cut = m_arrayFormulas->CutByRemoval(position, count, rows);
    if (!cut)
        return;
    const _st_ref reference(SheetIndex(), cut->Range());
    const BookServices* book = Owner();
    throw Exception(u"Can't change part of the array " +
                    (book ? book->ReferenceText(reference, 0) : cut->Range().ToString()));
}

// With rows 2 to 9 used, inserting 3 rows at 5 gives 2 to 12. Inserting them at 0 gives 0 to 12,
// as the used range then begins at the inserted rows.
void Datasheet::ShiftForInsert(int32_t position, int32_t count, bool rows)
{
    const int32_t limit = rows ? LastRow : LastColumn;
    // Sums are made in 64 bits, where position plus count cannot overflow, and then held at the
    // sheet's last row or column.
    auto clip = [&](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, limit)); };

    if (m_usedRange.range.IsValid()) {
        int32_t& first = rows ? m_usedRange.range.first.row : m_usedRange.range.first.column;
        int32_t& last = rows ? m_usedRange.range.last.row : m_usedRange.range.last.column;
        if (position < first)
            first = position;
        last = last < position ? clip(int64_t{position} + count) : clip(int64_t{last} + count);
    }
    if (rows)
        m_visibleRows->Insert(position, count);
    else
        m_visibleColumns->Insert(position, count);
    ShiftFollowers({position, count, rows, false});
    MarkModified(true);
}

// With rows 4 to 10 used, removing 2 rows at 1 moves both ends, giving 2 to 8. Removing 3 rows at
// 3 takes away the first used rows as well, so the range begins at the removal and becomes 3 to 7.
void Datasheet::ShiftForRemove(int32_t position, int32_t count, bool rows)
{
    const int64_t end = int64_t{position} + count;
    if (m_usedRange.range.IsValid()) {
        int32_t& first = rows ? m_usedRange.range.first.row : m_usedRange.range.first.column;
        int32_t& last = rows ? m_usedRange.range.last.row : m_usedRange.range.last.column;
        if (end < first)
            first -= count;
        else if (position < first)
            first = position;
        if (end < last)
            last -= count;
        else if (position < last)
            last = position;
    }
    if (rows)
        m_visibleRows->Remove(position, count);
    else
        m_visibleColumns->Remove(position, count);
    ShiftFollowers({position, count, rows, true});
    MarkModified(true);
}

namespace datasheet_shift_detail {

// An edge of an anchor at a cell and an offset into it: it moves with its
// row or column; inside a removed span it closes on the first row or column
// after it; pushed past the end it stays on the last one.
void FollowEdge(const RangeShift& change, int32_t& cell, int32_t& offset)
{
    // Removing rows 5 to 7 takes an edge at row 9 to row 6 with its offset kept. An edge at row 6
    // goes to row 5 with offset 0, because the row its offset was measured in is gone.
    const int32_t moved = change.ApplyTo(cell);
    if (moved >= 0) {
        cell = moved;
    } else if (change.removal) {
        cell = change.position;
        offset = 0;
    } else {
        cell = change.Limit();
    }
}

// Moves only the edges that lie along the change: top and bottom for rows, left and right for
// columns. It holds a reference to the change, which must outlive it.
class AnchorFollower : public Visitors::Anchors::Anchor {
public:
    explicit AnchorFollower(const RangeShift& change) : m_change(change) {}
    void Visit(Anchors::TwoCells& anchor) override
    {
        if (m_change.rows) {
            FollowEdge(m_change, anchor.top, anchor.topOffset);
            FollowEdge(m_change, anchor.bottom, anchor.bottomOffset);
        } else {
            FollowEdge(m_change, anchor.left, anchor.leftOffset);
            FollowEdge(m_change, anchor.right, anchor.rightOffset);
        }
    }
    void Visit(Anchors::OneCell& anchor) override
    {
        if (m_change.rows)
            FollowEdge(m_change, anchor.top, anchor.topOffset);
        else
            FollowEdge(m_change, anchor.left, anchor.leftOffset);
    }

private:
    const RangeShift& m_change;
};

} // namespace datasheet_shift_detail

void Datasheet::ShiftShapes(const RangeShift& change)
{
    datasheet_shift_detail::AnchorFollower follower(change);
    // Notes that lose their cell are collected and removed after the loop, since removing them
    // inside it would alter the list being walked. The shared pointers keep them alive until then.
    std::vector<SharedPtr<Shapes::Shape>> orphanNotes;
    for (const auto& shape : GetShapes()) {
        if (!shape)
            continue;
        if (Anchors::Anchor* anchor = shape->GetAnchor())
            anchor->Accept(follower); // an absolute anchor stays where it is
        if (shape->Kind() != Shapes::Note::KindCode || shape->Row() < 0 || shape->Column() < 0)
            continue;
        // A note follows its cell, and goes with it.
        const int32_t moved = change.ApplyTo(change.rows ? shape->Row() : shape->Column());
        if (moved < 0)
            orphanNotes.push_back(shape);
        else if (change.rows)
            shape->SetCell(moved, shape->Column());
        else
            shape->SetCell(shape->Row(), moved);
    }
    for (const auto& note : orphanNotes) {
        if (auto* shown = Cast::To<Shapes::Note>(note.Get()))
            shown->ReleaseComments();
        // Looked up afresh for each note, as every removal moves the shapes behind it.
        const unsigned index = GetShapes().IndexOf(note.Get());
        if (index != Utils::Invalid<unsigned>)
            GetShapes().RemoveAt(index);
    }
}

// Runs once the rows or columns and the used range already have their new positions, so the walks
// over cells below must be given shifted ranges, not old ones.
void Datasheet::ShiftFollowers(const RangeShift& change)
{
    ShiftShapes(change);
    if (!change.rows) {
        // A row's last used column bounds the walks over its cells (the
        // saves write up to it): it follows the columns that move. Inside a
        // removed span it closes on the columns before it; pushed past the
        // end, the sheet's last column bounds the cells left.
        m_rows->ForEach([&](unsigned, Row* row) {
            const int32_t last = row->m_lastUsedColumn;
            if (last < change.position)
                return;
            const int32_t moved = change.ApplyTo(last);
            // With column 9 last used, removing 3 columns at 4 gives 6. Removing 3 at 8 takes
            // column 9 itself away, and the bound becomes 7.
            row->m_lastUsedColumn =
                static_cast<int16_t>(moved >= 0 ? moved : change.removal ? change.position - 1 : change.Limit());
        });
    }
    m_validationRules->Shift(change);
    m_arrayFormulas->Shift(change);
    m_sharedFormulas->Shift(change);
    bool mergedMoved = false;
    for (size_t slot = 0; slot < m_merged.size(); ++slot) {
        const _st_range old = m_merged[slot];
        if (change.Misses(old))
            continue;
        mergedMoved = true;
        const _st_range moved = change.Apply(old);
        // A single cell is no merged range: removing columns 2 and 3 from a one-row range over
        // columns 1 to 3 leaves only column 1, so the slot is freed.
        if (!moved.IsValid() || moved.IsSingleCell()) {
            // Dissolving walks the range's cells where they now stand.
            if (moved.IsValid())
                m_merged[slot] = moved;
            Dissolve(static_cast<int32_t>(slot));
            continue;
        }
        m_merged[slot] = moved;
        const int32_t oldFirst = change.rows ? old.first.row : old.first.column;
        // Only an insertion behind the range's first row or column falls inside it. For rows 2 to
        // 5, inserting 2 at 4 gives 2 to 7, and cells already standing in rows 4 and 5 get the
        // slot number. An insertion at row 2 or before moves the range without widening it.
        if (!change.removal && oldFirst < change.position) {
            // The inserted rows or columns join the range they fall into.
            _st_range added = moved;
            (change.rows ? added.first.row : added.first.column) = change.position;
            (change.rows ? added.last.row : added.last.column) =
                static_cast<int32_t>(std::min<int64_t>(int64_t{change.position} + change.count - 1, change.Limit()));
            MarkMerged(added, static_cast<int32_t>(slot));
        }
    }
    // The index still holds the old positions of the ranges that moved, so it is rebuilt once
    // after all of them are done.
    if (mergedMoved)
        ReindexMerged();
}

// The event's id alone decides which type it is cast to, so a new id must be added to the branch
// whose type its sender really uses. Where the sheet keeps state of its own, it updates that
// before passing the event on, so its listeners see the sheet already changed.
void Datasheet::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    using RowsChange = Events::CCollectionChange<Rows>;
    using ColumnsChange = Events::CCollectionChange<Columns>;

    if (id == EventTypes::Columns_WidthChanged || id == EventTypes::Rows_HeightChanged) {
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Rows_HiddenChanged || id == EventTypes::Columns_HiddenChanged) {
        const auto& change = static_cast<const Events::IntervalProperty<bool>&>(event);
        MarkModified(true);
        auto& map = id == EventTypes::Rows_HiddenChanged ? static_cast<VisibleItemsMap&>(*m_visibleRows)
                                                         : static_cast<VisibleItemsMap&>(*m_visibleColumns);
        map.SetHidden(static_cast<int32_t>(change.First()), static_cast<int32_t>(change.Last()), !change.Value());
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Rows_HiddenListChanged) {
        const auto& change = static_cast<const Events::BulkProperty<bool>&>(event);
        MarkModified(true);
        // The list may name scattered rows, so each is handed to the map as an interval of one
        // row.
        for (const uint32_t row : change.Indexes())
            m_visibleRows->SetHidden(static_cast<int32_t>(row), static_cast<int32_t>(row), !change.Value());
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Rows_BeforeInsert || id == EventTypes::Rows_BeforeRemove) {
        const auto& change = static_cast<const RowsChange&>(event);
        const bool removal = id == EventTypes::Rows_BeforeRemove;
        CheckArrayFormulas(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), true, removal);
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Columns_BeforeInsert || id == EventTypes::Columns_BeforeRemove) {
        const auto& change = static_cast<const ColumnsChange&>(event);
        const bool removal = id == EventTypes::Columns_BeforeRemove;
        CheckArrayFormulas(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), false, removal);
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Rows_Inserted || id == EventTypes::Rows_Removed) {
        const auto& change = static_cast<const RowsChange&>(event);
        if (id == EventTypes::Rows_Inserted)
            ShiftForInsert(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), true);
        else
            ShiftForRemove(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), true);
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Columns_Inserted || id == EventTypes::Columns_Removed) {
        const auto& change = static_cast<const ColumnsChange&>(event);
        if (id == EventTypes::Columns_Inserted)
            ShiftForInsert(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), false);
        else
            ShiftForRemove(static_cast<int32_t>(change.Index()), static_cast<int32_t>(change.Count()), false);
        m_sender.FireEvent(event);
    } else if (id == EventTypes::Application_ScreenUpdatingChanged) {
        if (m_pendingCellChanges && AppSwitches::Current().ScreenUpdating()) {
            // Cleared before the event goes out, so a change noted while listeners handle it is
            // kept for the next time.
            m_pendingCellChanges = false;
            m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_CellsChanged));
        }
    } else if (id == EventTypes::ArrayFormulas_Removed) {
        m_sender.FireEvent(event);
    } else {
        Sheet::OnEventFired(event);
    }
}

} // namespace Spreadsheet
