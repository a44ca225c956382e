#pragma once
// The drop-down button on a table header cell whose column shows its filter
// button. It answers casts as the drop-down button it is built on.

#include "model/ControlShapes.h"

#include <cstdint>

namespace Spreadsheet::Tables {

class FilterButton : public Shapes::DropDownButton {
public:
    explicit FilterButton(std::int32_t kind = Shapes::Shape::None) : DropDownButton(kind) {}

    // The drop-down button's visits, then the filter button's.
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;

    // For the layers that create and show the buttons.
    std::uint32_t value1 = 0xFFFFFFFFu;
    std::uint32_t value2 = 0;
};

} // namespace Spreadsheet::Tables
