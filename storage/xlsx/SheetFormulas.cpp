#include "storage/xlsx/SheetFormulas.h"

#include "model/Book.h"
#include "model/Expressions.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"

namespace Xlsm::Load {

Spreadsheet::Expression* NewSheetExpression(Spreadsheet::Book& book, uint16_t sheet, std::string_view text)
{
    if (!text.empty() && text.front() == '=')
        text.remove_prefix(1);
    Spreadsheet::Expressions& list = book.GetExpressions();
    const int32_t index = list.Add();
    Spreadsheet::Expression* expression = list.Item(static_cast<unsigned>(index)).Get();
    if (auto* bound = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>*>(expression))
        bound->SetSheet(sheet);
    expression->SetFormula(Xml::Wide(text));
    return expression;
}

std::vector<_st_range> SheetRanges(Spreadsheet::Book& book, uint16_t sheet, std::string_view text)
{
    std::vector<_st_range> ranges;
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl || text.empty())
        return ranges;
    for (const _st_range& range : impl->ParseAreas(Xml::Wide(text), sheet))
        if (range.IsValid())
            ranges.push_back(range);
    return ranges;
}

uint16_t IndexOrNone(const Xml::CElement& element, std::string_view name)
{
    const auto value = Xml::ToInteger(element.AttributeOr(Xml::NoNs, name));
    return value && *value >= 0 && *value < 0xFFFF ? static_cast<uint16_t>(*value) : uint16_t{0xFFFF};
}

} // namespace Xlsm::Load
