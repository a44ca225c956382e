#include "storage/xlsx/SheetFormulas.h"

#include "model/Book.h"
#include "model/Expressions.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"

#include <algorithm>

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

namespace {

// A character of an unquoted sheet name in formula text.
bool XlsxUnquotedSheetChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'\\' || c >= 0x80;
}

} // namespace

bool SpansSeveralSheets(std::u16string_view formula)
{
    int brackets = 0;
    for (size_t i = 0; i < formula.size(); ++i) {
        const char16_t c = formula[i];
        if (c == u'"') {
            // A text constant, "" standing for one quote.
            for (++i; i < formula.size(); ++i)
                if (formula[i] == u'"' && !(i + 1 < formula.size() && formula[i + 1] == u'"'))
                    break;
                else if (formula[i] == u'"')
                    ++i;
        } else if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            brackets = std::max(0, brackets - 1);
        } else if (c == u'\'' && brackets == 0) {
            // A quoted sheet part, '' standing for one quote.
            bool colon = false;
            for (++i; i < formula.size(); ++i) {
                if (formula[i] == u'\'' && i + 1 < formula.size() && formula[i + 1] == u'\'')
                    ++i;
                else if (formula[i] == u'\'')
                    break;
                else if (formula[i] == u':')
                    colon = true;
            }
            if (colon && i + 1 < formula.size() && formula[i + 1] == u'!')
                return true;
        } else if (c == u'!' && brackets == 0) {
            // An unquoted sheet part: the name characters before the '!',
            // with one ':' between two names; "Sheet1!A1:Sheet1!B1" is a
            // range whose ':' follows a cell.
            size_t start = i;
            bool colon = false;
            while (start > 0 && (XlsxUnquotedSheetChar(formula[start - 1]) || formula[start - 1] == u':')) {
                if (formula[start - 1] == u':') {
                    if (colon)
                        break;
                    colon = true;
                }
                --start;
            }
            if (colon && formula[start] != u':' && formula[i - 1] != u':' && !(start > 0 && formula[start - 1] == u'!'))
                return true;
        }
    }
    return false;
}

uint16_t IndexOrNone(const Xml::CElement& element, std::string_view name)
{
    const auto value = Xml::ToInteger(element.AttributeOr(Xml::NoNs, name));
    return value && *value >= 0 && *value < 0xFFFF ? static_cast<uint16_t>(*value) : uint16_t{0xFFFF};
}

} // namespace Xlsm::Load
