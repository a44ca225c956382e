// Rows and columns objects: a range that also answers Count, Hidden and
// Insert for the whole rows or columns its span covers.

#include "vba/objects/Range.h"

#include "foundation/CharCase.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"

namespace VBE {

CRangeLines::CRangeLines(Spreadsheet::Book* book, const _st_ref& span, bool rows)
    : CRange(book, span), m_span(span), m_rows(rows)
{
}

bool CRangeLines::InvokeMember(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (CRange::InvokeMember(name, arguments, result))
        return true;
    if (!Utils::EqualsNoCase(name, u"Insert"))
        return false;
    Spreadsheet::Datasheet* sheet = Sheet();
    if (!sheet || !m_span.IsArea() || !m_span.range.IsValid())
        return true;
    const _st_range& span = m_span.range;
    if (m_rows)
        sheet->GetRows().InsertRange(static_cast<unsigned>(span.first.row),
                                     static_cast<unsigned>(span.last.row - span.first.row + 1));
    else
        sheet->GetColumns().InsertRange(static_cast<unsigned>(span.first.column),
                                        static_cast<unsigned>(span.last.column - span.first.column + 1));
    return true;
}

bool CRangeLines::GetMember(const std::u16string& name, _st_variant& result)
{
    const _st_range& span = m_span.range;
    if (Utils::EqualsNoCase(name, u"Count")) {
        result = m_rows ? span.last.row - span.first.row + 1 : span.last.column - span.first.column + 1;
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Hidden")) {
        Spreadsheet::Datasheet* sheet = Sheet();
        bool hidden = false;
        if (sheet && m_span.range.IsValid())
            hidden = m_rows ? sheet->GetRows().Hidden().Get(span.first.row, span.last.row)
                            : sheet->GetColumns().Hidden().Get(span.first.column, span.last.column);
        result = hidden;
        return true;
    }
    return CRange::GetMember(name, result);
}

bool CRangeLines::SetMember(const std::u16string& name, const _st_variant& value)
{
    if (!Utils::EqualsNoCase(name, u"Hidden"))
        return CRange::SetMember(name, value);
    Spreadsheet::Datasheet* sheet = Sheet();
    const _st_range& span = m_span.range;
    if (!sheet || !span.IsValid())
        return true;
    if (m_rows)
        sheet->GetRows().SetHidden(span.first.row, span.last.row, value.ToBool());
    else
        sheet->GetColumns().SetHidden(span.first.column, span.last.column, value.ToBool());
    return true;
}

} // namespace VBE
