/*
 * Fills a header's three sections and tests whether a header, or a sheet's whole set, holds items.
 */
#include "model/PrintHeaders.h"

namespace Spreadsheet::Print::Header {

Header::Header()
{
    // IsEmpty and the section accessors dereference these pointers unchecked, so none may stay
    // null.
    for (auto& area : m_areas)
        area = Spreadsheet::MakeShared<Area>();
}

bool Header::IsEmpty() const
{
    for (const auto& area : m_areas)
        if (!area->Empty())
            return false;
    return true;
}

} // namespace Spreadsheet::Print::Header

namespace Spreadsheet {

bool SheetHeaders::IsEmpty() const
{
    for (const HeaderPtr* header : {&evenFooter, &evenHeader, &firstFooter, &firstHeader, &oddFooter, &oddHeader})
        if (*header && !(*header)->IsEmpty())
            return false;
    return true;
}

} // namespace Spreadsheet
