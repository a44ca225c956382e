/*
 * Writes a sheet's conditional formats, as one Item per format with its ranges and, inside it, one
 * element per rule. WriteConditionalFormats makes a single CRuleWriter and reuses it for the whole
 * sheet. For each rule, Accept leads to a Visit that picks the element name and a typed writer
 * function. That function then runs twice, once while attributes are written and once for
 * children, with a flag telling it which step it is in.
 */
#include "storage/xml/save/SheetRulesWriters.h"

#include "storage/xml/save/ColorWriter.h"

#include "model/Book.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"

namespace XmlStorage::Save::Impl {

namespace cf_writer_detail {

namespace R = Spreadsheet::ConditionalFormatting::Rules;

void WriteFormula(Writer& writer, const char* name, const Spreadsheet::Expression* formula)
{
    // A null formula leaves the attribute out, so callers can pass optional formulas without a
    // test of their own.
    if (formula)
        writer.WriteAttribute(name, formula->FormulaText());
}

// A threshold keeps its value, so that a colour scale, bar or icon set
// compares with the same numbers after a load; one given by a formula takes
// its value from the formula.
void WriteValues(Writer& writer, const R::RuleVO& rule)
{
    if (rule.Values().Count() == 0)
        return;
    writer.WriteElement("Values", [] {}, [&] {
        for (const auto& value : rule.Values()) {
            writer.WriteElement("ValueObject", [&] {
                WriteFormula(writer, "formula", value->formula);
                writer.WriteAttribute("gte", value->value32 != 0);
                writer.WriteAttribute("type", static_cast<std::uint8_t>(value->type));
                // The value and its kind are written only when there is no formula and the value
                // is not empty. A threshold with the number 10 gets val and, where needed, a kind;
                // one with a formula gets neither.
                if (!value->formula && !value->value.IsEmpty()) {
                    writer.WriteAttribute("val", XmlLib::VariantText(value->value));
                    writer.WriteValueKind(value->value);
                }
            });
        }
    });
}

// Writes the element of the rule's own kind: the visit of a kind comes
// after those of its bases, so the abstract kinds only note the element
// and the last visit names it.
class CRuleWriter : private Spreadsheet::Visitors::ConditionalFormatting::Rule {
public:
    explicit CRuleWriter(Writer& writer) : m_writer(writer) {}

    void Write(const R::Rule& rule)
    {
        // Cleared because the writer is reused. Without this, a rule that no Visit picks would be
        // written under the previous rule's name and through the previous rule's pointer.
        m_kind = nullptr;
        rule.Accept(*this);
        if (!m_kind)
            return;
        m_writer.WriteElement(
            m_name,
            [&] {
                // 0xFFFF means that the rule has no dxf to refer to, so the attribute is left out.
                if (rule.dxf != 0xFFFF)
                    m_writer.WriteAttribute("dxf", rule.dxf);
                m_writer.WriteAttribute("priority", rule.priority);
                m_writer.WriteAttribute("stopIfTrue", rule.stopIfTrue != 0);
                // Set before the call so that the kind's WriteKind adds its attributes after the
                // common ones, while the element can still take them.
                m_attributes = true;
                m_kind(*this);
            },
            [&] {
                // The same function runs again, now for child elements. A WriteKind that ignored
                // the flag would write its attributes a second time in the wrong place.
                m_attributes = false;
                m_kind(*this);
            });
    }

private:
    // Keeps the rule together with a function that remembers its type. The lambda captures
    // nothing, so it converts to a plain function pointer, and the overload of WriteKind is chosen
    // at compile time for Kind. The static_cast is valid only because m_rule and m_kind are set
    // together here; changing one alone would cast to the wrong type.
    template <class Kind>
    void Pick(const char* name, const Kind& rule)
    {
        m_name = name;
        m_rule = &rule;
        m_kind = [](CRuleWriter& self) { self.WriteKind(*static_cast<const Kind*>(self.m_rule)); };
    }

    void Visit(const R::AboveAverage& rule) override { Pick("AboveAverage", rule); }
    void Visit(const R::CellIs& rule) override { Pick("CellIs", rule); }
    void Visit(const R::ColorScale& rule) override { Pick("ColorScale", rule); }
    void Visit(const R::DataBar& rule) override { Pick("DataBar", rule); }
    void Visit(const R::DuplicateValues& rule) override { Pick("DuplicateValues", rule); }
    void Visit(const R::IconSet& rule) override { Pick("IconSet", rule); }
    void Visit(const R::ContainsBlanks& rule) override { Pick("ContainsBlanks", rule); }
    void Visit(const R::ContainsErrors& rule) override { Pick("ContainsErrors", rule); }
    void Visit(const R::ContainsText& rule) override { Pick("ContainsText", rule); }
    void Visit(const R::Formula& rule) override { Pick("Formula", rule); }
    // The two negated kinds are written as NoBlanks and NoErrors, which differ from their type
    // names.
    void Visit(const R::NotContainsBlanks& rule) override { Pick("NoBlanks", rule); }
    void Visit(const R::NotContainsErrors& rule) override { Pick("NoErrors", rule); }
    void Visit(const R::Top10& rule) override { Pick("Top10", rule); }

    void WriteKind(const R::AboveAverage& rule)
    {
        if (m_attributes)
            m_writer.WriteAttribute("above", rule.above != 0);
    }
    void WriteKind(const R::CellIs& rule)
    {
        if (!m_attributes)
            return;
        m_writer.WriteAttribute("operator", rule.op);
        WriteFormula(m_writer, "formula1", rule.Formula1());
        WriteFormula(m_writer, "formula2", rule.Formula2());
    }
    void WriteKind(const R::ContainsText& rule)
    {
        if (!m_attributes)
            return;
        m_writer.WriteAttribute("operator", rule.op);
        if (!rule.text.empty())
            m_writer.WriteAttribute("text", rule.text);
        WriteFormula(m_writer, "formula", rule.GetFormula());
    }
    // Serves the kinds that have no overload of their own, such as ContainsBlanks and Formula,
    // through their FormulaKind base. An overload for the exact type is the better match, so
    // ContainsText never ends up here.
    template <class Kind>
    void WriteKind(const R::FormulaKind<Kind>& rule)
    {
        if (m_attributes)
            WriteFormula(m_writer, "formula", rule.GetFormula());
    }
    void WriteKind(const R::Top10& rule)
    {
        if (!m_attributes)
            return;
        m_writer.WriteAttribute("bottom", rule.bottom != 0);
        m_writer.WriteAttribute("percent", rule.percent != 0);
        m_writer.WriteAttribute("rank", rule.rank);
    }
    // Nothing beyond the common attributes, but the overload is needed because Pick calls
    // WriteKind for every kind.
    void WriteKind(const R::DuplicateValues&) {}
    // Uses both steps: the icon set goes out as an attribute and the thresholds as children.
    void WriteKind(const R::IconSet& rule)
    {
        if (m_attributes)
            m_writer.WriteAttribute("icons", rule.icons);
        else
            WriteValues(m_writer, rule);
    }
    // Every colour is written, the automatic one as an empty Color, so that
    // the n-th colour read is the n-th colour of the scale.
    void WriteKind(const R::ColorScale& rule)
    {
        if (m_attributes)
            return;
        WriteValues(m_writer, rule);
        // A scale without colours gets no Colors element, though its thresholds have been written
        // by then.
        if (rule.Colors().empty())
            return;
        m_writer.WriteElement("Colors", [] {}, [&] {
            for (const Spreadsheet::Color& color : rule.Colors())
                WriteColorAlways(m_writer, "Color", color);
        });
    }
    void WriteKind(const R::DataBar& rule)
    {
        if (m_attributes)
            return;
        WriteValues(m_writer, rule);
        // A data bar has a single colour, so there is no order to keep and the automatic colour
        // can be left out, unlike in a colour scale.
        WriteColor(m_writer, "Color", rule.color);
    }

    Writer& m_writer;
    const char* m_name = nullptr;
    // The rule being written, not owned. It is read only through m_kind, which knows its real
    // type.
    const R::Rule* m_rule = nullptr;
    void (*m_kind)(CRuleWriter&) = nullptr;
    // True during the attribute step and false during the child step of Write.
    bool m_attributes = false;
};

} // namespace cf_writer_detail

void WriteConditionalFormats(Writer& writer, CContext& /*context*/, const Spreadsheet::Datasheet& sheet)
{
    writer.WriteElement("ConditionalFormatting", [] {}, [&] {
        cf_writer_detail::CRuleWriter rules(writer);
        for (const auto& item : sheet.GetConditionalFormats()) {
            const auto& list = item->GetRules();
            // A format without rules gets no Item, so its ranges are not written either.
            // ConditionalFormatting itself is written even when it ends up empty.
            if (list.Empty())
                continue;
            writer.WriteElement(
                "Item", [&] { writer.WriteAttribute("ref", Spreadsheet::RangesToText(item->Ranges(), 0)); },
                [&] {
                    for (const auto& rule : list)
                        rules.Write(*rule);
                });
        }
    });
}

} // namespace XmlStorage::Save::Impl
