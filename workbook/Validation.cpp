#include "workbook/Validation.h"

#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Lookups.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Sheets.h"
#include "model/ValidationRules.h"

#include <algorithm>

namespace WbLib::Validation {

namespace {

// Message box flags: Retry and Cancel buttons with the stop icon.
constexpr int RetryCancelStop = 5 | 16;
constexpr int AnswerRetry = 4;

bool IsDateOrNumber(const _st_variant& value) { return value.IsNumber(); }

// The expression's value at the cell, its relative references moved by the
// cell's offset from the rule's anchor; anything but a number counts as 0.
double ExpressionValue(Spreadsheet::Expression* expression, const Spreadsheet::Validation::Rule& rule,
                       const _st_address& cell)
{
    auto* compiled = CExpression<Spreadsheet::Expression>::Of(expression);
    _st_variant result;
    if (!compiled) {
        result = expression->Value();
    } else {
        if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula && !compiled->FormulaText().empty()) {
            if (compiled->Sheet() == 0xFFFF)
                compiled->SetSheet(cell.sheet);
            compiled->Compile();
        }
        _st_point anchor(0, 0);
        if (!rule.Ranges().empty())
            anchor = rule.Ranges().front().first;
        result = compiled->EvaluateFor(_st_address(compiled->Sheet(), cell.point), anchor);
    }
    return result.IsNumber() ? result.ToDouble() : 0.0;
}

// A rule reading a function the program does not have, or a name it keeps
// uncalculated, has no value to judge an entry by (the open named it).
bool Uncalculable(const Spreadsheet::Validation::RuleRange& rule)
{
    Spreadsheet::Datasheet* owner = rule.Owner();
    CBookImpl* impl = owner ? CBookImpl::Of(owner->GetBook()) : nullptr;
    if (!impl)
        return false;
    const _st_point anchor = rule.Ranges().empty() ? _st_point(0, 0) : rule.Ranges().front().first;
    for (const Spreadsheet::Expression* expression : {rule.Formula1(), rule.Formula2()})
        if (expression && impl->RuleTextUncalculable(expression->FormulaText(), {owner->SheetIndex(), anchor.row, anchor.column}))
            return true;
    return false;
}

} // namespace

int CheckRule(Spreadsheet::Validation::Rule& rule, IRuleCheck& test, const _st_address& cell, const _st_variant& value)
{
    const bool passed = value.IsEmpty() ? rule.AllowBlank() : test.Test(cell, value);
    if (passed || !rule.Message().enabled)
        return Accept;
    const std::u16string& message = rule.Message().text;
    if (message.empty())
        return Reject;
    const int answer = Spreadsheet::Application::Instance().ShowMsgBox(message, RetryCancelStop, rule.Message().title);
    return answer == AnswerRetry ? Retry : Reject;
}

bool TestRange(Spreadsheet::Validation::RuleRange& rule, const _st_address& cell, const _st_variant& value)
{
    if (!IsDateOrNumber(value))
        return false;
    if (rule.Operator() == 0)
        return true;
    // A rule whose bounds the program cannot calculate accepts every number
    // rather than judge it by a made-up 0; its kind still takes numbers only.
    if (Uncalculable(rule))
        return true;
    if (!rule.Formula1())
        return false;
    const double v = value.ToDouble();
    const double e = ExpressionValue(rule.Formula1(), rule, cell);
    const bool hasSecond = rule.Formula2() != nullptr;
    const double f = hasSecond ? ExpressionValue(rule.Formula2(), rule, cell) : 0.0;
    switch (rule.Operator()) {
    case 1:
        return hasSecond && e <= v && v <= f;
    case 2:
        return hasSecond && (v < e || v > f);
    case 3:
        return v == e;
    case 4:
        return v != e;
    case 5:
        return v < e;
    case 6:
        return v <= e;
    case 7:
        return v > e;
    case 8:
        return v >= e;
    default:
        return false;
    }
}

bool TestList(Spreadsheet::Validation::RuleList& rule, const _st_variant& value)
{
    if (rule.Values().Count() != 0) {
        for (const _st_variant& item : rule.Values())
            if (item == value)
                return true;
        return false;
    }
    if (rule.DataRange().empty())
        return true;
    Spreadsheet::Datasheet* sheet = rule.Owner();
    Utils::Assert(sheet != nullptr, u"Validation Rule List: missed worksheet");
    Spreadsheet::Book* book = sheet->GetBook();
    Utils::Assert(book != nullptr, u"Validation Rule List: missed workbook");
    const CBookImpl* impl = CBookImpl::Of(book);
    if (!impl)
        return true;
    const _st_ref parsed = impl->ParseReference(rule.DataRange(), sheet->SheetIndex());
    const _st_ref area = SpreadsheetExtractors::ResolveReference(book, parsed, _st_ref());
    // #REF! (an area without cells) or no area at all lets every value pass.
    if (!area.IsArea() || !area.range.IsValid())
        return true;
    auto* source = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(area.sheet));
    if (!source || !source->UsedRange().IsArea())
        return false;
    const _st_range part = area.range.Intersection(source->UsedRange().range);
    // The walk ends at the first cell holding the value.
    return !source->ForEachCellOfArea(part, [&](const Spreadsheet::Cell& found) { return !(found.Value() == value); });
}

Spreadsheet::Validation::Rule* NewRule(std::int32_t kind)
{
    switch (kind) {
    case Spreadsheet::Validation::Rule::KindDate:
        return new CDateRule;
    case Spreadsheet::Validation::Rule::KindList:
        return new CListRule;
    case Spreadsheet::Validation::Rule::KindNumber:
        return new CNumberRule;
    default:
        Utils::Assert(false, u"This type of Data Validation Rules is not supported");
        return nullptr;
    }
}

IRuleCheck* RuleAt(Spreadsheet::Datasheet& sheet, const _st_address& cell)
{
    return dynamic_cast<IRuleCheck*>(sheet.GetValidationRules().Find(cell));
}

} // namespace WbLib::Validation
