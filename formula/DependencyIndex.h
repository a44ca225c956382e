#pragma once
// Finds, for a changed cell or area, the range precedents that contain it.
// Per sheet, areas are kept in a row tree whose nodes hold column trees, and
// areas spanning every row in one column tree; ranges are named by their
// index in the range table.

#include "formula/DecimalTree.h"

#include "foundation/CellReference.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CalculationEngine {

class CDependencyIndex {
public:
    CDependencyIndex();
    ~CDependencyIndex();
    CDependencyIndex(const CDependencyIndex&) = delete;
    CDependencyIndex& operator=(const CDependencyIndex&) = delete;

    // Registers a range: an area on a sheet, or a defined name. Areas with a
    // negative coordinate are not registered.
    void Register(const _st_ref& reference, uint32_t rangeIndex);

    // Calls mark(rangeIndex) for every registered range containing the cell,
    // overlapping the area, or listed under the name. A range may be
    // reported more than once.
    template <class Mark>
    void Find(const _st_ref& reference, Mark&& mark) const
    {
        FindRanges(reference, [](void* m, uint32_t index) { (*static_cast<Mark*>(m))(index); }, &mark);
    }

private:
    using Ranges = std::vector<uint32_t>;
    using ColumnTree = CDecimalTree<Ranges>;
    struct RowPayload {
        std::unique_ptr<ColumnTree> columns;
    };
    using RowTree = CDecimalTree<RowPayload>;
    struct SheetIndex {
        RowTree rows;
        ColumnTree wholeColumns;
    };

    void FindRanges(const _st_ref& reference, void (*mark)(void*, uint32_t), void* context) const;

    std::vector<std::unique_ptr<SheetIndex>> m_sheets;
    std::vector<Ranges> m_names;
};

} // namespace CalculationEngine
