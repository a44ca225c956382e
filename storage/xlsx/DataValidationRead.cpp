// Data-validation rules of a worksheet part: each dataValidation, and each
// x14:dataValidation of extLst whose formulas and ranges sit in xm: elements.

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/SheetRules.h"

#include "foundation/Variant.h"
#include "formula/SerialDate.h"
#include "formula/TextValue.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ValidationRules.h"

#include <optional>
#include "workbook/LoadNotes.h"

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

using Spreadsheet::Validation::Rule;

// The kind a type makes; 0 for the types the model has no rule for.
int32_t XlsxValidationKind(std::string_view type)
{
    // The first match wins and letter case is ignored. "whole" and "decimal" both give KindNumber,
    // so the rule kind no longer tells which of the two the file had.
    if (Xml::EqualsNoCase(type, "list"))
        return Rule::KindList;
    if (Xml::EqualsNoCase(type, "date"))
        return Rule::KindDate;
    if (Xml::EqualsNoCase(type, "whole") || Xml::EqualsNoCase(type, "decimal"))
        return Rule::KindNumber;
    // An empty type, possible for an x14 element, also ends here; XlsxAddValidation then notes the
    // loss and adds no rule.
    return 0;
}

// The operator of a date or number rule; nullopt leaves the rule's own.
std::optional<int32_t> XlsxValidationOperator(std::string_view text)
{
    static constexpr std::pair<std::string_view, int32_t> kOperators[] = {
        {"greaterThanOrEqual", 8}, {"greaterThan", 7}, {"lessThanOrEqual", 6}, {"lessThan", 5},
        {"equal", 3},              {"notEqual", 4},    {"between", 1},         {"notBetween", 2}};
    for (const auto& [name, value] : kOperators)
        if (Xml::EqualsNoCase(name, text))
            return value;
    return std::nullopt;
}

// A quoted list: the text between its first and last character, each piece
// between commas read as a typed value.
void XlsxLiteralList(Spreadsheet::Validation::RuleList& rule, std::u16string_view text, double dateOffset)
{
    // Both quotes must be there to strip. On an empty text, substr(1) would throw.
    if (text.size() < 2)
        return;
    const std::u16string_view inner = text.substr(1, text.size() - 2);
    if (inner.empty())
        return;
    // Inner text a,,b gives three values: start 0 reads "a", start 2 an empty piece, start 3 "b"
    // up to the end. A trailing comma likewise yields a last empty piece, since start may equal
    // the length.
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(u',', start);
        const std::u16string_view piece = inner.substr(start, comma == std::u16string_view::npos ? inner.npos : comma - start);
        _st_variant value;
        uint16_t format = 0xFFFF;
        ::Utils::ParseValue(value, piece, format, dateOffset);
        rule.Values().Insert(value);
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
}

// Shared by both forms of the element; extension says where the ranges and formulas are found. The
// rule joins the sheet only after its body has been read.
void XlsxAddValidation(const CElement& element, Spreadsheet::Datasheet& sheet, bool extension)
{
    const std::string type = element.AttributeOr(NoNs, "type");
    // A plain element without a type is dropped silently, while an x14 one goes on and is reported
    // as unsupported.
    if (type.empty() && !extension)
        return;
    const int32_t kind = XlsxValidationKind(type);
    if (kind == 0) {
        sheet.GetBook()->GetConsole().WriteLine(u"Unsupported type of Validation Rule: '" + Xml::Wide(type) + u"'");
        WbLib::NoteLoadLoss(*sheet.GetBook(), WbLib::UnknownValidationKindNote, Xml::Wide(type));
        return;
    }
    auto rule = Spreadsheet::SharedPtr<Rule>::Adopt(Spreadsheet::Factory::Current().CreateValidationRule(kind));
    rule->SetSheetIndex(sheet.SheetIndex());
    Load::ReadValidationBody(element, *rule, sheet, extension);
    sheet.GetValidationRules().Add(rule);
}

} // namespace

// Fills a rule already made for its kind. The rule's class, not the element's type attribute,
// decides what the formulas become. The message and prompt are always replaced; ranges and
// formulas are set only when the element has them.
void Load::ReadValidationBody(const CElement& element, Rule& rule, Spreadsheet::Datasheet& sheet, bool extension)
{
    Spreadsheet::Book& book = *sheet.GetBook();
    // The format's default: a producer that allows blanks writes so.
    rule.SetAllowBlank(Xml::ToBool(element.AttributeOr(NoNs, "allowBlank"), false));

    Spreadsheet::Validation::ErrorMessage message;
    // The title and text are kept even when the message is switched off.
    message.enabled = Xml::ToBool(element.AttributeOr(NoNs, "showErrorMessage"), false) ? 1 : 0;
    message.SetTitle(Xml::Wide(element.AttributeOr(NoNs, "errorTitle")));
    message.SetText(Xml::Wide(element.AttributeOr(NoNs, "error")));
    rule.SetErrorMessage(message);

    Spreadsheet::Validation::Prompt prompt;
    prompt.enabled = Xml::ToBool(element.AttributeOr(NoNs, "showInputMessage"), false) ? 1 : 0;
    prompt.SetTitle(Xml::Wide(element.AttributeOr(NoNs, "promptTitle")));
    prompt.SetText(Xml::Wide(element.AttributeOr(NoNs, "prompt")));
    rule.SetPrompt(prompt);

    const std::string sqref = extension ? element.Child(Xml::XmNs, "sqref").Text() : element.AttributeOr(NoNs, "sqref");
    if (!sqref.empty())
        rule.SetRanges(SheetRanges(book, sheet.SheetIndex(), sqref));

    auto formula = [&](std::string_view name) {
        return extension ? element.Child(Xml::X14Ns, name).Child(Xml::XmNs, "f").Text()
                         : element.Child(MainNs, name).Text();
    };
    // Without a first formula the operator is not read either, but the rule keeps the messages and
    // ranges set above.
    const std::string first = formula("formula1");
    if (first.empty())
        return;
    // A leading quote marks a written-out list such as "Yes,No", which is split into values;
    // anything else, such as $A$1:$A$5, is kept as the text of the data range. The book's date
    // system is passed on for pieces that read as dates.
    if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(&rule)) {
        const std::u16string text = Xml::Wide(first);
        if (text.front() != u'"')
            list->SetDataRange(text);
        else
            XlsxLiteralList(*list, text, ::Utils::DateSystemOffset(book.UsesDate1904()));
    } else if (auto* range = dynamic_cast<Spreadsheet::Validation::RuleRange*>(&rule)) {
        range->SetFormula1(NewSheetExpression(book, sheet.SheetIndex(), first));
        // A second formula implies between (1), since the format lets a file omit that default
        // operator. This must come before the operator attribute is read: with "notBetween" the 1
        // set here becomes 2, while a missing or unknown name leaves it at 1.
        if (const std::string second = formula("formula2"); !second.empty()) {
            range->SetFormula2(NewSheetExpression(book, sheet.SheetIndex(), second));
            range->SetOperator(1);
        }
        if (const auto op = element.Attribute(NoNs, "operator"))
            if (const auto value = XlsxValidationOperator(*op))
                range->SetOperator(*value);
    }
}

// Charges one object plus the lengths of its texts; an error of "Bad" titled "No" costs 5
// characters. It builds nothing, and the two read functions below do not charge, so a caller pairs
// it with one of them.
void Load::SpendValidation(const CElement& element, WbLib::CLoadBudget& budget)
{
    budget.SpendObjects(1, WbLib::LoadKind::Validations);
    std::size_t length = 0;
    for (const char* name : {"errorTitle", "error", "promptTitle", "prompt"})
        if (const auto text = element.Attribute(NoNs, name))
            length += text->size();
    budget.SpendChars(WbLib::LoadKind::PromptTexts, length);
    // Its formulas (a list may be written out in the first), in either form.
    std::size_t formulas = 0;
    // Both places are summed, so the caller need not say which form the element has; a place
    // without text adds nothing.
    for (const char* name : {"formula1", "formula2"})
        formulas += element.Child(MainNs, name).Text().size() +
                    element.Child(Xml::X14Ns, name).Child(Xml::XmNs, "f").Text().size();
    budget.SpendChars(WbLib::LoadKind::Formulas, formulas);
}

void Load::ReadDataValidation(const CElement& element, Spreadsheet::Datasheet& sheet)
{
    XlsxAddValidation(element, sheet, false);
}

void Load::ReadX14DataValidation(const CElement& element, Spreadsheet::Datasheet& sheet)
{
    XlsxAddValidation(element, sheet, true);
}

void Load::DataValidations(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Datasheet& sheet)
{
    for (const CElement& element : root.Child(MainNs, "dataValidations").Children(MainNs, "dataValidation")) {
        // Charged first, so the budget has counted the texts before they are copied into the
        // model.
        SpendValidation(element, loader.budget);
        ReadDataValidation(element, sheet);
    }
}

} // namespace Xlsm
