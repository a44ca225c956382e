#pragma once
// The sparse three-level table of a datasheet's cells, keyed by the storage
// indexes of the cells' row and column objects, never by row and column
// numbers: renumbering rows or columns leaves it untouched and a cell never
// moves once placed. Blocks are created only where cells exist; the grid owns
// its blocks, never the cells. A leaf covers a block of columns and rows but
// holds its columns as separate strips, each made when its first cell comes:
// a sheet of one or a few columns pays only for the columns it fills. The
// top table and each middle block grow by bands of rows as cells come
// further down, so that a sheet of a few cells costs a few hundred bytes of
// table, not the whole width and height of both levels.

#include "foundation/SlotArena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Spreadsheet {

class Cell;

class CellGrid {
public:
    static constexpr int32_t kRowCapacity = 1 << 20;    // row storage indexes 0 .. 1,048,575
    static constexpr int32_t kColumnCapacity = 1 << 14; // column storage indexes 0 .. 16,383

    CellGrid();
    ~CellGrid();
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    static bool InRange(int32_t row, int32_t column)
    {
        return row >= 0 && row < kRowCapacity && column >= 0 && column < kColumnCapacity;
    }

    // The cell at the storage indexes, null when none (or out of range).
    Cell* Find(int32_t row, int32_t column) const;
    // The entry at the storage indexes, creating the blocks on the way; the
    // indexes must be in range. Inline up to an existing strip: a sheet is
    // filled through here cell by cell, and most cells land in a strip
    // made for a cell above them.
    Cell*& Slot(int32_t row, int32_t column);
    // Empties the entry and answers what it held.
    Cell* Take(int32_t row, int32_t column);

    // Calls f(cell, column storage index) for every cell of a row storage
    // index, in ascending column storage order.
    template <typename F>
    void ForEachInRow(int32_t row, F&& f) const;
    // Calls f(cell, row storage index) for every cell of a column storage
    // index, in ascending row storage order.
    template <typename F>
    void ForEachInColumn(int32_t column, F&& f) const;

    // Calls f(cell) for every cell, strip by strip in no order of rows or
    // columns: for work on all cells, one pass over the strips instead of a
    // walk from the top table for every row.
    template <typename F>
    void ForEachCell(F&& f) const;

    size_t LeafBlockCount() const { return m_leafBlocks; }
    size_t MiddleBlockCount() const { return m_middleBlocks; }
    size_t StripCount() const { return m_strips; }
    // Bytes held by the blocks (not by the cells).
    size_t BlockBytes() const;

    // Shapes: entries per level, columns x rows.
    // Leaves are taller than wide: sheets run down more than across.
    static constexpr int32_t kTopWidth = 32, kTopHeight = 128;
    static constexpr int32_t kMiddleWidth = 64, kMiddleHeight = 64;
    static constexpr int32_t kLeafWidth = 8, kLeafHeight = 128;

private:
    // Zero when taken from the arenas; freed with the grid.
    struct Strip {
        Cell* cells[kLeafHeight];
    };
    struct LeafBlock {
        Strip* strips[kLeafWidth];
    };
    // The leaves of a band of the sheet, made row by row of leaves: only
    // rows below `rows` exist, the `entries` = kMiddleWidth * rows first
    // entries of `leaves` (a lookup tests its entry's place against them).
    struct MiddleBlock {
        std::unique_ptr<LeafBlock*[]> leaves;
        int32_t rows = 0;
        uint32_t entries = 0;
    };

    // Indexes in range are never negative: unsigned, the divisions are plain
    // shifts and masks.
    static int32_t TopIndex(int32_t r, int32_t c)
    {
        return static_cast<int32_t>(kTopWidth * (U(r) / U(kLeafHeight * kMiddleHeight)) + U(c) / U(kLeafWidth * kMiddleWidth));
    }
    static int32_t MiddleIndex(int32_t r, int32_t c)
    {
        return static_cast<int32_t>(kMiddleWidth * ((U(r) / U(kLeafHeight)) % U(kMiddleHeight)) +
                                    (U(c) / U(kLeafWidth)) % U(kMiddleWidth));
    }
    static int32_t TopRow(int32_t r) { return static_cast<int32_t>(U(r) / U(kLeafHeight * kMiddleHeight)); }
    static int32_t MiddleRow(int32_t r) { return static_cast<int32_t>((U(r) / U(kLeafHeight)) % U(kMiddleHeight)); }
    static int32_t StripIndex(int32_t c) { return static_cast<int32_t>(U(c) % U(kLeafWidth)); }
    static int32_t StripRow(int32_t r) { return static_cast<int32_t>(U(r) % U(kLeafHeight)); }
    static uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

    // Slot where a block or the strip is still to be made.
    [[gnu::noinline]] Cell*& MakeSlot(int32_t row, int32_t column);

    // Rows of kTopWidth middle blocks, made down to the lowest band with a
    // cell: a book's many empty sheets cost no table. The walks below reach
    // it only within a placed cell's extent.
    std::unique_ptr<MiddleBlock[]> m_top;
    int32_t m_topRows = 0;
    // The rows the top table reaches, kLeafHeight * kMiddleHeight * m_topRows
    // (never past kRowCapacity): one unsigned comparison with it also turns
    // away negative rows.
    uint32_t m_rowReach = 0;
    size_t m_middleBytes = 0;
    Utils::CSlotArena m_leafArena{sizeof(LeafBlock)};
    Utils::CSlotArena m_stripArena{sizeof(Strip)};
    size_t m_leafBlocks = 0;
    size_t m_strips = 0;
    // One past the highest column storage index ever placed, and one past
    // the last row of the lowest strip ever made.
    int32_t m_rowExtent = 0;
    int32_t m_columnExtent = 0;
    size_t m_middleBlocks = 0;
};

// Inline: every cell read goes through it.
inline Cell* CellGrid::Find(int32_t row, int32_t column) const
{
    if (U(row) >= m_rowReach || U(column) >= U(kColumnCapacity))
        return nullptr;
    const MiddleBlock& middle = m_top[TopIndex(row, column)];
    const uint32_t entry = U(MiddleIndex(row, column));
    if (entry >= middle.entries)
        return nullptr;
    const LeafBlock* leaf = middle.leaves[entry];
    if (!leaf)
        return nullptr;
    const Strip* strip = leaf->strips[StripIndex(column)];
    return strip ? strip->cells[StripRow(row)] : nullptr;
}

inline Cell*& CellGrid::Slot(int32_t row, int32_t column)
{
    if (U(row) < m_rowReach) {
        const MiddleBlock& middle = m_top[TopIndex(row, column)];
        const uint32_t entry = U(MiddleIndex(row, column));
        if (entry < middle.entries)
            if (const LeafBlock* leaf = middle.leaves[entry])
                if (Strip* strip = leaf->strips[StripIndex(column)])
                    return strip->cells[StripRow(row)];
    }
    return MakeSlot(row, column);
}

template <typename F>
void CellGrid::ForEachInRow(int32_t row, F&& f) const
{
    // Rows past the lowest one ever placed hold nothing, and have no table.
    if (row < 0 || row >= m_rowExtent)
        return;
    const int32_t r0 = row / (kLeafHeight * kMiddleHeight);
    const int32_t r1 = (row / kLeafHeight) % kMiddleHeight;
    const int32_t r2 = row % kLeafHeight;
    // Columns past the highest one ever placed hold nothing: a narrow sheet
    // walks its few columns, not the whole width.
    const int32_t limit = m_columnExtent;
    for (int32_t c0 = 0; c0 * kLeafWidth * kMiddleWidth < limit; ++c0) {
        const MiddleBlock& middle = m_top[kTopWidth * r0 + c0];
        if (r1 >= middle.rows)
            continue;
        for (int32_t c1 = 0; c1 < kMiddleWidth && (c0 * kMiddleWidth + c1) * kLeafWidth < limit; ++c1) {
            const LeafBlock* leaf = middle.leaves[kMiddleWidth * r1 + c1];
            if (!leaf)
                continue;
            const int32_t first = (c0 * kMiddleWidth + c1) * kLeafWidth;
            const int32_t width = std::min(kLeafWidth, limit - first);
            for (int32_t c2 = 0; c2 < width; ++c2) {
                const Strip* strip = leaf->strips[c2];
                if (!strip)
                    continue;
                if (Cell* cell = strip->cells[r2])
                    f(cell, first + c2);
            }
        }
    }
}

template <typename F>
void CellGrid::ForEachCell(F&& f) const
{
    const size_t middles = size_t(kTopWidth) * size_t(m_topRows);
    for (size_t m = 0; m < middles; ++m) {
        const MiddleBlock& middle = m_top[m];
        for (uint32_t entry = 0; entry < middle.entries; ++entry) {
            const LeafBlock* leaf = middle.leaves[entry];
            if (!leaf)
                continue;
            for (const Strip* strip : leaf->strips) {
                if (!strip)
                    continue;
                for (Cell* cell : strip->cells)
                    if (cell)
                        f(cell);
            }
        }
    }
}

template <typename F>
void CellGrid::ForEachInColumn(int32_t column, F&& f) const
{
    if (column < 0 || column >= kColumnCapacity)
        return;
    const int32_t c0 = column / (kLeafWidth * kMiddleWidth);
    const int32_t c1 = (column / kLeafWidth) % kMiddleWidth;
    const int32_t c2 = column % kLeafWidth;
    const int32_t limit = m_rowExtent;
    for (int32_t r0 = 0; r0 * kLeafHeight * kMiddleHeight < limit; ++r0) {
        const MiddleBlock& middle = m_top[kTopWidth * r0 + c0];
        for (int32_t r1 = 0; r1 < middle.rows && (r0 * kMiddleHeight + r1) * kLeafHeight < limit; ++r1) {
            const LeafBlock* leaf = middle.leaves[kMiddleWidth * r1 + c1];
            if (!leaf || !leaf->strips[c2])
                continue;
            const Strip& strip = *leaf->strips[c2];
            for (int32_t r2 = 0; r2 < kLeafHeight; ++r2) {
                if (Cell* cell = strip.cells[r2])
                    f(cell, (r0 * kMiddleHeight + r1) * kLeafHeight + r2);
            }
        }
    }
}

} // namespace Spreadsheet
