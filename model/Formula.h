#pragma once
// The formula-holder interface and the view of compiled items the workbook
// layer hands to and takes from formula holders. The model never looks inside
// the items, so it only names their type.

#include <cstddef>
#include <cstdint>
#include <string>

namespace CalculationTree {
class CItem;
}
namespace Utils {
class CStringRef;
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

// The hooks every formula the model keeps (names, shared and array formulas)
// offers the workbook layer; the model's do nothing.
class FormulaHolder : public Formula {
public:
    virtual void SetFormula(const std::u16string& /*text*/) {}
    virtual void SetFormula(const Utils::CStringRef& /*narrowText*/) {}
    virtual void SetFormula(const Formula& /*other*/) {}
    virtual void SetFormula(CompiledItems /*items*/) {}
    virtual CompiledItems Items() const { return {}; }
    virtual void SetLayerValue16(std::uint16_t /*value*/) {}
    virtual std::uint16_t LayerValue16() const { return 0; }
};

} // namespace Spreadsheet
