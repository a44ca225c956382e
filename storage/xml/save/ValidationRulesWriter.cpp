/*
 * Writes a worksheet's validation rules as List, Date or Number elements. WriteRule finds the
 * rule's type, writes the ranges it covers and its condition as attributes, and then its message
 * and prompt as children. A list and a range rule share the outer form and differ only in how the
 * condition is given.
 */
#include "storage/xml/save/SheetRulesWriters.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/ValidationRules.h"

namespace XmlStorage::Save::Impl {

namespace validation_writer_detail {

using Spreadsheet::Validation::Rule;
using Spreadsheet::Validation::RuleList;
using Spreadsheet::Validation::RuleRange;

// A notice that is off and has no text writes nothing. One that is off but has a title or text is
// written, so that the words are not lost. The template lets the message and the prompt share this
// code.
template <class Record>
void WriteNotice(Writer& writer, const char* name, const Record& record)
{
    if (record.enabled == 0 && record.title.empty() && record.text.empty())
        return;
    writer.WriteElement(name, [&] {
        writer.WriteAttribute("enabled", record.enabled != 0);
        writer.WriteAttribute("title", record.title);
        writer.WriteAttribute("text", record.text);
    });
}

// The list's literal values between double quotes, separated by commas.
std::u16string LiteralList(const RuleList& rule)
{
    // The values Yes and No give "Yes,No", with the quotes as part of the text.
    std::u16string text = u"\"";
    for (unsigned i = 0; i < rule.Values().Count(); ++i) {
        if (i != 0)
            text += u',';
        text += rule.Values().Item(i).ToString();
    }
    return text + u"\"";
}

void WriteRule(Writer& writer, const Rule& rule)
{
    const auto* range = dynamic_cast<const RuleRange*>(&rule);
    const auto* list = dynamic_cast<const RuleList*>(&rule);
    // Being a list is tested first, so the kind only tells Date from Number among range rules.
    const char* name = list ? "List" : rule.Kind() == Rule::KindDate ? "Date" : "Number";
    // A rule that is neither type is not written. This return also makes sure that list is set
    // wherever range is null below.
    if (!list && !range)
        return;
    writer.WriteElement(
        name,
        [&] {
            writer.WriteAttribute("ref", Spreadsheet::RangesToText(rule.Ranges(), 0));
            writer.WriteAttribute("allowBlank", rule.allowBlank != 0);
            if (range) {
                writer.WriteAttribute("operator", range->Operator());
                // Either formula can be missing, for example the second one when the operator
                // needs a single bound.
                if (range->Formula1())
                    writer.WriteAttribute("formula1", range->Formula1()->FormulaText());
                if (range->Formula2())
                    writer.WriteAttribute("formula2", range->Formula2()->FormulaText());
            } else if (!list->DataRange().empty()) {
                // A source range wins over literal values. Both use the same attribute, and the
                // quotes LiteralList adds mark the literal form.
                writer.WriteAttribute("dataRange", list->DataRange());
            } else if (list->Values().Count() != 0) {
                writer.WriteAttribute("dataRange", LiteralList(*list));
            }
        },
        [&] {
            WriteNotice(writer, "Message", rule.Message());
            WriteNotice(writer, "Prompt", rule.GetPrompt());
        });
}

} // namespace validation_writer_detail

void WriteValidationRules(Writer& writer, CContext& /*context*/, const Spreadsheet::Datasheet& sheet)
{
    writer.WriteElement("Rules", [] {}, [&] {
        for (const auto& rule : sheet.GetValidationRules())
            validation_writer_detail::WriteRule(writer, *rule);
    });
}

} // namespace XmlStorage::Save::Impl
