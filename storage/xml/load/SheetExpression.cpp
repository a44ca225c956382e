/*
 * Turns formula and range texts into model objects, tied to the sheet the context names. When no
 * sheet is being read, NoSheet stands in for its index.
 */
#include "storage/xml/load/SheetExpression.h"

#include "model/Book.h"
#include "model/Expressions.h"
#include "model/Sheet.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"

namespace XmlStorage::Load {

Spreadsheet::Expression* NewSheetExpression(CContext& context, Utils::CStringRef text)
{
    Spreadsheet::Expressions& list = context.book.GetExpressions();
    const std::int32_t index = list.Add();
    Spreadsheet::Expression* expression = list.Item(static_cast<unsigned>(index)).Get();
    // An expression of another class gets its text but no sheet.
    if (auto* bound = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>*>(expression))
        bound->SetSheet(context.sheet ? context.sheet->SheetIndex() : Spreadsheet::Book::NoSheet);
    expression->SetFormula(text.ToWide());
    return expression;
}

std::vector<_st_range> SheetRanges(CContext& context, Utils::CStringRef text)
{
    std::vector<_st_range> ranges;
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&context.book);
    // A book without the workbook layer's implementation cannot parse areas, so the result is
    // empty, the same as for a text without valid ranges.
    if (!impl)
        return ranges;
    const std::uint16_t sheet = context.sheet ? context.sheet->SheetIndex() : Spreadsheet::Book::NoSheet;
    for (const _st_range& range : impl->ParseAreas(text.ToWide(), sheet))
        if (range.IsValid())
            ranges.push_back(range);
    return ranges;
}

} // namespace XmlStorage::Load
