/*
 * Renames and compares font records; both go through the same case-blind name test, so "Arial" and
 * "ARIAL" count as one font.
 */
#include "model/Font.h"

#include "foundation/CharCase.h"

namespace Spreadsheet {

void Font::SetName(std::u16string_view newName)
{
    if (!Utils::EqualsNoCase(name, newName))
        name = newName;
}

bool operator==(const Font& a, const Font& b)
{
    return a.b == b.b && a.cs == b.cs && a.clr == b.clr && Utils::EqualsNoCase(a.name, b.name) && a.fam == b.fam &&
           a.i == b.i && a.size == b.size && a.sch == b.sch && a.sc == b.sc && a.s == b.s && a.u == b.u &&
           a.us == b.us;
}

} // namespace Spreadsheet
