/*
 * Spells a reference as sheet name, "!" and range; flag 1 drops the sheet part, and an unknown
 * sheet reads "?".
 */
#include "FakeBook.h"

namespace Spreadsheet::Testing {

std::u16string FakeBook::ReferenceText(const _st_ref& reference, unsigned flags) const
{
    std::u16string text;
    if (!(flags & 1)) {
        const Sheet* sheet = sheets.Item(reference.sheet);
        text = (sheet ? sheet->Name() : u"?") + u"!";
    }
    return text + reference.range.ToString((flags & 2) != 0);
}

} // namespace Spreadsheet::Testing
