// Conditional formats of a worksheet part: the conditionalFormatting
// elements and the x14 ones of extLst, with rules of thirteen kinds.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/SheetRules.h"
#include "storage/xlsx/StylesPart.h"

#include "model/Book.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/IncrementalStyle.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include "workbook/LoadNotes.h"

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

namespace R = Spreadsheet::ConditionalFormatting::Rules;
using Spreadsheet::ConditionalFormatting::ValueObject;

// Searches front to back, ignoring case, and returns the first match. Several names may share one
// value; the caller picks the result for a missing or unknown text.
template <size_t N>
int32_t XlsxCfLookup(const std::pair<std::string_view, int32_t> (&table)[N], std::string_view text, int32_t otherwise)
{
    for (const auto& [name, value] : table)
        if (Xml::EqualsNoCase(name, text))
            return value;
    return otherwise;
}

// Both spellings of an operator map to one code, as "less" and "lessThan" do to 5. A missing or
// unknown operator gives -1, which the rule then carries in op.
int32_t XlsxCellOperator(std::string_view text)
{
    static constexpr std::pair<std::string_view, int32_t> kOperators[] = {
        {"between", 1}, {"notBetween", 2}, {"equal", 3}, {"notEqual", 4}, {"less", 5}, {"lessThan", 5},
        {"lessThanOrEqual", 6}, {"great", 7}, {"greaterThan", 7}, {"greaterThanOrEqual", 8}};
    return XlsxCfLookup(kOperators, text, -1);
}

// "notContainsText" and "notContains" are both 2; text outside the table gives -1.
int32_t XlsxTextOperator(std::string_view text)
{
    static constexpr std::pair<std::string_view, int32_t> kOperators[] = {
        {"containsText", 1}, {"notContainsText", 2}, {"notContains", 2}, {"beginsWith", 3}, {"endsWith", 4}};
    return XlsxCfLookup(kOperators, text, -1);
}

// 0 is used by no entry of the table, so it marks a missing or unknown type.
uint16_t XlsxValueType(std::string_view text)
{
    static constexpr std::pair<std::string_view, int32_t> kTypes[] = {
        {"num", 1}, {"percent", 2}, {"max", 3}, {"min", 4}, {"formula", 5}, {"percentile", 6}};
    return static_cast<uint16_t>(XlsxCfLookup(kTypes, text, 0));
}

uint8_t XlsxIconSet(std::string_view text)
{
    // The codes run on through the sets of three (1 to 8), four (9 to 13) and five icons (14 to
    // 17). An unknown name gets the same default as a missing one.
    static constexpr std::pair<std::string_view, int32_t> kSets[] = {
        {"3Arrows", 1},         {"3ArrowsGray", 2},  {"3Flags", 3},       {"3TrafficLights1", 4}, {"3TrafficLights2", 5},
        {"3Signs", 6},          {"3Symbols", 7},     {"3Symbols2", 8},    {"4Arrows", 9},         {"4ArrowsGray", 10},
        {"4RedToBlack", 11},    {"4Rating", 12},     {"4TrafficLights", 13}, {"5Arrows", 14},     {"5ArrowsGray", 15},
        {"5Rating", 16},        {"5Quarters", 17}};
    // A set written without its name is the default, three traffic lights.
    return static_cast<uint8_t>(XlsxCfLookup(kSets, text, 4));
}

// A 32-bit integer attribute; values outside the range are held at its ends.
int32_t XlsxCfInteger(const CElement& element, std::string_view name, int32_t otherwise)
{
    // Parsed wider than the result so that large numbers can be clamped: 3000000000 becomes
    // 2147483647. Text that gives no integer yields the caller's default, such as 0 for a priority
    // or 10 for a rank.
    const auto value = Xml::ToInteger(element.AttributeOr(NoNs, name));
    if (!value)
        return otherwise;
    return static_cast<int32_t>(std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Builds the conditional formats of one sheet. Formatting and X14Formatting each make an item,
// attach it to the sheet and fill it with the rules that Rule or X14Rule return; an empty pointer
// from those means the rule is dropped. The sheet must belong to a book, since the constructor
// dereferences it, and sheet, book and budget must outlive the reader. Reusing one reader for many
// elements lets equal inline formats share a table entry.
class XlsxCfReader {
public:
    // Each format and each rule is spent against the load's budget (when
    // given) before it is made.
    XlsxCfReader(Spreadsheet::Datasheet& sheet, WbLib::CLoadBudget* budget)
        : m_sheet(sheet), m_book(*sheet.GetBook()), m_budget(budget)
    {
    }

    void Formatting(const CElement& element)
    {
        const std::string sqref = element.AttributeOr(NoNs, "sqref");
        // A format without ranges is dropped before anything is spent or attached to the sheet.
        if (sqref.empty())
            return;
        Spreadsheet::ConditionalFormatting::Item& item = NewItem(sqref);
        for (const CElement& child : element.Children(MainNs, "cfRule")) {
            // Spent for every cfRule, before its type is known, so a rule that is then dropped
            // still counts. An item with three rules costs four objects, one of them spent in
            // NewItem.
            Spend();
            if (auto rule = Rule(child))
                item.GetRules().Add(rule);
        }
    }

    void X14Formatting(const CElement& element)
    {
        // In the x14 form the ranges are the text of a child element rather than an attribute;
        // from there on the steps match those of Formatting.
        const std::string sqref = element.Child(Xml::XmNs, "sqref").Text();
        if (sqref.empty())
            return;
        Spreadsheet::ConditionalFormatting::Item& item = NewItem(sqref);
        for (const CElement& child : element.Children(Xml::X14Ns, "cfRule")) {
            Spend();
            if (auto rule = X14Rule(child))
                item.GetRules().Add(rule);
        }
    }

    Spreadsheet::SharedPtr<R::Rule> X14Rule(const CElement& element)
    {
        // Formulas are collected before the type is looked at, as the branches below use them by
        // position. A slot stays null when its f element is missing, and null is then what the
        // setters receive.
        Spreadsheet::Expression* formulas[2] = {nullptr, nullptr};
        int count = 0;
        CElement format;
        for (const CElement& child : element.Children()) {
            if (child.Is(Xml::XmNs, "f")) {
                // The third and later formulas are neither made nor spent against the budget.
                if (count < 2)
                    formulas[count++] = Expression(child.Text());
            } else if (child.Is(Xml::X14Ns, "dxf")) {
                // With more than one dxf child the last one is used.
                format = child;
            }
        }
        const std::string type = element.AttributeOr(NoNs, "type");
        Spreadsheet::SharedPtr<R::Rule> rule;
        Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
        if (Xml::EqualsNoCase(type, "cellIs")) {
            auto* made = Adopt(rule, factory.CreateCellIs());
            made->SetFormula1(formulas[0]);
            made->SetFormula2(formulas[1]);
            made->op = XlsxCellOperator(element.AttributeOr(NoNs, "operator"));
        } else if (Xml::EqualsNoCase(type, "containsBlanks")) {
            Adopt(rule, factory.CreateContainsBlanks())->SetFormula(formulas[0]);
        } else if (Xml::EqualsNoCase(type, "notContainsBlanks")) {
            Adopt(rule, factory.CreateNotContainsBlanks())->SetFormula(formulas[0]);
        } else if (Xml::EqualsNoCase(type, "expression")) {
            Adopt(rule, factory.CreateFormula())->SetFormula(formulas[0]);
        } else if (Xml::EqualsNoCase(type, "containsText") || Xml::EqualsNoCase(type, "notContainsText")) {
            auto* made = Adopt(rule, factory.CreateContainsText());
            made->text = Xml::Wide(element.AttributeOr(NoNs, "text"));
            made->op = XlsxTextOperator(element.AttributeOr(NoNs, "operator"));
            // The second formula is preferred when there are two; a single one serves otherwise.
            made->SetFormula(formulas[1] ? formulas[1] : formulas[0]);
        } else {
            // Still empty here, which tells X14Formatting to add nothing; Common below needs a
            // rule that exists.
            return rule;
        }
        // Common must run before the inline format is set: it writes dxf from the dxfId attribute
        // and would overwrite the index of the inline format.
        Common(element, *rule);
        if (format)
            rule->dxf = InlineFormat(format);
        return rule;
    }

private:
    // An element's names, attributes and texts, its children's after it:
    // equal keys are equal formats.
    static void AppendElementKey(const CElement& element, std::string& key)
    {
        key += '<';
        key += element.QualifiedName();
        // The size before each value keeps keys unambiguous: val="1" is written as " val=1:1", so
        // a value holding blanks, "=" or "<" cannot pass for further attributes or elements.
        for (const auto& [name, value] : element.Attributes())
            key += ' ' + name + '=' + std::to_string(value.size()) + ':' + value;
        const std::string text = element.Text();
        key += '>' + std::to_string(text.size()) + ':' + text;
        for (const CElement& child : element.Children())
            AppendElementKey(child, key);
        key += '/';
    }

    // A rule's inline format: one entry of the partial-format table for
    // each distinct format, found by its text rather than by a search of
    // the table, so that many rules cost their count. When the table is
    // full, the rule loads without its format and the open says so.
    std::uint16_t InlineFormat(const CElement& format)
    {
        std::string key;
        AppendElementKey(format, key);
        // Looked up before the table's limit is tested, so a format already entered is still found
        // when the table is full. Only entries made by this reader are known here, not others in
        // the book's table.
        if (const auto found = m_inlineFormats.find(key); found != m_inlineFormats.end())
            return found->second;
        auto& table = m_book.IncrementalStyles();
        // Tested before Add, so the table never grows past its limit here. Nothing is remembered
        // for the failed format, and the rule gets the invalid index as its dxf.
        if (table.Count() >= Spreadsheet::DynamicArray<Spreadsheet::IncrementalStyle>::MaxCount) {
            WbLib::NoteLoadLoss(m_book, WbLib::PartialFormatsLeftOut, m_sheet.Name());
            return ::Utils::Invalid<std::uint16_t>;
        }
        const std::uint16_t index = table.Add();
        *table.Item(index) = Load::DifferentialFormat(format, m_book);
        // Entered only once the table entry is filled; key is moved from and must not be used
        // afterwards.
        m_inlineFormats.emplace(std::move(key), index);
        return index;
    }

    // The slot takes ownership as a plain Rule, while the returned pointer keeps the concrete kind
    // so that the caller can set its own fields. That pointer is borrowed and good only while the
    // slot or a copy of it holds the rule.
    template <class Kind>
    static Kind* Adopt(Spreadsheet::SharedPtr<R::Rule>& slot, Kind* created)
    {
        slot = Spreadsheet::SharedPtr<R::Rule>::Adopt(created);
        return created;
    }

    Spreadsheet::Expression* Expression(std::string_view text)
    {
        // Every formula of a rule, by its text, before it is made.
        if (m_budget)
            m_budget->SpendChars(WbLib::LoadKind::Formulas, text.size());
        return Load::NewSheetExpression(m_book, m_sheet.SheetIndex(), text);
    }

    void Spend()
    {
        // Without a budget, as in ReadX14Rule, nothing is counted.
        if (m_budget)
            m_budget->SpendObjects(1, WbLib::LoadKind::ConditionalFormats);
    }

    Spreadsheet::ConditionalFormatting::Item& NewItem(std::string_view sqref)
    {
        Spend();
        auto item = Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>::Adopt(
            Spreadsheet::Factory::Current().CreateItem());
        // The ranges are set and announced through OnRangesChanged before the sheet gets the item,
        // so it is never attached without them.
        item->Ranges() = Load::SheetRanges(m_book, m_sheet.SheetIndex(), sqref);
        item->OnRangesChanged();
        m_sheet.GetConditionalFormats().Add(item);
        // The local pointer ends with this return, so the reference relies on the sheet's
        // collection holding the item. Callers use it to add rules after the item is attached.
        return *item;
    }

    // Fills what all kinds share. It comes after the kind is made, since it needs an existing
    // rule, and sets dxf outright, replacing any earlier index.
    static void Common(const CElement& element, R::Rule& rule)
    {
        rule.priority = XlsxCfInteger(element, "priority", 0);
        rule.dxf = Load::IndexOrNone(element, "dxfId");
        rule.stopIfTrue = element.BoolAttribute("stopIfTrue", false) ? 1 : 0;
    }

    // Adds one value object for each cfvo of a colour scale, data bar or icon set.
    void Values(const CElement& parent, R::RuleVO& rule)
    {
        for (const CElement& cfvo : parent.Children(MainNs, "cfvo")) {
            auto value = Spreadsheet::MakeShared<ValueObject>();
            // A missing gte counts as true.
            value->value32 = cfvo.BoolAttribute("gte", true) ? 1 : 0;
            value->type = XlsxValueType(cfvo.AttributeOr(NoNs, "type"));
            // Only a val that is present makes a formula and spends its characters; a cfvo without
            // one, as "min" or "max" may be, keeps the formula it was created with.
            if (const auto val = cfvo.Attribute(NoNs, "val"))
                value->formula = Expression(*val);
            rule.Values().Insert(value);
        }
    }

    // Picks the kind by the type attribute, makes it through the factory and reads its own
    // settings, then lets Common add the shared ones. The result is empty for an unknown type, and
    // for a colour scale, data bar or icon set whose element of that name is missing.
    Spreadsheet::SharedPtr<R::Rule> Rule(const CElement& element)
    {
        const std::string type = element.AttributeOr(NoNs, "type");
        Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
        Spreadsheet::SharedPtr<R::Rule> rule;
        // A lambda, so that the formula is made and its characters spent only in the branches that
        // use it.
        auto formula = [&]() { return Expression(element.Child(MainNs, "formula").Text()); };
        if (Xml::EqualsNoCase(type, "aboveAverage")) {
            Adopt(rule, factory.CreateAboveAverage())->above = element.BoolAttribute("aboveAverage", true) ? 1 : 0;
        } else if (Xml::EqualsNoCase(type, "expression")) {
            Adopt(rule, factory.CreateFormula())->SetFormula(formula());
        } else if (Xml::EqualsNoCase(type, "cellIs")) {
            auto* made = Adopt(rule, factory.CreateCellIs());
            const std::vector<CElement> children = element.Children();
            // Position counts among all children, not among the formulas: the first child can only
            // give formula 1 and the second only formula 2. If another element comes first,
            // formula 1 stays unset.
            for (size_t i = 0; i < children.size() && i < 2; ++i) {
                if (!children[i].Is(MainNs, "formula"))
                    continue;
                if (i == 0)
                    made->SetFormula1(Expression(children[i].Text()));
                else
                    made->SetFormula2(Expression(children[i].Text()));
            }
            made->op = XlsxCellOperator(element.AttributeOr(NoNs, "operator"));
        } else if (Xml::EqualsNoCase(type, "colorScale")) {
            const CElement scale = element.Child(MainNs, "colorScale");
            if (!scale)
                return rule;
            auto* made = Adopt(rule, factory.CreateColorScale());
            Values(scale, *made);
            for (const CElement& child : scale.Children(MainNs, "color")) {
                // A new colour for each element, because ReadColor changes only what it finds and
                // would otherwise carry over a tint or alpha from the one before. Elements that
                // give no colour are not added.
                Spreadsheet::Color color;
                if (Load::Impl::ReadColor(child, MainNs, color))
                    made->AddColor(color);
            }
        } else if (Xml::EqualsNoCase(type, "dataBar")) {
            const CElement bar = element.Child(MainNs, "dataBar");
            if (!bar)
                return rule;
            auto* made = Adopt(rule, factory.CreateDataBar());
            Values(bar, *made);
            // Reads straight into the rule's colour, so without a color element the one it was
            // created with remains, and with several the later ones write over it.
            for (const CElement& child : bar.Children(MainNs, "color"))
                Load::Impl::ReadColor(child, MainNs, made->color);
        } else if (Xml::EqualsNoCase(type, "iconSet")) {
            const CElement icons = element.Child(MainNs, "iconSet");
            if (!icons)
                return rule;
            auto* made = Adopt(rule, factory.CreateIconSet());
            made->icons = XlsxIconSet(icons.AttributeOr(NoNs, "iconSet"));
            made->reverse = Xml::ToBool(icons.AttributeOr(NoNs, "reverse"), false);
            // A missing showValue means the values are shown, while a missing reverse means the
            // order is kept.
            made->showValue = Xml::ToBool(icons.AttributeOr(NoNs, "showValue"), true);
            Values(icons, *made);
        } else if (Xml::EqualsNoCase(type, "containsBlanks")) {
            Adopt(rule, factory.CreateContainsBlanks())->SetFormula(formula());
        } else if (Xml::EqualsNoCase(type, "notContainsBlanks")) {
            Adopt(rule, factory.CreateNotContainsBlanks())->SetFormula(formula());
        } else if (Xml::EqualsNoCase(type, "containsErrors")) {
            Adopt(rule, factory.CreateContainsErrors())->SetFormula(formula());
        } else if (Xml::EqualsNoCase(type, "notContainsErrors")) {
            Adopt(rule, factory.CreateNotContainsErrors())->SetFormula(formula());
        } else if (Xml::EqualsNoCase(type, "containsText") || Xml::EqualsNoCase(type, "notContainsText")) {
            auto* made = Adopt(rule, factory.CreateContainsText());
            made->text = Xml::Wide(element.AttributeOr(NoNs, "text"));
            made->op = XlsxTextOperator(element.AttributeOr(NoNs, "operator"));
        } else if (Xml::EqualsNoCase(type, "duplicateValues")) {
            Adopt(rule, factory.CreateDuplicateValues());
        } else if (Xml::EqualsNoCase(type, "top10")) {
            auto* made = Adopt(rule, factory.CreateTop10());
            made->bottom = element.BoolAttribute("bottom", false) ? 1 : 0;
            made->percent = element.BoolAttribute("percent", false) ? 1 : 0;
            // A missing rank means 10.
            made->rank = XlsxCfInteger(element, "rank", 10);
        } else {
            m_book.GetConsole().WriteLine(u"Unsupported type of Conditional Formatting Rule: '" + Xml::Wide(type) +
                                          u"'");
            // Recorded as a load loss as well as on the console; the empty rule returned next
            // makes Formatting skip it and go on with the others.
            WbLib::NoteLoadLoss(m_book, WbLib::UnknownConditionalFormatKindNote, Xml::Wide(type));
            return rule;
        }
        // Each branch that gets this far has made a rule; those that could not have already
        // returned.
        Common(element, *rule);
        return rule;
    }

    Spreadsheet::Datasheet& m_sheet;
    Spreadsheet::Book& m_book;
    // May be null, and then nothing is counted; not owned.
    WbLib::CLoadBudget* m_budget;
    // Maps the key text of an inline format to its index in the book's partial-format table. It
    // lives as long as the reader, so the indices must stay valid for that time.
    std::unordered_map<std::string, std::uint16_t> m_inlineFormats;
};

} // namespace

void Load::ReadConditionalFormatting(const CElement& worksheet, Spreadsheet::Datasheet& sheet,
                                     WbLib::CLoadBudget& budget)
{
    // One reader serves all elements of the sheet, and each of them becomes an item of its own.
    XlsxCfReader reader(sheet, &budget);
    for (const CElement& element : worksheet.Children(MainNs, "conditionalFormatting"))
        reader.Formatting(element);
}

void Load::ReadWorksheetExtensions(const CElement& worksheet, Spreadsheet::Datasheet& sheet, WbLib::CLoadBudget& budget)
{
    const CElement list = worksheet.Child(MainNs, "extLst");
    if (!list)
        return;
    XlsxCfReader reader(sheet, &budget);
    // Every ext is searched whatever its attributes say; the namespace and name of its children
    // decide what is read.
    for (const CElement& ext : list.Children())
        for (const CElement& child : ext.Children()) {
            if (child.Is(Xml::X14Ns, "conditionalFormattings")) {
                for (const CElement& element : child.Children(Xml::X14Ns, "conditionalFormatting"))
                    reader.X14Formatting(element);
            } else if (child.Is(Xml::X14Ns, "dataValidations")) {
                for (const CElement& element : child.Children(Xml::X14Ns, "dataValidation")) {
                    // Spent before the validation is read, so the budget is charged before
                    // anything is made from it.
                    SpendValidation(element, budget);
                    ReadX14DataValidation(element, sheet);
                }
            }
        }
}

Spreadsheet::SharedPtr<R::Rule> Load::ReadX14Rule(const CElement& rule, Spreadsheet::Datasheet& sheet)
{
    // The reader lasts for this call only, so inline formats are matched within the one rule, and
    // neither the rule nor its formulas are spent against a budget. The returned pointer does not
    // depend on the reader.
    return XlsxCfReader(sheet, nullptr).X14Rule(rule);
}

void Load::ConditionalFormats(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Datasheet& sheet)
{
    // The loader's own budget is passed on, so these formats count together with everything else
    // charged to it.
    ReadConditionalFormatting(root, sheet, loader.budget);
}

void Load::SheetExtensions(CXlsmStgLoader& loader, const CElement& root, Spreadsheet::Datasheet& sheet)
{
    ReadWorksheetExtensions(root, sheet, loader.budget);
}

} // namespace Xlsm
