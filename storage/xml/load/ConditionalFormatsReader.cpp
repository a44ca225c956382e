/*
 * Loads a sheet's conditional formats by nesting one reader object inside another, from the
 * element down to its items, their rules and the rules' thresholds and colors. A reader wraps the
 * model object it fills and hands itself to the parser's ReadElement, which calls back with
 * attributes and children. New objects are given an owner, filled, and then added to their
 * collection, so the collection receives them complete. CRule knows its rule just by the base type
 * and finds the kind through the rule's Accept, which comes back to the matching Visit.
 */
#include "storage/xml/load/ConditionalFormatsReader.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/load/SheetExpression.h"
#include "storage/xml/lib/ValueText.h"

#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Factory.h"

#include <string>

namespace XmlStorage::Load {

namespace cf_reader_detail {

namespace R = Spreadsheet::ConditionalFormatting::Rules;
using Spreadsheet::ConditionalFormatting::ValueObject;

// One threshold. A new one passes values equal to it and has type 0, which
// names no kind: only a written type gives it one.
class CValueObject : public CObject {
public:
    CValueObject(Parser& parser, CContext& context, ValueObject& value)
        : CObject(parser), m_context(context), m_value(value)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // gte overrides the 1 that CValues sets beforehand, so a threshold without the attribute
        // keeps it. The text and its kind are copied and held back, since either may come first.
        if (name.EqualsNoCase("formula"))
            m_value.formula = NewSheetExpression(m_context, value);
        else if (name.EqualsNoCase("gte"))
            m_value.value32 = value.ToBool() ? 1 : 0;
        else if (name.EqualsNoCase("type"))
            m_value.type = value.ToUChar();
        else if (name.EqualsNoCase("val"))
            m_text.assign(value.View());
        else if (name.EqualsNoCase(XmlLib::KindAttribute))
            m_kind.assign(value.View());
    }
    // The value is read once its kind is known, whatever the attribute order.
    void Finish()
    {
        // With no val, or an empty one, the value stays as the object was made. Must run after
        // ReadElement, when both strings are in.
        if (!m_text.empty())
            m_value.value = XmlLib::TextToVariant(Utils::CStringRef(m_text), Utils::CStringRef(m_kind));
    }

private:
    CContext& m_context;
    ValueObject& m_value;
    std::string m_text;
    std::string m_kind;
};

class CValues : public CObject {
public:
    CValues(Parser& parser, CContext& context, R::RuleVO& rule) : CObject(parser), m_context(context), m_rule(rule) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("ValueObject"))
            return;
        auto value = Spreadsheet::MakeShared<ValueObject>();
        // Set before the element is read, because OnAttribute overwrites just the fields whose
        // attributes are written.
        value->value32 = 1;
        value->type = 0;
        CValueObject reader(m_parser, m_context, *value);
        m_parser.ReadElement(reader);
        // Converts the held text, so it has to follow ReadElement; coming before Insert, it lets
        // the rule receive a finished threshold.
        reader.Finish();
        m_rule.Values().Insert(value);
    }

private:
    CContext& m_context;
    R::RuleVO& m_rule;
};

class CColors : public CObject {
public:
    CColors(Parser& parser, R::ColorScale& rule) : CObject(parser), m_rule(rule) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Color"))
            m_rule.AddColor(Impl::ReadColor(m_parser));
    }

private:
    R::ColorScale& m_rule;
};

// One rule element: the common attributes, then the kind's own attributes
// and children through the visitor of the rule's kind.
class CRule : public CObject, private Spreadsheet::Visitors::ConditionalFormatting::Rule {
public:
    CRule(Parser& parser, CContext& context, R::Rule& rule) : CObject(parser), m_context(context), m_rule(rule) {}

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // These three names are taken before the kind is asked, so a Visit never sees them.
        if (name.EqualsNoCase("dxf")) {
            m_rule.dxf = value.ToUShort();
        } else if (name.EqualsNoCase("priority")) {
            m_rule.priority = value.ToInt();
        } else if (name.EqualsNoCase("stopIfTrue")) {
            m_rule.stopIfTrue = value.ToBool() ? 1 : 0;
        } else {
            // Accept passes on nothing but the visitor, so name and value travel in fields. For
            // rank="5" on a Top10 element, m_attribute is true, Accept calls Visit(Top10) and rank
            // becomes 5. The flag goes back to false so that a later OnChild isn't taken for an
            // attribute.
            m_name = name;
            m_value = value;
            m_attribute = true;
            m_rule.Accept(*this);
            m_attribute = false;
        }
    }
    void OnChild(Utils::CStringRef name) override
    {
        // m_value may still hold the last attribute here, which is why the Visit methods read it
        // just when m_attribute is true.
        m_name = name;
        m_rule.Accept(*this);
    }

private:
    bool Is(const char* name) const { return m_name.EqualsNoCase(name); }
    Spreadsheet::Expression* Formula() { return NewSheetExpression(m_context, m_value); }

    // Five kinds have formula as the one attribute of their own; the template lets their separate
    // Visit overloads share the code.
    template <class Kind>
    void VisitFormulaKind(Kind& rule)
    {
        if (m_attribute && Is("formula"))
            rule.SetFormula(Formula());
    }

    void Visit(R::AboveAverage& rule) override
    {
        if (m_attribute && Is("above"))
            rule.above = m_value.ToBool() ? 1 : 0;
    }
    void Visit(R::CellIs& rule) override
    {
        if (!m_attribute)
            return;
        if (Is("operator"))
            rule.op = m_value.ToInt();
        else if (Is("formula1"))
            rule.SetFormula1(Formula());
        else if (Is("formula2"))
            rule.SetFormula2(Formula());
    }
    void Visit(R::ContainsText& rule) override
    {
        if (!m_attribute)
            return;
        if (Is("operator"))
            rule.op = m_value.ToInt();
        else if (Is("text"))
            rule.text = m_value.ToWide();
        else if (Is("formula"))
            rule.SetFormula(Formula());
    }
    void Visit(R::ContainsBlanks& rule) override { VisitFormulaKind(rule); }
    void Visit(R::ContainsErrors& rule) override { VisitFormulaKind(rule); }
    void Visit(R::Formula& rule) override { VisitFormulaKind(rule); }
    void Visit(R::NotContainsBlanks& rule) override { VisitFormulaKind(rule); }
    void Visit(R::NotContainsErrors& rule) override { VisitFormulaKind(rule); }
    void Visit(R::Top10& rule) override
    {
        // The three settings are independent: rank="10" percent="1" gives rank 10 and percent 1
        // and leaves bottom as the rule was made.
        if (!m_attribute)
            return;
        if (Is("bottom"))
            rule.bottom = m_value.ToBool() ? 1 : 0;
        else if (Is("percent"))
            rule.percent = m_value.ToBool() ? 1 : 0;
        else if (Is("rank"))
            rule.rank = m_value.ToInt();
    }
    // Values belong to every kind with thresholds; the visit of the base
    // kind comes first.
    void Visit(R::RuleVO& rule) override
    {
        // Kinds with thresholds get this visit and their own for the same child, so the name
        // tested here must differ from those tested in the visits of those kinds, or one element
        // would be read twice.
        if (!m_attribute && Is("Values")) {
            CValues reader(m_parser, m_context, rule);
            m_parser.ReadElement(reader);
        }
    }
    void Visit(R::IconSet& rule) override
    {
        if (m_attribute && Is("icons"))
            rule.icons = m_value.ToUChar();
    }
    void Visit(R::ColorScale& rule) override
    {
        if (!m_attribute && Is("Colors")) {
            CColors reader(m_parser, rule);
            m_parser.ReadElement(reader);
        }
    }
    void Visit(R::DataBar& rule) override
    {
        if (!m_attribute && Is("Color"))
            rule.color = Impl::ReadColor(m_parser);
    }

    CContext& m_context;
    R::Rule& m_rule;
    Utils::CStringRef m_name;
    Utils::CStringRef m_value;
    // True during an attribute visit, false during a child visit; it keeps an attribute named
    // Color from being read as an element.
    bool m_attribute = false;
};

// The rule a child element names, or null for any other name.
R::Rule* CreateRule(Utils::CStringRef name)
{
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    if (name.EqualsNoCase("AboveAverage"))
        return factory.CreateAboveAverage();
    if (name.EqualsNoCase("CellIs"))
        return factory.CreateCellIs();
    if (name.EqualsNoCase("ColorScale"))
        return factory.CreateColorScale();
    if (name.EqualsNoCase("DataBar"))
        return factory.CreateDataBar();
    // CRule has no Visit for this kind, so dxf, priority and stopIfTrue are all it reads for it.
    if (name.EqualsNoCase("DuplicateValues"))
        return factory.CreateDuplicateValues();
    if (name.EqualsNoCase("IconSet"))
        return factory.CreateIconSet();
    if (name.EqualsNoCase("ContainsBlanks"))
        return factory.CreateContainsBlanks();
    if (name.EqualsNoCase("ContainsErrors"))
        return factory.CreateContainsErrors();
    if (name.EqualsNoCase("ContainsText"))
        return factory.CreateContainsText();
    if (name.EqualsNoCase("Formula"))
        return factory.CreateFormula();
    if (name.EqualsNoCase("NoBlanks"))
        return factory.CreateNotContainsBlanks();
    if (name.EqualsNoCase("NoErrors"))
        return factory.CreateNotContainsErrors();
    if (name.EqualsNoCase("Top10"))
        return factory.CreateTop10();
    // CItem::OnChild takes null as a child to pass over.
    return nullptr;
}

class CItem : public CObject {
public:
    CItem(Parser& parser, CContext& context, Spreadsheet::ConditionalFormatting::Item& item)
        : CObject(parser), m_context(context), m_item(item)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (!name.EqualsNoCase("ref"))
            return;
        // The ranges are assigned straight through the reference, so the item has to be told
        // afterwards that they changed.
        m_item.Ranges() = SheetRanges(m_context, value);
        m_item.OnRangesChanged();
    }
    void OnChild(Utils::CStringRef name) override
    {
        R::Rule* created = CreateRule(name);
        if (!created)
            return;
        // The factory's raw pointer gets an owner at once, before the read starts.
        auto rule = Spreadsheet::SharedPtr<R::Rule>::Adopt(created);
        CRule reader(m_parser, m_context, *rule);
        m_parser.ReadElement(reader);
        m_item.GetRules().Add(rule);
    }

private:
    CContext& m_context;
    Spreadsheet::ConditionalFormatting::Item& m_item;
};

class CItems : public CObject {
public:
    CItems(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Item"))
            return;
        auto item = Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>::Adopt(
            Spreadsheet::Factory::Current().CreateItem());
        CItem reader(m_parser, m_context, *item);
        m_parser.ReadElement(reader);
        // The item is added even if it had no ref or no known rule; nothing is checked after the
        // read.
        m_sheet.GetConditionalFormats().Add(item);
    }

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace cf_reader_detail

void ReadConditionalFormats(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
{
    // Nothing is cleared first, so formats the sheet already has stay in place.
    cf_reader_detail::CItems reader(parser, context, sheet);
    parser.ReadElement(reader);
}

} // namespace XmlStorage::Load
