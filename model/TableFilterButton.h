#pragma once
// The drop-down button on a table header cell whose column shows its filter
// button. It answers casts as the drop-down button it is built on.

#include "foundation/SharedPtr.h"
#include "model/ControlShapes.h"
#include "model/Table.h"

#include <cstdint>

namespace Spreadsheet::Tables {

class FilterButton : public Shapes::DropDownButton {
public:
    explicit FilterButton(std::int32_t kind = Shapes::Shape::None) : DropDownButton(kind) {}

    // The drop-down button's visits, then the filter button's.
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;

    // The table and the position of the column whose filter the button
    // shows; the button keeps the table alive while it is shown.
    Table* GetTable() const noexcept { return m_table.Get(); }
    void SetTable(Table* table) { m_table = SharedPtr<Table>(table); }
    std::uint32_t ColumnIndex() const noexcept { return value1; }
    void SetColumnIndex(std::uint32_t index) { value1 = index; }

    // For the layers that create and show the buttons.
    std::uint32_t value1 = 0xFFFFFFFFu;
    std::uint32_t value2 = 0;

private:
    SharedPtr<Table> m_table;
};

} // namespace Spreadsheet::Tables
