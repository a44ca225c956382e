#pragma once
// The formula-holder interface and the view of compiled items the workbook
// layer hands to and takes from formula holders. The model never looks inside
// the items, so it only names their type.

#include <cstddef>

namespace CalculationTree {
class CItem;
}

namespace Spreadsheet {

// A run of compiled items; the empty run is the default.
struct CompiledItems {
    const CalculationTree::CItem* items = nullptr;
    std::size_t count = 0;
    bool Empty() const noexcept { return count == 0; }
};

class Formula {
public:
    virtual ~Formula() = default;
};

} // namespace Spreadsheet
