#include "model/CellGrid.h"

#include <algorithm>

namespace Spreadsheet {

CellGrid::CellGrid() = default;

CellGrid::~CellGrid() = default;

Cell*& CellGrid::MakeSlot(int32_t row, int32_t column)
{
    if (U(row) >= m_rowReach) {
        // Moves the middle blocks' handles, never their leaves.
        const int32_t rows = TopRow(row) + 1;
        auto top = std::make_unique<MiddleBlock[]>(size_t(kTopWidth) * size_t(rows));
        std::move(m_top.get(), m_top.get() + size_t(kTopWidth) * size_t(m_topRows), top.get());
        m_top = std::move(top);
        m_topRows = rows;
        m_rowReach = U(rows) * U(kLeafHeight * kMiddleHeight);
    }
    MiddleBlock& middle = m_top[TopIndex(row, column)];
    const uint32_t entry = U(MiddleIndex(row, column));
    if (entry >= middle.entries) {
        // Doubling, so that a band filled from the top copies its table a
        // few times, not once a row of leaves.
        if (middle.rows == 0)
            ++m_middleBlocks;
        const int32_t rows = std::min(kMiddleHeight, std::max(MiddleRow(row) + 1, middle.rows * 2));
        auto leaves = std::make_unique<LeafBlock*[]>(size_t(kMiddleWidth) * size_t(rows));
        std::copy_n(middle.leaves.get(), size_t(kMiddleWidth) * size_t(middle.rows), leaves.get());
        m_middleBytes += sizeof(LeafBlock*) * size_t(kMiddleWidth) * size_t(rows - middle.rows);
        middle.leaves = std::move(leaves);
        middle.rows = rows;
        middle.entries = U(kMiddleWidth) * U(rows);
    }
    LeafBlock*& leaf = middle.leaves[entry];
    if (!leaf) {
        leaf = static_cast<LeafBlock*>(m_leafArena.Take());
        ++m_leafBlocks;
    }
    Strip*& strip = leaf->strips[StripIndex(column)];
    if (!strip) {
        strip = static_cast<Strip*>(m_stripArena.Take());
        ++m_strips;
        // The extents grow by whole strips, so that a slot of a strip made
        // already costs no test. Past every allocation above, so that the
        // walks never meet an extent without its table when one of them
        // throws.
        m_rowExtent = std::max(m_rowExtent, row - StripRow(row) + kLeafHeight);
        m_columnExtent = std::max(m_columnExtent, column + 1);
    }
    return strip->cells[StripRow(row)];
}

Cell* CellGrid::Take(int32_t row, int32_t column)
{
    if (!Find(row, column))
        return nullptr;
    Cell*& slot = Slot(row, column);
    Cell* cell = slot;
    slot = nullptr;
    return cell;
}

size_t CellGrid::BlockBytes() const
{
    return sizeof(MiddleBlock) * size_t(kTopWidth) * size_t(m_topRows) + m_middleBytes + m_leafBlocks * sizeof(LeafBlock) + m_strips * sizeof(Strip);
}

} // namespace Spreadsheet
