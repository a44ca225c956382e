/*
 * Reads a worksheet's validation rules. CRules turns each List, Date or Number child into a rule
 * of that kind, and CRule fills it, choosing by the rule's actual class which attributes apply.
 * Formulas and ranges are resolved through the load context, while the message and prompt are read
 * into local records and then set on the rule. A rule joins the sheet only after its element is
 * complete.
 */
#include "storage/xml/load/ValidationRulesReader.h"

#include "storage/xml/load/SheetExpression.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ValidationRules.h"

namespace XmlStorage::Load {

namespace validation_reader_detail {

using Spreadsheet::Validation::Rule;

// Message and Prompt: a fresh record with its defaults, read and copied in.
template <class Record>
class CNotice : public CObject {
public:
    // One template serves both records because they offer the same three members: enabled, SetText
    // and SetTitle.
    CNotice(Parser& parser, Record& record) : CObject(parser), m_record(record) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("enabled"))
            m_record.enabled = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("text"))
            m_record.SetText(value.ToWide());
        else if (name.EqualsNoCase("title"))
            m_record.SetTitle(value.ToWide());
    }

private:
    Record& m_record;
};

// A literal list: a double quote, then items up to the next comma or double
// quote, each read as typed text.
void ReadLiteralList(Spreadsheet::Validation::RuleList& rule, std::u16string_view text, double dateOffset)
{
    // Starts behind the opening quote. For the text "a,b" with its quotes, the first turn ends at
    // the comma in position 2 and takes a; the second starts at 3, ends at the quote in position 4
    // and takes b; start is then 5, the length, and the loop ends.
    std::size_t start = 1;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(u",\"", start + 1);
        // Without a closing quote the last item runs to the end of the text.
        if (end == std::u16string_view::npos)
            end = text.size();
        _st_variant value;
        std::uint16_t format = 0xFFFF;
        // Only the value is kept; the format is local to this turn. The offset comes from the
        // book's date system, so an item typed as a date fits the book's other dates.
        Utils::ParseValue(value, text.substr(start, end - start), format, dateOffset);
        rule.Values().Insert(value);
        start = end + 1;
    }
}

class CRule : public CObject {
public:
    CRule(Parser& parser, CContext& context, Rule& rule) : CObject(parser), m_context(context), m_rule(rule) {}

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("ref")) {
            m_rule.SetRanges(SheetRanges(m_context, value));
        } else if (name.EqualsNoCase("allowBlank")) {
            m_rule.SetAllowBlank(value.ToBool());
        } else if (auto* range = dynamic_cast<Spreadsheet::Validation::RuleRange*>(&m_rule)) {
            // Operators and formulas are looked at only for a RuleRange. The class was fixed when
            // the rule was created, so it does not depend on the order of the attributes.
            if (name.EqualsNoCase("operator"))
                range->SetOperator(value.ToInt());
            else if (name.EqualsNoCase("formula1"))
                range->SetFormula1(NewSheetExpression(m_context, value));
            else if (name.EqualsNoCase("formula2"))
                range->SetFormula2(NewSheetExpression(m_context, value));
        } else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(&m_rule)) {
            // Empty text has to stop here, because the code below looks at the first character.
            if (!name.EqualsNoCase("dataRange") || value.IsEmpty())
                return;
            // A leading double quote marks a literal list such as "a,b"; other text, such as
            // A1:A5, is stored as the data range. The string must stay alive during the call,
            // since ReadLiteralList works on a view of it.
            const std::u16string text = value.ToWide();
            if (text.front() == u'"')
                ReadLiteralList(*list, text, Utils::DateSystemOffset(m_context.book.UsesDate1904()));
            else
                list->SetDataRange(text);
        }
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Message")) {
            Spreadsheet::Validation::ErrorMessage message;
            CNotice<Spreadsheet::Validation::ErrorMessage> reader(m_parser, message);
            m_parser.ReadElement(reader);
            // Set after the read, so the rule receives the flag, title and text together. A rule
            // without this child keeps the message it was created with.
            m_rule.SetErrorMessage(message);
        } else if (name.EqualsNoCase("Prompt")) {
            Spreadsheet::Validation::Prompt prompt;
            CNotice<Spreadsheet::Validation::Prompt> reader(m_parser, prompt);
            m_parser.ReadElement(reader);
            m_rule.SetPrompt(prompt);
        }
    }

private:
    CContext& m_context;
    Rule& m_rule;
};

class CRules : public CObject {
public:
    CRules(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        // An unknown name returns before anything is created, so it leaves no empty rule in the
        // sheet.
        std::int32_t kind = 0;
        if (name.EqualsNoCase("List"))
            kind = Rule::KindList;
        else if (name.EqualsNoCase("Date"))
            kind = Rule::KindDate;
        else if (name.EqualsNoCase("Number"))
            kind = Rule::KindNumber;
        else
            return;
        // The kind decides which class the factory makes, and CRule's casts depend on that. Adopt
        // takes ownership of the plain pointer.
        auto rule = Spreadsheet::SharedPtr<Rule>::Adopt(Spreadsheet::Factory::Current().CreateValidationRule(kind));
        // Set before reading, so the ranges and formulas go into a rule that already has its sheet
        // index.
        rule->SetSheetIndex(m_sheet.SheetIndex());
        CRule reader(m_parser, m_context, *rule);
        m_parser.ReadElement(reader);
        // Added last, so the collection receives the rule with its ranges already set, and a rule
        // whose reading throws is not added.
        m_sheet.GetValidationRules().Add(rule);
    }

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace validation_reader_detail

// Rules already in the sheet stay; those read here are added to them.
void ReadValidationRules(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
{
    validation_reader_detail::CRules reader(parser, context, sheet);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
