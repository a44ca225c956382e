/*
 * Double dispatch: a visitor handles the button as its base type first, then as a FilterButton.
 */
#include "model/TableFilterButton.h"

namespace Spreadsheet::Tables {

void FilterButton::Accept(Visitors::Shape& visitor) const
{
    DropDownButton::Accept(visitor);
    visitor.Visit(*this);
}

void FilterButton::Accept(Visitors::Shape& visitor)
{
    DropDownButton::Accept(visitor);
    visitor.Visit(*this);
}

} // namespace Spreadsheet::Tables
