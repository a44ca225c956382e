/*
 * Gives each kind of reference its visitor dispatch: the base first shows the object as a plain
 * Reference, then Visit is called with the exact type, so a visitor that handles both gets the
 * general call first.
 */
#include "model/vba/References.h"

namespace Spreadsheet::Vba::References {

void Registered::Accept(Spreadsheet::Visitors::Vba::Reference& visitor)
{
    Reference::Accept(visitor);
    // *this is a Registered here, which picks that overload at compile time.
    visitor.Visit(*this);
}

void Registered::Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const
{
    Reference::Accept(visitor);
    visitor.Visit(*this);
}

void Project::Accept(Spreadsheet::Visitors::Vba::Reference& visitor)
{
    Reference::Accept(visitor);
    visitor.Visit(*this);
}

void Project::Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const
{
    Reference::Accept(visitor);
    visitor.Visit(*this);
}

void Control::Accept(Spreadsheet::Visitors::Vba::Reference& visitor)
{
    Reference::Accept(visitor);
    visitor.Visit(*this);
}

void Control::Accept(Spreadsheet::Visitors::Vba::Reference& visitor) const
{
    Reference::Accept(visitor);
    visitor.Visit(*this);
}

} // namespace Spreadsheet::Vba::References
