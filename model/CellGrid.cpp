#include "model/CellGrid.h"

#include <algorithm>

namespace Spreadsheet {

CellGrid::CellGrid() = default;

CellGrid::~CellGrid() = default;

Cell* CellGrid::Find(int32_t row, int32_t column) const
{
    if (!InRange(row, column) || !m_top)
        return nullptr;
    const MiddleBlock* middle = m_top[TopIndex(row, column)].get();
    if (!middle)
        return nullptr;
    const LeafBlock* leaf = middle->leaves[MiddleIndex(row, column)];
    if (!leaf)
        return nullptr;
    const Strip* strip = leaf->strips[StripIndex(column)];
    return strip ? strip->cells[StripRow(row)] : nullptr;
}

Cell*& CellGrid::Slot(int32_t row, int32_t column)
{
    m_rowExtent = std::max(m_rowExtent, row + 1);
    m_columnExtent = std::max(m_columnExtent, column + 1);
    if (!m_top)
        m_top = std::make_unique<std::unique_ptr<MiddleBlock>[]>(kTopWidth * kTopHeight);
    std::unique_ptr<MiddleBlock>& middle = m_top[TopIndex(row, column)];
    if (!middle) {
        middle = std::make_unique<MiddleBlock>();
        ++m_middleBlocks;
    }
    LeafBlock*& leaf = middle->leaves[MiddleIndex(row, column)];
    if (!leaf) {
        leaf = static_cast<LeafBlock*>(m_leafArena.Take());
        ++m_leafBlocks;
    }
    Strip*& strip = leaf->strips[StripIndex(column)];
    if (!strip) {
        strip = static_cast<Strip*>(m_stripArena.Take());
        ++m_strips;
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
    return sizeof(std::unique_ptr<MiddleBlock>) * kTopWidth * kTopHeight + m_middleBlocks * sizeof(MiddleBlock) +
           m_leafBlocks * sizeof(LeafBlock) + m_strips * sizeof(Strip);
}

} // namespace Spreadsheet
